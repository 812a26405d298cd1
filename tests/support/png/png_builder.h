#pragma once

#include "png_bytes.h"
#include "zlib_stream.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

// Writes small PNG files for the tests, byte by byte, so that every field can be set to anything.
namespace PngBuilder {

// 8-bit pixels as plain samples, row after row (1, 3 or 4 bytes a pixel).
struct Pixels {
    quint32 width = 0;
    quint32 height = 0;
    int colourType = 6;
    QByteArray samples;
};

// Samples a pixel of a colour type; 0 for a type PNG does not have.
int channelsOf(int colourType);
// Random samples from a fixed seed; `opaque` forces alpha 255.
Pixels randomPixels(quint32 width, quint32 height, int colourType, quint32 seed, bool opaque = false);

QByteArray headerBody(quint32 width, quint32 height, int bitDepth, int colourType, int interlace = 0);

// Applies the PNG row filters (row y gets filters[y % filters.size()]) and puts the filter byte first.
QByteArray filterRows(const Pixels &pixels, const QList<int> &filters);
QByteArray restartChunk(const std::vector<RestartPoint> &points);
// A whole file with restart points at `rows`, its qlRS chunk right before the image data.
QByteArray encodeWithRestarts(const Pixels &pixels, const QList<int> &filters, const QList<quint32> &rows,
                              int idatSize = 0);

// A whole file: signature, IHDR, `before` chunks, the image data split into IDAT chunks of at most
// `idatSize` bytes (0: one chunk), IEND.
QByteArray encode(const Pixels &pixels, const QList<int> &filters, int idatSize = 0,
                  const QList<QByteArray> &before = {});
// The same from raw (already filtered) rows.
QByteArray encodeRaw(quint32 width, quint32 height, int colourType, QByteArrayView raw, int idatSize = 0,
                     const QList<QByteArray> &before = {});
// The same with any IHDR body.
QByteArray encodeWithHeader(const QByteArray &header, QByteArrayView raw, int idatSize = 0,
                            const QList<QByteArray> &before = {});
// Raw rows of an 8-bit image in Adam7 order, every row unfiltered.
QByteArray interlacedRows(const Pixels &pixels);

} // namespace PngBuilder
