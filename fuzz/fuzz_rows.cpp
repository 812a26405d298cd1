// Differential check of the vectorised RGBA row filters: every build this processor runs must turn any
// row, after any previous row, into the same pixels as the plain byte-wise filter, both into a separate
// buffer and in place, the way the decoder runs them over the raw rows.
//
// Input: width byte, filter byte, in-place offset byte, then the previous row as ARGB words and the
// filtered row as RGBA bytes (short input is padded with zeros).
#include "png/png_unfilter.h"

#include <QRgb>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

[[noreturn]] void fail(const char *variant, const char *how, size_t width, unsigned filter, size_t at)
{
    fprintf(stderr, "%s row filter %u, width %zu, %s: first difference at byte %zu\n", variant, filter, width,
            how, at);
    abort();
}

size_t firstDifference(const unsigned char *a, const unsigned char *b, size_t size)
{
    for (size_t i = 0; i < size; ++i) {
        if (a[i] != b[i])
            return i;
    }
    return size;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 3)
        return 0;
    // Widths up to 80 pixels cover every block size and remainder of the vector loops.
    const size_t width = 1 + data[0] % 80;
    const unsigned filter = data[1] % PngFilter::Count;
    const size_t offset = 1 + data[2] % 8;
    const size_t lineBytes = width * 4;
    std::vector<unsigned char> input(2 * lineBytes, 0);
    memcpy(input.data(), data + 3, std::min(size - 3, input.size()));
    const unsigned char *prevWords = input.data();
    const unsigned char *src = input.data() + lineBytes;

    // The plain filter works on RGBA bytes, so the previous row goes back from ARGB words to RGBA.
    std::vector<unsigned char> prevRgba(lineBytes);
    for (size_t x = 0; x < width; ++x) {
        QRgb word;
        memcpy(&word, prevWords + 4 * x, 4);
        const unsigned char rgba[4] = {uchar(qRed(word)), uchar(qGreen(word)), uchar(qBlue(word)),
                                       uchar(qAlpha(word))};
        memcpy(prevRgba.data() + 4 * x, rgba, 4);
    }
    std::vector<unsigned char> rgba(lineBytes);
    unfilterRow(filter, src, prevRgba.data(), rgba.data(), lineBytes, 4);
    std::vector<unsigned char> expected(lineBytes);
    quint32 expectedAll = ~0u;
    for (size_t x = 0; x < width; ++x) {
        const unsigned char *p = rgba.data() + 4 * x;
        const QRgb word = qRgba(p[0], p[1], p[2], p[3]);
        memcpy(expected.data() + 4 * x, &word, 4);
        expectedAll &= word;
    }

    for (const RgbaRowVariant &variant : rgbaRowVariants()) {
        std::vector<unsigned char> out(lineBytes);
        if (variant.unfilter(filter, src, prevWords, out.data(), width) != expectedAll)
            fail(variant.name, "separate buffer, AND of the pixels", width, filter, 0);
        if (size_t at = firstDifference(out.data(), expected.data(), lineBytes); at != lineBytes)
            fail(variant.name, "separate buffer", width, filter, at);

        // In place: the row's own bytes sit `offset` bytes after where its pixels go.
        std::vector<unsigned char> buffer(lineBytes + offset);
        memcpy(buffer.data() + offset, src, lineBytes);
        if (variant.unfilter(filter, buffer.data() + offset, prevWords, buffer.data(), width) != expectedAll)
            fail(variant.name, "in place, AND of the pixels", width, filter, 0);
        if (size_t at = firstDifference(buffer.data(), expected.data(), lineBytes); at != lineBytes)
            fail(variant.name, "in place", width, filter, at);
    }
    return 0;
}
