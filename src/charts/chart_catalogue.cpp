#include "chart_catalogue.h"

#include "core/app_error.h"
#include "core/embedded_resource.h"
#include "hands/hands.h"
#include "png/png_decoder.h"

namespace {
const QString DefaultResourceDir = QStringLiteral(":/RCDATA/");
} // namespace

QStringList chartLetters()
{
    QStringList letters;
    for (const char letter : "ABCDEFGHJKLMNPQRSTWXYZ") {
        if (letter != '\0')
            letters.append(QString(QLatin1Char(letter)));
    }
    return letters;
}

QString defaultChartSet()
{
    return chartHandKey();
}

QStringList chartSets()
{
    return {defaultChartSet(), classicalHandKey()};
}

QString chartResourceName(int chart)
{
    return QStringLiteral("PngImage_") + QString::number(chart);
}

QByteArray chartResourceBytes(const QString &name)
{
    return chartResourceBytes(defaultChartSet(), name);
}

QByteArray chartResourceBytes(const QString &set, const QString &name)
{
    const bool isDefault = set == defaultChartSet();
    // Resource names are stored in upper case, so an upper-cased look-up matches without regard to case;
    // the set's folder keeps the key's own spelling.
    const QString dir = isDefault ? DefaultResourceDir : QStringLiteral(":/charts/%1/").arg(set);
    bool found = false;
    QByteArray bytes = embeddedResource(dir + name.toUpper(), &found);
    if (!found)
        throw AppError(QStringLiteral("Resource %1 not found")
                           .arg(isDefault ? name : QStringLiteral("%1/%2").arg(set, name)));
    return bytes;
}

QImage loadChart(int chart)
{
    return loadChart(defaultChartSet(), chart);
}

QImage loadChart(const QString &set, int chart)
{
    const QByteArray bytes = chartResourceBytes(set, chartResourceName(chart));
    // The charts are our own: their restart points let every core take a part.
    PngResult decoded = decodePng(bytes, 0);
    if (!decoded)
        throw AppError(decoded.error);
    return std::move(decoded.image);
}
