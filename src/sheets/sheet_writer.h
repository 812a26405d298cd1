#pragma once

#include "sheets/sheet_layout.h"

#include <QList>
#include <QString>

#include <functional>

class QIODevice;

// Practice sheets as a PDF: A4 pages of rows, each a small header (the print form, readings, hand, notes)
// above square cells with the grid; the hand's form in black in the first cell as the model, in pale
// grey in the next ones to trace over, then empty cells. The forms are the font's outlines, filled as vector
// paths, so that the sheet prints sharp.
struct SheetDocument {
    QString title; // the PDF's title and the pages' footer
    QList<SheetRow> rows;
    SheetOptions options;
    SheetGeometry geometry;
};

// Told after each page is painted: how many are done, of how many.
using SheetProgress = std::function<void(int done, int pages)>;

// Writes the PDF to the device. Returns false when the device fails. Needs no GUI thread: the hand's
// font is read anew here, and its table of forms is not used (the rows name their glyphs).
bool paintSheets(QIODevice *device, const SheetDocument &document, const Hand &hand,
                 const SheetProgress &progress = {});

// Writes the PDF to path, replacing what is there only once the new file is whole. Throws AppError with
// the user's message when there is nothing to print or the file cannot be written.
void writeSheets(const QString &path, const SheetDocument &document, const Hand &hand,
                 const SheetProgress &progress = {});
