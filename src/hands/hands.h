#pragma once

#include <QByteArray>
#include <QList>
#include <QPainterPath>
#include <QString>

// The hands the program writes a character in. Each is a font embedded as a subset of the glyphs it
// draws, and a column of the committed hands table (assets/fonts/hands.tsv) naming the code point it
// draws for each character. Nothing is read before a hand is first asked for, so that the program's idle
// memory does not grow with them.
struct CursiveHand {
    QString key;    // the table's column, and the font's resource name
    QString name;   // as the user reads it
    QString script; // 草书 or 行书: what the hand writes, for titles that name it
};

// Every hand, in the order the enlarged view shows them: the classical cursive hand first.
const QList<CursiveHand> &cursiveHands();

// The hand the charts are drawn in.
QString chartHandKey();
// The classical cursive hand, the charts' second set.
QString classicalHandKey();

// The hand's name as the user reads it; the key itself for a hand the program does not know.
QString handName(const QString &key);
// 草书 or 行书, as the hand writes; 草书 for a hand the program does not know.
QString handScript(const QString &key);

// The code point the hand draws for a charted character (itself or a traditional form); empty when the
// hand lacks it or the program carries no table.
QString handDrawnForm(const QString &key, const QString &character);

// The hand's font; empty when the program does not carry it.
QByteArray handFontData(const QString &key);

// Whether the hand's font has a glyph of its own for the code point (not the missing-glyph box).
bool handHasGlyph(const QString &key, const QString &codePoint);

// The outline of the hand's glyph for a code point, sharp at any size; empty when the font lacks it.
QPainterPath handOutline(const QString &key, const QString &codePoint);
