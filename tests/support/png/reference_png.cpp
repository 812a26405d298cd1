/*
 * Decodes a PNG with libpng to give a result to test against, and finds where two images differ.
 * decodeReferencePng sets up libpng over a memory buffer and leaves the reading to readImage; an
 * error there jumps back to its setjmp, with the text kept in ReadState. firstDifference wants
 * equal formats, so an RGBA result has to go through toDisplayFormat before it is compared with an
 * image in display form.
 */
#include "reference_png.h"

#include <png.h>

#include <csetjmp>
#include <cstring>
#include <vector>

namespace {

// One object serves as both the error pointer and the read pointer of libpng, so it must outlive
// the png struct.
struct ReadState {
    const unsigned char *data = nullptr;
    size_t size = 0;
    size_t pos = 0;
    char message[256] = {};
};

void onError(png_structp png, png_const_charp message)
{
    auto *state = static_cast<ReadState *>(png_get_error_ptr(png));
    // At most 255 characters are copied, and the zeroed array supplies the end mark for a longer
    // message.
    strncpy(state->message, message, sizeof state->message - 1);
    // libpng does not allow an error handler to return, so it has to leave by a jump.
    png_longjmp(png, 1);
}

void onWarning(png_structp, png_const_charp) {}

void onRead(png_structp png, png_bytep out, size_t length)
{
    auto *state = static_cast<ReadState *>(png_get_io_ptr(png));
    // `pos` never passes `size`, so the subtraction cannot wrap, whereas pos + length could.
    if (state->size - state->pos < length)
        png_error(png, "Read beyond the end of the data");
    memcpy(out, state->data + state->pos, length);
    state->pos += length;
}

// Everything libpng may jump out of lives here. The objects it fills are owned by the caller, so the
// jump skips no destructor.
bool readImage(png_structp png, png_infop info, png_infop endInfo, std::vector<unsigned char> &pixels,
               std::vector<unsigned char> &row, std::vector<png_bytep> &rows, png_uint_32 &width,
               png_uint_32 &height)
{
    // An error in a call below comes back here, with setjmp returning nonzero this time.
    if (setjmp(png_jmpbuf(png)))
        return false;

    png_set_crc_action(png, PNG_CRC_ERROR_QUIT, PNG_CRC_ERROR_QUIT);
    png_set_benign_errors(png, 0);
    // Unknown ancillary chunks are read and kept, so their CRC is checked; unknown critical ones fail.
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_IF_SAFE, nullptr, 0);
    png_set_chunk_cache_max(png, 0);

    png_read_info(png, info);
    width = png_get_image_width(png, info);
    height = png_get_image_height(png, info);
    png_set_expand(png);
    png_set_scale_16(png);
    png_set_gray_to_rgb(png);
    // After the expansions a pixel is RGB or RGBA, and alpha is added only where it is missing.
    // That makes four bytes a pixel, which the size check below and the caller's copy rely on.
    png_set_add_alpha(png, 0xff, PNG_FILLER_AFTER);
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    const size_t rowBytes = png_get_rowbytes(png, info);
    if (rowBytes != size_t(width) * 4)
        png_error(png, "Unexpected row size after transformations");

    if (passes == 1) {
        // Row by row, so that a header claiming a huge image fails on the missing data, not on memory.
        row.resize(rowBytes);
        for (png_uint_32 y = 0; y < height; ++y) {
            png_read_row(png, row.data(), nullptr);
            pixels.insert(pixels.end(), row.begin(), row.end());
        }
    } else {
        // The passes need the whole image in memory, allocated on the header's word alone, so it
        // is capped at 64 MiB: 4096 x 4096 pixels just fit.
        if (quint64(rowBytes) * height > (quint64(64) << 20))
            png_error(png, "Interlaced image too large for the reference decoder");
        pixels.resize(rowBytes * height);
        rows.resize(height);
        for (png_uint_32 y = 0; y < height; ++y)
            rows[y] = pixels.data() + y * rowBytes;
        png_read_image(png, rows.data());
    }
    // Reads on through IEND, so that damage after the image data counts too.
    png_read_end(png, endInfo);
    return true;
}

} // namespace

ReferencePng decodeReferencePng(QByteArrayView data)
{
    ReadState state;
    state.data = reinterpret_cast<const unsigned char *>(data.data());
    state.size = size_t(data.size());

    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &state, onError, onWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    png_infop endInfo = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info || !endInfo) {
        png_destroy_read_struct(&png, &info, &endInfo);
        return {QImage(), QStringLiteral("libpng could not start")};
    }
    png_set_read_fn(png, &state, onRead);

    std::vector<unsigned char> pixels;
    std::vector<unsigned char> row;
    std::vector<png_bytep> rows;
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    const bool ok = readImage(png, info, endInfo, pixels, row, rows, width, height);
    // Needed on both outcomes, since a jump ends inside readImage. The message lies in `state` and
    // is still there afterwards.
    png_destroy_read_struct(&png, &info, &endInfo);
    if (!ok)
        return {QImage(), QString::fromLatin1(state.message)};

    QImage image(int(width), int(height), QImage::Format_RGBA8888);
    for (png_uint_32 y = 0; y < height; ++y)
        memcpy(image.scanLine(int(y)), pixels.data() + size_t(y) * width * 4, size_t(width) * 4);
    return {image, QString()};
}

QImage toDisplayFormat(const QImage &image)
{
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < argb.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(argb.constScanLine(y));
        for (int x = 0; x < argb.width(); ++x) {
            // A single pixel that is not opaque settles the format, so the scan stops there.
            if (qAlpha(line[x]) != 0xff)
                return argb.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        }
    }
    return argb.convertToFormat(QImage::Format_RGB32);
}

QString firstDifference(const QImage &actual, const QImage &expected)
{
    if (actual.format() != expected.format())
        return QStringLiteral("format %1, expected %2").arg(actual.format()).arg(expected.format());
    if (actual.size() != expected.size()) {
        return QStringLiteral("size %1 x %2, expected %3 x %4")
            .arg(actual.width())
            .arg(actual.height())
            .arg(expected.width())
            .arg(expected.height());
    }
    for (int y = 0; y < actual.height(); ++y) {
        // Pixels are read as 32-bit values, so both images must be in a format of four bytes a
        // pixel, as toDisplayFormat returns.
        const auto *a = reinterpret_cast<const quint32 *>(actual.constScanLine(y));
        const auto *e = reinterpret_cast<const quint32 *>(expected.constScanLine(y));
        for (int x = 0; x < actual.width(); ++x) {
            if (a[x] != e[x]) {
                return QStringLiteral("pixel (%1, %2) is %3, expected %4")
                    .arg(x)
                    .arg(y)
                    .arg(a[x], 8, 16, QLatin1Char('0'))
                    .arg(e[x], 8, 16, QLatin1Char('0'));
            }
        }
    }
    return {};
}
