#pragma once

#include "character_set.h"
#include "traditional_forms.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

// What the program's finder knows of a charted character beyond its chart: every reading, the chart's
// own first, the traditional forms that simplify to it and its lesser variants.
struct CharacterReadings {
    char32_t code = 0;
    QStringList readings;
    // The main sense's form first; the character itself only where its main sense keeps it (面 beside
    // 麵), never alone.
    std::vector<char32_t> traditional;
    std::vector<char32_t> variants; // lesser variants (异体), as reviewed
};

// The characters in the order given, with their readings as read with the character set. A
// traditional form is one that the character's kTraditionalVariant names or whose kSimplifiedVariant
// names the character, in Unihan's order after the reviewed form of the main sense (mainForms); a
// reviewed list replaces Unihan's where it has one. Throws std::runtime_error on an unreadable file.
std::vector<CharacterReadings> readCharacterReadings(const std::vector<CommonCharacter> &characters,
                                                     const QString &variantsPath,
                                                     const QHash<char32_t, char32_t> &mainForms,
                                                     const QHash<char32_t, FormList> &lists);

// One tab-separated line per character, in the order given, under a header comment.
QByteArray readingsTable(const std::vector<CharacterReadings> &characters);
