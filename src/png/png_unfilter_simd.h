#pragma once

// The RGBA row filters in SIMD, written once and compiled twice: for plain SSE2, and in a file built for
// SSSE3, where a byte shuffle replaces the five instructions of the red-blue swap. Everything here has
// internal linkage, so the two builds of it never mix; it uses nothing from other headers that could be
// emitted with the wider instruction set.

#include "compiler.h"

#include <emmintrin.h>
#ifdef PNG_SIMD_SSSE3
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
#ifdef PNG_SIMD_SSSE3
    return _mm_shuffle_epi8(v, _mm_setr_epi8(2, 1, 0, 3, 6, 5, 4, 7, 10, 9, 8, 11, 14, 13, 12, 15));
#else
    const __m128i greenAlpha = _mm_set1_epi32(int(0xff00ff00));
    const __m128i redBlue = _mm_andnot_si128(greenAlpha, v);
    return _mm_or_si128(_mm_and_si128(v, greenAlpha),
                        _mm_or_si128(_mm_slli_epi32(redBlue, 16), _mm_srli_epi32(redBlue, 16)));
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

// Paeth picks whichever of a (left), b (up) and c (up-left) is closest to a + b - c, preferring a, then
// b. Written out, with b and c fixed the choice only depends on where a lies: a itself when a >= max(b, e)
// or a <= min(b, e), where e = 3c - 2b; otherwise b or c, split at a threshold near (3c - b) / 2 whose
// side depends on the sign of b - c. All thresholds come from the row above, so only three compares and
// two selects wait on the pixel to the left, which is what limits a row's speed.
struct PaethSetup {
    __m128i aboveMinus1; // a > this: a is at or above max(b, e)
    __m128i belowPlus1;  // a < this: a is at or below min(b, e)
    __m128i split;       // a > this picks the first of b and c, else the other
    __m128i second;      // what a <= split picks: c when b >= c, else b; the other is second ^ bXorC
    __m128i bXorC;
};

// For the pixels in 16-bit lanes of b and c.
QUILLORY_ALWAYS_INLINE PaethSetup paethSetup(__m128i b, __m128i c)
{
    const __m128i one = _mm_set1_epi16(1);
    const __m128i k = _mm_sub_epi16(_mm_add_epi16(c, _mm_add_epi16(c, c)), b); // 3c - b
    const __m128i e = _mm_sub_epi16(k, b);                                     // 3c - 2b
    const __m128i bNotBelowC = _mm_cmpgt_epi16(_mm_sub_epi16(b, c), _mm_set1_epi16(-1));
    const __m128i bXorC = _mm_xor_si128(b, c);
    // b >= c: b wins when 2a >= k, that is a > (k - 1) >> 1. b < c: b wins when 2a <= k, that is unless
    // a > k >> 1; then c is the one picked by a > split.
    return {_mm_sub_epi16(_mm_max_epi16(b, e), one), _mm_add_epi16(_mm_min_epi16(b, e), one),
            _mm_srai_epi16(_mm_add_epi16(k, bNotBelowC), 1),
            _mm_xor_si128(b, _mm_and_si128(bNotBelowC, bXorC)), bXorC};
}

QUILLORY_ALWAYS_INLINE PaethSetup upperPixel(const PaethSetup &s)
{
    return {_mm_srli_si128(s.aboveMinus1, 8), _mm_srli_si128(s.belowPlus1, 8), _mm_srli_si128(s.split, 8),
            _mm_srli_si128(s.second, 8), _mm_srli_si128(s.bXorC, 8)};
}

// One pixel in the low four 16-bit lanes: `a` is the pixel to its left, `raw` its filtered bytes.
QUILLORY_ALWAYS_INLINE __m128i paethPixel(__m128i raw, __m128i a, const PaethSetup &s)
{
    const __m128i takeA = _mm_or_si128(_mm_cmpgt_epi16(a, s.aboveMinus1), _mm_cmpgt_epi16(s.belowPlus1, a));
    const __m128i bOrC = _mm_xor_si128(s.second, _mm_and_si128(s.bXorC, _mm_cmpgt_epi16(a, s.split)));
    const __m128i predictor = _mm_or_si128(_mm_and_si128(takeA, a), _mm_andnot_si128(takeA, bOrC));
    // Byte-wise add: the low bytes wrap as the filter wants, the high bytes stay 0.
    return _mm_add_epi8(raw, predictor);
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
            left = _mm_shuffle_epi32(x, _MM_SHUFFLE(3, 3, 3, 3));
            left16 = _mm_unpacklo_epi8(left, zero);
        } else if (_mm_movemask_epi8(_mm_cmpeq_epi8(raw, zero)) == 0xffff &&
                   _mm_cvtsi128_si32(left) == _mm_cvtsi128_si32(c)) {
            // Nothing added, and the row so far ends like the row above: then pb is 0 at each pixel, Paeth
            // takes the pixel above, and the row keeps ending like the row above. The block is a copy.
            x = b;
            left = _mm_shuffle_epi32(x, _MM_SHUFFLE(3, 3, 3, 3));
            left16 = _mm_unpacklo_epi8(left, zero);
        } else {
            const __m128i rawLow = _mm_unpacklo_epi8(raw, zero);
            const __m128i rawHigh = _mm_unpackhi_epi8(raw, zero);
            const PaethSetup low = paethSetup(_mm_unpacklo_epi8(b, zero), _mm_unpacklo_epi8(c, zero));
            const PaethSetup high = paethSetup(_mm_unpackhi_epi8(b, zero), _mm_unpackhi_epi8(c, zero));
            const __m128i p0 = paethPixel(rawLow, left16, low);
            const __m128i p1 = paethPixel(_mm_srli_si128(rawLow, 8), p0, upperPixel(low));
            const __m128i p2 = paethPixel(rawHigh, p1, high);
            const __m128i p3 = paethPixel(_mm_srli_si128(rawHigh, 8), p2, upperPixel(high));
            x = _mm_packus_epi16(_mm_unpacklo_epi64(p0, p1), _mm_unpacklo_epi64(p2, p3));
            left = _mm_shuffle_epi32(x, _MM_SHUFFLE(3, 3, 3, 3));
            left16 = p3;
        }
        store16(dst + i, x);
        all = _mm_and_si128(all, x);
    }
    for (; i < n; i += 4) {
        const __m128i b = _mm_unpacklo_epi8(load4(prev + i), zero);
        const __m128i c = i ? _mm_unpacklo_epi8(load4(prev + i - 4), zero) : zero;
        left16 = paethPixel(_mm_unpacklo_epi8(swapRedBlue(load4(src + i)), zero), left16, paethSetup(b, c));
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
