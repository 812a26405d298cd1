#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <functional>
#include <utility>
#include <vector>

struct CommonCharacter {
    char32_t code = 0;
    QString reading; // the chart's reading, with tone marks
    int tghIndex = 0;
    QStringList readings; // every reading, the chart's first, then the standard's, then kMandarin's
};

// Calls onValue(code point, field, value) for each "U+XXXX<TAB>field<TAB>value" line of a Unihan file
// whose field is one of those given. Throws on a file that cannot be read or a malformed code point.
using UnihanHandler = std::function<void(char32_t code, QStringView field, const QString &value)>;
void scanUnihanFields(const QString &path, const QStringList &fields, const UnihanHandler &onValue);

// What Unihan says of one character's readings.
struct ReadingSources {
    QStringList standard;                       // kTGHZ2013, the 2013 standard's dictionary, in its order
    QStringList mandarin;                       // kMandarin
    QList<std::pair<QString, int>> frequencies; // kHanyuPinlu: reading and count in modern texts
};

// The chart's reading by rule: always a standard reading; among them the most frequent, ties going to
// the standard's order; without counts the first kMandarin value if it is standard, else the first
// standard reading. Empty when there is no standard reading.
QString primaryReading(const ReadingSources &sources);

// A reviewed exception to the rule, with the reason a reviewer can check.
struct ReadingOverride {
    char32_t code = 0;
    QString reading;
    QString reason;
};

// Rows of "character<TAB>reading<TAB>reason" under '#' comments. Throws std::runtime_error on an
// unreadable file or a malformed row.
std::vector<ReadingOverride> readReadingOverrides(const QString &path);

// Characters whose 2013 general-table index (Unihan kTGH) is at most maxIndex, in index order, each
// with its chart reading (the rule's or an override's) and all its readings. Throws
// std::runtime_error on unreadable files, a character without a standard reading, or an override that
// names another reading than a standard one, repeats the rule or belongs to no charted character.
std::vector<CommonCharacter> readCommonCharacters(const QString &otherMappingsPath,
                                                  const QString &readingsPath, int maxIndex,
                                                  const std::vector<ReadingOverride> &overrides = {});

struct ReadingKey {
    QString base; // lower case, tone marks removed, ü written as v
    int tone = 5; // 1 to 4, 5 for the neutral tone
};

ReadingKey readingKey(const QString &reading);

// Dictionary order of two readings, as a negative, zero or positive number: the spelling without tones
// (ü filed under u, right after the same spelling with u), then tone 1, 2, 3, 4, neutral.
int compareReadings(const QString &a, const QString &b);

// Dictionary order of the readings, then the table index.
bool dictionaryLess(const CommonCharacter &a, const CommonCharacter &b);

// Upper-case first letter of the reading, without its tone mark.
QChar initialLetter(const QString &reading);
