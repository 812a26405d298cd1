/*
 * Wraps the shared SIMD row unfilter without defining PNG_SIMD_SSSE3; empty unless QUILLORY_SSE2
 * is set.
 */
#include "compiler.h"

#ifdef QUILLORY_SSE2

#include "png_unfilter_simd.h"

uint32_t unfilterRgbaRowSse2(unsigned filter, const unsigned char *src, const unsigned char *prev,
                             unsigned char *dst, size_t width)
{
    return unfilterRgbaRowSimd(filter, src, prev, dst, width);
}

#endif
