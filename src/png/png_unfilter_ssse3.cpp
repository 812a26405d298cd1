// Built with SSSE3 enabled (see CMakeLists.txt); called only after a run-time check of the processor.
#ifdef QUILLORY_PNG_SSSE3

#define PNG_SIMD_SSSE3 1
#include "png_unfilter_simd.h"

uint32_t unfilterRgbaRowSsse3(unsigned filter, const unsigned char *src, const unsigned char *prev,
                              unsigned char *dst, size_t width)
{
    return unfilterRgbaRowSimd(filter, src, prev, dst, width);
}

#endif
