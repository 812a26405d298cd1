#pragma once

#include <functional>
#include <vector>

// Which code point a hand's font draws for a character, by the one rule every hand's table is made by:
// the character itself when the font has it; else its Chinese traditional form (Unihan
// kTraditionalVariant), the one of the main sense as reviewed where there are several or where the
// review names a form Unihan lacks; else a reviewed lesser variant (异体) of it; else nothing. Nothing
// else is ever tried, so a Japanese-only variant (円 for 圆) never stands in for a character.
struct HandMappingInput {
    char32_t character = 0;
    std::vector<char32_t> traditional; // kTraditionalVariant, the character itself included where listed
    char32_t reviewedNeeded = 0;       // the reviewed form of the main sense; 0 without a review
    std::vector<char32_t> variants;    // reviewed lesser variants, tried when the main form is missing
};

// The chart hand's own glyph of a character carries a reviewed verdict of what it shows (Kept also
// for a glyph kept as a labelled variant).
enum class OwnGlyphReview { None, Kept, Substituted, Unfit };

// 0 when the hand has no glyph fit for the character.
char32_t drawnCodePoint(const HandMappingInput &input, const std::function<bool(char32_t)> &fontHas,
                        OwnGlyphReview ownReview = OwnGlyphReview::None);
