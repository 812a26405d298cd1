/*
 * Takes a PNG file apart into chunks and puts it together again as plain bytes, without decoding
 * the image. What listChunks finds feeds the other steps: joinedImageData and writeChunks work on
 * such a list, and the CRC repair uses its offsets. Offsets count from the start of the file,
 * signature included.
 */
#include "png_bytes.h"

#include <zlib.h>

quint32 readU32(QByteArrayView bytes, qsizetype at)
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data()) + at;
    return quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | quint32(p[3]);
}

void writeU32(QByteArray &bytes, qsizetype at, quint32 value)
{
    // The shift runs 24, 16, 8, 0, so 0x01020304 is stored as 01 02 03 04. The four bytes must
    // already exist.
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = char(value >> (24 - 8 * i));
}

void appendU32(QByteArray &bytes, quint32 value)
{
    bytes.resize(bytes.size() + 4);
    writeU32(bytes, bytes.size() - 4, value);
}

QByteArray pngSignature()
{
    return QByteArray("\x89PNG\r\n\x1a\n", 8);
}

quint32 chunkCrc(QByteArrayView typeAndData)
{
    return quint32(crc32(0, reinterpret_cast<const Bytef *>(typeAndData.data()), uInt(typeAndData.size())));
}

std::vector<RawChunk> listChunks(QByteArrayView file)
{
    std::vector<RawChunk> chunks;
    qsizetype at = 8;
    // Twelve bytes are the length, type and CRC of an empty chunk. This test also keeps the
    // subtraction below from going negative, so its cast to unsigned holds.
    while (file.size() - at >= 12) {
        const quint32 length = readU32(file, at);
        if (quint64(length) > quint64(file.size() - at - 12))
            break;
        const qsizetype end = at + 12 + qsizetype(length);
        chunks.push_back({file.sliced(at + 4, 4).toByteArray(), file.sliced(at + 8, length).toByteArray(),
                          chunkCrc(file.sliced(at + 4, length + 4)) == readU32(file, end - 4), at});
        at = end;
    }
    return chunks;
}

std::vector<RawChunk> readChunks(QByteArrayView file)
{
    if (!file.startsWith(pngSignature()))
        return {};
    std::vector<RawChunk> chunks = listChunks(file);
    const qsizetype end = chunks.empty() ? 8 : chunks.back().end();
    return end == file.size() ? chunks : std::vector<RawChunk>{};
}

QByteArray joinedImageData(const std::vector<RawChunk> &chunks)
{
    QByteArray stream;
    for (const RawChunk &c : chunks) {
        if (c.type == "IDAT")
            stream += c.data;
    }
    return stream;
}

QByteArray chunk(QByteArrayView type, QByteArrayView data)
{
    QByteArray out;
    appendU32(out, quint32(data.size()));
    out += type;
    out += data;
    // The CRC does not cover the length field, hence the step over the first four bytes.
    appendU32(out, chunkCrc(QByteArrayView(out).sliced(4)));
    return out;
}

QByteArray writeChunks(const std::vector<RawChunk> &chunks)
{
    QByteArray out = pngSignature();
    for (const RawChunk &c : chunks)
        out += chunk(c.type, c.data);
    return out;
}

void fixCrc(QByteArray &file, qsizetype offset)
{
    const quint32 length = readU32(file, offset);
    writeU32(file, offset + 8 + length, chunkCrc(QByteArrayView(file).sliced(offset + 4, length + 4)));
}

void fixCrcs(QByteArray &file)
{
    // The list holds copies and a new CRC moves nothing, so the offsets stay right while the file
    // is edited.
    for (const RawChunk &c : listChunks(file))
        fixCrc(file, c.offset);
}

QByteArray restartTable(const std::vector<RestartPoint> &points)
{
    QByteArray table;
    for (const RestartPoint &p : points) {
        appendU32(table, p.row);
        appendU32(table, p.offset);
    }
    return table;
}

std::vector<RestartPoint> restartPointsIn(QByteArrayView table)
{
    std::vector<RestartPoint> points;
    // A table of 20 bytes gives two entries.
    for (qsizetype at = 0; at + 8 <= table.size(); at += 8)
        points.push_back({readU32(table, at), readU32(table, at + 4)});
    return points;
}
