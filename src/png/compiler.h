#pragma once

// The compiler built-ins and processor checks the reader uses, each behind one name with a branch for
// MSVC, so that no other file is tied to one compiler.

#if defined(_MSC_VER)
#include <intrin.h>
#endif

// For helpers that must inline into their loop: as calls, the values they share would go through memory.
#if defined(_MSC_VER)
#define QUILLORY_ALWAYS_INLINE __forceinline
#else
#define QUILLORY_ALWAYS_INLINE inline __attribute__((always_inline))
#endif

// SSE2 comes with every x86-64 processor, so the RGBA row code needs no check before it runs there.
#if defined(__SSE2__) || defined(_M_X64)
#define QUILLORY_SSE2 1
#endif

// SSSE3 does not: the build of the row code for it (png_unfilter_ssse3.cpp, where the build system sets
// QUILLORY_PNG_SSSE3) runs only where this says yes. Static, as that file includes this header too and
// its copy, built for SSSE3, must never stand in for the others.
static inline bool cpuHasSsse3()
{
#if defined(_MSC_VER) && (defined(_M_X64) || defined(_M_IX86))
    int info[4];
    __cpuid(info, 1);
    return (info[2] & (1 << 9)) != 0;
#elif defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
    return __builtin_cpu_supports("ssse3");
#else
    return false;
#endif
}
