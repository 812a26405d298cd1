#include "png_mutator.h"

#include "fuzz_support.h"

#include <QList>

#include <zlib.h>

#include <algorithm>
#include <cstring>

using namespace FuzzSupport;

namespace {

constexpr char signature[] = "\x89PNG\r\n\x1a\n";
constexpr qsizetype signatureSize = 8;
// Unpacked pixel rows kept small so that both the mutation and the run stay fast.
constexpr qsizetype maxRawSize = 1 << 16;

struct Chunk {
    QByteArray type;
    QByteArray body;
};

quint32 readU32(const char *p)
{
    const auto *u = reinterpret_cast<const unsigned char *>(p);
    return quint32(u[0]) << 24 | quint32(u[1]) << 16 | quint32(u[2]) << 8 | quint32(u[3]);
}

void appendU32(QByteArray &out, quint32 value)
{
    const char bytes[4] = {char(value >> 24), char(value >> 16), char(value >> 8), char(value)};
    out.append(bytes, 4);
}

void writeU32(char *p, quint32 value)
{
    p[0] = char(value >> 24);
    p[1] = char(value >> 16);
    p[2] = char(value >> 8);
    p[3] = char(value);
}

quint32 crcOf(const char *typeAndBody, size_t size)
{
    return quint32(crc32(crc32(0, nullptr, 0), reinterpret_cast<const Bytef *>(typeAndBody), uInt(size)));
}

// The chunks that fit wholly in the file, whatever their CRC says.
QList<Chunk> splitChunks(QByteArrayView file)
{
    QList<Chunk> chunks;
    qsizetype pos = signatureSize;
    while (file.size() - pos >= 12) {
        const quint32 length = readU32(file.data() + pos);
        if (quint64(length) > quint64(file.size() - pos - 12))
            break;
        chunks.append({QByteArray(file.data() + pos + 4, 4), QByteArray(file.data() + pos + 8, length)});
        pos += 12 + qsizetype(length);
    }
    return chunks;
}

QByteArray joinChunks(const QList<Chunk> &chunks)
{
    QByteArray out(signature, signatureSize);
    for (const Chunk &chunk : chunks) {
        appendU32(out, quint32(chunk.body.size()));
        const qsizetype start = out.size();
        out.append(chunk.type).append(chunk.body);
        appendU32(out, crcOf(out.constData() + start, size_t(out.size() - start)));
    }
    return out;
}

// Puts a right CRC on every chunk that fits in the buffer.
void fixCrcs(uint8_t *data, size_t size)
{
    auto *bytes = reinterpret_cast<char *>(data);
    size_t pos = signatureSize;
    while (size >= pos + 12) {
        const quint32 length = readU32(bytes + pos);
        if (length > size - pos - 12)
            break;
        writeU32(bytes + pos + 8 + length, crcOf(bytes + pos + 4, length + 4));
        pos += 12 + length;
    }
}

int channelsOf(int colourType)
{
    switch (colourType) {
    case 0:
        return 1;
    case 2:
        return 3;
    case 4:
        return 2;
    case 6:
        return 4;
    default:
        return 1;
    }
}

qsizetype headerIndex(const QList<Chunk> &chunks)
{
    for (qsizetype i = 0; i < chunks.size(); ++i) {
        if (chunks[i].type == "IHDR" && chunks[i].body.size() == 13)
            return i;
    }
    return -1;
}

// The image data as one stream and where its chunks stood; the chunks themselves are taken out.
QByteArray takeImageData(QList<Chunk> &chunks, qsizetype &at)
{
    QByteArray stream;
    at = -1;
    for (qsizetype i = 0; i < chunks.size();) {
        if (chunks[i].type == "IDAT") {
            if (at < 0)
                at = i;
            stream.append(chunks[i].body);
            chunks.removeAt(i);
        } else {
            ++i;
        }
    }
    if (at < 0)
        at = chunks.size() > 1 ? chunks.size() - 1 : chunks.size();
    return stream;
}

// Splits the stream into one to four IDAT chunks at random points.
void putImageData(QList<Chunk> &chunks, qsizetype at, const QByteArray &stream, Random &random)
{
    const int parts = 1 + int(random() % 4);
    QList<qsizetype> cuts{0};
    for (int i = 1; i < parts; ++i)
        cuts.append(stream.isEmpty() ? 0 : qsizetype(random() % quint32(stream.size() + 1)));
    cuts.append(stream.size());
    std::sort(cuts.begin(), cuts.end());
    for (int i = 0; i < parts; ++i)
        chunks.insert(at + i, {"IDAT", stream.mid(cuts[i], cuts[i + 1] - cuts[i])});
}

// Pixel rows: mutate the unpacked rows, usually keep their size and valid filter bytes, repack.
bool mutateRows(QList<Chunk> &chunks, Random &random)
{
    qsizetype at = 0;
    const QByteArray stream = takeImageData(chunks, at);
    const qsizetype header = headerIndex(chunks);
    if (header < 0)
        return false;
    const QByteArray raw = inflatePrefix(stream, maxRawSize);
    QByteArray rows = mutate(raw.isEmpty() ? QByteArray(1, 0) : raw, size_t(maxRawSize));
    if (!raw.isEmpty() && random() % 2) {
        if (rows.size() > raw.size())
            rows.truncate(raw.size());
        else
            rows.append(raw.size() - rows.size(), char(random()));
    }
    const QByteArray &ihdr = chunks[header].body;
    const quint32 width = readU32(ihdr.constData());
    const quint64 rowBytes = quint64(width) * quint64(channelsOf(ihdr[9])) + 1;
    if (random() % 4 && rowBytes > 1 && rowBytes <= quint64(maxRawSize)) {
        for (qsizetype y = 0; y < rows.size(); y += qsizetype(rowBytes))
            rows[y] = char(quint8(rows[y]) % 5);
    }
    static constexpr int levels[] = {0, 1, 1, 6};
    QByteArray packed = deflate(rows, levels[random() % 4]);
    if (random() % 16 == 0 && !packed.isEmpty())
        packed.chop(1 + qsizetype(random() % quint32(packed.size())));
    putImageData(chunks, at, packed, random);
    return true;
}

// A header that fits the data: new width and colour type, the height that uses up the rows.
bool mutateHeader(QList<Chunk> &chunks, Random &random)
{
    qsizetype at = 0;
    const QByteArray stream = takeImageData(chunks, at);
    const qsizetype rawSize = inflatePrefix(stream, maxRawSize).size();
    putImageData(chunks, at, stream, random);
    const qsizetype header = headerIndex(chunks);
    if (header < 0)
        return false;

    static constexpr int commonTypes[] = {6, 6, 2, 0};
    QByteArray &ihdr = chunks[header].body;
    const int type = random() % 8 ? commonTypes[random() % 4] : int(random() % 7);
    ihdr[8] = random() % 16 ? 8 : char(1 << (random() % 5));
    ihdr[9] = char(type);
    ihdr[12] = random() % 16 ? 0 : 1;
    const quint32 width = random() % 4 ? 1 + random() % 40 : 1 + random() % 1100;
    const qsizetype rowBytes = qsizetype(width) * channelsOf(type) + 1;
    quint32 height = quint32(std::max<qsizetype>(1, rawSize / rowBytes));
    if (random() % 8 == 0)
        height += random() % 3 - 1;
    writeU32(ihdr.data(), width);
    writeU32(ihdr.data() + 4, height);
    return true;
}

// Whole chunks: drop, repeat or move one, or add a colour key or an unknown chunk.
bool mutateChunkList(QList<Chunk> &chunks, Random &random)
{
    if (chunks.isEmpty())
        return false;
    const qsizetype i = qsizetype(random() % quint32(chunks.size()));
    const qsizetype j = qsizetype(random() % quint32(chunks.size()));
    switch (random() % 5) {
    case 0:
        chunks.removeAt(i);
        break;
    case 1:
        chunks.insert(j, chunks[i]);
        break;
    case 2:
        chunks.move(i, j);
        break;
    case 3: {
        QByteArray key(random() % 2 ? 2 : 6, 0);
        for (char &c : key)
            c = char(random() % 4 ? 0 : random());
        if (random() % 2)
            key = mutate(key, 8);
        chunks.insert(std::min<qsizetype>(j, 1), {"tRNS", key});
        break;
    }
    default: {
        static const QByteArray types[] = {"prVt", "tEXt", "PRVT", "PLTE", "sBIT", "IEND"};
        chunks.insert(j, {types[random() % 6], mutate(QByteArray(1 + random() % 8, 'x'), 64)});
        break;
    }
    }
    return true;
}

} // namespace

size_t mutatePng(uint8_t *data, size_t size, size_t maxSize, unsigned int seed)
{
    Random random(seed);
    const unsigned choice = random() % 10;
    if (choice < 4) {
        const size_t newSize = LLVMFuzzerMutate(data, size, maxSize);
        if (choice >= 2)
            fixCrcs(data, newSize);
        return newSize;
    }

    const QByteArrayView file(reinterpret_cast<const char *>(data), qsizetype(size));
    QList<Chunk> chunks;
    if (file.startsWith(QByteArrayView(signature, signatureSize)))
        chunks = splitChunks(file);
    const bool changed = choice < 7   ? mutateRows(chunks, random)
                         : choice < 9 ? mutateHeader(chunks, random)
                                      : mutateChunkList(chunks, random);
    if (changed) {
        if (const size_t newSize = toFuzzer(joinChunks(chunks), data, maxSize))
            return newSize;
    }
    const size_t newSize = LLVMFuzzerMutate(data, size, maxSize);
    fixCrcs(data, newSize);
    return newSize;
}
