#pragma once

#include <QString>
#include <QStringView>

#include <optional>

// One pinyin syllable as the finder compares it: lower-case letters with ü written "v", and a tone.
struct Syllable {
    QString base;
    int tone = 0; // 1 to 4, 5 for the neutral tone, 0 when the text names none

    friend bool operator==(const Syllable &, const Syllable &) = default;
};

// Reads a syllable the way people type it: with tone marks ("cǎo"), a tone number ("cao3", 5 or 0 for the
// neutral tone) or no tone ("cao"), in any case, with ü typed as "ü", "v" or "u:". Nothing when the text
// is not made of pinyin letters.
std::optional<Syllable> parseSyllable(QStringView text);

// A reading as the character data writes it ("lüè", "ma"): a reading without a mark has the neutral tone.
Syllable readingSyllable(QStringView reading);

// The syllable written with its tone mark, as in dictionaries: on a or e, on the o of "ou", otherwise on
// the last vowel; "lv4" gives "lǜ". Without a tone, the plain letters with ü.
QString markedSyllable(const Syllable &syllable);
