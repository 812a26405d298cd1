#pragma once

#include <QByteArrayView>
#include <QImage>
#include <QString>

// Decoded chart or the decoder's own error message; exactly one of the two is set.
struct PngResult {
    QImage image;
    QString error;

    explicit operator bool() const { return !image.isNull(); }
};

// Decodes a whole PNG file held in memory. The image comes back in a format the raster paint engine
// draws without conversion (RGB32 when every pixel is opaque, else ARGB32_Premultiplied).
PngResult decodePng(QByteArrayView data);
