#pragma once

#include <QByteArray>
#include <QImage>

#include <vector>

struct PngText {
    QByteArray keyword;
    QByteArray text; // Latin-1
};

struct PngChunk {
    QByteArray name; // four letters
    QByteArray data;
};

// 8-bit RGBA, not interlaced, zlib level 9; chunks in the order IHDR, sBIT, pHYs (96 dpi), tEXt...,
// the private chunks, IDAT, IEND. No time stamps, so equal input gives equal bytes.
// A restart interval above 0 lets a reader inflate the image data in parts on several threads: see
// addRestartPoints. Throws std::runtime_error.
QByteArray encodePng(const QImage &image, const std::vector<PngText> &texts,
                     const std::vector<PngChunk> &privateChunks = {}, int restartInterval = 0);
