/*
 * Builds PNG files in memory, runs decodePng() on them, and compares the result with what the
 * samples or the damage should give. Tests with a partner function ending in _data read their
 * files, pixels or expected messages from its rows; the rest build their own input. Images are
 * compared in display format through firstDifference(), where an empty string means equal, and
 * refused files must give a null image or a false result together with an error. Many tests also
 * ask libpng, through decodeReferencePng(), whether it accepts the same file, which keeps the
 * builder honest as well as the decoder.
 */
#include "png/png_decoder.h"

#include "support/png/png_builder.h"
#include "support/png/png_damage.h"
#include "support/png/reference_png.h"

#include <QTest>

using namespace Qt::StringLiterals;
using namespace PngBuilder;

// Pixels is a column type in the data tables below, so QMetaType has to know it. The macro belongs
// at global scope, outside the anonymous namespace.
Q_DECLARE_METATYPE(PngBuilder::Pixels)

namespace {

// What a decoder should show for these samples, built straight from them.
QImage expectedImage(const Pixels &pixels, int keyedSample = -1)
{
    // RGBA8888 is defined by byte order, so the samples can be copied in file order on a machine
    // of either endianness.
    QImage rgba(int(pixels.width), int(pixels.height), QImage::Format_RGBA8888);
    const int channels = channelsOf(pixels.colourType);
    const auto *s = reinterpret_cast<const unsigned char *>(pixels.samples.constData());
    for (quint32 y = 0; y < pixels.height; ++y) {
        // The pointer s is not reset per row: the samples are packed without filter bytes or
        // padding, so it simply runs on into the next row.
        unsigned char *out = rgba.scanLine(int(y));
        for (quint32 x = 0; x < pixels.width; ++x, s += channels, out += 4) {
            out[0] = s[0];
            out[1] = channels >= 3 ? s[1] : s[0];
            out[2] = channels >= 3 ? s[2] : s[0];
            out[3] = channels == 4 ? s[3] : 255;
            // The key must match in all three colour channels: with key 2, a pixel (2, 2, 5) stays
            // opaque. The default of -1 switches the test off.
            if (keyedSample >= 0 && out[0] == keyedSample && out[1] == keyedSample && out[2] == keyedSample)
                out[3] = 0;
        }
    }
    return toDisplayFormat(rgba);
}

// A small RGBA image with every filter in turn, split over several IDAT chunks: the base of the damage
// cases.
QByteArray fixture()
{
    // Nine rows over five filters give 0 to 4 and then 0 to 3. Unpacked, the data is 9 * (13 * 4 +
    // 1) = 477 bytes of mostly random values, so IDAT chunks of 40 bytes must be several.
    return encode(randomPixels(13, 9, 6, 7, true), {0, 1, 2, 3, 4}, 40);
}

} // namespace

// QTest finds the tests through the private slots and pairs them by name: decodesEveryFilter()
// runs once for each row that decodesEveryFilter_data() adds. A slot without such a partner runs
// once.
class TestPngDecoder : public QObject {
    Q_OBJECT

private slots:
    void decodesEveryFilter_data();
    void decodesEveryFilter();
    void imageDataSplitAnyWay_data();
    void imageDataSplitAnyWay();
    void colourKeyIsTransparent_data();
    void colourKeyIsTransparent();
    void refusesDamage_data();
    void refusesDamage();
    void refusesOtherFormats_data();
    void refusesOtherFormats();
    void checksChunkPlacement_data();
    void checksChunkPlacement();
    void everyFlippedByteIsCaught();
    void everyTruncationIsCaught();
    void ignoresBytesAfterIend();
    void imageOutlivesInput();
};

void TestPngDecoder::decodesEveryFilter_data()
{
    QTest::addColumn<Pixels>("pixels");
    QTest::addColumn<QList<int>>("filters");

    const struct {
        const char *name;
        int colourType;
        bool opaque;
    } formats[] = {
        {"RGBA opaque", 6, true}, {"RGBA translucent", 6, false}, {"RGB", 2, true}, {"grey", 0, true}};
    // A set with one filter uses it on row 0 too, so Up, Average and Paeth also meet the case
    // where no row lies above and PNG counts it as zeros. The nine-entry set wraps round on the
    // 11-row images: rows 9 and 10 use None and Sub again.
    const struct {
        const char *name;
        QList<int> filters;
    } filterSets[] = {{"None", {0}},    {"Sub", {1}},   {"Up", {2}},
                      {"Average", {3}}, {"Paeth", {4}}, {"all five in turn", {0, 1, 2, 3, 4, 4, 3, 2, 1}}};
    // Widths around the 16-byte blocks the RGBA path works in: one pixel, a block, a block and a pixel.
    const quint32 widths[] = {1, 3, 4, 5, 33};
    // Counting the seed up gives the 4 * 6 * 5 = 120 cases different samples, while a rerun still
    // sees the same ones.
    quint32 seed = 1;
    for (const auto &format : formats) {
        for (const auto &set : filterSets) {
            // As RGBA these widths are rows of 4, 12, 16, 20 and 132 bytes; the last is eight
            // blocks and one pixel.
            for (const quint32 width : widths) {
                QTest::addRow("%s, %s, width %u", format.name, set.name, width)
                    << randomPixels(width, 11, format.colourType, seed++, format.opaque) << set.filters;
            }
        }
    }
}

void TestPngDecoder::decodesEveryFilter()
{
    QFETCH(Pixels, pixels);
    QFETCH(QList<int>, filters);
    const QByteArray file = encode(pixels, filters);

    const PngResult result = decodePng(file);
    QVERIFY2(result, qPrintable(result.error));
    QVERIFY(result.error.isEmpty());
    const QImage expected = expectedImage(pixels);
    // Comparing with an empty string, not just checking for one, makes a failure print where the
    // images differ.
    QCOMPARE(firstDifference(result.image, expected), QString());

    // The check above trusts the builder's samples. This one starts from the file alone, so a
    // mistake shared by encoder and decoder would still show.
    const ReferencePng reference = decodeReferencePng(file);
    QVERIFY2(reference.error.isEmpty(), qPrintable(reference.error));
    QCOMPARE(firstDifference(result.image, toDisplayFormat(reference.image)), QString());
}

void TestPngDecoder::imageDataSplitAnyWay_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<Pixels>("pixels");

    const Pixels pixels = randomPixels(21, 6, 6, 99);
    // One filtered buffer serves all the cases, so they differ only in how the compressed bytes
    // are cut into chunks.
    const QByteArray raw = filterRows(pixels, {4, 1, 3});
    QTest::newRow("one IDAT") << encodeRaw(21, 6, 6, raw) << pixels;
    // The harshest split: the two-byte zlib header and the four-byte checksum are themselves cut
    // across chunks, so inflating has to carry its state over each boundary.
    QTest::newRow("one byte an IDAT") << encodeRaw(21, 6, 6, raw, 1) << pixels;
    QTest::newRow("7 bytes an IDAT") << encodeRaw(21, 6, 6, raw, 7) << pixels;

    QByteArray withEmpty = encodeRaw(21, 6, 6, raw, 50);
    // Index 0 is IHDR, so index 1 is the first IDAT.
    const RawChunk first = listChunks(withEmpty).at(1);
    // The later position is filled first. Inserting at first.offset before this would move the
    // data and leave first.end() pointing into the middle of a chunk.
    withEmpty.insert(first.end(), chunk("IDAT", {}));
    withEmpty.insert(first.offset, chunk("IDAT", {}));
    QTest::newRow("empty IDAT chunks among them") << withEmpty << pixels;
}

void TestPngDecoder::imageDataSplitAnyWay()
{
    QFETCH(QByteArray, file);
    QFETCH(Pixels, pixels);
    const PngResult result = decodePng(file);
    QVERIFY2(result, qPrintable(result.error));
    QCOMPARE(firstDifference(result.image, expectedImage(pixels)), QString());
}

void TestPngDecoder::colourKeyIsTransparent_data()
{
    QTest::addColumn<Pixels>("pixels");
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<int>("keyedSample");

    // Samples 0..3 only, so the key matches many pixels.
    Pixels grey = randomPixels(9, 5, 0, 3);
    // The cast to quint8 comes before the remainder because char may be signed, and a negative
    // sample would give a negative result.
    for (char &s : grey.samples)
        s = char(quint8(s) % 4);
    Pixels rgb = randomPixels(9, 5, 2, 4);
    // Random RGB pixels would hardly ever equal the key in three channels at once, so roughly a
    // third are set to it: one with red 9 becomes (2, 2, 2), one with red 10 stays as it is.
    for (qsizetype i = 0; i < rgb.samples.size(); i += 3) {
        if (quint8(rgb.samples.at(i)) % 3 == 0)
            rgb.samples[i] = rgb.samples[i + 1] = rgb.samples[i + 2] = char(2);
    }
    // A tRNS key holds two bytes per channel, high byte first. The explicit length is needed
    // because the bytes contain zeros, at which a plain C string would end.
    QTest::newRow("grey") << grey << QByteArray("\0\2", 2) << 2;
    QTest::newRow("RGB") << rgb << QByteArray("\0\2\0\2\0\2", 6) << 2;
    // An 8-bit image uses only the key's low byte.
    QTest::newRow("grey, high byte of key set") << grey << QByteArray("\1\2", 2) << 2;
    // The key is 128 and the samples stop at 3, so nothing matches and the expected image is fully
    // opaque.
    QTest::newRow("grey, key matching nothing") << grey << QByteArray("\0\x80", 2) << -1;
}

void TestPngDecoder::colourKeyIsTransparent()
{
    QFETCH(Pixels, pixels);
    QFETCH(QByteArray, key);
    QFETCH(int, keyedSample);
    const QByteArray file = encode(pixels, {4, 1}, 0, {chunk("tRNS", key)});

    const PngResult result = decodePng(file);
    QVERIFY2(result, qPrintable(result.error));
    // The format follows the pixels, not the mere presence of tRNS: a key that matches nothing
    // must still give RGB32.
    QCOMPARE(result.image.format(),
             keyedSample >= 0 ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    QCOMPARE(firstDifference(result.image, expectedImage(pixels, keyedSample)), QString());
    const ReferencePng reference = decodeReferencePng(file);
    QVERIFY2(reference.error.isEmpty(), qPrintable(reference.error));
    QCOMPARE(firstDifference(result.image, toDisplayFormat(reference.image)), QString());
}

void TestPngDecoder::refusesDamage_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("expected");

    const QByteArray rgba = fixture();
    // The second base is as small as is useful: rows of one byte, filters that look at the row
    // above, and a text chunk that the RGBA base lacks.
    const QByteArray grey =
        encode(randomPixels(1, 3, 0, 5), {2, 4}, 0, {chunk("tEXt", QByteArray("Title\0grey", 10))});
    for (const PngDamage::Kind &kind : PngDamage::kinds()) {
        // A kind of damage that does not fit a file reports applies as false and adds no row for
        // it.
        const PngDamage::Damaged a = kind.apply(rgba);
        if (a.applies)
            QTest::addRow("RGBA: %s", kind.name) << a.file << a.expected;
        const PngDamage::Damaged b = kind.apply(grey);
        if (b.applies)
            QTest::addRow("grey 1x3: %s", kind.name) << b.file << b.expected;
    }
}

void TestPngDecoder::refusesDamage()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, expected);
    const PngResult result = decodePng(file);
    QVERIFY(result.image.isNull());
    QCOMPARE(result.error, expected);

    // If libpng took the file, the damage would not be real damage and the row would prove
    // nothing. Only our own message is compared word for word, since libpng words its errors
    // differently.
    const ReferencePng reference = decodeReferencePng(file);
    QVERIFY2(reference.image.isNull(), "libpng accepted the damaged file");
    QVERIFY(!reference.error.isEmpty());
}

void TestPngDecoder::refusesOtherFormats_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("expected");

    const Pixels rgba = randomPixels(10, 10, 6, 11);
    // Ten pixels of four 16-bit channels need 80 bytes a row, 800 in all, which is two 8-bit
    // sample sets of 400 bytes joined.
    const QByteArray wide = randomPixels(10, 10, 6, 12).samples + randomPixels(10, 10, 6, 13).samples;
    QByteArray raw16;
    for (int y = 0; y < 10; ++y)
        raw16 += '\0' + wide.mid(y * 80, 80);
    QByteArray palette;
    // Filter byte None, then the indices 0 to 3; the 12-byte PLTE added below has exactly those
    // four entries.
    for (int y = 0; y < 4; ++y)
        palette += QByteArray("\0\0\1\2\3", 5);
    QByteArray twoChannels;
    // Filter byte None, then two pixels of grey and alpha: (0x10, 0xff) and (0x20, 0x80).
    for (int y = 0; y < 4; ++y)
        twoChannels += QByteArray("\0\x10\xff\x20\x80", 5);

    // libpng reads all of these; the charts use none of them, so we refuse them by name.
    QTest::newRow("16-bit RGBA") << encodeWithHeader(headerBody(10, 10, 16, 6), raw16)
                                 << u"Unsupported PNG format (bit depth 16)"_s;
    // Eight pixels of 4 bits fill 4 bytes, and the filter byte makes 5 a row.
    QTest::newRow("4-bit grey") << encodeWithHeader(headerBody(8, 4, 4, 0), QByteArray(4 * 5, '\0'))
                                << u"Unsupported PNG format (bit depth 4)"_s;
    QTest::newRow("palette") << encodeWithHeader(headerBody(4, 4, 8, 3), palette, 0,
                                                 {chunk("PLTE", QByteArray(12, '\x40'))})
                             << u"Unsupported PNG format (palette colours)"_s;
    QTest::newRow("grey with alpha") << encodeWithHeader(headerBody(2, 4, 8, 4), twoChannels)
                                     << u"Unsupported PNG format (grey with alpha)"_s;
    QTest::newRow("interlaced RGBA") << encodeWithHeader(headerBody(10, 10, 8, 6, 1), interlacedRows(rgba))
                                     << u"Unsupported PNG format (interlaced)"_s;
}

void TestPngDecoder::refusesOtherFormats()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, expected);
    const PngResult result = decodePng(file);
    QVERIFY(result.image.isNull());
    QCOMPARE(result.error, expected);
    // The difference from libpng is by design: the files are valid, and libpng reads them.
    const ReferencePng reference = decodeReferencePng(file);
    // This must succeed. Otherwise a badly built file could be refused for its own faults, and the
    // test would not show that the format is what we turn down.
    QVERIFY2(reference.error.isEmpty(), qPrintable(reference.error));
}

void TestPngDecoder::checksChunkPlacement_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("expected");

    const Pixels rgb = randomPixels(5, 4, 2, 21);
    const Pixels grey = randomPixels(5, 4, 0, 22);
    const Pixels rgba = randomPixels(5, 4, 6, 23);
    const QByteArray palette = chunk("PLTE", QByteArray(9, '\x11'));
    // The last chunk is IEND, so inserting at its offset puts the extra chunk after the last IDAT.
    // The file is taken by value, which leaves the caller's copy alone.
    const auto afterImageData = [](QByteArray file, const QByteArray &extra) {
        file.insert(listChunks(file).back().offset, extra);
        return file;
    };

    QTest::newRow("PLTE in a grey image")
        << encode(grey, {0}, 0, {palette}) << u"PLTE chunk not allowed in a grey image"_s;
    QTest::newRow("PLTE after IDAT") << afterImageData(encode(rgb, {0}), palette)
                                     << u"Misplaced PLTE chunk"_s;
    QTest::newRow("two PLTE") << encode(rgb, {0}, 0, {palette, palette}) << u"Misplaced PLTE chunk"_s;
    // PLTE entries are three bytes, so its length must be a multiple of 3, and 4 is not.
    QTest::newRow("PLTE of 4 bytes") << encode(rgb, {0}, 0, {chunk("PLTE", "abcd")})
                                     << u"Invalid PLTE chunk length"_s;
    // Six bytes is the right length for an RGB key, so the colour type is the one thing wrong
    // here.
    QTest::newRow("tRNS in an RGBA image") << encode(rgba, {0}, 0, {chunk("tRNS", QByteArray(6, '\0'))})
                                           << u"tRNS chunk not allowed in an image with alpha"_s;
    // Two bytes would do for grey; RGB needs six. The row below uses two bytes in a grey image,
    // where only the place is wrong.
    QTest::newRow("tRNS of 2 bytes in RGB")
        << encode(rgb, {0}, 0, {chunk("tRNS", QByteArray(2, '\0'))}) << u"Invalid tRNS chunk length"_s;
    QTest::newRow("tRNS after IDAT") << afterImageData(encode(grey, {0}), chunk("tRNS", QByteArray(2, '\0')))
                                     << u"Misplaced tRNS chunk"_s;
}

void TestPngDecoder::checksChunkPlacement()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, expected);
    const PngResult result = decodePng(file);
    QVERIFY(result.image.isNull());
    QCOMPARE(result.error, expected);
    const ReferencePng reference = decodeReferencePng(file);
    QVERIFY2(reference.image.isNull(), "libpng accepted the file");
}

// Every byte of a PNG up to IEND is under a CRC or is the signature, so no single damaged byte may slip
// through, whatever field it hits.
void TestPngDecoder::everyFlippedByteIsCaught()
{
    const QByteArray file =
        encode(randomPixels(5, 4, 6, 51), {4, 1, 2}, 30, {chunk("tEXt", QByteArray("k\0v", 3))});
    // Without this check a file that was bad from the start would pass the whole loop.
    QVERIFY(decodePng(file));
    for (qsizetype at = 0; at < file.size(); ++at) {
        // The masks flip the lowest bit, the highest bit and all eight bits of the byte.
        for (const char mask : {'\x01', '\x80', '\xff'}) {
            QByteArray damaged = file;
            damaged[at] = char(damaged.at(at) ^ mask);
            const PngResult result = decodePng(damaged);
            // An image and a refusal without a message both count as failures. QFAIL names the
            // byte and mask, which a bare QVERIFY would not.
            if (result || result.error.isEmpty())
                QFAIL(qPrintable(u"byte %1 xor %2 was not noticed"_s.arg(at).arg(quint8(mask))));
            QVERIFY2(!decodeReferencePng(damaged).error.isEmpty(), "libpng accepted it");
        }
    }
}

void TestPngDecoder::everyTruncationIsCaught()
{
    const QByteArray file = encode(randomPixels(5, 4, 2, 52), {3, 0}, 25);
    // The loop stops one short of the full size, so the longest cut loses just the last CRC byte
    // of IEND, and even that has to be refused.
    for (qsizetype size = 0; size < file.size(); ++size) {
        const PngResult result = decodePng(file.left(size));
        if (result || result.error.isEmpty())
            QFAIL(qPrintable(u"cut to %1 bytes was not noticed"_s.arg(size)));
        // A cut inside the signature counts as truncated too; only the empty input has a message
        // of its own.
        QCOMPARE(result.error, size == 0 ? u"Not a PNG file (no data)"_s : u"Truncated PNG data"_s);
    }
}

void TestPngDecoder::ignoresBytesAfterIend()
{
    const Pixels pixels = randomPixels(6, 6, 6, 31, true);
    const QByteArray file = encode(pixels, {2, 3}) + "trailing bytes";
    const PngResult result = decodePng(file);
    QVERIFY2(result, qPrintable(result.error));
    QCOMPARE(firstDifference(result.image, expectedImage(pixels)), QString());
    QVERIFY(decodeReferencePng(file).error.isEmpty());
}

void TestPngDecoder::imageOutlivesInput()
{
    const Pixels pixels = randomPixels(17, 9, 6, 41, true);
    PngResult result;
    {
        QByteArray file = encode(pixels, {1, 4});
        result = decodePng(file);
        // Overwriting the input before it goes out of scope makes an image that still pointed into
        // it come out wrong reliably, rather than depending on what happens to freed memory.
        file.fill('\0');
    }
    QVERIFY2(result, qPrintable(result.error));
    QCOMPARE(firstDifference(result.image, expectedImage(pixels)), QString());

    // The image owns its pixels like any other: a copy detaches on write and leaves the first alone.
    QImage copy = result.image;
    // The source is opaque, and so is the new colour, so it reads back unchanged below.
    copy.setPixel(0, 0, 0xff123456);
    QCOMPARE(firstDifference(result.image, expectedImage(pixels)), QString());
    QCOMPARE(copy.pixel(0, 0), 0xff123456u);
}

QTEST_APPLESS_MAIN(TestPngDecoder)
#include "tst_png_decoder.moc"
