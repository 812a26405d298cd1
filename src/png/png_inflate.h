#pragma once

#include <QByteArrayView>
#include <QString>

#include <memory>

struct libdeflate_decompressor;

struct DecompressorDeleter {
    void operator()(libdeflate_decompressor *d) const;
};
using Decompressor = std::unique_ptr<libdeflate_decompressor, DecompressorDeleter>;

// A libdeflate decompressor of its own for each thread; null when out of memory.
Decompressor newDecompressor();

// Whether the two bytes at `in` are a zlib header PNG allows: deflate, a window of at most 32 KiB, a right
// check value, no preset dictionary.
bool isPngZlibHeader(const unsigned char *in);

// Inflates the zlib stream of a PNG's image data into exactly `size` bytes at `out`, checking its
// header and Adler-32. Returns an empty string on success, else the error message.
QString inflatePngData(QByteArrayView stream, unsigned char *out, qsizetype size);
