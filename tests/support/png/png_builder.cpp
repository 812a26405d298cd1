/*
 * Puts PNG files together from raw samples, with control over filters, chunk sizes and header
 * fields. encode() filters the rows and passes them through encodeRaw() and encodeWithHeader(),
 * which compress them and wrap the stream in chunks; a test can enter at any of these steps with
 * data of its own. encodeWithRestarts() takes a separate path whose compressor also reports
 * restart points, stored in a chunk ahead of the image data. The row code counts one byte per
 * sample.
 */
#include "png_builder.h"

#include <QRandomGenerator>

#include <cstdlib>

namespace PngBuilder {

// An unknown colour type gives 0, which leads to empty sample data and not to an error.
int channelsOf(int colourType)
{
    switch (colourType) {
    case 0:
        return 1;
    case 2:
        return 3;
    case 4:
        return 2;
    case 3:
        return 1;
    case 6:
        return 4;
    default:
        return 0;
    }
}

// The same arguments give the same pixels, as the generator is seeded. `opaque` affects
// four-channel pixels alone.
Pixels randomPixels(quint32 width, quint32 height, int colourType, quint32 seed, bool opaque)
{
    Pixels pixels{width, height, colourType, QByteArray()};
    const int channels = channelsOf(colourType);
    pixels.samples.resize(qsizetype(width) * height * channels);
    QRandomGenerator random(seed);
    for (qsizetype i = 0; i < pixels.samples.size(); ++i) {
        const bool isAlpha = channels == 4 && i % 4 == 3;
        // No random number is drawn for an alpha set to 255, so one seed gives different colours
        // with and without `opaque`.
        pixels.samples[i] = char(opaque && isAlpha ? 255 : random.bounded(256));
    }
    return pixels;
}

// Makes the 13 bytes of an IHDR body: two 32-bit sizes and five single bytes. Values are not
// checked, so a test can write a header that a reader should refuse.
QByteArray headerBody(quint32 width, quint32 height, int bitDepth, int colourType, int interlace)
{
    QByteArray body;
    appendU32(body, width);
    appendU32(body, height);
    body += char(bitDepth);
    body += char(colourType);
    body += char(0);
    body += char(0);
    body += char(interlace);
    return body;
}

// Picks the neighbour closest to a + b - c, with ties going to a, then b. For a = 50, b = 60, c =
// 40 the estimate is 70, the distances are 20, 10 and 30, and the result is 60.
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
        // The list is repeated down the image: {0, 4} gives rows 0, 2, 4 filter 0 and rows 1, 3, 5
        // filter 4. It must not be empty, because its size is the divisor.
        const int filter = filters.at(y % filters.size());
        const unsigned char *row = samples + y * rowBytes;
        const unsigned char *prev = y ? row - rowBytes : nullptr;
        out += char(filter);
        for (qsizetype i = 0; i < rowBytes; ++i) {
            // Neighbours come from the unfiltered samples, and those outside the image count as 0.
            const int a = i >= bpp ? row[i - bpp] : 0;
            const int b = prev ? prev[i] : 0;
            const int c = prev && i >= bpp ? prev[i - bpp] : 0;
            int predictor = 0;
            // Filter 0 and numbers not listed leave the predictor at 0; the number itself is still
            // written in front of the row.
            switch (filter) {
            case 1:
                predictor = a;
                break;
            case 2:
                predictor = b;
                break;
            case 3:
                predictor = (a + b) / 2;
                break;
            case 4:
                predictor = paeth(a, b, c);
                break;
            }
            // The difference wraps at 256: sample 5 with predictor 10 is stored as 251, and 251 +
            // 10 wraps back to 5.
            out += char(row[i] - predictor);
        }
    }
    return out;
}

// Signature, IHDR, `before`, the stream in IDAT chunks of at most `idatSize` bytes (0: one chunk), IEND.
static QByteArray wholeFile(const QByteArray &header, const QList<QByteArray> &before, QByteArrayView stream,
                            int idatSize)
{
    QByteArray file = pngSignature() + chunk("IHDR", header);
    for (const QByteArray &extra : before)
        file += extra;
    // A 10-byte stream with size 4 gives chunks of 4, 4 and 2 bytes. For an empty stream the step
    // may be 0, but the loop then never runs and no IDAT is written.
    const qsizetype step = idatSize > 0 ? idatSize : stream.size();
    for (qsizetype at = 0; at < stream.size(); at += step)
        file += chunk("IDAT", stream.sliced(at, std::min(step, stream.size() - at)));
    return file + chunk("IEND", {});
}

QByteArray restartChunk(const std::vector<RestartPoint> &points)
{
    // The small first letter marks the chunk as ancillary, so a reader that does not know it may
    // skip it.
    return chunk("qlRS", restartTable(points));
}

QByteArray encodeWithRestarts(const Pixels &pixels, const QList<int> &filters, const QList<quint32> &rows,
                              int idatSize)
{
    std::vector<RestartPoint> restarts;
    // The row length includes the filter byte: 10 pixels of 3 channels make 31 bytes. This call
    // fills `restarts`, so it has to come before the chunk is built.
    const QByteArray stream = zlibCompressWithRestarts(
        filterRows(pixels, filters), qsizetype(pixels.width) * channelsOf(pixels.colourType) + 1, rows,
        &restarts);
    return wholeFile(headerBody(pixels.width, pixels.height, 8, pixels.colourType), {restartChunk(restarts)},
                     stream, idatSize);
}

// `raw` must already carry the filter byte in front of each row. Its length is not compared with
// the size in the header.
QByteArray encodeRaw(quint32 width, quint32 height, int colourType, QByteArrayView raw, int idatSize,
                     const QList<QByteArray> &before)
{
    return encodeWithHeader(headerBody(width, height, 8, colourType), raw, idatSize, before);
}

QByteArray encodeWithHeader(const QByteArray &header, QByteArrayView raw, int idatSize,
                            const QList<QByteArray> &before)
{
    return wholeFile(header, before, zlibCompress(raw), idatSize);
}

QByteArray encode(const Pixels &pixels, const QList<int> &filters, int idatSize,
                  const QList<QByteArray> &before)
{
    return encodeRaw(pixels.width, pixels.height, pixels.colourType, filterRows(pixels, filters), idatSize,
                     before);
}

// Splits the image into the seven Adam7 passes, given as first column, first row, column step and
// row step. The rows are unfiltered, and the result needs a header with the interlace field set.
QByteArray interlacedRows(const Pixels &pixels)
{
    static const int passes[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                     {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
    const int bpp = channelsOf(pixels.colourType);
    QByteArray out;
    for (const auto &pass : passes) {
        const auto [x0, y0, dx, dy] = pass;
        // A pass without columns must not leave filter bytes behind. With a width of 4, the second
        // pass starts at column 4 and is skipped; a pass without rows drops out through the loop
        // below.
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

} // namespace PngBuilder
