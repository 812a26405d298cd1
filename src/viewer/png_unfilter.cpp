/*
 * Undoes the five PNG row filters, turning a filtered row into pixel bytes in dst. unfilterRow
 * works byte by byte for a given pixel size and keeps the channel order. unfilterRgbaRow handles
 * four-byte pixels with SSE2, writes them as B,G,R,A and returns the bitwise AND of the row's
 * pixels, whose top byte is 0xff only when every pixel is opaque. Rows build on one another: prev
 * must be the row above, already unfiltered and in the same channel order as dst. Without SSE2,
 * haveFastRgbaUnfilter returns false.
 */
#include "png_unfilter.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
// MSVC defines _M_X64 rather than __SSE2__ on x64, where SSE2 is part of the base instruction set.
#define QUILLORY_PNG_SSE2 1
#endif

namespace {

// Picks whichever of left a, up b and up-left c lies nearest to a + b - c, with ties going to a,
// then b. For 10, 20 and 12 the estimate is 18, the distances are 8, 2 and 6, and b wins.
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
    // Keeps the first-pixel loops inside a row that is shorter than one pixel.
    const size_t bpp = std::min<size_t>(bytesPerPixel, rowBytes);
    switch (filter) {
    case PngFilter::None:
        memcpy(dst, src, rowBytes);
        break;
    case PngFilter::Sub:
        memcpy(dst, src, bpp);
        // Must run left to right, since dst[i - bpp] has to be decoded already. Sums wrap modulo
        // 256: 200 + 100 gives 44.
        for (size_t i = bpp; i < rowBytes; ++i)
            dst[i] = (unsigned char)(src[i] + dst[i - bpp]);
        break;
    case PngFilter::Up:
        for (size_t i = 0; i < rowBytes; ++i)
            dst[i] = (unsigned char)(src[i] + prev[i]);
        break;
    case PngFilter::Average:
        // The first pixel has no left neighbour; it counts as 0, which leaves half of the byte
        // above.
        for (size_t i = 0; i < bpp; ++i)
            dst[i] = (unsigned char)(src[i] + prev[i] / 2);
        // The sum is formed as an int, so its carry survives the halving: (255 + 255) / 2 is 255.
        for (size_t i = bpp; i < rowBytes; ++i)
            dst[i] = (unsigned char)(src[i] + (dst[i - bpp] + prev[i]) / 2);
        break;
    case PngFilter::Paeth:
        // With left and up-left both 0, the Paeth predictor comes down to the byte above.
        for (size_t i = 0; i < bpp; ++i)
            dst[i] = (unsigned char)(src[i] + prev[i]);
        for (size_t i = bpp; i < rowBytes; ++i)
            dst[i] = (unsigned char)(src[i] + paeth(dst[i - bpp], prev[i], prev[i - bpp]));
        break;
    }
}

#ifdef QUILLORY_PNG_SSE2

namespace {

__m128i load4(const unsigned char *p)
{
    // memcpy permits any alignment; the upper twelve bytes of the vector become 0.
    int v;
    memcpy(&v, p, 4);
    return _mm_cvtsi32_si128(v);
}

void store4(unsigned char *p, __m128i v)
{
    const int x = _mm_cvtsi128_si32(v);
    memcpy(p, &x, 4);
}

__m128i load16(const unsigned char *p)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
}

void store16(unsigned char *p, __m128i v)
{
    _mm_storeu_si128(reinterpret_cast<__m128i *>(p), v);
}

// RGBA bytes to the B,G,R,A order of a little-endian ARGB word. The filters work on each channel
// separately, so swapping channels before undoing them gives the same result as after.
__m128i swapRedBlue(__m128i v)
{
    // Green and alpha stay put while red and blue are shifted past each other within each 32-bit
    // lane: 0xAABBGGRR becomes 0xAARRGGBB.
    const __m128i greenAlpha = _mm_set1_epi32(int(0xff00ff00));
    const __m128i redBlue = _mm_andnot_si128(greenAlpha, v);
    return _mm_or_si128(_mm_and_si128(v, greenAlpha),
                        _mm_or_si128(_mm_slli_epi32(redBlue, 16), _mm_srli_epi32(redBlue, 16)));
}

__m128i abs16(__m128i v)
{
    return _mm_max_epi16(v, _mm_sub_epi16(_mm_setzero_si128(), v));
}

quint32 andLanes(__m128i v)
{
    // Folds the upper two pixels onto the lower two, then those two onto each other.
    v = _mm_and_si128(v, _mm_shuffle_epi32(v, _MM_SHUFFLE(1, 0, 3, 2)));
    v = _mm_and_si128(v, _mm_shuffle_epi32(v, _MM_SHUFFLE(2, 3, 0, 1)));
    return quint32(_mm_cvtsi128_si32(v));
}

// In every loop below a block of source bytes is loaded before the block it produces is stored; with
// dst <= src that store can only cover source bytes already read.

quint32 unfilterNone(const unsigned char *src, unsigned char *dst, size_t n)
{
    // All ones leaves the first AND unchanged, so an empty row returns 0xffffffff.
    __m128i all = _mm_set1_epi32(-1);
    size_t i = 0;
    for (; i + 16 <= n; i += 16) {
        const __m128i x = swapRedBlue(load16(src + i));
        store16(dst + i, x);
        all = _mm_and_si128(all, x);
    }
    for (; i < n; i += 4) {
        const __m128i x = swapRedBlue(load4(src + i));
        store4(dst + i, x);
        // The pixel is spread to all four lanes because load4 leaves the upper three 0, which
        // would wipe out the pixels gathered there.
        all = _mm_and_si128(all, _mm_shuffle_epi32(x, 0));
    }
    return andLanes(all);
}

quint32 unfilterSub(const unsigned char *src, unsigned char *dst, size_t n)
{
    __m128i all = _mm_set1_epi32(-1);
    __m128i left = _mm_setzero_si128(); // last pixel written, in every lane
    size_t i = 0;
    for (; i + 16 <= n; i += 16) {
        __m128i x = swapRedBlue(load16(src + i));
        // Builds a running sum in two steps: differences d0 to d3 become d0, d0+d1, d1+d2, d2+d3,
        // and adding that again two pixels along completes the sums. left then brings in the pixel
        // before the block.
        x = _mm_add_epi8(x, _mm_slli_si128(x, 4));
        x = _mm_add_epi8(x, _mm_slli_si128(x, 8));
        x = _mm_add_epi8(x, left);
        store16(dst + i, x);
        all = _mm_and_si128(all, x);
        left = _mm_shuffle_epi32(x, _MM_SHUFFLE(3, 3, 3, 3));
    }
    for (; i < n; i += 4) {
        // From here only the lowest lane counts: store4 writes just that one.
        left = _mm_add_epi8(swapRedBlue(load4(src + i)), left);
        store4(dst + i, left);
        all = _mm_and_si128(all, _mm_shuffle_epi32(left, 0));
    }
    return andLanes(all);
}

quint32 unfilterUp(const unsigned char *src, const unsigned char *prev, unsigned char *dst, size_t n)
{
    __m128i all = _mm_set1_epi32(-1);
    size_t i = 0;
    for (; i + 16 <= n; i += 16) {
        // Only src is swapped, as prev is in B,G,R,A order already.
        const __m128i x = _mm_add_epi8(swapRedBlue(load16(src + i)), load16(prev + i));
        store16(dst + i, x);
        all = _mm_and_si128(all, x);
    }
    for (; i < n; i += 4) {
        const __m128i x = _mm_add_epi8(swapRedBlue(load4(src + i)), load4(prev + i));
        store4(dst + i, x);
        all = _mm_and_si128(all, _mm_shuffle_epi32(x, 0));
    }
    return andLanes(all);
}

quint32 unfilterAverage(const unsigned char *src, const unsigned char *prev, unsigned char *dst, size_t n)
{
    // Selects the lowest bit of a xor b, set when a + b is odd. For 3 and 4, avg_epu8 gives 4 and
    // taking off 1 leaves 3.
    const __m128i one = _mm_set1_epi8(1);
    __m128i all = _mm_set1_epi32(-1);
    __m128i a = _mm_setzero_si128();
    // One pixel at a time, because each prediction needs the pixel just written.
    for (size_t i = 0; i < n; i += 4) {
        const __m128i b = load4(prev + i);
        // avg_epu8 rounds up; take the carry back off to get floor((a + b) / 2).
        const __m128i average = _mm_sub_epi8(_mm_avg_epu8(a, b), _mm_and_si128(_mm_xor_si128(a, b), one));
        a = _mm_add_epi8(swapRedBlue(load4(src + i)), average);
        store4(dst + i, a);
        all = _mm_and_si128(all, a);
    }
    // The pixels were gathered in the lowest lane alone, so no folding is needed.
    return quint32(_mm_cvtsi128_si32(all));
}

quint32 unfilterPaeth(const unsigned char *src, const unsigned char *prev, unsigned char *dst, size_t n)
{
    const __m128i zero = _mm_setzero_si128();
    __m128i all = _mm_set1_epi32(-1);
    __m128i a = zero; // left, up-left and up as 16-bit lanes
    __m128i c = zero;
    for (size_t i = 0; i < n; i += 4) {
        // Widened to 16 bits because the differences reach 255 either way and their sum 510,
        // beyond a byte.
        const __m128i b = _mm_unpacklo_epi8(load4(prev + i), zero);
        const __m128i towardsB = _mm_sub_epi16(b, c);
        const __m128i towardsA = _mm_sub_epi16(a, c);
        const __m128i pa = abs16(towardsB);
        const __m128i pb = abs16(towardsA);
        const __m128i pc = abs16(_mm_add_epi16(towardsA, towardsB));
        const __m128i smallest = _mm_min_epi16(pc, _mm_min_epi16(pa, pb));
        // Testing a before b, with c as the remainder, settles ties in the same order as paeth().
        const __m128i useA = _mm_cmpeq_epi16(pa, smallest);
        const __m128i useB = _mm_cmpeq_epi16(pb, smallest);
        const __m128i bOrC = _mm_or_si128(_mm_and_si128(useB, b), _mm_andnot_si128(useB, c));
        const __m128i predictor = _mm_or_si128(_mm_and_si128(useA, a), _mm_andnot_si128(useA, bOrC));
        const __m128i x = _mm_add_epi8(swapRedBlue(load4(src + i)), _mm_packus_epi16(predictor, predictor));
        store4(dst + i, x);
        all = _mm_and_si128(all, x);
        a = _mm_unpacklo_epi8(x, zero);
        // The pixel above this one is the up-left neighbour of the next.
        c = b;
    }
    return quint32(_mm_cvtsi128_si32(all));
}

} // namespace

bool haveFastRgbaUnfilter()
{
    return true;
}

quint32 unfilterRgbaRow(unsigned filter, const unsigned char *src, const unsigned char *prev,
                        unsigned char *dst, size_t width)
{
    const size_t n = width * 4;
    switch (filter) {
    case PngFilter::None:
        return unfilterNone(src, dst, n);
    case PngFilter::Sub:
        return unfilterSub(src, dst, n);
    case PngFilter::Up:
        return unfilterUp(src, prev, dst, n);
    case PngFilter::Average:
        return unfilterAverage(src, prev, dst, n);
    case PngFilter::Paeth:
        return unfilterPaeth(src, prev, dst, n);
    }
    // Another filter value leaves dst untouched.
    return 0;
}

#else

bool haveFastRgbaUnfilter()
{
    return false;
}

quint32 unfilterRgbaRow(unsigned, const unsigned char *, const unsigned char *, unsigned char *, size_t)
{
    abort(); // callers check haveFastRgbaUnfilter() first
}

#endif
