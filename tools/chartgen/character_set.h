#pragma once

#include <QString>

#include <vector>

struct CommonCharacter {
    char32_t code = 0;
    QString reading; // first kMandarin value, with tone marks
    int tghIndex = 0;
};

// Characters whose 2013 general-table index (Unihan kTGH) is at most maxIndex, with their first
// Mandarin reading, in index order. Throws std::runtime_error on unreadable files or a character
// without a reading.
std::vector<CommonCharacter> readCommonCharacters(const QString &otherMappingsPath,
                                                  const QString &readingsPath, int maxIndex);

struct ReadingKey {
    QString base; // lower case, tone marks removed, ü written as v so that it sorts right after u
    int tone = 5; // 1 to 4, 5 for the neutral tone
};

ReadingKey readingKey(const QString &reading);

// Dictionary order: toneless spelling, then tone 1, 2, 3, 4, neutral, then table index.
bool dictionaryLess(const CommonCharacter &a, const CommonCharacter &b);

// Upper-case first letter of the reading, without its tone mark.
QChar initialLetter(const QString &reading);
