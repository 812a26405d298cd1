#include "chart_catalogue.h"

#include "app/app_error.h"
#include "png/png_decoder.h"

#include <QResource>

namespace {
const QString ResourceDir = QStringLiteral(":/RCDATA/");
}

QStringList chartLetters()
{
    QStringList letters;
    for (const char letter : "ABCDEFGHJKLMNPQRSTWXYZ") {
        if (letter != '\0')
            letters.append(QString(QLatin1Char(letter)));
    }
    return letters;
}

QString chartResourceName(int chart)
{
    return QStringLiteral("PngImage_") + QString::number(chart);
}

QByteArray chartResourceBytes(const QString &name)
{
    // Resource names are stored in upper case, so an upper-cased look-up matches without regard to case.
    const QResource resource(ResourceDir + name.toUpper());
    if (!resource.isValid() || resource.data() == nullptr)
        throw AppError(QStringLiteral("Resource %1 not found").arg(name));
    if (resource.compressionAlgorithm() != QResource::NoCompression)
        return resource.uncompressedData();
    // Embedded data lives as long as the program: no copy needed.
    return QByteArray::fromRawData(reinterpret_cast<const char *>(resource.data()), resource.size());
}

QImage loadChart(int chart)
{
    const QByteArray bytes = chartResourceBytes(chartResourceName(chart));
    // The charts are our own: their restart points let every core take a part.
    PngResult decoded = decodePng(bytes, 0);
    if (!decoded)
        throw AppError(decoded.error);
    return std::move(decoded.image);
}
