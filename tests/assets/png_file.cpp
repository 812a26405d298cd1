/*
 * Takes PNG files apart to check what was written, apart from decodeWithLibpng, which hands the
 * whole file to the reference decoder. The other checks split the file with readChunks and size
 * the expected rows from the header. checkRestartPoints first settles the chunk layout and the
 * table's order, then inflates the stream whole through inflateImageData, and last inflates each
 * part alone and compares it with the matching slice of the whole.
 */
#include "png_file.h"

#include "support/png/png_builder.h"
#include "support/png/reference_png.h"
#include "support/png/zlib_stream.h"

#include <QFile>

using namespace Qt::StringLiterals;

namespace {

// Bytes of one filtered row with its filter byte; 0 if the header is not one we know.
qsizetype rowBytes(const QByteArray &ihdr)
{
    if (ihdr.size() != 13)
        return 0;
    const qint64 width = readU32(ihdr, 0);
    const int depth = quint8(ihdr[8]);
    const int channels = PngBuilder::channelsOf(quint8(ihdr[9]));
    // The 7 rounds a partly used last byte up, and the 1 is the filter byte: ten 8-bit RGBA pixels
    // give 1 + 40 = 41 bytes.
    return 1 + qsizetype((width * channels * depth + 7) / 8);
}

} // namespace

QImage decodeWithLibpng(const QByteArray &file, QString *error)
{
    ReferencePng decoded = decodeReferencePng(file);
    *error = decoded.error;
    return decoded.image;
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray inflateImageData(const QByteArray &file)
{
    const std::vector<RawChunk> chunks = readChunks(file);
    if (chunks.empty() || chunks[0].type != "IHDR")
        return {};
    const qsizetype expected = rowBytes(chunks[0].data) * readU32(chunks[0].data, 4);
    // One byte more room than expected, so output past it shows.
    const Inflated r = zlibInflate(joinedImageData(chunks), expected + 1);
    // The stream must end by itself, fill exactly the expected rows and leave no input over;
    // otherwise the caller gets an empty array.
    return r.ended && r.out.size() == expected && r.unused == 0 ? r.out : QByteArray();
}

QString checkRestartPoints(const QByteArray &file, std::vector<RestartPoint> *points)
{
    points->clear();
    const std::vector<RawChunk> chunks = readChunks(file);
    if (chunks.empty())
        return u"not a complete PNG file"_s;
    qsizetype table = -1;
    qsizetype data = -1;
    for (qsizetype i = 0; i < qsizetype(chunks.size()); ++i) {
        const RawChunk &c = chunks[size_t(i)];
        if (!c.crcOk)
            return u"bad checksum in %1"_s.arg(QLatin1StringView(c.type));
        if (c.type == "qlRS" || c.type == "IDAT") {
            // The reference picks which index to fill, so one duplicate check serves both chunk
            // types.
            qsizetype &at = c.type == "qlRS" ? table : data;
            if (at >= 0)
                return u"more than one %1 chunk"_s.arg(QLatin1StringView(c.type));
            at = i;
        }
    }
    const QByteArray &ihdr = chunks[0].data;
    if (chunks[0].type != "IHDR" || ihdr.size() != 13 || ihdr.mid(8, 2) != QByteArray("\x08\x06", 2))
        return u"not an 8-bit RGBA file"_s;
    if (table < 0 || data < 0 || table + 1 != data)
        return u"no qlRS chunk right before the IDAT chunk"_s;

    const QByteArray &entries = chunks[size_t(table)].data;
    const QByteArray &stream = chunks[size_t(data)].data;
    const quint32 height = readU32(ihdr, 4);
    if (entries.isEmpty() || entries.size() % 8 != 0)
        return u"qlRS holds %1 bytes"_s.arg(entries.size());
    for (const RestartPoint &p : restartPointsIn(entries)) {
        // The start values set the lower limits for the first point: row 1 at the earliest, and
        // offset 6, which is two header bytes plus a four-byte marker.
        const RestartPoint previous = points->empty() ? RestartPoint{0, 5} : points->back();
        points->push_back(p);
        if (p.row <= previous.row || p.row >= height)
            return u"row %1 out of order or outside 1 to %2"_s.arg(p.row).arg(height - 1);
        // After the zlib header and the four bytes of a marker, before the final block and the checksum.
        if (p.offset <= previous.offset || qint64(p.offset) >= stream.size() - 4)
            return u"offset %1 out of order or outside the stream"_s.arg(p.offset);
        if (stream.mid(p.offset - 4, 4) != QByteArray("\0\0\xff\xff", 4))
            return u"no flush marker before offset %1"_s.arg(p.offset);
    }

    const QByteArray whole = inflateImageData(file);
    if (whole.isEmpty())
        return u"the image data does not inflate whole"_s;
    const qsizetype stride = rowBytes(ihdr);
    for (const RestartPoint &p : *points) {
        // The index stays in range because whole holds exactly height rows of stride bytes and
        // each row was checked above to be below height.
        const int filter = quint8(whole[p.row * stride]);
        if (filter > 1)
            return u"row %1 is filtered with type %2, which needs the row above"_s.arg(p.row).arg(filter);
    }

    // Part k runs from its offset (after the zlib header for the first) to the next offset; all but the
    // last get a final empty stored block, as a reader inflating them apart would add.
    std::vector<RestartPoint> bounds{{0, 2}};
    bounds.insert(bounds.end(), points->begin(), points->end());
    // The closing entry gives the last part its end. Two points make four bounds and so three
    // parts.
    bounds.push_back({height, quint32(stream.size())});
    for (size_t k = 0; k + 1 < bounds.size(); ++k) {
        const bool last = k + 2 == bounds.size();
        QByteArray part = stream.mid(bounds[k].offset, bounds[k + 1].offset - bounds[k].offset);
        if (!last)
            part += QByteArray("\x01\0\0\xff\xff", 5);
        const QByteArray rows =
            whole.mid(bounds[k].row * stride, (bounds[k + 1].row - bounds[k].row) * stride);
        // Minus 15 asks zlib for raw deflate data, since a part cut from the stream has no zlib
        // header. The spare byte lets output that runs too long show up as a mismatch.
        const Inflated r = zlibInflate(part, rows.size() + 1, -15);
        // Only the last part still carries the stream's four checksum bytes, which must be left
        // over; an earlier part must be used up completely.
        if (!r.ended || r.out != rows || r.unused != (last ? 4 : 0))
            return u"the part from offset %1 (rows %2 to %3) does not inflate alone to its rows"_s
                .arg(bounds[k].offset)
                .arg(bounds[k].row)
                .arg(bounds[k + 1].row - 1);
    }
    return {};
}
