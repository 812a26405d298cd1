#include "pair_tooltip.h"

#include "app/fonts.h"
#include "charts/chart_catalogue.h"
#include "hands/hands.h"
#include "index/character_index.h"

#include <QCoreApplication>

QString pairToolTip(const CharacterEntry &entry, const QString &set)
{
    // The character large enough to read its strokes, the rest in the tooltip's own size.
    QString html =
        QStringLiteral("<p style='margin:0; white-space:pre'><span style='font-size:26px'>%1</span>  "
                       "<span style='font-family:\"Noto Sans CJK SC\"; font-size:%3px'>%2</span></p>")
            .arg(entry.character.toHtmlEscaped(), entry.readings.join(u'、').toHtmlEscaped())
            .arg(ReadingPixelSize);
    if (!entry.traditional.isEmpty())
        html += QStringLiteral("<p style='margin:0'>繁体：%1</p>")
                    .arg(entry.traditional.join(u'、').toHtmlEscaped());
    if (entry.borrowed)
        html += QStringLiteral("<p style='margin:0'>%1</p>").arg(borrowedFormNote(set).toHtmlEscaped());
    return html;
}

QString borrowedFormNote(const QString &set)
{
    return QCoreApplication::translate("Finder", "%1无此字，灰色的是%2的写法")
        .arg(handName(set), handName(defaultChartSet()));
}
