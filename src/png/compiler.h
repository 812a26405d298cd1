#pragma once

// The compiler built-ins and processor checks the reader uses, each behind one name with a branch for
// MSVC, so that no other file is tied to one compiler.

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
// QUILLORY_PNG_SSSE3) runs only where this says yes. Defined out of line, in a file built for the plain
// instruction set, as the SSSE3 build includes this header too.
bool cpuHasSsse3();
