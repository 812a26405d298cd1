#pragma once

#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <vector>

// What the IHDR chunk says, already checked against the PNG rules and against what we decode.
struct PngHeader {
    quint32 width = 0;
    quint32 height = 0;
    int bitDepth = 0;
    int colourType = 0;
    int channels = 0; // bytes per pixel of the (8-bit) formats we decode
};

// A point where the compressed image data starts afresh (after a full flush), as listed by our private
// qlRS chunk: the data before `offset` (a byte index into the zlib stream) inflates to the raw rows before
// `row`, and nothing after it refers back.
struct PngRestart {
    quint32 row = 0;
    quint32 offset = 0;
};

// A PNG file reduced to what the pixel decoder needs; the views point into the caller's bytes.
struct PngChunks {
    PngHeader header;
    std::vector<QByteArrayView> imageData; // the data of every IDAT chunk, in file order
    qsizetype imageDataSize = 0;
    // tRNS of a grey or RGB image: samples equal to this key are transparent.
    bool hasColourKey = false;
    unsigned char colourKey[3] = {0, 0, 0};
    // Rows and offsets strictly increasing, rows inside the image; empty when the file lists none or the
    // list is unusable (it is only a hint: the image decodes without it).
    std::vector<PngRestart> restarts;
};

namespace PngColourType {
enum : int { Grey = 0, Rgb = 2, Palette = 3, GreyAlpha = 4, Rgba = 6 };
}

// A 32-bit number as PNG and zlib store them, most significant byte first.
inline quint32 readBigEndian32(const unsigned char *p)
{
    return quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | quint32(p[3]);
}

// Decoded images larger than this are refused before any pixel memory is taken.
inline constexpr quint64 PngMaxImageBytes = quint64(256) << 20;

// Walks every chunk from the signature to IEND: checks each CRC, the chunk order and the header, and
// gathers the image data. Returns an empty string on success, else the error message.
QString readPngChunks(QByteArrayView data, PngChunks &chunks);
