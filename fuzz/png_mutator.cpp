#include "png_mutator.h"

#include "fuzz_support.h"

#include "support/png/png_builder.h"

#include <QList>

#include <algorithm>
#include <cstring>

using namespace FuzzSupport;

namespace {

// Unpacked pixel rows kept small so that both the mutation and the run stay fast.
constexpr qsizetype maxRawSize = 1 << 16;

// Lists, so that chunks can be inserted, dropped and moved by index.
using Chunks = QList<RawChunk>;

// Puts a right CRC on every chunk that fits in the buffer.
void fixCrcs(uint8_t *data, size_t size)
{
    QByteArray file(reinterpret_cast<const char *>(data), qsizetype(size));
    ::fixCrcs(file);
    memcpy(data, file.constData(), size);
}

// Samples a pixel; a colour type PNG does not have counts as one.
int channelsOf(int colourType)
{
    return std::max(1, PngBuilder::channelsOf(colourType));
}

qsizetype headerIndex(const Chunks &chunks)
{
    for (qsizetype i = 0; i < chunks.size(); ++i) {
        if (chunks[i].type == "IHDR" && chunks[i].data.size() == 13)
            return i;
    }
    return -1;
}

// The image data as one stream and where its chunks stood; the chunks themselves are taken out.
QByteArray takeImageData(Chunks &chunks, qsizetype &at)
{
    QByteArray stream;
    at = -1;
    for (qsizetype i = 0; i < chunks.size();) {
        if (chunks[i].type == "IDAT") {
            if (at < 0)
                at = i;
            stream.append(chunks[i].data);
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
void putImageData(Chunks &chunks, qsizetype at, const QByteArray &stream, Random &random)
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
bool mutateRows(Chunks &chunks, Random &random)
{
    qsizetype at = 0;
    const QByteArray stream = takeImageData(chunks, at);
    const qsizetype header = headerIndex(chunks);
    if (header < 0)
        return false;
    const QByteArray raw = zlibInflate(stream, maxRawSize).out;
    QByteArray rows = mutate(raw.isEmpty() ? QByteArray(1, 0) : raw, size_t(maxRawSize));
    if (!raw.isEmpty() && random() % 2) {
        if (rows.size() > raw.size())
            rows.truncate(raw.size());
        else
            rows.append(raw.size() - rows.size(), char(random()));
    }
    const QByteArray &ihdr = chunks[header].data;
    const quint32 width = readU32(ihdr, 0);
    const quint64 rowBytes = quint64(width) * quint64(channelsOf(ihdr[9])) + 1;
    if (random() % 4 && rowBytes > 1 && rowBytes <= quint64(maxRawSize)) {
        for (qsizetype y = 0; y < rows.size(); y += qsizetype(rowBytes))
            rows[y] = char(quint8(rows[y]) % 5);
    }
    static constexpr int levels[] = {0, 1, 1, 6};
    QByteArray packed = zlibCompress(rows, levels[random() % 4]);
    if (random() % 16 == 0 && !packed.isEmpty())
        packed.chop(1 + qsizetype(random() % quint32(packed.size())));
    putImageData(chunks, at, packed, random);
    return true;
}

// A header that fits the data: new width and colour type, the height that uses up the rows.
bool mutateHeader(Chunks &chunks, Random &random)
{
    qsizetype at = 0;
    const QByteArray stream = takeImageData(chunks, at);
    const qsizetype rawSize = zlibInflate(stream, maxRawSize).out.size();
    putImageData(chunks, at, stream, random);
    const qsizetype header = headerIndex(chunks);
    if (header < 0)
        return false;

    static constexpr int commonTypes[] = {6, 6, 2, 0};
    QByteArray &ihdr = chunks[header].data;
    const int type = random() % 8 ? commonTypes[random() % 4] : int(random() % 7);
    ihdr[8] = random() % 16 ? 8 : char(1 << (random() % 5));
    ihdr[9] = char(type);
    ihdr[12] = random() % 16 ? 0 : 1;
    const quint32 width = random() % 4 ? 1 + random() % 40 : 1 + random() % 1100;
    const qsizetype rowBytes = qsizetype(width) * channelsOf(type) + 1;
    quint32 height = quint32(std::max<qsizetype>(1, rawSize / rowBytes));
    if (random() % 8 == 0)
        height += random() % 3 - 1;
    writeU32(ihdr, 0, width);
    writeU32(ihdr, 4, height);
    return true;
}

// Whole chunks: drop, repeat or move one, or add a colour key or an unknown chunk.
bool mutateChunkList(Chunks &chunks, Random &random)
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
    Chunks chunks;
    if (file.startsWith(pngSignature())) {
        const std::vector<RawChunk> found = listChunks(file);
        chunks = Chunks(found.begin(), found.end());
    }
    const bool changed = choice < 7   ? mutateRows(chunks, random)
                         : choice < 9 ? mutateHeader(chunks, random)
                                      : mutateChunkList(chunks, random);
    if (changed) {
        if (const size_t newSize = toFuzzer(writeChunks({chunks.begin(), chunks.end()}), data, maxSize))
            return newSize;
    }
    const size_t newSize = LLVMFuzzerMutate(data, size, maxSize);
    fixCrcs(data, newSize);
    return newSize;
}
