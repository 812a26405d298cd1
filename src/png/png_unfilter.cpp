/*
 * Undoes row filters byte by byte for any pixel size, and lists the SIMD row functions usable for
 * RGBA. The decoder takes the first of that list for four-channel images and otherwise falls back
 * to unfilterRow, feeding it rows from the top down because each needs the one above already
 * unfiltered.
 */
#include "png_unfilter.h"

#include "compiler.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#ifdef QUILLORY_SSE2
quint32 unfilterRgbaRowSse2(unsigned, const unsigned char *, const unsigned char *, unsigned char *, size_t);
#ifdef QUILLORY_PNG_SSSE3
quint32 unfilterRgbaRowSsse3(unsigned, const unsigned char *, const unsigned char *, unsigned char *, size_t);
#endif
#endif

namespace {

// Distances from a + b - c, simplified; ties prefer a, then b. For a = 10, b = 20, c = 12 they are
// 8, 2 and 6, so b wins.
unsigned char paeth(int a, int b, int c)
{
    const int pa = std::abs(b - c);
    const int pb = std::abs(a - c);
    const int pc = std::abs(a + b - 2 * c);
    if (pa <= pb && pa <= pc)
        return (unsigned char)a;
    return (unsigned char)(pb <= pc ? b : c);
}

} // namespace

void unfilterRow(unsigned filter, const unsigned char *src, const unsigned char *prev, unsigned char *dst,
                 size_t rowBytes, unsigned bytesPerPixel)
{
    const size_t bpp = std::min<size_t>(bytesPerPixel, rowBytes);
    // An unknown filter leaves `dst` untouched, so callers check the type first.
    switch (filter) {
    case PngFilter::None:
        memcpy(dst, src, rowBytes);
        break;
    case PngFilter::Sub:
        memcpy(dst, src, bpp);
        for (size_t i = bpp; i < rowBytes; ++i)
            dst[i] = (unsigned char)(src[i] + dst[i - bpp]);
        break;
    case PngFilter::Up:
        for (size_t i = 0; i < rowBytes; ++i)
            dst[i] = (unsigned char)(src[i] + prev[i]);
        break;
    case PngFilter::Average:
        for (size_t i = 0; i < bpp; ++i)
            dst[i] = (unsigned char)(src[i] + prev[i] / 2);
        // The sum is an int: 200 and 100 average to 150, and only the final add wraps to a byte.
        for (size_t i = bpp; i < rowBytes; ++i)
            dst[i] = (unsigned char)(src[i] + (dst[i - bpp] + prev[i]) / 2);
        break;
    case PngFilter::Paeth:
        // Without a left pixel, a and c are 0 and Paeth always yields b.
        for (size_t i = 0; i < bpp; ++i)
            dst[i] = (unsigned char)(src[i] + prev[i]);
        for (size_t i = bpp; i < rowBytes; ++i)
            dst[i] = (unsigned char)(src[i] + paeth(dst[i - bpp], prev[i], prev[i - bpp]));
        break;
    }
}

const std::vector<RgbaRowVariant> &rgbaRowVariants()
{
    static const std::vector<RgbaRowVariant> variants = [] {
        std::vector<RgbaRowVariant> found;
#if defined(QUILLORY_SSE2) && defined(QUILLORY_PNG_SSSE3)
        // Must come before SSE2, as the decoder uses the front entry.
        if (cpuHasSsse3())
            found.push_back({"SSSE3", unfilterRgbaRowSsse3});
#endif
#ifdef QUILLORY_SSE2
        found.push_back({"SSE2", unfilterRgbaRowSse2});
#endif
        return found;
    }();
    return variants;
}
