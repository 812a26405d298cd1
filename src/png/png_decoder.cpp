#include "png_decoder.h"

#include "pixel_buffers.h"
#include "png_chunks.h"
#include "png_inflate.h"
#include "png_parts.h"
#include "png_unfilter.h"

#include <QRgb>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

struct FreeDeleter {
    void operator()(void *p) const { std::free(p); }
};
using Buffer = std::unique_ptr<unsigned char, FreeDeleter>;

struct PixelDeleter {
    void operator()(void *p) const { PixelBuffers::release(p); }
};
using PixelBuffer = std::unique_ptr<unsigned char, PixelDeleter>;

PngResult failure(const QString &error)
{
    return PngResult{QImage(), error};
}

int defaultThreads()
{
    // Past a few threads the parts get too small to pay for starting them.
    static const int count = std::clamp(int(std::thread::hardware_concurrency()), 1, 8);
    return count;
}

QString badFilter(unsigned filter, quint32 row)
{
    return u"Invalid filter type %1 in row %2"_s.arg(filter).arg(row);
}

// The fast path for what the charts are: unfilter each row straight over the raw data it came from.
QString decodeRgbaInPlace(RgbaRowFunction unfilter, unsigned char *pixels, quint32 width, quint32 height,
                          quint32 &allPixels)
{
    const size_t lineBytes = size_t(width) * 4;
    const std::vector<unsigned char> zeros(lineBytes);
    quint32 all = ~0u;
    for (quint32 y = 0; y < height; ++y) {
        const unsigned char *src = pixels + y * (lineBytes + 1);
        unsigned char *dst = pixels + y * lineBytes;
        const unsigned filter = src[0];
        if (filter >= PngFilter::Count)
            return badFilter(filter, y);
        all &= unfilter(filter, src + 1, y ? dst - lineBytes : zeros.data(), dst, width);
    }
    allPixels = all;
    return {};
}

// Any supported format: unfilter a row into a scratch line, then widen it to 32-bit pixels. The raw rows
// sit at the end of the buffer, so a finished line never reaches a raw row not yet read.
QString decodeRows(const PngChunks &png, const unsigned char *raw, unsigned char *pixels, quint32 &allPixels)
{
    const PngHeader &header = png.header;
    const unsigned channels = unsigned(header.channels);
    const size_t rowBytes = size_t(header.width) * channels;
    std::vector<unsigned char> lines(2 * rowBytes);
    unsigned char *prev = lines.data();
    unsigned char *cur = prev + rowBytes;
    quint32 all = ~0u;
    for (quint32 y = 0; y < header.height; ++y) {
        const unsigned char *src = raw + y * (rowBytes + 1);
        const unsigned filter = src[0];
        if (filter >= PngFilter::Count)
            return badFilter(filter, y);
        unfilterRow(filter, src + 1, prev, cur, rowBytes, channels);

        auto *line = reinterpret_cast<quint32 *>(pixels + size_t(y) * header.width * 4);
        const unsigned char *s = cur;
        for (quint32 x = 0; x < header.width; ++x, s += channels) {
            quint32 pixel;
            if (channels == 1) {
                pixel = 0xff000000u | s[0] * 0x010101u;
                if (png.hasColourKey && s[0] == png.colourKey[0])
                    pixel = 0;
            } else if (channels == 3) {
                pixel = qRgb(s[0], s[1], s[2]);
                if (png.hasColourKey && s[0] == png.colourKey[0] && s[1] == png.colourKey[1] &&
                    s[2] == png.colourKey[2])
                    pixel = 0;
            } else {
                pixel = qRgba(s[0], s[1], s[2], s[3]);
            }
            line[x] = pixel;
            all &= pixel;
        }
        std::swap(prev, cur);
    }
    allPixels = all;
    return {};
}

} // namespace

PngResult decodePng(QByteArrayView data, int threads)
{
    PngChunks png;
    if (QString error = readPngChunks(data, png); !error.isEmpty())
        return failure(error);
    const PngHeader &header = png.header;

    // The header checks keep width * height * 4 under the image cap, so none of these can overflow.
    const size_t rowBytes = size_t(header.width) * size_t(header.channels);
    const size_t rawSize = size_t(header.height) * (rowBytes + 1);
    const size_t imageSize = size_t(header.width) * header.height * 4;
    // Deflate cannot expand more than 1032-fold: refuse before taking memory for data that is not there.
    if (rawSize / 1032 > size_t(png.imageDataSize) + 1)
        return failure(u"Not enough image data"_s);

    Buffer gathered;
    QByteArrayView stream;
    if (png.imageData.size() == 1) {
        stream = png.imageData.front();
    } else {
        gathered.reset(static_cast<unsigned char *>(std::malloc(size_t(png.imageDataSize) + 1)));
        if (!gathered)
            return failure(u"Out of memory"_s);
        unsigned char *end = gathered.get();
        for (const QByteArrayView part : png.imageData) {
            if (!part.isEmpty())
                memcpy(end, part.data(), size_t(part.size()));
            end += part.size();
        }
        stream = QByteArrayView(gathered.get(), png.imageDataSize);
    }

    // One buffer holds the raw rows and, once unfiltered, the image itself.
    const size_t bufferSize = std::max(rawSize, imageSize);
    PixelBuffer buffer(PixelBuffers::acquire(bufferSize));
    if (!buffer)
        return failure(u"Out of memory"_s);
    unsigned char *raw = buffer.get() + (bufferSize - rawSize);
    quint32 allPixels = 0;
    const std::vector<RgbaRowVariant> &fast = rgbaRowVariants();
    const bool fastRgba = header.channels == 4 && !fast.empty();
    if (!fastRgba || !decodeRgbaInParts(png, stream, buffer.get(), fast.front().unfilter,
                                        threads > 0 ? threads : defaultThreads(), allPixels)) {
        if (QString error = inflatePngData(stream, raw, qsizetype(rawSize)); !error.isEmpty())
            return failure(error);
        gathered.reset();
        const QString error = fastRgba ? decodeRgbaInPlace(fast.front().unfilter, buffer.get(), header.width,
                                                           header.height, allPixels)
                                       : decodeRows(png, raw, buffer.get(), allPixels);
        if (!error.isEmpty())
            return failure(error);
    }

    const bool opaque = qAlpha(allPixels) == 0xff;
    if (!opaque) {
        auto *pixels = reinterpret_cast<QRgb *>(buffer.get());
        for (size_t i = 0, count = imageSize / 4; i < count; ++i)
            pixels[i] = qPremultiply(pixels[i]);
    }

    const int width = int(header.width);
    QImage image(buffer.get(), width, int(header.height), qsizetype(width) * 4,
                 opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied, PixelBuffers::release,
                 buffer.get());
    if (image.isNull())
        return failure(u"Out of memory"_s);
    buffer.release(); // the image owns it now
    return PngResult{std::move(image), QString()};
}
