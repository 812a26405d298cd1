#pragma once

#include <QByteArray>
#include <QImage>

// Rewrites a PNG file that libpng wrote from `rgba` (Format_RGBA8888, 8-bit RGBA, not interlaced) so
// that its deflate stream can be inflated in independent parts: a full flush (byte-aligned, no
// back-reference across it) before every `interval`-th row, and a chunk qlRS right before the one IDAT
// listing each such point as two big-endian 32-bit numbers, the row and the offset into the zlib
// stream just after the flush marker. Those rows are filtered None or Sub, whichever libpng's
// heuristic finds cheaper, so they unfilter without the row above; every other row keeps its filter.
// Returns the file unchanged if the image has no row to restart at. Throws std::runtime_error.
QByteArray addRestartPoints(const QByteArray &png, const QImage &rgba, int interval);
