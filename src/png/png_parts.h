#pragma once

#include "png_chunks.h"
#include "png_unfilter.h"

// Decodes an 8-bit RGBA image in parts on up to `threads` threads, cut at the file's restart points: each
// part is inflated and unfiltered on its own thread, straight into `buffer` (raw rows at its start,
// decoded pixels written over them as in the one-thread path).
//
// Returns false whenever the parts cannot give the image: no usable restart points, a part that does not
// inflate to exactly its rows, a part whose first row needs the row above, a bad filter type, a wrong
// Adler-32. The caller then decodes the plain way, which gives the image or the exact error; the buffer's
// contents are undefined by then.
bool decodeRgbaInParts(const PngChunks &png, QByteArrayView stream, unsigned char *buffer,
                       RgbaRowFunction unfilter, int threads, quint32 &allPixels);
