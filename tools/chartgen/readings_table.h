#pragma once

#include "character_set.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

// What the program's finder knows of a charted character beyond its chart: every reading, the chart's
// own first, and the traditional forms that simplify to it.
struct CharacterReadings {
    char32_t code = 0;
    QStringList readings;
    std::vector<char32_t> traditional; // ascending, never the character itself
};

// The characters in the order given, with their readings as read with the character set. A
// traditional form is one that the character's kTraditionalVariant names or whose kSimplifiedVariant
// names the character. Throws std::runtime_error on an unreadable file.
std::vector<CharacterReadings> readCharacterReadings(const std::vector<CommonCharacter> &characters,
                                                     const QString &variantsPath);

// One tab-separated line per character, in the order given, under a header comment.
QByteArray readingsTable(const std::vector<CharacterReadings> &characters);
