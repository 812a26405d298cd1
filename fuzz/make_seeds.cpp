// Writes the seed files of the fuzz corpus: small images of every format and filter the decoder reads,
// every damage kind the decoder tests know, crops of the real charts that keep their chunk layout, and
// variants of the packed style file. The whole charts and style files seed the runs as they are.
//
// fuzz_make_seeds CHARTS_DIR STYLE_FILE DECODER_OUT_DIR STYLE_OUT_DIR ROWS_OUT_DIR
#include "support/png/png_builder.h"
#include "support/png/png_damage.h"
#include "support/png/reference_png.h"

#include "style/style_file.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <cstdio>

using namespace PngBuilder;

namespace {

// A short write counts as a failure, just like a failed open. An existing file of the same name is
// replaced.
bool write(const QString &dir, const QString &name, const QByteArray &bytes)
{
    QFile file(QDir(dir).filePath(name));
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        fprintf(stderr, "cannot write %s\n", qPrintable(file.fileName()));
        return false;
    }
    return true;
}

// Lower-cases before matching, since the pattern keeps only a-z and 0-9. Each run of other
// characters becomes one hyphen: "Bad CRC, twice" gives "bad-crc-twice".
QString slug(const QString &text)
{
    static const QRegularExpression other(QStringLiteral("[^a-z0-9]+"));
    return text.toLower().replace(other, QStringLiteral("-"));
}

bool writeFormats(const QString &out)
{
    // Colour types are PNG's own numbers: 6 is RGBA, 2 RGB and 0 greyscale.
    const struct {
        const char *name;
        int colourType;
        bool opaque;
    } formats[] = {{"rgba", 6, true}, {"rgba-translucent", 6, false}, {"rgb", 2, true}, {"grey", 0, true}};
    // Widths around the 4- and 16-byte steps of the vectorised row filters.
    const QList<QPair<quint32, quint32>> sizes = {{1, 1}, {3, 2}, {4, 3}, {5, 4}, {13, 9}, {17, 3}, {33, 2}};
    bool ok = true;
    for (const auto &format : formats) {
        for (const auto &[w, h] : sizes) {
            // The seed depends on the size alone, 5 x 4 giving 159, so every run asks for the same
            // pixels.
            const Pixels pixels = randomPixels(w, h, format.colourType, w * 31 + h, format.opaque);
            ok &= write(out, QStringLiteral("%1-%2x%3.png").arg(format.name).arg(w).arg(h),
                        encode(pixels, {0, 1, 2, 3, 4}, w > 4 ? 40 : 0));
        }
    }
    // The explicit lengths are needed because the data starts with a zero byte, where a plain C
    // string would end. tRNS stores two bytes a sample, high byte first: grey 64 here, and red 64,
    // green 65, blue 66 below.
    const QByteArray greyKey = chunk("tRNS", QByteArray("\0\x40", 2));
    const QByteArray rgbKey = chunk("tRNS", QByteArray("\0\x40\0\x41\0\x42", 6));
    ok &= write(out, QStringLiteral("grey-colour-key.png"),
                encode(randomPixels(9, 4, 0, 5, true), {4, 1}, 0, {greyKey}));
    ok &= write(out, QStringLiteral("rgb-colour-key.png"),
                encode(randomPixels(9, 4, 2, 6, true), {3, 2}, 0, {rgbKey}));
    // Restart points, as our charts list them: the decoder takes these in parts.
    ok &= write(out, QStringLiteral("restarts-rgba-17x12.png"),
                encodeWithRestarts(randomPixels(17, 12, 6, 41, true), {1, 2, 0}, {3, 6, 9}, 50));
    ok &= write(out, QStringLiteral("restarts-rgba-translucent-5x9.png"),
                encodeWithRestarts(randomPixels(5, 9, 6, 42, false), {0, 2, 4}, {3, 6}));
    ok &= write(out, QStringLiteral("restarts-1x16.png"),
                encodeWithRestarts(randomPixels(1, 16, 6, 43, true), {1, 2, 3, 4}, {4, 8, 12}));
    // Formats the decoder refuses but libpng reads.
    ok &= write(out, QStringLiteral("refused-16-bit.png"),
                encodeWithHeader(headerBody(2, 2, 16, 2), QByteArray(2 * 13, '\1'), 0));
    // Each of the two rows is a filter byte and three one-byte indices, 8 bytes in all. Six PLTE
    // bytes make two colours, so index 0 exists.
    ok &= write(out, QStringLiteral("refused-palette.png"),
                encodeWithHeader(headerBody(3, 2, 8, 3), QByteArray(2 * 4, '\0'), 0,
                                 {chunk("PLTE", QByteArray(6, '\x7f'))}));
    // Interlaced images store their rows pass by pass, so the data comes from interlacedRows
    // instead of the plain encoder.
    ok &= write(out, QStringLiteral("refused-interlaced.png"),
                encodeWithHeader(headerBody(5, 5, 8, 6, 1), interlacedRows(randomPixels(5, 5, 6, 3)), 0));
    return ok;
}

bool writeDamage(const QString &out)
{
    // The base carries all five filter types and two ancillary chunks, to give the damage kinds
    // something to work on. The length 12 keeps the zero byte that separates the keyword from the
    // text.
    const QByteArray base = encode(randomPixels(13, 9, 6, 7, true), {0, 1, 2, 3, 4}, 40,
                                   {chunk("tEXt", QByteArray("Comment\0seed", 12)), chunk("prVt", "data")});
    bool ok = true;
    for (const PngDamage::Kind &kind : PngDamage::kinds()) {
        const PngDamage::Damaged damaged = kind.apply(base);
        // A kind that cannot be applied to this base is skipped and does not count as a failure.
        if (damaged.applies)
            ok &= write(out, QStringLiteral("damage-%1.png").arg(slug(QString::fromLatin1(kind.name))),
                        damaged.file);
    }
    return ok;
}

// A 32 x 24 piece of each chart, written with the chart's own ancillary chunks (text, sBIT, pHYs and
// the drawing tool's private ones) before its image data.
bool writeChartCrops(const QString &chartsDir, const QString &out)
{
    bool ok = true;
    // A chart that cannot be read or decoded ends the stage at once, whereas a failed write only
    // clears the result and lets the loop go on.
    for (int n = 1; n <= 22; ++n) {
        QFile file(QDir(chartsDir).filePath(QStringLiteral("PNGIMAGE_%1.png").arg(n)));
        if (!file.open(QIODevice::ReadOnly)) {
            fprintf(stderr, "cannot read %s\n", qPrintable(file.fileName()));
            return false;
        }
        const QByteArray png = file.readAll();
        const QImage chart = decodeReferencePng(png).image;
        if (chart.isNull())
            return false;
        QList<QByteArray> ancillary;
        for (const RawChunk &c : listChunks(png)) {
            // Bit 0x20 makes the first letter lower case, which marks a chunk as ancillary: set in
            // tEXt, clear in IHDR and IDAT. Critical chunks stay out because they describe the
            // whole chart, not the crop.
            if (c.type.at(0) & 0x20)
                ancillary.append(png.mid(c.offset, c.end() - c.offset));
        }
        // The left edge moves with the number, from column 11 for chart 1 to 74 for chart 22.
        // QImage fills whatever lies outside the chart, so the crop keeps its size.
        const QImage crop = chart.copy(8 + n * 3, chart.height() / 3, 32, 24);
        Pixels pixels{quint32(crop.width()), quint32(crop.height()), 6, QByteArray()};
        // Copied line by line so that only pixel bytes are taken, 128 for each row. They go in
        // unconverted, which relies on the reference image holding four bytes a pixel in RGBA
        // order.
        for (int y = 0; y < crop.height(); ++y)
            pixels.samples.append(reinterpret_cast<const char *>(crop.constScanLine(y)), crop.width() * 4);
        ok &= write(out, QStringLiteral("chart-%1-crop.png").arg(n, 2, 10, QLatin1Char('0')),
                    encode(pixels, {1, 2, 3, 4, 4, 4}, 1 + n * 37, ancillary));
    }
    return ok;
}

// The header stays uncompressed in front of the zlib stream, because the reader's mutator looks
// for it there before inflating the rest.
QByteArray pack(const QByteArray &text, int level)
{
    return QByteArray(StyleFileHeader) + zlibCompress(text, level);
}

bool writeStyles(const QString &styleFile, const QString &out)
{
    QFile file(styleFile);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray packed = file.readAll();
    // sizeof also counts the terminating zero of the header, hence the minus one. Output is
    // limited to 1 MiB, and a stream that has not ended by then fails the stage.
    const Inflated unpacked = zlibInflate(packed.mid(qsizetype(sizeof StyleFileHeader - 1)), 1 << 20);
    if (!unpacked.ended)
        return false;
    const QByteArray &text = unpacked.out;

    QByteArray crlf = text;
    crlf.replace("\n", "\r\n");
    // The section line is 10 characters long with its newline, so this is the start of the first
    // line after it. The text must contain that section.
    const qsizetype palette = text.indexOf("[palette]\n") + 10;
    QByteArray overridden = text;
    overridden.insert(palette, "Disabled.WindowText = #80808080\nInactive.Highlight = #102030\n");
    QByteArray commented = text;
    commented.insert(0, "# comment\n\n");
    // Splits the text for the last two variants: everything before the section, and the section
    // with all that follows.
    const qsizetype sheet = text.indexOf("[sheet]");
    // The first variant is the file exactly as read; the others are packed anew, level 0 storing
    // the text without compressing it. The chain stops at the first failed write.
    return write(out, QStringLiteral("style-packed"), packed) &&
           write(out, QStringLiteral("style-stored"), pack(text, 0)) &&
           write(out, QStringLiteral("style-crlf"), pack(crlf, 9)) &&
           write(out, QStringLiteral("style-group-overrides"), pack(overridden, 6)) &&
           write(out, QStringLiteral("style-comment"), pack(commented, 6)) &&
           write(out, QStringLiteral("style-no-sheet"), pack(text.left(sheet), 6)) &&
           write(out, QStringLiteral("style-sheet-only"), pack(text.mid(sheet), 6));
}

// Rows for the row filter check: each filter at widths around the vector block sizes, random bytes.
bool writeRows(const QString &out)
{
    bool ok = true;
    for (const int width : {1, 3, 4, 5, 8, 17, 33, 64}) {
        for (int filter = 0; filter < 5; ++filter) {
            // Three control bytes, then two rows of four bytes a pixel: width 5 makes 43 bytes,
            // exactly what the row check reads.
            QByteArray row(3 + width * 8, Qt::Uninitialized);
            // The row check adds one to this byte modulo 80, so 32 stands for width 33.
            row[0] = char(width - 1);
            row[1] = char(filter);
            // Becomes an in-place offset of one to eight bytes: width 5 gives 6, width 8 gives 1.
            row[2] = char(width % 8);
            const QByteArray samples =
                randomPixels(quint32(width), 2, 6, quint32(width * 5 + filter)).samples;
            // Two RGBA rows fill the rest exactly, the first serving as the previous row and the
            // second as the filtered one.
            row.replace(3, samples.size(), samples);
            ok &= write(out, QStringLiteral("row-filter%1-width%2").arg(filter).arg(width), row);
        }
    }
    return ok;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 6) {
        fprintf(stderr, "usage: %s CHARTS_DIR STYLE_FILE DECODER_OUT_DIR STYLE_OUT_DIR ROWS_OUT_DIR\n",
                argv[0]);
        return 2;
    }
    const QString charts = QString::fromLocal8Bit(argv[1]);
    const QString decoderOut = QString::fromLocal8Bit(argv[3]);
    const QString styleOut = QString::fromLocal8Bit(argv[4]);
    // The directories must exist before the first write, which opens files but creates no folders.
    QDir().mkpath(decoderOut);
    QDir().mkpath(styleOut);
    const QString rowsOut = QString::fromLocal8Bit(argv[5]);
    QDir().mkpath(rowsOut);
    // A failed stage skips those after it and makes the exit code 1; wrong usage gives 2.
    const bool ok = writeFormats(decoderOut) && writeDamage(decoderOut) &&
                    writeChartCrops(charts, decoderOut) &&
                    writeStyles(QString::fromLocal8Bit(argv[2]), styleOut) && writeRows(rowsOut);
    return ok ? 0 : 1;
}
