/*
 * Asks the processor whether it has SSSE3; builds for other architectures get false.
 */
#include "compiler.h"

#if defined(_MSC_VER)
#include <intrin.h>
#endif

bool cpuHasSsse3()
{
#if defined(_MSC_VER) && (defined(_M_X64) || defined(_M_IX86))
    int info[4];
    __cpuid(info, 1);
    // Leaf 1 reports SSSE3 in bit 9 of ECX, stored in info[2].
    return (info[2] & (1 << 9)) != 0;
#elif defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
    return __builtin_cpu_supports("ssse3");
#else
    return false;
#endif
}
