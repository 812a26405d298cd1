#include "png_file.h"

#include <QFile>
#include <QtEndian>

#include <png.h>
#include <zlib.h>

using namespace Qt::StringLiterals;

namespace {

struct Inflated {
    int result = Z_STREAM_ERROR;
    QByteArray out;
    uInt unused = 0; // input bytes left after the end of the stream
};

// A fresh state every time, so nothing inflated before can be referred back to; windowBits below zero
// means raw deflate. One byte more room than expected, so output past it shows.
Inflated inflateFresh(const QByteArray &input, int windowBits, qsizetype expected)
{
    Inflated r;
    r.out.resize(expected + 1);
    z_stream z{};
    if (inflateInit2(&z, windowBits) != Z_OK)
        return r;
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(input.constData()));
    z.avail_in = uInt(input.size());
    z.next_out = reinterpret_cast<Bytef *>(r.out.data());
    z.avail_out = uInt(r.out.size());
    r.result = inflate(&z, Z_FINISH);
    r.out.resize(qsizetype(z.total_out));
    r.unused = z.avail_in;
    inflateEnd(&z);
    return r;
}

// Bytes of one filtered row with its filter byte; 0 if the header is not one we know.
qsizetype rowBytes(const QByteArray &ihdr)
{
    if (ihdr.size() != 13)
        return 0;
    const qint64 width = qFromBigEndian<quint32>(ihdr.constData());
    const int depth = quint8(ihdr[8]);
    const int channels = [type = quint8(ihdr[9])] {
        switch (type) {
        case 0:
        case 3:
            return 1;
        case 2:
            return 3;
        case 4:
            return 2;
        case 6:
            return 4;
        default:
            return 0;
        }
    }();
    return 1 + qsizetype((width * channels * depth + 7) / 8);
}

} // namespace

std::vector<RawChunk> readChunks(const QByteArray &file)
{
    static const QByteArray signature("\x89PNG\r\n\x1a\n", 8);
    if (!file.startsWith(signature))
        return {};
    std::vector<RawChunk> chunks;
    qsizetype at = 8;
    while (at + 12 <= file.size()) {
        const quint32 length = qFromBigEndian<quint32>(file.constData() + at);
        if (length > quint32(file.size() - at - 12))
            return {};
        RawChunk chunk;
        chunk.type = file.mid(at + 4, 4);
        chunk.data = file.mid(at + 8, length);
        const quint32 stored = qFromBigEndian<quint32>(file.constData() + at + 8 + length);
        const auto *bytes = reinterpret_cast<const Bytef *>(file.constData() + at + 4);
        chunk.crcOk = crc32(0, bytes, uInt(length + 4)) == stored;
        chunks.push_back(chunk);
        at += 12 + length;
    }
    return at == file.size() ? chunks : std::vector<RawChunk>{};
}

QImage decodeWithLibpng(const QByteArray &file, QString *error)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, file.constData(), size_t(file.size()))) {
        *error = QString::fromLatin1(image.message);
        return {};
    }
    image.format = PNG_FORMAT_RGBA;
    QImage out(int(image.width), int(image.height), QImage::Format_RGBA8888);
    if (!png_image_finish_read(&image, nullptr, out.bits(), png_int_32(out.bytesPerLine()), nullptr)) {
        *error = QString::fromLatin1(image.message);
        return {};
    }
    return out;
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray writeChunks(const std::vector<RawChunk> &chunks)
{
    QByteArray out("\x89PNG\r\n\x1a\n", 8);
    for (const RawChunk &c : chunks) {
        char word[4];
        qToBigEndian(quint32(c.data.size()), word);
        out.append(word, 4);
        const QByteArray body = c.type + c.data;
        out += body;
        qToBigEndian(quint32(crc32(0, reinterpret_cast<const Bytef *>(body.constData()), uInt(body.size()))),
                     word);
        out.append(word, 4);
    }
    return out;
}

QByteArray inflateImageData(const QByteArray &file)
{
    const std::vector<RawChunk> chunks = readChunks(file);
    if (chunks.empty() || chunks[0].type != "IHDR")
        return {};
    QByteArray stream;
    for (const RawChunk &c : chunks) {
        if (c.type == "IDAT")
            stream += c.data;
    }
    const qsizetype expected =
        rowBytes(chunks[0].data) * qFromBigEndian<quint32>(chunks[0].data.constData() + 4);
    const Inflated r = inflateFresh(stream, 15, expected);
    return r.result == Z_STREAM_END && r.out.size() == expected && r.unused == 0 ? r.out : QByteArray();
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
    const quint32 height = qFromBigEndian<quint32>(ihdr.constData() + 4);
    if (entries.isEmpty() || entries.size() % 8 != 0)
        return u"qlRS holds %1 bytes"_s.arg(entries.size());
    for (qsizetype at = 0; at < entries.size(); at += 8) {
        const RestartPoint p{qFromBigEndian<quint32>(entries.constData() + at),
                             qFromBigEndian<quint32>(entries.constData() + at + 4)};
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
        const int filter = quint8(whole[p.row * stride]);
        if (filter > 1)
            return u"row %1 is filtered with type %2, which needs the row above"_s.arg(p.row).arg(filter);
    }

    // Part k runs from its offset (after the zlib header for the first) to the next offset; all but the
    // last get a final empty stored block, as a reader inflating them apart would add.
    std::vector<RestartPoint> bounds{{0, 2}};
    bounds.insert(bounds.end(), points->begin(), points->end());
    bounds.push_back({height, quint32(stream.size())});
    for (size_t k = 0; k + 1 < bounds.size(); ++k) {
        const bool last = k + 2 == bounds.size();
        QByteArray part = stream.mid(bounds[k].offset, bounds[k + 1].offset - bounds[k].offset);
        if (!last)
            part += QByteArray("\x01\0\0\xff\xff", 5);
        const QByteArray rows =
            whole.mid(bounds[k].row * stride, (bounds[k + 1].row - bounds[k].row) * stride);
        const Inflated r = inflateFresh(part, -15, rows.size());
        if (r.result != Z_STREAM_END || r.out != rows || r.unused != (last ? 4u : 0u))
            return u"the part from offset %1 (rows %2 to %3) does not inflate alone to its rows"_s
                .arg(bounds[k].offset)
                .arg(bounds[k].row)
                .arg(bounds[k + 1].row - 1);
    }
    return {};
}
