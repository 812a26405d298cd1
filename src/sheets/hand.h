#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>

class CharacterIndex;

// How a hand writes one character: the code point whose glyph its font draws, and the form that glyph
// shows when it is not the character itself (a traditional form, say).
struct HandForm {
    QString glyph; // empty when the hand has no form fit for the character
    QString shows;
    bool variant = false; // shows is a lesser variant (异体), not a traditional form
};

// A hand the practice sheets can trace: its name as the sheets print it, its font, and how a character
// maps to a glyph of that font.
struct Hand {
    QString key; // the hand's key (hands/hands.h)
    QString name;
    QByteArray fontData;
    std::function<HandForm(const QString &character)> formOf;
};

// The hands offered: the charts' own first, then every other hand the program carries. Empty when the
// program carries no cursive font. The charts' own hand reads each character's verdict from the index,
// which must outlive the hands.
QList<Hand> sheetHands(const CharacterIndex &index);
