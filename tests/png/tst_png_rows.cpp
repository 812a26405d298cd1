/*
 * Tests the vectorised functions that undo PNG row filters on RGBA data, one build after another
 * as rgbaRowVariants() lists them. One test filters whole images, undoes them row by row inside a
 * single buffer, and compares pixels and returned value with the source samples. The other goes
 * through the complete input range of the Paeth predictor with separate buffers. The data
 * functions pass a variant as its index in the list, and the tests look the function up again.
 */
#include "png/compiler.h"
#include "png/png_unfilter.h"

#include "support/png/png_builder.h"

#include <QRandomGenerator>
#include <QRgb>
#include <QTest>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

using namespace PngBuilder;

namespace {

// The numeric value goes into the seed in unfiltersInPlace(), so reordering the entries changes
// the images tested.
enum class Pattern {
    Noise,
    SpecksOnWhite,
    VerticalStripes,
    HorizontalBands,
    RowsRepeatedWithChanges,
    Translucent
};

// RGBA samples shaped so that each shortcut of the row code meets its edge cases: long runs where the row
// above is flat, rows that repeat the one above, and changes at every offset within a 16-byte block.
Pixels makePixels(Pattern pattern, quint32 width, quint32 height, quint32 seed)
{
    // Starts as opaque white, and the patterns write only what should differ. Alpha therefore
    // stays 255 except in Translucent.
    Pixels pixels{width, height, 6, QByteArray(qsizetype(width) * height * 4, char(255))};
    QRandomGenerator random(seed);
    auto *s = reinterpret_cast<unsigned char *>(pixels.samples.data());
    for (quint32 y = 0; y < height; ++y) {
        // Drawn for each row whatever the pattern, so it is part of the random sequence of the
        // other patterns too.
        const quint32 band = random.bounded(256u);
        for (quint32 x = 0; x < width; ++x) {
            unsigned char *p = s + (size_t(y) * width + x) * 4;
            switch (pattern) {
            case Pattern::Noise:
                for (int k = 0; k < 3; ++k)
                    p[k] = uchar(random.bounded(256u));
                break;
            case Pattern::SpecksOnWhite:
                // About one pixel in seven gets one changed channel, leaving runs of white between
                // the specks.
                if (random.bounded(7u) == 0)
                    p[random.bounded(3u)] = uchar(random.bounded(256u));
                break;
            case Pattern::VerticalStripes:
                // The value depends on x alone and wraps at 256, so x = 7 gives 259 - 256 = 3.
                // Rows repeat the one above, apart from a single change in the third channel
                // halfway down.
                p[0] = uchar(x * 37);
                p[1] = uchar(x * 11 + (x % 3 == 0 ? 100 : 0));
                p[2] = uchar(y < height / 2 ? 0 : x);
                break;
            case Pattern::HorizontalBands:
                p[0] = uchar(band);
                p[1] = uchar(band * 3);
                p[2] = uchar(y);
                break;
            case Pattern::RowsRepeatedWithChanges:
                // Row 0 has nothing above to copy, and testing y first keeps the copy from reading
                // before the buffer. Later rows copy the pixel above about eight times in nine.
                if (y > 0 && random.bounded(9u) != 0)
                    memcpy(p, p - size_t(width) * 4, 4);
                else
                    p[random.bounded(3u)] = uchar(random.bounded(4u) * 60);
                break;
            case Pattern::Translucent:
                for (int k = 0; k < 4; ++k)
                    p[k] = uchar(random.bounded(256u));
                break;
            }
        }
    }
    return pixels;
}

} // namespace

// Lets Pattern travel through the data table as a column of its own type.
Q_DECLARE_METATYPE(Pattern)

// Each build of the RGBA row code (SSE2, SSSE3, as this processor allows) against the pixels the rows
// were made from, decoding in place the way the decoder does.
class TestPngRows : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void unfiltersInPlace_data();
    void unfiltersInPlace();
    void paethEveryNeighbourhood_data();
    void paethEveryNeighbourhood();
};

void TestPngRows::initTestCase()
{
#ifdef QUILLORY_SSE2
    // An empty list would leave the data functions without rows and the row code untested, so
    // where SSE2 code is built in, it counts as a failure.
    QVERIFY(!rgbaRowVariants().empty());
#else
    QSKIP("No SIMD row code on this processor");
#endif
}

void TestPngRows::unfiltersInPlace_data()
{
    QTest::addColumn<int>("variant");
    QTest::addColumn<Pattern>("pattern");
    QTest::addColumn<QList<int>>("filters");

    const struct {
        const char *name;
        Pattern pattern;
    } patterns[] = {{"noise", Pattern::Noise},
                    {"specks on white", Pattern::SpecksOnWhite},
                    {"vertical stripes", Pattern::VerticalStripes},
                    {"horizontal bands", Pattern::HorizontalBands},
                    {"rows repeated with changes", Pattern::RowsRepeatedWithChanges},
                    {"translucent", Pattern::Translucent}};
    const struct {
        const char *name;
        QList<int> filters;
    } filterSets[] = {{"None", {0}},    {"Sub", {1}},   {"Up", {2}},
                      {"Average", {3}}, {"Paeth", {4}}, {"mixed", {4, 4, 2, 0, 4, 1, 3, 4}}};
    for (size_t v = 0; v < rgbaRowVariants().size(); ++v) {
        for (const auto &pattern : patterns) {
            for (const auto &set : filterSets) {
                QTest::addRow("%s, %s, %s", rgbaRowVariants()[v].name, pattern.name, set.name)
                    << int(v) << pattern.pattern << set.filters;
            }
        }
    }
}

void TestPngRows::unfiltersInPlace()
{
    QFETCH(int, variant);
    QFETCH(Pattern, pattern);
    QFETCH(QList<int>, filters);
    const RgbaRowFunction unfilter = rgbaRowVariants()[size_t(variant)].unfilter;

    // Four pixels fill one 16-byte block. The list holds widths below, at and above that: 13 is
    // three blocks and one pixel, 67 is sixteen blocks and three.
    for (const quint32 width : {1u, 2u, 4u, 5u, 8u, 13u, 64u, 67u}) {
        const quint32 height = 24;
        // The pattern adds 0 to 5 and the width steps by 7, so no two combinations share a seed.
        const Pixels pixels = makePixels(pattern, width, height, width * 7 + quint32(pattern));
        QByteArray buffer = filterRows(pixels, filters);
        auto *bytes = reinterpret_cast<unsigned char *>(buffer.data());
        const size_t line = size_t(width) * 4;
        // Stands in for the row above the first one, which PNG defines as zeros.
        const QByteArray zeros(qsizetype(line), '\0');

        for (quint32 y = 0; y < height; ++y) {
            // Raw rows are one byte longer than finished ones, so the output starts y + 1 bytes
            // before the input it is made from. At width 1 and row 3 the raw row starts at byte
            // 15, and the output covers bytes 12 to 15.
            const unsigned char *src = bytes + y * (line + 1);
            unsigned char *dst = bytes + y * line;
            // The row above is read from the finished output, so rows have to be decoded from the
            // top down.
            const auto *prev = y ? dst - line : reinterpret_cast<const unsigned char *>(zeros.constData());
            // Read before the call, because the output may overwrite this very byte.
            const unsigned filter = src[0];
            const quint32 all = unfilter(filter, src + 1, prev, dst, width);

            // All bits set is the neutral start for the AND of the row's pixels.
            quint32 expectedAll = ~0u;
            for (quint32 x = 0; x < width; ++x) {
                const auto *p = reinterpret_cast<const unsigned char *>(pixels.samples.constData()) +
                                (size_t(y) * width + x) * 4;
                // A QRgb is 0xAARRGGBB, so the samples 10 20 30 ff in hex become 0xff102030. On a
                // little-endian machine that is 30 20 10 ff in memory: the row code must swap red
                // and blue as well.
                const QRgb expected = qRgba(p[0], p[1], p[2], p[3]);
                quint32 actual;
                memcpy(&actual, dst + x * 4, 4);
                expectedAll &= expected;
                if (actual != expected) {
                    QFAIL(qPrintable(QStringLiteral("width %1, filter %2: pixel (%3, %4) is %5, expected %6")
                                         .arg(width)
                                         .arg(filter)
                                         .arg(x)
                                         .arg(y)
                                         .arg(actual, 8, 16, QLatin1Char('0'))
                                         .arg(expected, 8, 16, QLatin1Char('0'))));
                }
            }
            // The returned value is the AND of the row's pixels. One alpha of 0xfe is enough to
            // keep its alpha from being 0xff, which is how a caller can tell an opaque row.
            QCOMPARE(all, expectedAll);
        }
    }
}

void TestPngRows::paethEveryNeighbourhood_data()
{
    QTest::addColumn<int>("variant");
    for (size_t v = 0; v < rgbaRowVariants().size(); ++v)
        QTest::addRow("%s", rgbaRowVariants()[v].name) << int(v);
}

// Every left, up and up-left combination of one byte, against the predictor as the PNG standard writes
// it. Pixels come in pairs: the first sets up a left value and an up-left value, the second is the one
// tested; each of its four channels tries one (up, up-left) pair, and each row one left value.
void TestPngRows::paethEveryNeighbourhood()
{
    QFETCH(int, variant);
    const RgbaRowFunction unfilter = rgbaRowVariants()[size_t(variant)].unfilter;
    // Works in int because a + b - c can leave the byte range. Ties go to left, then up: for a =
    // 0, b = 15, c = 10, p is 5 and the distances are 5, 10 and 5, so the result is a.
    const auto paeth = [](int a, int b, int c) {
        const int p = a + b - c;
        const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
        return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
    };

    // There are 65536 pairs of up and up-left. Four fit in a tested pixel, which makes 16384
    // tested pixels, doubled by the setup pixel before each.
    const size_t width = 2 * 65536 / 4;
    std::vector<unsigned char> prev(width * 4), expected(width * 4), raw(width * 4), out(width * 4);
    for (int a = 0; a < 256; ++a) {
        for (size_t q = 0; q < 65536; ++q) {
            // For q = 5 this is (1 * 2 + 1) * 4 + 1 = 13, channel 1 of pixel 3. Its setup byte is
            // 9, where prev gets the up-left value 5, while prev[13] gets the up value 0.
            const size_t test = (q / 4 * 2 + 1) * 4 + q % 4;
            prev[test - 4] = uchar(q & 255);
            prev[test] = uchar(q >> 8);
            expected[test - 4] = uchar(a);
            // The target value is free to choose, since the raw byte is worked out from it; mixing
            // in a and q merely varies it.
            expected[test] = uchar(a * 7 + q);
        }
        // Filter in the output's byte order, then swap red and blue back to the file's RGBA order.
        for (size_t i = 0; i < raw.size(); ++i) {
            // Prediction uses finished values, not raw ones, so the left neighbour comes from
            // expected. The first pixel has no left side and counts it as zero.
            const int left = i >= 4 ? expected[i - 4] : 0;
            const int upLeft = i >= 4 ? prev[i - 4] : 0;
            // The XOR with 2 swaps channels 0 and 2 and leaves 1 and 3: index 4 goes to 6, 6 to 4,
            // and 5 stays. The subtraction wraps modulo 256, as PNG filtering does.
            raw[i ^ (i % 4 == 0 || i % 4 == 2 ? 2 : 0)] = uchar(expected[i] - paeth(left, prev[i], upLeft));
        }
        unfilter(4, raw.data(), prev.data(), out.data(), width);
        const auto mismatch = std::mismatch(out.begin(), out.end(), expected.begin());
        if (mismatch.first != out.end()) {
            // As the first mismatch, it has only correct bytes before it, so the left value
            // printed is the one the row code really used.
            const size_t i = size_t(mismatch.first - out.begin());
            QFAIL(qPrintable(QStringLiteral("left %1, up %2, up-left %3: got %4, expected %5")
                                 .arg(i >= 4 ? expected[i - 4] : 0)
                                 .arg(prev[i])
                                 .arg(i >= 4 ? prev[i - 4] : 0)
                                 .arg(out[i])
                                 .arg(expected[i])));
        }
    }
}

QTEST_APPLESS_MAIN(TestPngRows)
#include "tst_png_rows.moc"
