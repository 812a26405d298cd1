#include "hand_mapping.h"

#include <algorithm>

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
    if (forms.size() > 1) {
        // Several forms stand for different senses: only the reviewed one of the main sense will do.
        if (std::find(forms.begin(), forms.end(), needed) == forms.end())
            return 0;
        forms = {needed};
    }
    // A character that is its own traditional form in some sense (表 beside 錶) has no other form to take
    // when its main sense is itself.
    if (forms.empty() || (input.traditional.size() > 1 && needed == input.character))
        return 0;
    return fontHas(forms.front()) ? forms.front() : 0;
}
