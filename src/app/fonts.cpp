#include "fonts.h"

#include <QFont>
#include <QFontInfo>
#include <QGuiApplication>
#include <QStringList>

void installFonts()
{
    // SimSun is a Song (Ming) face; Noto's Song face is its closest relative on Linux.
    QFont::insertSubstitutions(
        QStringLiteral("宋体"),
        {QStringLiteral("SimSun"), QStringLiteral("Noto Serif CJK SC"), QStringLiteral("Noto Sans CJK SC")});
    QFont::insertSubstitutions(QStringLiteral("Tahoma"),
                               {QStringLiteral("DejaVu Sans"), QStringLiteral("Noto Sans")});

    // Every control that keeps the application's font (captions, buttons, links, menus, tooltips, dialogs,
    // the status bar) reaches Chinese through it. Left to fontconfig, Chinese would come in Japanese glyph
    // forms outside a Chinese locale, or in whatever brush face a calligrapher has installed. The system's
    // own face stays first, for Latin text and the line height the controls are made for; it is named as
    // resolved, since a generic name such as "Sans Serif" would be passed over in a list.
    QFont ui = QGuiApplication::font();
    ui.setFamilies({QFontInfo(ui).family(), QStringLiteral("Noto Sans CJK SC"),
                    QStringLiteral("Source Han Sans SC"), QStringLiteral("Microsoft YaHei"),
                    QStringLiteral("PingFang SC"), QStringLiteral("WenQuanYi Micro Hei")});
    QGuiApplication::setFont(ui);
}

QFont readingFont(const QFont &base)
{
    QFont font = base;
    QStringList families = base.families();
    families.removeAll(QStringLiteral("Noto Sans CJK SC"));
    families.prepend(QStringLiteral("Noto Sans CJK SC"));
    font.setFamilies(families);
    font.setPixelSize(ReadingPixelSize);
    return font;
}

QFont pixelSized(const QFont &base, int pixelSize, const QStringList &families)
{
    QFont font = base;
    if (!families.isEmpty())
        font.setFamilies(families);
    font.setPixelSize(pixelSize);
    return font;
}
