#pragma once

// The RGBA row filters in SIMD, written once and compiled twice: for plain SSE2, and in a file built for
// SSSE3, where a byte shuffle and a 16-bit abs replace a few instructions each. Everything here has
// internal linkage, so the two builds of it never mix; it uses nothing from other headers that could be
// emitted with the wider instruction set.

#include <emmintrin.h>
#ifdef __SSSE3__
#include <tmmintrin.h>
#endif

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

__m128i load4(const unsigned char *p)
{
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
#ifdef __SSSE3__
    return _mm_shuffle_epi8(v, _mm_setr_epi8(2, 1, 0, 3, 6, 5, 4, 7, 10, 9, 8, 11, 14, 13, 12, 15));
#else
    const __m128i greenAlpha = _mm_set1_epi32(int(0xff00ff00));
    const __m128i redBlue = _mm_andnot_si128(greenAlpha, v);
    return _mm_or_si128(_mm_and_si128(v, greenAlpha),
                        _mm_or_si128(_mm_slli_epi32(redBlue, 16), _mm_srli_epi32(redBlue, 16)));
#endif
}

__m128i abs16(__m128i v)
{
#ifdef __SSSE3__
    return _mm_abs_epi16(v);
#else
    return _mm_max_epi16(v, _mm_sub_epi16(_mm_setzero_si128(), v));
#endif
}

uint32_t andLanes(__m128i v)
{
    v = _mm_and_si128(v, _mm_shuffle_epi32(v, _MM_SHUFFLE(1, 0, 3, 2)));
    v = _mm_and_si128(v, _mm_shuffle_epi32(v, _MM_SHUFFLE(2, 3, 0, 1)));
    return uint32_t(_mm_cvtsi128_si32(v));
}

// In every loop below a block of source bytes is loaded before the block it produces is stored; with
// dst <= src that store can only cover source bytes already read.

uint32_t unfilterNone(const unsigned char *src, unsigned char *dst, size_t n)
{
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
        all = _mm_and_si128(all, _mm_shuffle_epi32(x, 0));
    }
    return andLanes(all);
}

uint32_t unfilterSub(const unsigned char *src, unsigned char *dst, size_t n)
{
    __m128i all = _mm_set1_epi32(-1);
    __m128i left = _mm_setzero_si128(); // last pixel written, in every lane
    size_t i = 0;
    for (; i + 16 <= n; i += 16) {
        __m128i x = swapRedBlue(load16(src + i));
        x = _mm_add_epi8(x, _mm_slli_si128(x, 4));
        x = _mm_add_epi8(x, _mm_slli_si128(x, 8));
        x = _mm_add_epi8(x, left);
        store16(dst + i, x);
        all = _mm_and_si128(all, x);
        left = _mm_shuffle_epi32(x, _MM_SHUFFLE(3, 3, 3, 3));
    }
    for (; i < n; i += 4) {
        left = _mm_add_epi8(swapRedBlue(load4(src + i)), left);
        store4(dst + i, left);
        all = _mm_and_si128(all, _mm_shuffle_epi32(left, 0));
    }
    return andLanes(all);
}

uint32_t unfilterUp(const unsigned char *src, const unsigned char *prev, unsigned char *dst, size_t n)
{
    __m128i all = _mm_set1_epi32(-1);
    size_t i = 0;
    for (; i + 16 <= n; i += 16) {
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

uint32_t unfilterAverage(const unsigned char *src, const unsigned char *prev, unsigned char *dst, size_t n)
{
    const __m128i one = _mm_set1_epi8(1);
    __m128i all = _mm_set1_epi32(-1);
    __m128i a = _mm_setzero_si128();
    for (size_t i = 0; i < n; i += 4) {
        const __m128i b = load4(prev + i);
        // avg_epu8 rounds up; take the carry back off to get floor((a + b) / 2).
        const __m128i average = _mm_sub_epi8(_mm_avg_epu8(a, b), _mm_and_si128(_mm_xor_si128(a, b), one));
        a = _mm_add_epi8(swapRedBlue(load4(src + i)), average);
        store4(dst + i, a);
        all = _mm_and_si128(all, a);
    }
    return uint32_t(_mm_cvtsi128_si32(all));
}

// One pixel of Paeth in the low four 16-bit lanes: a, b, c are the left, up and up-left neighbours.
inline __attribute__((always_inline)) __m128i paethPixel(__m128i raw, __m128i a, __m128i b, __m128i c)
{
    const __m128i towardsB = _mm_sub_epi16(b, c);
    const __m128i towardsA = _mm_sub_epi16(a, c);
    const __m128i pa = abs16(towardsB);
    const __m128i pb = abs16(towardsA);
    const __m128i pc = abs16(_mm_add_epi16(towardsA, towardsB));
    // a unless pa is beaten by pb or pc; then b unless pc beats pb.
    const __m128i notA = _mm_cmpgt_epi16(pa, _mm_min_epi16(pb, pc));
    const __m128i useC = _mm_cmpgt_epi16(pb, pc);
    const __m128i bOrC = _mm_xor_si128(b, _mm_and_si128(_mm_xor_si128(b, c), useC));
    const __m128i predictor = _mm_xor_si128(a, _mm_and_si128(_mm_xor_si128(a, bOrC), notA));
    return _mm_and_si128(_mm_add_epi16(raw, predictor), _mm_set1_epi16(0xff));
}

uint32_t unfilterPaeth(const unsigned char *src, const unsigned char *prev, unsigned char *dst, size_t n)
{
    const __m128i zero = _mm_setzero_si128();
    __m128i all = _mm_set1_epi32(-1);
    __m128i left = zero;   // last pixel written, in every 32-bit lane
    __m128i left16 = zero; // the same as 16-bit lanes
    size_t i = 0;
    for (; i + 16 <= n; i += 16) {
        const __m128i b = load16(prev + i);
        const __m128i c = i ? load16(prev + i - 4) : _mm_slli_si128(b, 4);
        const __m128i raw = swapRedBlue(load16(src + i));
        __m128i x;
        if (_mm_movemask_epi8(_mm_cmpeq_epi8(b, c)) == 0xffff) {
            // Under a stretch where the row above does not change, pa is 0 and Paeth always takes the
            // left pixel: the block is a running sum as in Sub. Most of a chart's background is like this.
            x = _mm_add_epi8(raw, _mm_slli_si128(raw, 4));
            x = _mm_add_epi8(x, _mm_slli_si128(x, 8));
            x = _mm_add_epi8(x, left);
        } else if (_mm_movemask_epi8(_mm_cmpeq_epi8(raw, zero)) == 0xffff &&
                   _mm_cvtsi128_si32(left) == _mm_cvtsi128_si32(c)) {
            // Nothing added, and the row so far ends like the row above: then pb is 0 at each pixel, Paeth
            // takes the pixel above, and the row keeps ending like the row above. The block is a copy.
            x = b;
        } else {
            const __m128i rawLow = _mm_unpacklo_epi8(raw, zero);
            const __m128i rawHigh = _mm_unpackhi_epi8(raw, zero);
            const __m128i bLow = _mm_unpacklo_epi8(b, zero);
            const __m128i bHigh = _mm_unpackhi_epi8(b, zero);
            const __m128i cLow = _mm_unpacklo_epi8(c, zero);
            const __m128i cHigh = _mm_unpackhi_epi8(c, zero);
            const __m128i p0 = paethPixel(rawLow, left16, bLow, cLow);
            const __m128i p1 =
                paethPixel(_mm_srli_si128(rawLow, 8), p0, _mm_srli_si128(bLow, 8), _mm_srli_si128(cLow, 8));
            const __m128i p2 = paethPixel(rawHigh, p1, bHigh, cHigh);
            const __m128i p3 = paethPixel(_mm_srli_si128(rawHigh, 8), p2, _mm_srli_si128(bHigh, 8),
                                          _mm_srli_si128(cHigh, 8));
            x = _mm_packus_epi16(_mm_unpacklo_epi64(p0, p1), _mm_unpacklo_epi64(p2, p3));
        }
        store16(dst + i, x);
        all = _mm_and_si128(all, x);
        left = _mm_shuffle_epi32(x, _MM_SHUFFLE(3, 3, 3, 3));
        left16 = _mm_unpacklo_epi8(left, zero);
    }
    for (; i < n; i += 4) {
        const __m128i b = _mm_unpacklo_epi8(load4(prev + i), zero);
        const __m128i c = i ? _mm_unpacklo_epi8(load4(prev + i - 4), zero) : zero;
        left16 = paethPixel(_mm_unpacklo_epi8(swapRedBlue(load4(src + i)), zero), left16, b, c);
        const __m128i x = _mm_packus_epi16(left16, left16);
        store4(dst + i, x);
        all = _mm_and_si128(all, _mm_shuffle_epi32(x, 0));
    }
    return andLanes(all);
}

uint32_t unfilterRgbaRowSimd(unsigned filter, const unsigned char *src, const unsigned char *prev,
                             unsigned char *dst, size_t width)
{
    const size_t n = width * 4;
    switch (filter) {
    case 0:
        return unfilterNone(src, dst, n);
    case 1:
        return unfilterSub(src, dst, n);
    case 2:
        return unfilterUp(src, prev, dst, n);
    case 3:
        return unfilterAverage(src, prev, dst, n);
    case 4:
        return unfilterPaeth(src, prev, dst, n);
    }
    return 0;
}

} // namespace
