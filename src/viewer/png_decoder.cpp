#include "png_decoder.h"

// Temporary: replaced by the project's own reader.
PngResult decodePng(QByteArrayView data)
{
    PngResult result;
    if (!result.image.loadFromData(data, "PNG"))
        result.error = QStringLiteral("Invalid PNG data");
    return result;
}
