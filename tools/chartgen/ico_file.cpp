/*
 * Packs images into one icon file in memory: a 6-byte header, a 16-byte directory entry per image,
 * then the bitmaps in the same order. encodeIco grows the directory and the bitmaps in two buffers
 * and joins them at the end, while a running offset makes each entry point at its own bitmap. The
 * put helpers write numbers little-endian whatever the host's byte order.
 */
#include "ico_file.h"

#include <QtEndian>

#include <stdexcept>

namespace {

void put16(QByteArray &out, quint16 v)
{
    char b[2];
    qToLittleEndian(v, b);
    out.append(b, 2);
}

void put32(QByteArray &out, quint32 v)
{
    char b[4];
    qToLittleEndian(v, b);
    out.append(b, 4);
}

QByteArray bitmap(const QImage &source)
{
    const QImage image = source.convertToFormat(QImage::Format_ARGB32); // BGRA in memory, straight alpha
    const int w = image.width();
    const int h = image.height();
    // One bit per pixel, each row padded to 32 bits: 16 pixels take 4 bytes, 48 take 8.
    const int maskStride = ((w + 31) / 32) * 4;
    QByteArray out;
    put32(out, 40); // BITMAPINFOHEADER
    put32(out, quint32(w));
    put32(out, quint32(h * 2)); // colour rows plus mask rows
    put16(out, 1);
    put16(out, 32);
    put32(out, 0); // BI_RGB: uncompressed
    put32(out, quint32(w * h * 4 + maskStride * h));
    put32(out, 0);
    put32(out, 0);
    put32(out, 0);
    put32(out, 0);
    // A positive height in the header means the bottom row comes first.
    for (int y = h - 1; y >= 0; --y) {
        const auto *line = reinterpret_cast<const quint32 *>(image.constScanLine(y));
        for (int x = 0; x < w; ++x)
            put32(out, line[x]);
    }
    out.append(QByteArray(maskStride * h, '\0'));
    return out;
}

} // namespace

QByteArray encodeIco(const std::vector<QImage> &images)
{
    QByteArray header;
    put16(header, 0);
    put16(header, 1); // icon
    put16(header, quint16(images.size()));
    QByteArray body;
    // Bitmaps start after the whole directory: five images give 6 + 16 * 5 = 86.
    quint32 offset = quint32(6 + 16 * images.size());
    for (const QImage &image : images) {
        if (image.width() > 256 || image.height() > 256 || image.isNull())
            throw std::runtime_error("icon images must be 1 to 256 pixels");
        const QByteArray bmp = bitmap(image);
        // The size fields are single bytes, so 256 is stored as 0.
        header.append(char(image.width() == 256 ? 0 : image.width()));
        header.append(char(image.height() == 256 ? 0 : image.height()));
        header.append('\0'); // no palette
        header.append('\0');
        put16(header, 1);  // planes
        put16(header, 32); // bits per pixel
        put32(header, quint32(bmp.size()));
        put32(header, offset);
        offset += quint32(bmp.size());
        body.append(bmp);
    }
    return header + body;
}
