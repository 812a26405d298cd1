#pragma once

#include <QtGlobal>

#include <cstddef>
#include <vector>

// The five row filters of PNG; every row of image data starts with one of these bytes.
namespace PngFilter {
enum : unsigned { None = 0, Sub = 1, Up = 2, Average = 3, Paeth = 4, Count = 5 };
}

// Undoes a row's filter for any pixel size. `prev` is the previous row unfiltered (zeros for the first
// row); `dst` must not overlap `src` or `prev`.
void unfilterRow(unsigned filter, const unsigned char *src, const unsigned char *prev, unsigned char *dst,
                 size_t rowBytes, unsigned bytesPerPixel);

// Undoes the filter of one 8-bit RGBA row and writes its pixels as native-endian ARGB words (QImage's
// RGB32/ARGB32 layout), in one pass. `prev` is the previous row as written by this function (zeros for
// the first row). Rows may be decoded in place: `dst` may overlap `src` as long as dst <= src, since each
// block of source bytes is read before anything is written over it. Returns the AND of all written
// pixels, whose alpha is 0xff exactly when the row is opaque.
using RgbaRowFunction = quint32 (*)(unsigned filter, const unsigned char *src, const unsigned char *prev,
                                    unsigned char *dst, size_t width);

struct RgbaRowVariant {
    const char *name;
    RgbaRowFunction unfilter;
};

// The builds of the RGBA row function this processor can run, best first; empty without SSE2. The
// decoder uses the first, the tests check them all.
const std::vector<RgbaRowVariant> &rgbaRowVariants();
