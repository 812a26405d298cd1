// Built with SSSE3 enabled; called only after a run-time check of the processor.
#if defined(__SSSE3__)

#include "png_unfilter_simd.h"

uint32_t unfilterRgbaRowSsse3(unsigned filter, const unsigned char *src, const unsigned char *prev,
                              unsigned char *dst, size_t width)
{
    return unfilterRgbaRowSimd(filter, src, prev, dst, width);
}

#endif
