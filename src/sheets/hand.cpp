#include "hand.h"

#include "hands/hands.h"
#include "index/character_index.h"

#include <QCoreApplication>

namespace {

// The charts' own hand. Its subset font carries the charted characters only, and each one's reviewed
// verdict (kept, substituted, unfit) decides the glyph, exactly as on the chart.
Hand liuJianMaoCao(const CharacterIndex &index)
{
    Hand hand;
    hand.key = chartHandKey();
    hand.name = QCoreApplication::translate("Sheets", "刘建毛草");
    hand.fontData = handFontData(chartHandKey());
    hand.formOf = [&index](const QString &character) -> HandForm {
        const int entry = index.find(character);
        if (entry < 0)
            return {};
        const CharacterEntry &e = index.at(entry);
        if (e.fallback)
            return {};
        HandForm form;
        form.glyph = e.substitute ? e.cursiveForm : e.character;
        if (!e.cursiveForm.isEmpty() && e.cursiveForm != e.character)
            form.shows = e.cursiveForm;
        form.variant = e.isVariant(form.shows);
        if (!handHasGlyph(chartHandKey(), form.glyph))
            return {};
        return form;
    };
    return hand;
}

// Any other hand draws what the hands table names for a character: itself, its traditional form or a
// lesser variant of it, which the index tells apart.
Hand otherHand(const CursiveHand &cursive, const CharacterIndex &index)
{
    Hand hand;
    hand.key = cursive.key;
    hand.name = cursive.name;
    hand.fontData = handFontData(cursive.key);
    hand.formOf = [key = cursive.key, &index](const QString &character) -> HandForm {
        HandForm form;
        form.glyph = handDrawnForm(key, character);
        if (!handHasGlyph(key, form.glyph))
            return {};
        if (form.glyph != character)
            form.shows = form.glyph;
        const int entry = index.find(character);
        form.variant = entry >= 0 && index.at(entry).isVariant(form.shows);
        return form;
    };
    return hand;
}

} // namespace

QList<Hand> sheetHands(const CharacterIndex &index)
{
    QList<Hand> hands;
    Hand liu = liuJianMaoCao(index);
    if (!liu.fontData.isEmpty())
        hands << liu;
    for (const CursiveHand &cursive : cursiveHands()) {
        if (cursive.key == chartHandKey())
            continue;
        Hand other = otherHand(cursive, index);
        if (!other.fontData.isEmpty())
            hands << other;
    }
    return hands;
}
