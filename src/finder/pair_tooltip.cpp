#include "pair_tooltip.h"

#include "finder/character_index.h"

QString pairToolTip(const CharacterEntry &entry)
{
    // The character large enough to read its strokes, the rest in the tooltip's own size.
    QString html =
        QStringLiteral("<p style='margin:0; white-space:pre'><span style='font-size:26px'>%1</span>  %2</p>")
            .arg(entry.character.toHtmlEscaped(), entry.readings.join(u'、').toHtmlEscaped());
    if (!entry.traditional.isEmpty())
        html += QStringLiteral("<p style='margin:0'>繁体：%1</p>")
                    .arg(entry.traditional.join(u'、').toHtmlEscaped());
    return html;
}
