/*
 * Turns a PNG's zlib stream into raw filtered rows in one call, checking wrapper, length and
 * checksum. The header test and decompressor factory also serve the decoder that works in parts,
 * which inflates its pieces itself.
 */
#include "png_inflate.h"

#include "png_chunks.h"

#include <libdeflate.h>

using namespace Qt::StringLiterals;

void DecompressorDeleter::operator()(libdeflate_decompressor *d) const
{
    libdeflate_free_decompressor(d);
}

Decompressor newDecompressor()
{
    return Decompressor(libdeflate_alloc_decompressor());
}

bool isPngZlibHeader(const unsigned char *in)
{
    const unsigned cmf = in[0];
    const unsigned flg = in[1];
    // For example 0x78 0x9c passes: method 8, window code 7, 0x789c = 30876 = 31 * 996, and bit
    // 0x20 of the second byte is clear.
    return (cmf & 0x0f) == 8 && (cmf >> 4) <= 7 && (cmf << 8 | flg) % 31 == 0 && (flg & 0x20) == 0;
}

// The zlib wrapper is handled here rather than by libdeflate_zlib_decompress so that each fault gets its
// own message: a bad header, bad deflate data, a wrong amount of data, a bad checksum, trailing bytes.
QString inflatePngData(QByteArrayView stream, unsigned char *out, qsizetype size)
{
    const auto *in = reinterpret_cast<const unsigned char *>(stream.data());
    const size_t inSize = size_t(stream.size());
    if (inSize < 2)
        return u"Truncated compressed data"_s;
    if (!isPngZlibHeader(in))
        return u"Invalid zlib header in image data"_s;

    const Decompressor decompressor = newDecompressor();
    if (!decompressor)
        return u"Out of memory"_s;
    size_t consumed = 0;
    // The null last argument makes libdeflate demand exactly `size` bytes; producing fewer gives
    // SHORT_OUTPUT instead of success.
    switch (libdeflate_deflate_decompress_ex(decompressor.get(), in + 2, inSize - 2, out, size_t(size),
                                             &consumed, nullptr)) {
    case LIBDEFLATE_SUCCESS:
        break;
    case LIBDEFLATE_SHORT_OUTPUT:
        return u"Not enough image data"_s;
    case LIBDEFLATE_INSUFFICIENT_SPACE:
        return u"Too much image data"_s;
    default:
        return u"Invalid compressed data"_s;
    }

    // `consumed` counts from after the two header bytes and cannot exceed inSize - 2, so the
    // subtractions below cannot wrap.
    const size_t footer = 2 + consumed;
    if (inSize - footer < 4)
        return u"Truncated compressed data (no Adler-32)"_s;
    if (readBigEndian32(in + footer) != libdeflate_adler32(1, out, size_t(size)))
        return u"Adler-32 checksum error in image data"_s;
    // Tested last, so a stream with both faults reports the checksum.
    if (inSize - footer > 4)
        return u"Extra compressed data"_s;
    return {};
}
