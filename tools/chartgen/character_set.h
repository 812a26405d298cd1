#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <functional>
#include <vector>

struct CommonCharacter {
    char32_t code = 0;
    QString reading; // first kMandarin value, with tone marks
    int tghIndex = 0;
};

// Calls onValue(code point, field, value) for each "U+XXXX<TAB>field<TAB>value" line of a Unihan file
// whose field is one of those given. Throws on a file that cannot be read or a malformed code point.
using UnihanHandler = std::function<void(char32_t code, QStringView field, const QString &value)>;
void scanUnihanFields(const QString &path, const QStringList &fields, const UnihanHandler &onValue);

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
