/*
 * Builds PNG files in memory and takes them apart again. Samples pass through the row filters, the
 * rows are compressed into one zlib stream, and that stream is cut into IDAT chunks between IHDR
 * and IEND. The plain encoders hand over to one another and end in the one that takes a finished
 * IHDR body; the one with restart points builds its file itself. For damaging a file on purpose,
 * the chunk list gives the positions and the checksum can be renewed after an edit.
 */
#include "png_builder.h"

#include <QRandomGenerator>

#include <zlib.h>

#include <cstdlib>

namespace PngBuilder {

// Samples per pixel, and at 8 bits also bytes per pixel. Any type but 0, 2 and 4 counts as four,
// so palette images are not covered.
int channelsOf(int colourType)
{
    switch (colourType) {
    case 0:
        return 1;
    case 2:
        return 3;
    case 4:
        return 2;
    default:
        return 4;
    }
}

Pixels randomPixels(quint32 width, quint32 height, int colourType, quint32 seed, bool opaque)
{
    Pixels pixels{width, height, colourType, QByteArray()};
    const int channels = channelsOf(colourType);
    pixels.samples.resize(qsizetype(width) * height * channels);
    QRandomGenerator random(seed);
    for (qsizetype i = 0; i < pixels.samples.size(); ++i) {
        const bool isAlpha = channels == 4 && i % 4 == 3;
        // A forced alpha draws no random number, so the same seed gives other colours with
        // `opaque` than without.
        pixels.samples[i] = char(opaque && isAlpha ? 255 : random.bounded(256));
    }
    return pixels;
}

quint32 readU32(QByteArrayView bytes, qsizetype at)
{
    // Read as unsigned: a plain char of 0x80 or more could turn negative and spoil the higher
    // bytes.
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data()) + at;
    return quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | quint32(p[3]);
}

void writeU32(QByteArray &bytes, qsizetype at, quint32 value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = char(value >> (24 - 8 * i));
}

static QByteArray u32(quint32 value)
{
    QByteArray bytes(4, 0);
    writeU32(bytes, 0, value);
    return bytes;
}

QByteArray signature()
{
    return QByteArray("\x89PNG\r\n\x1a\n", 8);
}

QByteArray chunk(QByteArrayView type, QByteArrayView body)
{
    QByteArray out = u32(quint32(body.size()));
    out += type.toByteArray();
    out += body.toByteArray();
    // The checksum covers type and body but not the length, hence the start at byte 4. The count
    // relies on a type of exactly four bytes.
    const auto crc = crc32(0, reinterpret_cast<const Bytef *>(out.constData() + 4), uInt(body.size() + 4));
    return out + u32(quint32(crc));
}

QByteArray headerBody(quint32 width, quint32 height, int bitDepth, int colourType, int interlace)
{
    QByteArray body = u32(width) + u32(height);
    body += char(bitDepth);
    body += char(colourType);
    body += char(0);
    body += char(0);
    body += char(interlace);
    return body;
}

// Picks the neighbour closest to a + b - c; ties go to a, then b. With a = 50, b = 60, c = 40 the
// estimate is 70, the distances are 20, 10 and 30, and b is taken.
static int paeth(int a, int b, int c)
{
    const int p = a + b - c;
    const int pa = std::abs(p - a);
    const int pb = std::abs(p - b);
    const int pc = std::abs(p - c);
    if (pa <= pb && pa <= pc)
        return a;
    return pb <= pc ? b : c;
}

QByteArray filterRows(const Pixels &pixels, const QList<int> &filters)
{
    const int bpp = channelsOf(pixels.colourType);
    const qsizetype rowBytes = qsizetype(pixels.width) * bpp;
    const auto *samples = reinterpret_cast<const unsigned char *>(pixels.samples.constData());
    QByteArray out;
    out.reserve((rowBytes + 1) * pixels.height);
    for (quint32 y = 0; y < pixels.height; ++y) {
        const int filter = filters.at(y % filters.size());
        const unsigned char *row = samples + y * rowBytes;
        // Predictions come from the unfiltered samples, as a decoder has them restored by then.
        // Above the first row everything counts as 0.
        const unsigned char *prev = y ? row - rowBytes : nullptr;
        out += char(filter);
        for (qsizetype i = 0; i < rowBytes; ++i) {
            // One whole pixel back, so that each channel is predicted from the same channel.
            const int a = i >= bpp ? row[i - bpp] : 0;
            const int b = prev ? prev[i] : 0;
            const int c = prev && i >= bpp ? prev[i - bpp] : 0;
            // Stays 0 for filter 0 and for numbers outside 0 to 4: the samples go out unchanged,
            // but the filter byte still carries the number given, which allows rows with an
            // invalid filter.
            int predictor = 0;
            switch (filter) {
            case 1:
                predictor = a;
                break;
            case 2:
                predictor = b;
                break;
            case 3:
                // Added as int, so the sum can pass 255: (255 + 254) / 2 = 254.
                predictor = (a + b) / 2;
                break;
            case 4:
                predictor = paeth(a, b, c);
                break;
            }
            // The cast keeps the difference modulo 256: 3 - 10 is stored as 249, and a decoder
            // adding 10 gets 259, which is 3 again.
            out += char(row[i] - predictor);
        }
    }
    return out;
}

QByteArray zlibCompress(QByteArrayView raw)
{
    uLongf size = compressBound(uLong(raw.size()));
    QByteArray out(qsizetype(size), 0);
    if (compress2(reinterpret_cast<Bytef *>(out.data()), &size, reinterpret_cast<const Bytef *>(raw.data()),
                  uLong(raw.size()), 6) != Z_OK)
        return {};
    out.resize(qsizetype(size));
    return out;
}

// Succeeds only if the stream yields exactly `size` bytes; more, fewer or damaged data all give an
// empty array.
QByteArray zlibInflate(QByteArrayView stream, qsizetype size)
{
    QByteArray out(size, 0);
    uLongf outSize = uLongf(size);
    if (uncompress(reinterpret_cast<Bytef *>(out.data()), &outSize,
                   reinterpret_cast<const Bytef *>(stream.data()), uLong(stream.size())) != Z_OK ||
        qsizetype(outSize) != size)
        return {};
    return out;
}

QByteArray zlibCompressWithRestarts(QByteArrayView raw, qsizetype rawLine, const QList<quint32> &rows,
                                    QList<Restart> *restarts)
{
    z_stream z{};
    if (deflateInit(&z, 6) != Z_OK)
        return {};
    QByteArray out(qsizetype(deflateBound(&z, uLong(raw.size())) + 16 * (rows.size() + 1)), 0);
    z.next_out = reinterpret_cast<Bytef *>(out.data());
    z.avail_out = uInt(out.size());
    qsizetype at = 0;
    for (qsizetype i = 0; i <= rows.size(); ++i) {
        const qsizetype end = i < rows.size() ? qsizetype(rows[i]) * rawLine : raw.size();
        z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(raw.data() + at));
        z.avail_in = uInt(end - at);
        const int flush = i < rows.size() ? Z_FULL_FLUSH : Z_FINISH;
        // A row listed twice makes a second flush with no new input; zlib answers Z_BUF_ERROR, and
        // the result is empty.
        if (deflate(&z, flush) != (flush == Z_FINISH ? Z_STREAM_END : Z_OK) || z.avail_in != 0) {
            deflateEnd(&z);
            return {};
        }
        // The offset counts from the start of the stream, its zlib header included, and not from
        // any IDAT chunk.
        if (i < rows.size() && restarts)
            restarts->append(Restart{rows[i], quint32(z.total_out)});
        at = end;
    }
    out.resize(qsizetype(z.total_out));
    deflateEnd(&z);
    return out;
}

// Eight bytes for each restart, row then offset, both big-endian.
QByteArray restartChunk(const QList<Restart> &restarts)
{
    QByteArray body;
    for (const Restart &r : restarts)
        body += u32(r.row) + u32(r.offset);
    return chunk("qlRS", body);
}

QByteArray encodeWithRestarts(const Pixels &pixels, const QList<int> &filters, const QList<quint32> &rows,
                              int idatSize)
{
    const QByteArray raw = filterRows(pixels, filters);
    QList<Restart> restarts;
    const QByteArray stream = zlibCompressWithRestarts(
        raw, qsizetype(pixels.width) * channelsOf(pixels.colourType) + 1, rows, &restarts);
    QByteArray file = signature() + chunk("IHDR", headerBody(pixels.width, pixels.height, 8, pixels.colourType));
    file += restartChunk(restarts);
    const qsizetype step = idatSize > 0 ? idatSize : stream.size();
    for (qsizetype at = 0; at < stream.size(); at += step)
        file += chunk("IDAT", QByteArrayView(stream).sliced(at, std::min(step, stream.size() - at)));
    return file + chunk("IEND", {});
}

// `raw` is not checked against width and height, so a file with too few or too many rows can be
// made.
QByteArray encodeRaw(quint32 width, quint32 height, int colourType, QByteArrayView raw, int idatSize,
                     const QList<QByteArray> &before)
{
    return encodeWithHeader(headerBody(width, height, 8, colourType), raw, idatSize, before);
}

QByteArray encodeWithHeader(const QByteArray &header, QByteArrayView raw, int idatSize,
                            const QList<QByteArray> &before)
{
    QByteArray file = signature() + chunk("IHDR", header);
    // These must be complete chunks with length and checksum; they are copied as they are.
    for (const QByteArray &extra : before)
        file += extra;
    const QByteArray stream = zlibCompress(raw);
    // A stream of 250 bytes with `idatSize` 100 gives chunks of 100, 100 and 50. An empty stream
    // gives no IDAT at all, and the zero step does no harm as the loop never starts.
    const qsizetype step = idatSize > 0 ? idatSize : stream.size();
    for (qsizetype at = 0; at < stream.size(); at += step)
        file += chunk("IDAT", QByteArrayView(stream).sliced(at, std::min(step, stream.size() - at)));
    return file + chunk("IEND", {});
}

QByteArray encode(const Pixels &pixels, const QList<int> &filters, int idatSize,
                  const QList<QByteArray> &before)
{
    return encodeRaw(pixels.width, pixels.height, pixels.colourType, filterRows(pixels, filters), idatSize,
                     before);
}

QByteArray interlacedRows(const Pixels &pixels)
{
    // For each pass: first column, first row, column step, row step.
    static const int passes[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                     {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
    const int bpp = channelsOf(pixels.colourType);
    QByteArray out;
    for (const auto &pass : passes) {
        const auto [x0, y0, dx, dy] = pass;
        // A pass without columns must not leave filter bytes behind. At width 3 the second pass,
        // which starts at column 4, is left out whole; a pass without rows needs no check, as its
        // loop does not run.
        if (quint32(x0) >= pixels.width)
            continue;
        for (quint32 y = quint32(y0); y < pixels.height; y += quint32(dy)) {
            out += char(0);
            for (quint32 x = quint32(x0); x < pixels.width; x += quint32(dx))
                out += pixels.samples.mid((qsizetype(y) * pixels.width + x) * bpp, bpp);
        }
    }
    return out;
}

QList<Chunk> listChunks(QByteArrayView file)
{
    QList<Chunk> chunks;
    // Past the signature, which is skipped unchecked.
    qsizetype at = 8;
    // Length, type and checksum take 12 bytes, the size of a chunk with an empty body.
    while (at + 12 <= file.size()) {
        Chunk c{at, readU32(file, at), file.sliced(at + 4, 4).toByteArray()};
        // A length reaching past the end of the file ends the list with the chunks found so far.
        if (c.end() > file.size())
            break;
        chunks.append(c);
        at = c.end();
        if (c.type == "IEND")
            break;
    }
    return chunks;
}

// Goes by the length stored in `c`, not the one now in the file, so a changed length field does
// not move the checksum. List the chunks again if bytes were added or removed before it.
void fixCrc(QByteArray &file, const Chunk &c)
{
    const auto crc =
        crc32(0, reinterpret_cast<const Bytef *>(file.constData() + c.offset + 4), uInt(c.length + 4));
    writeU32(file, c.dataOffset() + c.length, quint32(crc));
}

} // namespace PngBuilder
