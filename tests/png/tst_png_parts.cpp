/*
 * Checks decoding of RGBA files whose qlRS chunk lists restart points, rows at which a thread can
 * begin on its own part of the compressed data. decodePng() does not tell which way it took, so
 * decodeInParts() runs the parts decoder alone and reports whether it accepted the file. The tests
 * use the two together: good lists must be used and give the right pixels, bad lists must be
 * refused while decodePng() still delivers the image, and damaged files must give the same error
 * for any thread count tried. The shipped charts are then run through the same path.
 */
#include "png/png_chunks.h"
#include "png/png_decoder.h"
#include "png/png_parts.h"
#include "png/png_unfilter.h"

#include "support/png/png_builder.h"
#include "support/png/png_damage.h"
#include "support/png/reference_png.h"

#include <QFile>
#include <QTest>

#include <cstring>

using namespace PngBuilder;

Q_DECLARE_METATYPE(PngBuilder::Pixels)

namespace {

// What a decoder should show for these RGBA samples.
QImage expectedImage(const Pixels &pixels)
{
    // This QImage only wraps the sample bytes; the copy below gives the result pixels of its own.
    const QImage rgba(reinterpret_cast<const uchar *>(pixels.samples.constData()), int(pixels.width),
                      int(pixels.height), int(pixels.width) * 4, QImage::Format_RGBA8888);
    return toDisplayFormat(rgba.copy());
}

// Keeps a refusal apart from a wrong picture: the image is set only when used is true.
struct PartsResult {
    bool used = false;
    QImage image;
};

// Runs the parts decoder alone, as the decoder would, and shows its pixels when it takes the file.
PartsResult decodeInParts(const QByteArray &file, int threads)
{
    // readPngChunks() returns an error text, so an empty string means success. Without a vector
    // row variant there is no row function to pass on, and the file counts as not taken.
    PngChunks png;
    if (!readPngChunks(file, png).isEmpty() || rgbaRowVariants().empty())
        return {};
    // Restart offsets count through the image data as one stream, whatever the IDAT boundaries, so
    // the chunks are joined first.
    QByteArray stream;
    for (const QByteArrayView part : png.imageData)
        stream += part.toByteArray();
    const PngHeader &h = png.header;
    // Rows are decoded in place, so the buffer needs room for the raw rows with their filter byte,
    // slightly more than the pixels. For 37 x 40 that is 40 * 149 = 5960 bytes, of which the
    // finished image uses the first 5920.
    std::vector<unsigned char> buffer(size_t(h.height) * (size_t(h.width) * h.channels + 1));
    quint32 allPixels = 0;
    if (!decodeRgbaInParts(png, stream, buffer.data(), rgbaRowVariants().front().unfilter, threads,
                           allPixels))
        return {};
    const QImage argb(buffer.data(), int(h.width), int(h.height), int(h.width) * 4, QImage::Format_ARGB32);
    // The alpha byte of allPixels is 255 only when the whole image is opaque, which settles the
    // format without another pass over the pixels.
    const bool opaque = qAlpha(allPixels) == 0xff;
    // Neither target format is ARGB32, so the conversion makes a new image and the result does not
    // point into the buffer, which is freed on return.
    return {true, argb.convertToFormat(opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied)};
}

// Rewrites the qlRS chunk of a file (its CRC made right again).
QByteArray withRestarts(const QByteArray &file, const std::vector<RestartPoint> &restarts)
{
    // Replaces the first qlRS chunk and keeps the bytes around it. A file without one gives an
    // empty array.
    for (const RawChunk &c : listChunks(file)) {
        if (c.type == "qlRS")
            return file.left(c.offset) + restartChunk(restarts) + file.mid(c.end());
    }
    return {};
}

std::vector<RestartPoint> restartsOf(const QByteArray &file)
{
    std::vector<RestartPoint> restarts;
    for (const RawChunk &c : listChunks(file)) {
        if (c.type == "qlRS") {
            const std::vector<RestartPoint> listed = restartPointsIn(c.data);
            restarts.insert(restarts.end(), listed.begin(), listed.end());
        }
    }
    return restarts;
}

// An opaque 40-row image with a restart every 8 rows, each restart row filtered with Sub.
const Pixels &basePixels()
{
    // Built once and shared, because the file and the image expected from it must come from the
    // same samples.
    static const Pixels pixels = randomPixels(37, 40, 6, 3, true);
    return pixels;
}

QByteArray baseFile()
{
    // The filters repeat every four rows and the restart rows are multiples of four, so they get
    // the first filter, Sub, which does not read the row above. A part can start there without
    // waiting for the one before it.
    return encodeWithRestarts(basePixels(), {1, 2, 4, 0}, {8, 16, 24, 32});
}

} // namespace

class TestPngParts : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void decodesInParts_data();
    void decodesInParts();
    void unusablePartsFallBack_data();
    void unusablePartsFallBack();
    void damageGivesTheSameError_data();
    void damageGivesTheSameError();
    void everyChangedByteDecodesAsInOneThread();
    void chartsDecodeInParts_data();
    void chartsDecodeInParts();
};

void TestPngParts::initTestCase()
{
    // A skip here skips the whole class, so the tests below can rely on at least one row variant.
    if (rgbaRowVariants().empty())
        QSKIP("this processor has no vector RGBA path, so images are never decoded in parts");
}

void TestPngParts::decodesInParts_data()
{
    QTest::addColumn<Pixels>("pixels");
    QTest::addColumn<QList<int>>("filters");
    QTest::addColumn<QList<quint32>>("rows");
    QTest::addColumn<int>("threads");
    QTest::addColumn<int>("idatSize");

    // Filters repeat with a period that puts None or Sub on every restart row.
    QTest::newRow("wide, opaque, two threads")
        << randomPixels(300, 40, 6, 1, true) << QList<int>{1, 2} << QList<quint32>{8, 16, 24, 32} << 2 << 0;
    QTest::newRow("translucent, four threads") << randomPixels(257, 33, 6, 2, false) << QList<int>{0, 2, 4, 3}
                                               << QList<quint32>{4, 8, 12, 20, 28} << 4 << 0;
    // Two parts for eight threads: rows 0 to 5 and 6 to 9.
    QTest::newRow("more threads than parts")
        << randomPixels(64, 10, 6, 3, true) << QList<int>{1, 4} << QList<quint32>{6} << 8 << 0;
    QTest::newRow("restart at the last row")
        << randomPixels(50, 9, 6, 4, true) << QList<int>{1} << QList<quint32>{8} << 2 << 0;
    QTest::newRow("image data over many IDAT chunks")
        << randomPixels(100, 30, 6, 5, true) << QList<int>{0, 2, 2} << QList<quint32>{9, 21} << 3 << 37;
    // Narrow images: a part's first rows land where the previous part's raw rows were, and are held back.
    QTest::newRow("one pixel wide") << randomPixels(1, 64, 6, 6, true) << QList<int>{1, 2, 3, 4}
                                    << QList<quint32>{4, 12, 32, 48} << 3 << 0;
    // Raw rows take 9 bytes and finished rows 8. The last part, rows 36 to 39, belongs at bytes
    // 288 to 319, while the raw rows of the part before it reach from 180 to 323. Its whole output
    // would overwrite data another thread may still be reading.
    QTest::newRow("a part held back whole")
        << randomPixels(2, 40, 6, 7, false) << QList<int>{1, 2, 3, 4} << QList<quint32>{20, 36} << 3 << 0;
    QTest::newRow("every row a part") << randomPixels(3, 12, 6, 8, true) << QList<int>{1}
                                      << QList<quint32>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11} << 8 << 0;
}

void TestPngParts::decodesInParts()
{
    QFETCH(Pixels, pixels);
    QFETCH(QList<int>, filters);
    QFETCH(QList<quint32>, rows);
    QFETCH(int, threads);
    QFETCH(int, idatSize);
    const QByteArray file = encodeWithRestarts(pixels, filters, rows, idatSize);
    const QImage expected = expectedImage(pixels);

    const PartsResult parts = decodeInParts(file, threads);
    // Checked before the pixels, since decodePng() would give the right image by the plain way as
    // well.
    QVERIFY2(parts.used, "the parts were not used");
    QCOMPARE(firstDifference(parts.image, expected), QString());

    const PngResult whole = decodePng(file, threads);
    QVERIFY2(whole, qPrintable(whole.error));
    QCOMPARE(firstDifference(whole.image, expected), QString());
}

// Restart lists that do not fit the data, or that the decoder must ignore: the parts are refused and the
// image still comes out right, the plain way.
void TestPngParts::unusablePartsFallBack_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("threads");

    const QByteArray base = baseFile();
    const std::vector<RestartPoint> restarts = restartsOf(base);
    // Several cases below index into this list, and changed() would prove nothing on an empty one.
    QCOMPARE(restarts.size(), size_t(4));
    // Every entry moved alike, so whichever the decoder picks is wrong.
    const auto changed = [&](qint64 rowBy, qint64 offsetBy) {
        std::vector<RestartPoint> list = restarts;
        for (RestartPoint &r : list) {
            r.row = quint32(r.row + rowBy);
            r.offset = quint32(r.offset + offsetBy);
        }
        return withRestarts(base, list);
    };
    // The chunks are IHDR, qlRS and a single IDAT, so this is the length of the whole zlib stream,
    // checksum included.
    const qsizetype streamSize = listChunks(base).at(2).length();

    QTest::newRow("one thread") << base << 1;
    QTest::newRow("offset a byte late") << changed(0, 1) << 4;
    QTest::newRow("offset a byte early") << changed(0, -1) << 4;
    // A full flush ends with an empty stored block, whose last four bytes are 00 00 ff ff. Four
    // bytes early therefore lands on that marker instead of just behind it.
    QTest::newRow("offset at the sync marker") << changed(0, -4) << 4;
    QTest::newRow("row one too many") << changed(1, 0) << 4;
    QTest::newRow("row one too few") << changed(-1, 0) << 4;
    // The last four bytes of a zlib stream are its Adler-32 checksum, so two from the end is
    // inside it.
    QTest::newRow("offset inside the checksum") << withRestarts(base, {{8, quint32(streamSize - 2)}}) << 2;
    QTest::newRow("offset past the data") << withRestarts(base, {{8, quint32(streamSize + 10)}}) << 2;
    // Filters repeat every four rows, so rows 10 and 22 both get the third one, Paeth, which needs
    // the finished row above.
    QTest::newRow("restart row needs the row above")
        << encodeWithRestarts(basePixels(), {1, 2, 4, 0}, {10, 22}) << 4;
    // Row 20 is filtered with Sub and could start a part; what is missing is the flush in the
    // compressed data.
    QTest::newRow("no full flush at the listed offset")
        << encode(basePixels(), {1, 2}, 0, {restartChunk({{20, quint32(streamSize / 2)}})}) << 2;
    QTest::newRow("rows not increasing") << withRestarts(base, {{16, 900}, {8, 1200}}) << 4;
    QTest::newRow("offsets not increasing")
        << withRestarts(base, {restarts[0], {restarts[1].row, restarts[0].offset}}) << 4;
    QTest::newRow("row zero") << withRestarts(base, {{0, restarts[0].offset}}) << 4;
    // The image has rows 0 to 39, so 40 is the first number out of range.
    QTest::newRow("row past the image") << withRestarts(base, {{40, restarts[0].offset}}) << 4;
    QTest::newRow("offset inside the zlib header") << withRestarts(base, {{8, 2}}) << 4;

    const RawChunk list = listChunks(base).at(1);
    QCOMPARE(list.type, QByteArray("qlRS"));
    const QByteArray listChunk = base.mid(list.offset, list.end() - list.offset);
    QTest::newRow("empty list") << withRestarts(base, {}) << 4;
    QByteArray odd = base;
    // Takes one byte out of the second eight-byte entry, leaving 31 of 32. The length field and
    // CRC are then made to match, so the file stays well formed and only the list itself is
    // unusable.
    odd.remove(list.dataOffset() + 8, 1);
    writeU32(odd, list.offset, list.length() - 1);
    fixCrc(odd, list.offset);
    QTest::newRow("length not a multiple of eight") << odd << 4;
    QTest::newRow("listed twice") << base.left(list.end()) + listChunk + base.mid(list.end()) << 4;
    const RawChunk iend = listChunks(base).back();
    // Cuts the list out of its place and puts it back just before IEND, after the image data it
    // describes.
    QTest::newRow("listed after the image data")
        << base.left(list.offset) + base.mid(list.end(), iend.offset - list.end()) + listChunk +
               base.mid(iend.offset)
        << 4;
}

void TestPngParts::unusablePartsFallBack()
{
    QFETCH(QByteArray, file);
    QFETCH(int, threads);
    QVERIFY2(!decodeInParts(file, threads).used, "the parts were used");
    const PngResult result = decodePng(file, threads);
    QVERIFY2(result, qPrintable(result.error));
    // The cases change the list or the compression but not the samples, so one expected image
    // serves them all.
    QCOMPARE(firstDifference(result.image, expectedImage(basePixels())), QString());
}

// However a file with restart points is damaged, the error is the one the plain way gives.
void TestPngParts::damageGivesTheSameError_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("expected");
    const QByteArray base = baseFile();
    for (const PngDamage::Kind &kind : PngDamage::kinds()) {
        const PngDamage::Damaged damaged = kind.apply(base);
        if (damaged.applies)
            QTest::addRow("%s", kind.name) << damaged.file << damaged.expected;
    }
}

void TestPngParts::damageGivesTheSameError()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, expected);
    // One thread takes the plain way; two and four may try the parts first, and must not let that
    // show in the message.
    for (const int threads : {1, 2, 4}) {
        const PngResult result = decodePng(file, threads);
        QVERIFY2(result.image.isNull(), qPrintable(QStringLiteral("%1 threads").arg(threads)));
        QCOMPARE(result.error, expected);
    }
}

// Any single changed byte of the image data, its CRC made right: the parts give exactly what the plain
// way gives, the same image or the same error, and an image only where libpng sees one too.
void TestPngParts::everyChangedByteDecodesAsInOneThread()
{
    // Kept small because each byte is tried with four masks and decoded at least twice. Rows 3, 6
    // and 9 get Sub again, which makes four parts for the four threads.
    const QByteArray base = encodeWithRestarts(randomPixels(9, 12, 6, 21, true), {1, 2, 0}, {3, 6, 9});
    const RawChunk idat = listChunks(base).at(2);
    QCOMPARE(idat.type, QByteArray("IDAT"));
    // Covers the chunk's data alone: dataOffset() lies past the length and type, and the last four
    // bytes are the CRC.
    for (qsizetype at = idat.dataOffset(); at < idat.end() - 4; ++at) {
        for (const char mask : {'\x01', '\x10', '\x80', '\xff'}) {
            QByteArray file = base;
            file[at] = char(file[at] ^ mask);
            // With a matching CRC the change gets past the chunk check and reaches the inflating
            // and unfiltering code, which is where the two ways could differ.
            fixCrc(file, idat.offset);
            const PngResult plain = decodePng(file, 1);
            const PngResult parts = decodePng(file, 4);
            const QByteArray where = QStringLiteral("byte %1 ^ %2").arg(at).arg(int(uchar(mask))).toUtf8();
            QVERIFY2(parts.error == plain.error,
                     where + ": " + parts.error.toUtf8() + " / " + plain.error.toUtf8());
            QVERIFY2(firstDifference(parts.image, plain.image).isEmpty(), where.constData());
            // Checked in one direction only: an image from us needs one from libpng, but a file
            // refused here may still be read there.
            if (plain)
                QVERIFY2(!decodeReferencePng(file).image.isNull(), where.constData());
        }
    }
}

void TestPngParts::chartsDecodeInParts_data()
{
    QTest::addColumn<QByteArray>("file");
    for (int n = 1; n <= 22; ++n) {
        QFile chart(QStringLiteral(QUILLORY_SOURCE_DIR "/assets/charts/PNGIMAGE_%1.png").arg(n));
        QVERIFY2(chart.open(QIODevice::ReadOnly), qPrintable(chart.fileName()));
        QTest::addRow("chart %d", n) << chart.readAll();
    }
}

// Every chart the program shows takes the fast way, and comes out as in one thread.
void TestPngParts::chartsDecodeInParts()
{
    QFETCH(QByteArray, file);
    // The one-thread result serves as the reference, so this test is about agreement between the
    // two ways.
    const PngResult plain = decodePng(file, 1);
    QVERIFY2(plain, qPrintable(plain.error));
    for (const int threads : {2, 3}) {
        const PartsResult parts = decodeInParts(file, threads);
        // Fails for a chart whose restart list is absent or does not fit its data, even though the
        // program would still show it correctly.
        QVERIFY2(parts.used, "the chart's parts were not used");
        QCOMPARE(firstDifference(parts.image, plain.image), QString());
    }
}

QTEST_GUILESS_MAIN(TestPngParts)
#include "tst_png_parts.moc"
