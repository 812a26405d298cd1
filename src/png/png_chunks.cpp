/*
 * Walks the chunks of a PNG in memory, checks them, and gathers what decoding needs: the header,
 * the colour key, the restart points and the pieces of compressed image data, which are not
 * inflated here. readPngChunks checks each chunk's length, type and CRC before handing its body to
 * a helper. The header must come first, since the later checks depend on its colour type and
 * height. Errors come back as text and an empty string means success; after an error the chunks
 * may be partly filled.
 */
#include "png_chunks.h"

#include <libdeflate.h>

#include <algorithm>
#include <cstring>

using namespace Qt::StringLiterals;

namespace {

constexpr unsigned char signature[8] = {137, 'P', 'N', 'G', '\r', '\n', 26, '\n'};
// The largest value PNG allows in its four-byte integers, so it bounds both the image's sides and
// the chunk lengths.
constexpr quint32 maxLength = 0x7fffffff;

quint32 typeCode(const char (&name)[5])
{
    // Packs the four letters as a chunk's type field is read, so the two compare as numbers:
    // "IHDR" gives 0x49484452. The array of five is the letters and the closing null.
    return readBigEndian32(reinterpret_cast<const unsigned char *>(name));
}

bool isLetter(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

QString truncated()
{
    return u"Truncated PNG data"_s;
}

QString readHeader(const unsigned char *p, PngHeader &header)
{
    // Reads 13 bytes without checking; the caller has made sure of the length.
    const quint32 width = readBigEndian32(p);
    const quint32 height = readBigEndian32(p + 4);
    const int depth = p[8];
    const int type = p[9];
    if (width == 0 || height == 0 || width > maxLength || height > maxLength)
        return u"Invalid image size %1 x %2"_s.arg(width).arg(height);

    // Whether the header is valid PNG at all is settled first, and only then whether this reader
    // supports it, so a broken file is reported as invalid rather than unsupported.
    bool depthValid = false;
    switch (type) {
    case PngColourType::Grey:
        depthValid = depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
        break;
    case PngColourType::Palette:
        depthValid = depth == 1 || depth == 2 || depth == 4 || depth == 8;
        break;
    case PngColourType::Rgb:
    case PngColourType::GreyAlpha:
    case PngColourType::Rgba:
        depthValid = depth == 8 || depth == 16;
        break;
    default:
        return u"Invalid colour type %1"_s.arg(type);
    }
    if (!depthValid)
        return u"Invalid bit depth %1 for colour type %2"_s.arg(depth).arg(type);
    if (p[10] != 0)
        return u"Invalid compression method %1"_s.arg(p[10]);
    if (p[11] != 0)
        return u"Invalid filter method %1"_s.arg(p[11]);
    if (p[12] > 1)
        return u"Invalid interlace method %1"_s.arg(p[12]);

    if (depth != 8)
        return u"Unsupported PNG format (bit depth %1)"_s.arg(depth);
    if (type == PngColourType::Palette)
        return u"Unsupported PNG format (palette colours)"_s;
    if (type == PngColourType::GreyAlpha)
        return u"Unsupported PNG format (grey with alpha)"_s;
    if (p[12] != 0)
        return u"Unsupported PNG format (interlaced)"_s;
    // Both factors are below 2^31, so the product fits; the image is 4 bytes a pixel whatever the input.
    if (quint64(width) * height > PngMaxImageBytes / 4)
        return u"Image too large (%1 x %2 pixels)"_s.arg(width).arg(height);

    // The header is filled in only once every check has passed.
    header.width = width;
    header.height = height;
    header.bitDepth = depth;
    header.colourType = type;
    // Palette and grey with alpha were turned away above, so what is neither grey nor RGB here is
    // RGBA, with 4 channels.
    header.channels = type == PngColourType::Grey ? 1 : type == PngColourType::Rgb ? 3 : 4;
    return {};
}

// Only the low 8 bits of each 16-bit key sample count for an 8-bit image; the rest must be ignored.
QString readColourKey(const unsigned char *p, quint32 length, PngChunks &chunks)
{
    switch (chunks.header.colourType) {
    case PngColourType::Grey:
        if (length != 2)
            return u"Invalid tRNS chunk length"_s;
        // The one grey sample fills all three places, so the key reads the same way as an RGB one.
        chunks.colourKey[0] = chunks.colourKey[1] = chunks.colourKey[2] = p[1];
        break;
    case PngColourType::Rgb:
        if (length != 6)
            return u"Invalid tRNS chunk length"_s;
        // Samples are stored high byte first, so the low bytes of red, green and blue are at 1, 3
        // and 5.
        for (int i = 0; i < 3; ++i)
            chunks.colourKey[i] = p[2 * i + 1];
        break;
    default:
        // Only RGBA gets here, as readHeader accepts no palette image.
        return u"tRNS chunk not allowed in an image with alpha"_s;
    }
    chunks.hasColourKey = true;
    return {};
}

// Restart points are ancillary: a list that is misplaced, repeated or inconsistent is ignored, as a
// decoder that does not know the chunk would.
void readRestarts(const unsigned char *p, quint32 length, quint32 height, PngChunks &chunks)
{
    constexpr quint32 entryBytes = 8;
    constexpr quint32 maxEntries = 1 << 16;
    // Cleared before any check, so that each early return leaves no restart points.
    chunks.restarts.clear();
    if (length == 0 || length % entryBytes != 0 || length / entryBytes > maxEntries)
        return;
    // Built aside and moved over only when the whole list holds: one bad entry drops all of them.
    std::vector<PngRestart> restarts(length / entryBytes);
    PngRestart last{0, 2}; // the first part starts after the zlib header, at row 0
    for (PngRestart &restart : restarts) {
        restart = PngRestart{readBigEndian32(p), readBigEndian32(p + 4)};
        p += entryBytes;
        // Rows and offsets must both rise strictly, and rows stay inside the image. With height
        // 100, rows 40 and 80 can pass; 40 and 40, or 40 and 100, cannot.
        if (restart.row <= last.row || restart.row >= height || restart.offset <= last.offset)
            return;
        last = restart;
    }
    chunks.restarts = std::move(restarts);
}

} // namespace

QString readPngChunks(QByteArrayView data, PngChunks &chunks)
{
    const auto *begin = reinterpret_cast<const unsigned char *>(data.data());
    const qsizetype size = data.size();
    if (size == 0)
        return u"Not a PNG file (no data)"_s;
    // A file shorter than the signature is compared as far as it goes: five matching bytes pass
    // here and are reported as truncated below.
    if (memcmp(begin, signature, size_t(std::min<qsizetype>(size, 8))) != 0)
        return u"Not a PNG file (bad signature)"_s;

    // Image data must be one unbroken run of IDAT chunks; the stage only moves forward and tells
    // where a chunk stands relative to that run.
    enum { BeforeImageData, InImageData, AfterImageData } stage = BeforeImageData;
    bool haveHeader = false;
    bool havePalette = false;
    // Counts the lists seen before the image data: a second one clears the first, so that neither
    // is used.
    int restartLists = 0;
    qsizetype pos = 8;
    for (;;) {
        // Signed on purpose: with a file of five bytes this is 5 - 8 = -3, which still counts as
        // too short.
        if (size - pos < 8)
            return truncated();
        const unsigned char *chunk = begin + pos;
        const quint32 length = readBigEndian32(chunk);
        const quint32 type = readBigEndian32(chunk + 4);
        const unsigned char *body = chunk + 8;
        if (length > maxLength)
            return u"Invalid chunk length"_s;
        if (!isLetter(chunk[4]) || !isLetter(chunk[5]) || !isLetter(chunk[6]) || !isLetter(chunk[7]))
            return u"Invalid chunk type"_s;
        const QString name = QString::fromLatin1(reinterpret_cast<const char *>(chunk + 4), 4);
        // The body and the four CRC bytes after it must both be there before either is read.
        if (size - pos - 8 < qsizetype(length) + 4)
            return truncated();
        // The CRC covers the type and the body but not the length field, hence the start at chunk
        // + 4 and the length + 4 bytes.
        if (libdeflate_crc32(0, chunk + 4, length + 4) != readBigEndian32(body + length))
            return u"CRC error in chunk %1"_s.arg(name);
        // The 12 bytes are length, type and CRC, 4 each. From here pos is at the next chunk, while
        // chunk and body still point into this one.
        pos += qsizetype(length) + 12;

        // Everything below may rely on a checked header being in place.
        if (!haveHeader && type != typeCode("IHDR"))
            return u"Missing IHDR chunk"_s;
        // Any other chunk ends the run, so an IDAT after it is refused as misplaced.
        if (stage == InImageData && type != typeCode("IDAT"))
            stage = AfterImageData;

        if (type == typeCode("IHDR")) {
            if (haveHeader)
                return u"Duplicate IHDR chunk"_s;
            if (length != 13)
                return u"Invalid IHDR chunk length"_s;
            if (QString error = readHeader(body, chunks.header); !error.isEmpty())
                return error;
            haveHeader = true;
        } else if (type == typeCode("PLTE")) {
            // The palette is only checked, and its colours are not kept: the images accepted here
            // carry their colours in the pixels.
            if (havePalette || stage != BeforeImageData)
                return u"Misplaced PLTE chunk"_s;
            if (chunks.header.colourType == PngColourType::Grey)
                return u"PLTE chunk not allowed in a grey image"_s;
            if (length == 0 || length % 3 != 0 || length > 3 * 256)
                return u"Invalid PLTE chunk length"_s;
            havePalette = true;
        } else if (type == typeCode("tRNS")) {
            if (chunks.hasColourKey || stage != BeforeImageData)
                return u"Misplaced tRNS chunk"_s;
            if (QString error = readColourKey(body, length, chunks); !error.isEmpty())
                return error;
        } else if (type == typeCode("IDAT")) {
            if (stage == AfterImageData)
                return u"Misplaced IDAT chunk"_s;
            // An empty IDAT counts as image data too, so it also closes the door to PLTE and tRNS.
            stage = InImageData;
            chunks.imageData.emplace_back(reinterpret_cast<const char *>(body), qsizetype(length));
            chunks.imageDataSize += length;
        } else if (type == typeCode("IEND")) {
            if (length != 0)
                return u"Invalid IEND chunk length"_s;
            if (stage == BeforeImageData)
                return u"Missing image data (no IDAT chunk)"_s;
            // The only successful way out of the loop; data that stops before IEND ends as
            // truncated.
            return {}; // whatever follows IEND is not part of the image
        } else if (type == typeCode("qlRS")) {
            // Offsets into the image data mean nothing once it has begun.
            if (stage == BeforeImageData && ++restartLists == 1)
                readRestarts(body, length, chunks.header.height, chunks);
            else
                chunks.restarts.clear();
        } else if ((chunk[4] & 0x20) == 0) {
            // A capital first letter (bit 0x20 clear) marks a chunk that a decoder must understand
            // to show the image. Unknown chunks with a small first letter, such as tEXt, are
            // skipped once their CRC has been checked.
            return u"Unknown critical chunk '%1'"_s.arg(name);
        }
    }
}
