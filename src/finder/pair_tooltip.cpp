#include "pair_tooltip.h"

#include "finder/character_index.h"

QString pairToolTip(const CharacterEntry &entry)
{
    QString text = entry.character + QStringLiteral("  ") + entry.readings.join(u'、');
    if (!entry.traditional.isEmpty())
        text += QStringLiteral("\n繁体：") + entry.traditional.join(u'、');
    return text;
}
