#include "png_parts.h"

#include "png_inflate.h"

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <thread>

namespace {

// A final empty stored block: ends a part cut out of the stream at a full flush, which is byte-aligned.
constexpr unsigned char finalEmptyBlock[5] = {0x01, 0x00, 0x00, 0xff, 0xff};

struct Part {
    size_t inBegin = 0; // into the zlib stream
    size_t inEnd = 0;   // for the last part, the end of the stream
    quint32 firstRow = 0;
    quint32 endRow = 0;
    bool last = false;

    // Results.
    bool ok = false;
    uLong adler = 1;
    quint32 allPixels = ~0u;
    // The leading rows whose place still holds the tail of the previous part's raw rows: decoded here and
    // moved in once every part is done.
    std::vector<unsigned char> heldRows;
};

// Picks parts of about equal compressed size, as inflating them takes about equal time.
std::vector<Part> planParts(const std::vector<PngRestart> &restarts, size_t streamSize, quint32 height,
                            int threads)
{
    const size_t count = std::min(size_t(std::max(threads, 1)), restarts.size() + 1);
    std::vector<Part> parts;
    Part current;
    current.inBegin = 2;
    size_t next = 0;
    for (size_t k = 1; k < count; ++k) {
        const size_t target = streamSize * k / count;
        // The first restart at or past the target, or the one just before it if that is closer.
        while (next < restarts.size() && restarts[next].offset < target)
            ++next;
        size_t pick = next;
        if (pick == restarts.size() ||
            (pick > 0 && target - restarts[pick - 1].offset < restarts[pick].offset - target))
            pick = pick - 1;
        if (pick >= restarts.size() || restarts[pick].offset <= current.inBegin)
            continue;
        current.inEnd = restarts[pick].offset;
        current.endRow = restarts[pick].row;
        parts.push_back(current);
        current = Part{};
        current.inBegin = restarts[pick].offset;
        current.firstRow = restarts[pick].row;
        next = pick + 1;
    }
    current.inEnd = streamSize;
    current.endRow = height;
    current.last = true;
    parts.push_back(std::move(current));
    return parts;
}

void decodePartRows(Part &part, const unsigned char *stream, unsigned char *buffer, quint32 width,
                    RgbaRowFunction unfilter)
{
    const size_t lineBytes = size_t(width) * 4;
    const size_t rawLine = lineBytes + 1;
    unsigned char *raw = buffer + size_t(part.firstRow) * rawLine;
    const size_t rawSize = size_t(part.endRow - part.firstRow) * rawLine;

    const Decompressor decompressor = newDecompressor();
    if (!decompressor)
        return;
    size_t consumed = 0;
    if (part.last) {
        const size_t inSize = part.inEnd - part.inBegin;
        if (libdeflate_deflate_decompress_ex(decompressor.get(), stream + part.inBegin, inSize, raw, rawSize,
                                             &consumed, nullptr) != LIBDEFLATE_SUCCESS ||
            inSize - consumed != 4)
            return;
    } else {
        // The part ends at a full flush; closing it with a final block makes it a whole deflate stream.
        const size_t inSize = part.inEnd - part.inBegin;
        std::vector<unsigned char> in(inSize + sizeof finalEmptyBlock);
        memcpy(in.data(), stream + part.inBegin, inSize);
        memcpy(in.data() + inSize, finalEmptyBlock, sizeof finalEmptyBlock);
        if (libdeflate_deflate_decompress_ex(decompressor.get(), in.data(), in.size(), raw, rawSize,
                                             &consumed, nullptr) != LIBDEFLATE_SUCCESS ||
            consumed != in.size())
            return;
    }
    part.adler = libdeflate_adler32(1, raw, rawSize);

    // Rows of this part are written over its own raw rows, as in the one-thread path; the first few would
    // land on the previous part's raw rows, which another thread may still be reading or writing.
    const quint32 rows = part.endRow - part.firstRow;
    const quint32 held = part.firstRow == 0
                             ? 0
                             : std::min<quint32>(rows, quint32((part.firstRow + lineBytes - 1) / lineBytes));
    part.heldRows.resize(size_t(held) * lineBytes);
    const std::vector<unsigned char> zeros(lineBytes);
    const unsigned char *prev = zeros.data();
    quint32 all = ~0u;
    for (quint32 i = 0; i < rows; ++i) {
        const unsigned char *src = raw + size_t(i) * rawLine;
        const unsigned filter = src[0];
        if (filter >= PngFilter::Count || (i == 0 && part.firstRow != 0 && filter > PngFilter::Sub))
            return;
        unsigned char *dst = i < held ? part.heldRows.data() + size_t(i) * lineBytes
                                      : buffer + size_t(part.firstRow + i) * lineBytes;
        all &= unfilter(filter, src + 1, prev, dst, width);
        prev = dst;
    }
    part.allPixels = all;
    part.ok = true;
}

// Runs on a thread of its own: nothing may escape it.
void decodePart(Part &part, const unsigned char *stream, unsigned char *buffer, quint32 width,
                RgbaRowFunction unfilter) noexcept
{
    try {
        decodePartRows(part, stream, buffer, width, unfilter);
    } catch (...) {
        part.ok = false;
    }
}

} // namespace

bool decodeRgbaInParts(const PngChunks &png, QByteArrayView stream, unsigned char *buffer,
                       RgbaRowFunction unfilter, int threads, quint32 &allPixels)
{
    const PngHeader &header = png.header;
    const size_t streamSize = size_t(stream.size());
    if (threads < 2 || header.channels != 4 || png.restarts.empty() || streamSize < 6 ||
        png.restarts.back().offset > streamSize - 4)
        return false;
    const auto *in = reinterpret_cast<const unsigned char *>(stream.data());
    // A bad header is left to the one-thread path, which reports it.
    if (!isPngZlibHeader(in))
        return false;

    std::vector<Part> parts = planParts(png.restarts, streamSize, header.height, threads);
    if (parts.size() < 2)
        return false;

    std::vector<std::thread> helpers;
    helpers.reserve(parts.size() - 1);
    size_t inlineFrom = parts.size();
    for (size_t i = 1; i < parts.size(); ++i) {
        try {
            helpers.emplace_back(decodePart, std::ref(parts[i]), in, buffer, header.width, unfilter);
        } catch (const std::system_error &) {
            // No thread to be had: the rest is done here.
            inlineFrom = i;
            break;
        }
    }
    decodePart(parts[0], in, buffer, header.width, unfilter);
    for (size_t i = inlineFrom; i < parts.size(); ++i)
        decodePart(parts[i], in, buffer, header.width, unfilter);
    for (std::thread &helper : helpers)
        helper.join();

    uLong adler = 1;
    quint32 all = ~0u;
    const size_t rawLine = size_t(header.width) * 4 + 1;
    for (const Part &part : parts) {
        if (!part.ok)
            return false;
        adler = adler32_combine(adler, part.adler, z_off_t((part.endRow - part.firstRow) * rawLine));
        all &= part.allPixels;
    }
    if (adler != readBigEndian32(in + streamSize - 4))
        return false;
    const size_t lineBytes = size_t(header.width) * 4;
    for (const Part &part : parts) {
        if (!part.heldRows.empty())
            memcpy(buffer + size_t(part.firstRow) * lineBytes, part.heldRows.data(), part.heldRows.size());
    }
    allPixels = all;
    return true;
}
