#include "hand_mapping.h"

char32_t drawnCodePoint(const HandMappingInput &input, const std::function<bool(char32_t)> &fontHas,
                        OwnGlyphReview ownReview)
{
    const char32_t needed = input.reviewedNeeded;
    switch (ownReview) {
    case OwnGlyphReview::Unfit:
        return 0;
    case OwnGlyphReview::Substituted:
        return needed && fontHas(needed) ? needed : 0;
    case OwnGlyphReview::Kept:
    case OwnGlyphReview::None:
        break;
    }
    if (fontHas(input.character))
        return input.character;
    std::vector<char32_t> forms;
    for (char32_t form : input.traditional)
        if (form != input.character)
            forms.push_back(form);
    std::vector<char32_t> candidates;
    if (needed && needed != input.character) {
        // The reviewed form of the main sense, even one Unihan does not list (勳 for 勋).
        candidates.push_back(needed);
    } else if (forms.size() == 1 && !(input.traditional.size() > 1 && needed == input.character)) {
        // One traditional form. A character that is its own traditional form in some sense (表 beside
        // 錶) has no other form to take when its main sense is itself.
        candidates.push_back(forms.front());
    }
    // Several forms stand for different senses: only the reviewed one will do, and after it only a
    // lesser variant of the same sense.
    candidates.insert(candidates.end(), input.variants.begin(), input.variants.end());
    for (char32_t form : candidates)
        if (form != input.character && fontHas(form))
            return form;
    return 0;
}
