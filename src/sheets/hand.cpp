#include "hand.h"

#include "finder/character_index.h"
#include "finder/finder_data.h"

#include <QCoreApplication>
#include <QRawFont>

#include <memory>

namespace {

// The charts' own hand. Its subset font carries the charted characters only, and each one's reviewed
// verdict (kept, substituted, unfit) decides the glyph, exactly as on the chart.
Hand liuJianMaoCao()
{
    Hand hand;
    hand.name = QCoreApplication::translate("Sheets", "刘建毛草");
    hand.fontData = cursiveFontData();
    const auto font = std::make_shared<QRawFont>(hand.fontData, 64);
    hand.formOf = [font](const QString &character) -> HandForm {
        const CharacterIndex *index = finderIndex();
        const int entry = index ? index->find(character) : -1;
        if (entry < 0 || !font->isValid())
            return {};
        const CharacterEntry &e = index->at(entry);
        if (e.fallback)
            return {};
        HandForm form;
        form.glyph = e.substitute ? e.cursiveForm : e.character;
        if (!e.cursiveForm.isEmpty() && e.cursiveForm != e.character)
            form.shows = e.cursiveForm;
        const QList<quint32> glyphs = font->glyphIndexesForString(form.glyph);
        if (glyphs.size() != 1 || glyphs.front() == 0)
            return {};
        return form;
    };
    return hand;
}

} // namespace

QList<Hand> sheetHands()
{
    QList<Hand> hands;
    Hand liu = liuJianMaoCao();
    if (!liu.fontData.isEmpty())
        hands << liu;
    return hands;
}
