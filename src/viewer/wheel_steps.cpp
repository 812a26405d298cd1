#include "wheel_steps.h"

int wheelPixels(int delta, int notchStep, int &remainder)
{
    if (delta == 0)
        return 0;
    // A turn the other way starts afresh rather than paying off the other direction's fraction.
    if ((remainder > 0 && delta < 0) || (remainder < 0 && delta > 0))
        remainder = 0;
    const long long units = static_cast<long long>(delta) * notchStep + remainder;
    const long long pixels = units / 120; // toward zero, so the fraction keeps the delta's sign
    remainder = static_cast<int>(units - pixels * 120);
    return static_cast<int>(-pixels);
}
