/*
 * Builds small patterned images, encodes them with and without restart points, and checks the
 * chunks, the pixels and the filtered rows that come out. One test covers intervals that yield
 * points and another those that yield none, where the file must equal a plain encoding. A third
 * damages a good file in one way per data row and expects checkRestartPoints to name that damage.
 * Pixels are compared through libpng, so the files must also read correctly in a decoder that is
 * handed no restart table.
 */
#include "png_file.h"
#include "png_writer.h"

#include "support/png/zlib_stream.h"

#include <QRandomGenerator>
#include <QTest>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

constexpr int bytesPerPixel = 4;

// One letter a row: R a left-to-right ramp (cheapest as Sub; libpng takes Up below another R, which
// restart rows must not use), C one colour throughout (Sub only if it subtracts whole pixels), A pixels
// alternating 0 and 100 (cheapest as None), N noise.
QImage pattern(const QByteArray &rows, int width)
{
    QImage image(width, int(rows.size()), QImage::Format_RGBA8888);
    // The fixed seed gives the same noise on every run, so a failure can be repeated.
    QRandomGenerator noise(7);
    for (int y = 0; y < image.height(); ++y) {
        uchar *line = image.scanLine(y);
        for (int i = 0; i < width * bytesPerPixel; ++i) {
            const int x = i / bytesPerPixel;
            switch (rows[y]) {
            case 'R':
                // Each byte is 7 more than the same channel one pixel to the left. At width 5 the
                // bytes of a row sum to 310 unfiltered, but to 6 + 16 * 7 = 118 after Sub.
                line[i] = uchar(7 * x + i % bytesPerPixel);
                break;
            case 'C':
                line[i] = "\xc8\x00\x64\x32"[i % bytesPerPixel];
                break;
            case 'A':
                // At width 6, None leaves 12 bytes of 100, while Sub leaves 20 bytes of plus or
                // minus 100.
                line[i] = x % 2 ? 100 : 0;
                break;
            default:
                line[i] = uchar(noise.generate());
            }
        }
    }
    return image;
}

QByteArray encode(const QImage &image, int interval)
{
    return encodePng(image, {}, {{"qlYt", "layout"}}, interval);
}

qsizetype stride(const QImage &image)
{
    // Each filtered row starts with one byte for its filter type: a width of 5 gives 1 + 4 * 5 =
    // 21 bytes.
    return 1 + qsizetype(bytesPerPixel) * image.width();
}

// The file with its image data deflated anew from `filtered`, with `flush` at each given row, and a
// qlRS table to match.
QByteArray restream(const QByteArray &file, const QImage &image, const QByteArray &filtered,
                    const QList<quint32> &rows, Flush flush)
{
    // Deflating again moves the offsets, so the table is rebuilt from the points of the new
    // stream. Chunks are only replaced, never added: the file passed in must already hold a qlRS.
    std::vector<RestartPoint> points;
    const QByteArray stream = zlibCompressWithRestarts(filtered, stride(image), rows, &points, 9, flush);
    std::vector<RawChunk> chunks = readChunks(file);
    for (RawChunk &c : chunks) {
        if (c.type == "qlRS")
            c.data = restartTable(points);
        else if (c.type == "IDAT")
            c.data = stream;
    }
    return writeChunks(chunks);
}

} // namespace

class TestPngWriter : public QObject {
    Q_OBJECT

private slots:
    // Qt Test pairs each slot with the one of the same name plus _data and runs it once per data
    // row.
    void restartPoints_data();
    void restartPoints();
    void noRestartPoints_data();
    void noRestartPoints();
    void checkerFindsFaults_data();
    void checkerFindsFaults();
};

void TestPngWriter::restartPoints_data()
{
    QTest::addColumn<QByteArray>("rows");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("interval");
    QTest::addColumn<QList<quint32>>("points");
    QTest::addColumn<QByteArray>("filters"); // at the points; empty where the content decides

    // Row 0 is not listed, as the stream starts there anyway: 7 rows at interval 2 give 2, 4 and
    // 6.
    QTest::newRow("ramp rows take Sub instead of Up")
        << QByteArray("RRRRRRR") << 5 << 2 << QList<quint32>{2, 4, 6} << QByteArray("\1\1\1", 3);
    // Row 4 would be the next point, but it equals the height.
    QTest::newRow("one colour rows take Sub")
        << QByteArray("CCCC") << 6 << 2 << QList<quint32>{2} << QByteArray("\1", 1);
    // The explicit length matters: without it the array would end at the first zero byte, and an
    // empty one turns the filter check off.
    QTest::newRow("alternating rows take None")
        << QByteArray("AAAAA") << 6 << 2 << QList<quint32>{2, 4} << QByteArray("\0\0", 2);
    QTest::newRow("a point at every row, each its cheaper filter")
        << QByteArray("RARARA") << 6 << 1 << QList<quint32>{1, 2, 3, 4, 5} << QByteArray("\0\1\0\1\0", 5);
    QTest::newRow("short last part") << QByteArray("RRRRRRRRRR") << 4 << 4 << QList<quint32>{4, 8}
                                     << QByteArray("\1\1", 2);
    QTest::newRow("point at the last row")
        << QByteArray("RRRRR") << 4 << 4 << QList<quint32>{4} << QByteArray("\1", 1);
    // The only pixel has no left neighbour, so Sub and None leave the same bytes and the tie must
    // go to None.
    QTest::newRow("one pixel wide: Sub saves nothing, so None")
        << QByteArray("RRRR") << 1 << 2 << QList<quint32>{2} << QByteArray("\0", 1);
    QTest::newRow("noise, parts larger than 64 KiB deflated")
        << QByteArray(150, 'N') << 200 << 64 << QList<quint32>{64, 128} << QByteArray();
}

void TestPngWriter::restartPoints()
{
    QFETCH(QByteArray, rows);
    QFETCH(int, width);
    QFETCH(int, interval);
    QFETCH(QList<quint32>, points);
    QFETCH(QByteArray, filters);

    const QImage image = pattern(rows, width);
    const QByteArray png = encode(image, interval);
    QString error;
    QCOMPARE(decodeWithLibpng(png, &error), image);

    QByteArrayList types;
    for (const RawChunk &c : readChunks(png))
        types << c.type;
    // Fixes the order too: qlRS comes directly before a single IDAT.
    QCOMPARE(types, (QByteArrayList{"IHDR", "sBIT", "pHYs", "qlYt", "qlRS", "IDAT", "IEND"}));

    std::vector<RestartPoint> found;
    const QString fault = checkRestartPoints(png, &found);
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
    QList<quint32> foundRows;
    for (const RestartPoint &p : found)
        foundRows << p.row;
    QCOMPARE(foundRows, points);

    // Only the rows at the points change; the others keep the filter libpng chose.
    const QByteArray before = inflateImageData(encode(image, 0));
    const QByteArray after = inflateImageData(png);
    const qsizetype n = stride(image);
    for (int y = 0; y < image.height(); ++y) {
        // The index into points also picks the expected filter, so both lists must run in the same
        // order; -1 means the row is no point.
        const qsizetype at = points.indexOf(quint32(y));
        if (at < 0)
            QVERIFY2(after.mid(y * n, n) == before.mid(y * n, n), qPrintable(u"row %1 changed"_s.arg(y)));
        else if (!filters.isEmpty())
            QVERIFY2(after[y * n] == filters[at],
                     qPrintable(u"row %1 filtered %2"_s.arg(y).arg(int(after[y * n]))));
    }
}

void TestPngWriter::noRestartPoints_data()
{
    QTest::addColumn<int>("interval");
    QTest::newRow("interval 0") << 0;
    // With 4 rows and interval 4 the first point would be row 4, just past the last row.
    QTest::newRow("as tall as the image") << 4;
    QTest::newRow("taller than the image") << 100;
}

void TestPngWriter::noRestartPoints()
{
    QFETCH(int, interval);
    const QImage image = pattern("RARR", 3);
    const QByteArray png = encode(image, interval);
    QByteArrayList types;
    for (const RawChunk &c : readChunks(png))
        types << c.type;
    QCOMPARE(types, (QByteArrayList{"IHDR", "sBIT", "pHYs", "qlYt", "IDAT", "IEND"}));
    // Not even a byte may differ from interval 0.
    QCOMPARE(png, encode(image, 0));
    QString error;
    QCOMPARE(decodeWithLibpng(png, &error), image);
}

namespace {
// One way to damage a good file per value. None is the control case here, not the PNG filter.
// Values travel through the test data as int and are cast back in the switch.
enum Fault {
    None,
    TableCut,
    TableEmpty,
    RowsSwapped,
    RowAtHeight,
    OffsetLate,
    TableAfterData,
    DataSplit,
    SyncFlush,
    UpAtPoints,
};
} // namespace

void TestPngWriter::checkerFindsFaults_data()
{
    QTest::addColumn<int>("fault");
    QTest::addColumn<QString>("message"); // part of it; empty: no fault to find

    QTest::newRow("deflated again with full flushes") << int(None) << QString();
    QTest::newRow("table cut") << int(TableCut) << u"qlRS holds 23 bytes"_s;
    QTest::newRow("table empty") << int(TableEmpty) << u"qlRS holds 0 bytes"_s;
    QTest::newRow("rows swapped") << int(RowsSwapped) << u"row 2 out of order"_s;
    QTest::newRow("row at the height") << int(RowAtHeight) << u"row 7 out of order or outside 1 to 6"_s;
    QTest::newRow("offset one byte late") << int(OffsetLate) << u"no flush marker"_s;
    QTest::newRow("table after the data") << int(TableAfterData) << u"right before the IDAT"_s;
    QTest::newRow("data in two chunks") << int(DataSplit) << u"more than one IDAT"_s;
    QTest::newRow("sync flush keeps the dictionary") << int(SyncFlush) << u"does not inflate alone"_s;
    QTest::newRow("Up at the points") << int(UpAtPoints) << u"row 2 is filtered with type 2"_s;
}

void TestPngWriter::checkerFindsFaults()
{
    QFETCH(int, fault);
    QFETCH(QString, message);

    // Identical rows, so a part that may refer back before its offset will.
    const QImage image = pattern("RRRRRRR", 5);
    const QByteArray good = encode(image, 2);
    const QList<quint32> rows{2, 4, 6};
    std::vector<RawChunk> chunks = readChunks(good);
    // Returns end() if the type is missing, and callers dereference the result unchecked, so the
    // encoded file must hold both qlRS and IDAT.
    const auto find = [&](const char *type) {
        return std::find_if(chunks.begin(), chunks.end(), [&](const RawChunk &c) { return c.type == type; });
    };
    // Refers into the vector: once chunks are swapped or inserted below, it no longer names the
    // table and must not be used.
    QByteArray &table = find("qlRS")->data;
    // Stays empty in the cases that edit chunks in place; those are written out after the switch.
    QByteArray file;
    switch (Fault(fault)) {
    case None:
        file = restream(good, image, inflateImageData(good), rows, Flush::Full);
        break;
    case TableCut:
        table.chop(1);
        break;
    case TableEmpty:
        table.clear();
        break;
    case RowsSwapped:
        // An entry is 8 bytes, a row and then an offset, each 4 bytes. The rows become 4, 2, 6, so
        // row 2 is the one reported.
        table = table.mid(8, 8) + table.left(8) + table.mid(16);
        break;
    case RowAtHeight:
        // Byte 16 starts the third entry, whose row goes from 6 to 7, the height.
        writeU32(table, 16, quint32(image.height()));
        break;
    case OffsetLate:
        writeU32(table, 4, readU32(table, 4) + 1);
        break;
    case TableAfterData: {
        const auto at = find("qlRS");
        // Relies on IDAT directly following qlRS.
        std::iter_swap(at, at + 1);
        break;
    }
    case DataSplit: {
        const auto at = find("IDAT");
        // Keeps the whole data, since the next line shortens the chunk it came from.
        const QByteArray data = at->data;
        at->data = data.left(10);
        chunks.insert(at + 1, RawChunk{"IDAT", data.mid(10), true});
        break;
    }
    case SyncFlush:
        // A sync flush aligns the output but keeps the window, so later identical rows can still
        // refer back across the point.
        file = restream(good, image, inflateImageData(good), rows, Flush::Sync);
        break;
    case UpAtPoints:
        // Encoding with interval 0 leaves libpng's own filters, which is Up (type 2) for a ramp
        // below a ramp. The flushes and table are right, so only the filter is at fault.
        file = restream(good, image, inflateImageData(encode(image, 0)), rows, Flush::Full);
        break;
    }
    if (file.isEmpty())
        file = writeChunks(chunks);

    std::vector<RestartPoint> points;
    const QString found = checkRestartPoints(file, &points);
    if (message.isEmpty())
        QVERIFY2(found.isEmpty(), qPrintable(found));
    else
        QVERIFY2(found.contains(message), qPrintable(u"found: "_s + found));
}

// No application object is created; the moc include is needed because the Q_OBJECT class is
// defined in a source file.
QTEST_APPLESS_MAIN(TestPngWriter)
#include "tst_png_writer.moc"
