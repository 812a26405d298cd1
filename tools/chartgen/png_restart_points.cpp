/*
 * Recompresses the image data of a finished PNG so that a reader can start inflating at chosen
 * rows. The file is split into chunks, the joined IDAT data is inflated to filtered rows, the rows
 * at the restart points are filtered again from the image's pixels, and everything is deflated
 * with a full flush before each of them. Row numbers, cut positions and stream offsets are kept in
 * the same order, so one index ties them together. The other chunks keep their order around the
 * new data, and failures are thrown as std::runtime_error.
 */
#include "png_restart_points.h"

#include <QtEndian>

#include <zlib.h>

#include <cstring>
#include <stdexcept>
#include <vector>

namespace {

constexpr int bytesPerPixel = 4;
const QByteArray signature("\x89PNG\r\n\x1a\n", 8);

struct Chunk {
    QByteArray type;
    QByteArray data;
};

std::vector<Chunk> splitChunks(const QByteArray &png)
{
    if (!png.startsWith(signature))
        throw std::runtime_error("not a PNG file");
    std::vector<Chunk> chunks;
    for (qsizetype at = signature.size(); at < png.size();) {
        // The length is read only when the 12 bytes of an empty chunk are there. The check below
        // tests that first too, so its subtraction cannot go below zero before the unsigned
        // comparison.
        const quint32 length = png.size() - at >= 12 ? qFromBigEndian<quint32>(png.constData() + at) : 0;
        if (png.size() - at < 12 || length > quint64(png.size() - at - 12))
            throw std::runtime_error("PNG file cut short");
        chunks.push_back({png.mid(at + 4, 4), png.mid(at + 8, length)});
        // Length, type and CRC take 12 bytes: an empty chunk moves on by 12, one with 13 data
        // bytes by 25. The stored CRC is stepped over, as appendChunk computes a new one.
        at += 12 + qsizetype(length);
    }
    return chunks;
}

void appendU32(QByteArray &out, quint32 value)
{
    char bytes[4];
    qToBigEndian(value, bytes);
    out.append(bytes, 4);
}

void appendChunk(QByteArray &out, const QByteArray &type, const QByteArray &data)
{
    appendU32(out, quint32(data.size()));
    // A PNG chunk's CRC covers type and data but not the length, so the start is taken after the
    // length is written.
    const qsizetype start = out.size();
    out += type;
    out += data;
    appendU32(out, quint32(crc32(0, reinterpret_cast<const Bytef *>(out.constData() + start),
                                 uInt(out.size() - start))));
}

QByteArray inflateAll(const QByteArray &stream, qsizetype expected)
{
    QByteArray out(expected, Qt::Uninitialized);
    z_stream z{};
    if (inflateInit(&z) != Z_OK)
        throw std::runtime_error("zlib: cannot start inflating");
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(stream.constData()));
    z.avail_in = uInt(stream.size());
    z.next_out = reinterpret_cast<Bytef *>(out.data());
    z.avail_out = uInt(out.size());
    const int result = inflate(&z, Z_FINISH);
    // The buffer has exactly the expected size, so one call must end the stream, fill the buffer
    // and use up the input. Rows of another pixel size fail here.
    const bool whole = result == Z_STREAM_END && z.total_out == uLong(expected) && z.avail_in == 0;
    inflateEnd(&z);
    if (!whole)
        throw std::runtime_error("the image data does not inflate to the image's rows");
    return out;
}

// libpng's filter heuristic: each filtered byte taken as signed, summed by magnitude.
unsigned magnitude(uchar byte)
{
    // 255 stands for -1 and counts 1; 128 stands for -128 and counts 128.
    return byte < 128 ? byte : 256u - byte;
}

// Neither None nor Sub looks at the row above, so a part of the stream that starts at this row can be
// unfiltered on its own. Ties go to None, as in libpng.
void filterNoneOrSub(const uchar *pixels, qsizetype rowBytes, uchar *filtered)
{
    quint64 none = 0;
    quint64 sub = 0;
    for (qsizetype i = 0; i < rowBytes; ++i) {
        none += magnitude(pixels[i]);
        sub += magnitude(uchar(pixels[i] - (i >= bytesPerPixel ? pixels[i - bytesPerPixel] : 0)));
    }
    // A row of opaque white, all bytes 255, costs 4 per pixel with None, but with Sub only the
    // first pixel costs 4. Two pixels give 8 against 4 and take Sub; a single pixel ties at 4 and
    // takes None.
    const bool useSub = sub < none;
    filtered[0] = useSub ? 1 : 0;
    for (qsizetype i = 0; i < rowBytes; ++i)
        filtered[1 + i] =
            useSub && i >= bytesPerPixel ? uchar(pixels[i] - pixels[i - bytesPerPixel]) : pixels[i];
}

// One zlib stream; a full flush at each cut. Returns the stream and, for each cut, the offset of the
// first byte after the flush marker.
QByteArray deflateInParts(const QByteArray &data, const std::vector<qsizetype> &cuts,
                          std::vector<quint32> &offsets)
{
    z_stream z{};
    if (deflateInit2(&z, 9, Z_DEFLATED, 15, 9, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("zlib: cannot start deflating");
    QByteArray out;
    qsizetype start = 0;
    // There is one part more than there are cuts: the last pass takes the data from the final cut
    // to the end and finishes the stream.
    for (size_t part = 0; part <= cuts.size(); ++part) {
        const bool last = part == cuts.size();
        const qsizetype end = last ? data.size() : cuts[part];
        z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData() + start));
        z.avail_in = uInt(end - start);
        // A full flush also makes the compressor forget earlier data. A sync flush writes the same
        // marker but would let later rows refer back across the cut.
        const int flush = last ? Z_FINISH : Z_FULL_FLUSH;
        int result = Z_OK;
        // A full 64 KiB buffer can mean that output is still pending, so deflate is called again
        // with the same flush value. The last part repeats until the stream ends.
        do {
            const qsizetype produced = out.size();
            out.resize(produced + (qsizetype(1) << 16));
            z.next_out = reinterpret_cast<Bytef *>(out.data() + produced);
            z.avail_out = 1u << 16;
            result = deflate(&z, flush);
            out.resize(out.size() - qsizetype(z.avail_out));
        } while (result == Z_OK && (last || z.avail_out == 0));
        // Z_BUF_ERROR only says that a call could make no progress. For a flushed part, the
        // used-up input and the marker at the end of the output decide.
        const bool ok = last ? result == Z_STREAM_END
                             : (result == Z_OK || result == Z_BUF_ERROR) && z.avail_in == 0 &&
                                   out.endsWith(QByteArray("\0\0\xff\xff", 4));
        if (!ok || out.size() > 0x7fffffff) {
            deflateEnd(&z);
            throw std::runtime_error("zlib: deflating the image data failed");
        }
        if (!last)
            offsets.push_back(quint32(out.size()));
        start = end;
    }
    deflateEnd(&z);
    return out;
}

} // namespace

QByteArray addRestartPoints(const QByteArray &png, const QImage &rgba, int interval)
{
    if (interval <= 0)
        throw std::runtime_error("the restart interval must be positive");
    if (rgba.format() != QImage::Format_RGBA8888)
        throw std::runtime_error("restart points need the RGBA rows the file was written from");
    std::vector<qsizetype> cuts;
    std::vector<int> rows;
    const qsizetype stride = 1 + qsizetype(bytesPerPixel) * rgba.width();
    // With 10 rows and an interval of 4 the restart rows are 4 and 8; with 4 rows there is none,
    // as row 0 is never listed.
    for (int row = interval; row < rgba.height(); row += interval) {
        rows.push_back(row);
        // The cut falls on the row's filter byte. At a width of 100 the stride is 401, so row 4 is
        // cut at 1604.
        cuts.push_back(row * stride);
    }
    if (rows.empty())
        return png;

    const std::vector<Chunk> chunks = splitChunks(png);
    size_t firstData = chunks.size();
    size_t endData = chunks.size();
    QByteArray stream;
    for (size_t i = 0; i < chunks.size(); ++i) {
        if (chunks[i].type != "IDAT")
            continue;
        // The chunk count stands for "no IDAT yet". Afterwards endData is one past the latest
        // IDAT, so an IDAT at any other index comes after a gap.
        if (firstData == chunks.size())
            firstData = i;
        else if (endData != i)
            throw std::runtime_error("the IDAT chunks are not consecutive");
        stream += chunks[i].data;
        endData = i + 1;
    }
    if (stream.isEmpty())
        throw std::runtime_error("no image data");

    // Only the restart rows are replaced. The filters of the rows below work on restored pixels,
    // not on filtered bytes, so they stay valid as long as the image holds the file's pixels.
    QByteArray filtered = inflateAll(stream, stride * rgba.height());
    for (int row : rows)
        filterNoneOrSub(rgba.constScanLine(row), stride - 1,
                        reinterpret_cast<uchar *>(filtered.data()) + row * stride);
    std::vector<quint32> offsets;
    const QByteArray deflated = deflateInParts(filtered, cuts, offsets);

    QByteArray table;
    for (size_t i = 0; i < rows.size(); ++i) {
        appendU32(table, quint32(rows[i]));
        appendU32(table, offsets[i]);
    }
    QByteArray out = signature;
    for (size_t i = 0; i < firstData; ++i)
        appendChunk(out, chunks[i].type, chunks[i].data);
    appendChunk(out, "qlRS", table);
    appendChunk(out, "IDAT", deflated);
    for (size_t i = endData; i < chunks.size(); ++i)
        appendChunk(out, chunks[i].type, chunks[i].data);
    return out;
}
