#pragma once

#include "sheets/hand.h"

#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QTransform>

class CharacterIndex;

enum class SheetGrid { Tian, Mi }; // 田字格, 米字格

// What the user chose besides the characters.
struct SheetOptions {
    SheetGrid grid = SheetGrid::Tian;
    int traceCells = 2; // cells per row after the model cell that show the hand's form to trace
    int rowsEach = 1;   // rows for each character of a chart or a text
};
inline constexpr int MaxTraceCells = 3;
inline constexpr int MaxRowsEach = 9; // a page of A4

// Where things lie on a page, in millimetres from its top left corner. Each row is a small header line
// above a row of square cells; as many cells and rows as fit inside the margins, centred across.
struct SheetGeometry {
    QSizeF page{210, 297}; // A4
    qreal margin = 15;
    qreal cell = 20;
    qreal header = 6;
    qreal gap = 3; // below a row's cells

    int columns() const;
    int rowsPerPage() const;
    QRectF headerRect(int row) const;
    QRectF cellRect(int row, int column) const;
    QRectF footerRect() const; // in the bottom margin
};

// One row of a sheet: a character to practise and what the sheet says about it.
struct SheetRow {
    QString character;
    QStringList readings; // the chart's reading first; empty outside the 3,500
    bool charted = false; // one of the 3,500 common characters
    HandForm form;        // no glyph when the hand has no form fit to trace
};

enum class SheetContent { Character, Chart, Text };

// The characters to practise, a row each: one character repeated over a page, a chart's characters in
// chart order, or the Chinese characters of a text in order (punctuation, spaces and other scripts left
// out); a chart's or a text's characters each rowsEach rows running, so that a short text can fill its
// page. Throws AppError with the user's message when there is nothing to print.
QStringList sheetCharacters(SheetContent content, const QString &character, int chart, const QString &text,
                            const CharacterIndex *index, int rowsPerPage, int rowsEach = 1);

QList<SheetRow> sheetRows(const QStringList &characters, const CharacterIndex *index, const Hand &hand);

// The small line beside the character in a row's header: readings, hand and any note.
QString rowCaption(const SheetRow &row, const QString &handName);

// Pages that many rows fill, at least one.
int sheetPageCount(int rows, int rowsPerPage);

// The file name the save dialog proposes, such as "练习纸-长.pdf", and the title the PDF and its pages carry.
QString sheetFileName(SheetContent content, const QString &character, int chart, const QString &text);
QString sheetTitle(SheetContent content, const QString &character, int chart, const QString &text,
                   const QString &script);

// Places a glyph whose ink has the given bounds and whose font has the given em size into a cell: the em
// square filling the cell less a margin, so that a small character stays small, shrunk further when the ink
// would overflow, and the ink centred.
// typicalShare, when above 0, is the hand's typical ink size as a share of its em (typicalInkShare): the
// em is taken as that much larger or smaller, so that every hand's forms fill a cell alike.
QTransform glyphPlacement(const QRectF &ink, qreal em, const QRectF &cell, qreal typicalShare = 0);

// Characters every hand draws as themselves, plain and of every build: what a hand's typical ink size is
// measured on.
QStringView inkSample();

// The median long side of the inks as a share of the em; 0 when none has ink.
qreal typicalInkShare(const QList<QRectF> &inks, qreal em);
