#pragma once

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

int channelsOf(int colourType);
// Random samples from a fixed seed; `opaque` forces alpha 255.
Pixels randomPixels(quint32 width, quint32 height, int colourType, quint32 seed, bool opaque = false);

QByteArray signature();
QByteArray chunk(QByteArrayView type, QByteArrayView body);
QByteArray headerBody(quint32 width, quint32 height, int bitDepth, int colourType, int interlace = 0);

// Applies the PNG row filters (row y gets filters[y % filters.size()]) and puts the filter byte first.
QByteArray filterRows(const Pixels &pixels, const QList<int> &filters);
QByteArray zlibCompress(QByteArrayView raw);
QByteArray zlibInflate(QByteArrayView stream, qsizetype size);

// A point where the compressed data starts afresh, as our private qlRS chunk lists it.
struct Restart {
    quint32 row = 0;
    quint32 offset = 0; // into the zlib stream
};
// A zlib stream of the raw rows (each `rawLine` bytes) with a full flush before each of `rows`;
// `restarts` gets where each flush ended.
QByteArray zlibCompressWithRestarts(QByteArrayView raw, qsizetype rawLine, const QList<quint32> &rows,
                                    QList<Restart> *restarts);
QByteArray restartChunk(const QList<Restart> &restarts);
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

struct Chunk {
    qsizetype offset = 0; // of the length field
    quint32 length = 0;
    QByteArray type;
    qsizetype dataOffset() const { return offset + 8; }
    qsizetype end() const { return offset + 12 + length; }
};

// The chunks of a well-formed file, up to and including IEND.
QList<Chunk> listChunks(QByteArrayView file);
void fixCrc(QByteArray &file, const Chunk &chunk);
quint32 readU32(QByteArrayView bytes, qsizetype at);
void writeU32(QByteArray &bytes, qsizetype at, quint32 value);

} // namespace PngBuilder
