#include "fonts.h"

#include <QFont>
#include <QStringList>

void installFontSubstitutes()
{
    // SimSun is a Song (Ming) face; Noto's Song face is its closest relative on Linux.
    QFont::insertSubstitutions(
        QStringLiteral("宋体"),
        {QStringLiteral("SimSun"), QStringLiteral("Noto Serif CJK SC"), QStringLiteral("Noto Sans CJK SC")});
    QFont::insertSubstitutions(QStringLiteral("Tahoma"),
                               {QStringLiteral("DejaVu Sans"), QStringLiteral("Noto Sans")});
}
