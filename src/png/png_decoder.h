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
//
// Reads 8-bit RGBA, RGB and grey images that are not interlaced (a tRNS colour key is honoured); any
// other PNG is refused with "Unsupported PNG format (...)". Every chunk's CRC, the chunk order, the
// header values, the compressed data and its Adler-32 are checked: damaged data gives an error message
// and never a partial image. The pixels are decoded in place in the image's own memory, so apart from the
// compressed data no second copy of the image is made.
//
// With `threads` above 1 (0: one a processor core), a file that lists restart points in its image data, as
// our charts do, is decoded in parts on that many threads. Only for files of our own making: the parts are
// checked (each must inflate to exactly its rows, the Adler-32 must match), but a list crafted to lie
// could still make them show other pixels than one thread would, where those checks cannot tell.
PngResult decodePng(QByteArrayView data, int threads = 1);
