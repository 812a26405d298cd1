#pragma once

#include <QtGlobal>

#include <cstddef>

// The five row filters of PNG; every row of image data starts with one of these bytes.
namespace PngFilter {
enum : unsigned { None = 0, Sub = 1, Up = 2, Average = 3, Paeth = 4, Count = 5 };
}

// Undoes a row's filter for any pixel size. `prev` is the previous row unfiltered (zeros for the first
// row); `dst` must not overlap `src` or `prev`.
void unfilterRow(unsigned filter, const unsigned char *src, const unsigned char *prev, unsigned char *dst,
                 size_t rowBytes, unsigned bytesPerPixel);

// True when unfilterRgbaRow is available (it needs SSE2).
bool haveFastRgbaUnfilter();

// Undoes the filter of one 8-bit RGBA row and writes its pixels as native-endian ARGB words (QImage's
// RGB32/ARGB32 layout), in one pass. `prev` is the previous row as written by this function (zeros for
// the first row). Rows may be decoded in place: `dst` may overlap `src` as long as dst <= src, since each
// block of source bytes is read before anything is written over it. Returns the AND of all written
// pixels, whose alpha is 0xff exactly when the row is opaque.
quint32 unfilterRgbaRow(unsigned filter, const unsigned char *src, const unsigned char *prev,
                        unsigned char *dst, size_t width);
