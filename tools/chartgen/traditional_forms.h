#pragma once

#include "charts/chart_painter.h"

#include <QHash>
#include <QString>

#include <vector>

// The reviewed table of which form the cursive font draws for a character that has a traditional form
// (or whose glyph shows another form), and which one the character's main sense needs.
struct TraditionalFormReview {
    enum class Verdict { Kept, Variant, Substituted, Fallback };
    char32_t code = 0;
    char32_t drawn = 0;  // what the font's own glyph shows; 0 when it has none
    char32_t needed = 0; // the form of the main sense
    Verdict verdict = Verdict::Kept;
    QString reason;
};

// Rows of "character<TAB>drawn<TAB>needed<TAB>kept|variant|substituted|fallback<TAB>reason" under '#'
// comments; "-" as drawn means the font has no glyph. Kept rows draw what is needed, the others do
// not; a variant row keeps a glyph the font has. Throws std::runtime_error on an unreadable file, a
// malformed or contradictory row or a repeat.
QHash<char32_t, TraditionalFormReview> readTraditionalForms(const QString &path);

// A character's forms as a dictionary lists them, where Unihan's list will not do.
struct FormList {
    std::vector<char32_t> traditional; // the main sense's first; may hold the character itself
    std::vector<char32_t> variants;    // lesser variants (异体)
};

// Rows of "character<TAB>traditional forms<TAB>variant forms<TAB>reason", forms separated by spaces, "-"
// for none. Throws std::runtime_error on an unreadable file, a malformed row or a repeat.
QHash<char32_t, FormList> readFormLists(const QString &path);

// Every value of kTraditionalVariant for the given characters, the character itself included where
// Unihan lists it. Throws std::runtime_error on an unreadable file.
QHash<char32_t, std::vector<char32_t>> readTraditionalVariants(const QString &variantsPath,
                                                               const std::vector<char32_t> &codes);

// The cell of one character, by its review if it has one, else by whether the font has a glyph. A
// variant keeps the font's glyph, as kept does.
CursiveChoice chooseCursive(char32_t code, const TraditionalFormReview *review, bool fontHasIt);
