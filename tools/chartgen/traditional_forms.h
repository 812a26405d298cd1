#pragma once

#include "charts/chart_painter.h"

#include <QHash>
#include <QString>

#include <vector>

// The reviewed table of which traditional form the cursive font draws for a character that stands for
// several, and which one the character's main sense needs.
struct TraditionalFormReview {
    enum class Verdict { Kept, Substituted, Fallback };
    char32_t code = 0;
    char32_t drawn = 0;  // what the font's own glyph shows; 0 when it has none
    char32_t needed = 0; // the form of the main sense
    Verdict verdict = Verdict::Kept;
    QString reason;
};

// Rows of "character<TAB>drawn<TAB>needed<TAB>kept|substituted|fallback<TAB>reason" under '#'
// comments; "-" as drawn means the font has no glyph. Kept rows draw what is needed, the others do
// not. Throws std::runtime_error on an unreadable file, a malformed or contradictory row or a repeat.
QHash<char32_t, TraditionalFormReview> readTraditionalForms(const QString &path);

// Every value of kTraditionalVariant for the given characters, the character itself included where
// Unihan lists it. Throws std::runtime_error on an unreadable file.
QHash<char32_t, std::vector<char32_t>> readTraditionalVariants(const QString &variantsPath,
                                                               const std::vector<char32_t> &codes);

// The cell of one character, by its review if it has one, else by whether the font has a glyph.
CursiveChoice chooseCursive(char32_t code, const TraditionalFormReview *review, bool fontHasIt);
