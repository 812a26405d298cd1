/*
 * Holds the chart images, their indexes, the banner and the icons in the source tree against one
 * another and against the tables and fonts they depend on. At the start initTestCase parses the
 * index and decodes the 22 charts of both sets into maps keyed by set name; the chart tests that
 * follow take entries and images from there. Some compare pixels with the index rectangles, others
 * compare the index with the reviewed tables, the fonts or the default set. Two tests also unpack
 * Unihan data with bzcat and fail where it is not installed. Banner and icon tests read their own
 * files.
 */
#include "character_set.h"
#include "chart_plan.h"
#include "png_file.h"

#include <QHash>
#include <QPainterPath>
#include <QProcess>
#include <QRawFont>
#include <QRegularExpression>
#include <QSet>
#include <QTest>
#include <QtEndian>

#include <array>
#include <map>

using namespace Qt::StringLiterals;

namespace {

// The directory macro is a string literal from the build that joins with the text after it, so the
// tests read the source tree whatever the working directory is.
const QString assets = QStringLiteral(QUILLORY_SOURCE_DIR "/assets");

// The sizes the viewer's chart table fixes, chart 1 (A) to chart 22 (Z).
const QSize chartSizes[chartCount] = {
    {694, 243},  {700, 1245}, {690, 1464}, {692, 1196}, {682, 154},  {690, 822},  {687, 988}, {690, 1158},
    {692, 1813}, {689, 696},  {690, 1629}, {689, 902},  {689, 563},  {691, 702},  {689, 941}, {689, 364},
    {688, 1805}, {691, 978},  {690, 785},  {691, 1498}, {690, 1913}, {692, 2015},
};

// One row of an index.tsv: a character, its chart from 1 to 22 and the two rectangles, in pixels
// of that chart, that hold its printed and its cursive glyph.
struct Entry {
    QString character;
    QString reading;
    int chart = 0;
    QRect print;
    QRect cursive;
    // 0 the font's glyph, 1 a regular-script stand-in, 2 the glyph of the needed form, 3 (another hand's
    // set) the default hand's cursive form in grey
    int cell = 0;
    QString form; // what the glyph shows
    // Tells which cells are drawn pale. Their ink has to lie within a band of brightness, while
    // that of the other kinds only has to be dark enough.
    bool grey() const { return cell == 1 || cell == 3; }
    // The box around both glyphs includes the gap between them, so a legend placed in that gap
    // also counts as an overlap.
    QRect pair() const { return print.united(cursive); }
};

// The chart sets: the default hand's in assets/charts/, each other hand's in a folder of its own.
const QString classical = QStringLiteral("kouzan-sousyo");
// The empty name selects the default set. It is also the key of that set in the maps, and the
// folder and file helpers branch on it.
const QStringList chartSets = {QString(), classical};

QString chartFolder(const QString &set)
{
    return set.isEmpty() ? assets + u"/charts"_s : assets + u"/charts/"_s + set;
}

QString chartFile(const QString &set, int chart)
{
    return chartFolder(set) + u"/PNGIMAGE_%1.png"_s.arg(chart);
}

const char *setName(const QString &set)
{
    return set.isEmpty() ? "default" : "classical";
}

// The private layout chunk the generator writes into every chart.
QString layoutChunk(const QString &set, int chart)
{
    // A chart without the chunk gives an empty string instead of a failure, so the callers'
    // searches for text in it find nothing and their own checks report it.
    const std::vector<RawChunk> chunks = readChunks(readAll(chartFile(set, chart)));
    const auto layout =
        std::find_if(chunks.begin(), chunks.end(), [](const RawChunk &c) { return c.type == "qlYt"; });
    return layout == chunks.end() ? QString() : QString::fromLatin1(layout->data);
}

// One hand's column of assets/fonts/hands.tsv: the form it draws for each character, empty if none.
QHash<QString, QString> handColumn(const QString &key)
{
    const QList<QByteArray> lines = readAll(assets + u"/fonts/hands.tsv"_s).split('\n');
    // The column is found by its heading. A missing key gives -1, and 0 is the character column,
    // so in both cases the loop does not run and the result is empty; the caller's count of 3500
    // then fails.
    const qsizetype column = QString::fromUtf8(lines.value(0)).split(u'\t').indexOf(key);
    QHash<QString, QString> drawn;
    for (qsizetype i = 1; column > 0 && i < lines.size(); ++i) {
        const QStringList f = QString::fromUtf8(lines[i]).split(u'\t');
        // Rows too short to reach the column are skipped, among them the empty string after the
        // final newline.
        if (f.size() > column)
            drawn.insert(f[0], f[column]);
    }
    return drawn;
}

// A reviewed table of the generator, rows of tab-separated fields under '#' comments.
QList<QStringList> reviewedTable(const QString &name)
{
    QList<QStringList> rows;
    const QString text =
        QString::fromUtf8(readAll(QStringLiteral(QUILLORY_SOURCE_DIR "/tools/chartgen/data/") + name));
    // Splitting keeps empty fields, so a column keeps its position even when the one before it is
    // blank.
    for (const QString &line : text.split(u'\n')) {
        if (!line.isEmpty() && !line.startsWith(u'#'))
            rows << line.split(u'\t');
    }
    return rows;
}

// One Unihan part as Debian's unicode-data ships it, unpacked: field values by code point.
QHash<QString, QHash<QString, QString>> unihan(const QString &part, const QStringList &fields)
{
    QProcess bzcat;
    bzcat.start(QStringLiteral("bzcat"), {QStringLiteral("/usr/share/unicode/Unihan_%1.txt.bz2").arg(part)});
    QHash<QString, QHash<QString, QString>> values;
    // A missing bzcat, a missing archive or a run longer than 60 seconds all end in an empty
    // result. The callers report that as Unihan not being installed.
    if (!bzcat.waitForFinished(60'000) || bzcat.exitCode() != 0)
        return values;
    for (const QByteArray &line : bzcat.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> f = line.split('\t');
        // A data line has three fields: code point, field name and value. Comments and blank lines
        // do not split that way and drop out, as do fields nobody asked for.
        if (f.size() == 3 && fields.contains(QString::fromLatin1(f[1]))) {
            // The first two characters, U+, are cut off and the rest is read as hexadecimal, so
            // U+4E00 becomes 一. Going through UCS-4 also gives the right string for characters
            // beyond the basic plane.
            const QString character =
                QString::fromUcs4(std::array{char32_t(f[0].mid(2).toUInt(nullptr, 16))}.data(), 1);
            values[character].insert(QString::fromLatin1(f[1]), QString::fromUtf8(f[2]));
        }
    }
    return values;
}

// The weights add up to 1000, so the result stays between 0 and 255. Green counts most: pure red
// comes out as 76 and pure green as 149.
int luminance(QRgb c)
{
    return (qRed(c) * 299 + qGreen(c) * 587 + qBlue(c) * 114) / 1000;
}

// Darkest pixel inside the rectangle.
int darkest(const QImage &image, const QRect &r)
{
    // The search starts at white, so an empty rectangle counts as blank. QRect's bottom and right
    // are the last row and column inside it, hence the <= in both loops.
    int least = 255;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            least = std::min(least, luminance(image.pixel(x, y)));
    return least;
}

// PNG puts properties into the case of the four letters: lower case first means ancillary, lower
// case second means private, and the third has to be a capital. The fourth may be either, so qlYt
// and qlRS both pass.
bool isPrivateAncillary(const QByteArray &type)
{
    const auto lower = [](char c) { return c >= 'a' && c <= 'z'; };
    const auto upper = [](char c) { return c >= 'A' && c <= 'Z'; };
    return type.size() == 4 && lower(type[0]) && lower(type[1]) && upper(type[2]) &&
           (lower(type[3]) || upper(type[3]));
}

// The position in chartLetters plus one is the chart number: N stands at 12 and gives 13. O has no
// position and is sent to 13 as well. Any other letter gives 0, which is no chart.
int chartOfReading(const QString &reading)
{
    const QChar letter = initialLetter(reading);
    const int own = int(QStringView(chartLetters).indexOf(letter));
    return own >= 0 ? own + 1 : letter == u'O' ? 13 : 0;
}

} // namespace

class TestCommittedAssets : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void chartFormat_data();
    void chartFormat();
    void chartRestartPoints_data();
    void chartRestartPoints();
    // This and the other slots that call sets_data make their test run once for each chart set,
    // with the set name as its column.
    void indexCoversEveryCharacterOnce_data() { sets_data(); }
    void indexCoversEveryCharacterOnce();
    void indexRectanglesFitAndStayApart_data() { sets_data(); }
    void indexRectanglesFitAndStayApart();
    void indexFollowsReadingOrder_data() { sets_data(); }
    void indexFollowsReadingOrder();
    void everyCellHasInk_data() { sets_data(); }
    void everyCellHasInk();
    void markedCellsTellTheirKind_data() { sets_data(); }
    void markedCellsTellTheirKind();
    void classicalSetKeepsTheDefaultCells();
    void classicalCellsFollowTheHandsTable();
    void classicalFormsFromTheHandsFont();
    void classicalGlyphsAsLargeAsTheDefault();
    void classicalLegendWhereTheCellsLeaveRoom();
    void chartReadingsFollowTheStandard();
    void everyChartAtFullSize();
    void legendOnChartsWithMarkedCells();
    void cellsFollowTheTraditionalFormTable();
    void traditionalFormTableHoldsAgainstTheFont();
    void formsAsReviewed_data();
    void formsAsReviewed();
    void banner();
    void iconPngs_data();
    void iconPngs();
    void iconFileHoldsTheSameImages();

private:
    void sets_data();
    void loadSet(const QString &set);

    // The default set's, which most checks are about, and every set's by its folder name.
    std::vector<Entry> m_entries;
    // Keyed by chart number from 1, not by position. Looking up a number that was not loaded would
    // add a null image.
    std::map<int, QImage> m_charts;
    std::map<QString, std::vector<Entry>> m_setEntries;
    std::map<QString, std::map<int, QImage>> m_setCharts;
};

void TestCommittedAssets::sets_data()
{
    QTest::addColumn<QString>("set");
    for (const QString &set : chartSets)
        QTest::newRow(setName(set)) << set;
}

void TestCommittedAssets::initTestCase()
{
    for (const QString &set : chartSets) {
        loadSet(set);
        // A failed check inside loadSet leaves only loadSet, so the failure has to be asked for
        // here. When this slot fails, Qt Test does not run the tests that follow.
        if (QTest::currentTestFailed())
            return;
    }
    // The default set is copied only after both sets have loaded, because these members do not
    // follow later changes to the maps.
    m_entries = m_setEntries[QString()];
    m_charts = m_setCharts[QString()];
}

void TestCommittedAssets::loadSet(const QString &set)
{
    std::vector<Entry> &entries = m_setEntries[set];
    const QList<QByteArray> lines = readAll(chartFolder(set) + u"/index.tsv"_s).split('\n');
    QVERIFY2(lines.size() > 1, "index.tsv missing or empty");
    QVERIFY(lines.front().startsWith('#'));
    // The header names every kind of cell the set uses.
    QVERIFY(lines.front().contains(set.isEmpty() ? "2 glyph of the needed form" : "3 the default hand's"));
    // Row 0 is the header. The messages add 1 to the index, so they name the line as a text editor
    // counts it.
    for (qsizetype i = 1; i < lines.size(); ++i) {
        // Splitting at newlines leaves one empty piece after the final one. An empty line anywhere
        // else is an error.
        if (lines[i].isEmpty()) {
            QCOMPARE(i, lines.size() - 1); // only the final newline
            continue;
        }
        const QStringList f = QString::fromUtf8(lines[i]).split(u'\t');
        QVERIFY2(f.size() == 13, qPrintable(u"line %1 has %2 columns"_s.arg(i + 1).arg(f.size())));
        QList<int> n;
        // Columns 2 to 11 are integers: n[0] is the chart, n[1] to n[4] the print rectangle as x,
        // y, width and height, n[5] to n[8] the cursive one, and n[9] the kind of cell.
        for (int c = 2; c < 12; ++c) {
            bool ok = false;
            n << f[c].toInt(&ok);
            QVERIFY2(ok, qPrintable(u"line %1, column %2"_s.arg(i + 1).arg(c + 1)));
        }
        // Kind 3, a form borrowed from the default hand, makes sense only in another hand's set,
        // so the default set stops at 2. The limit also keeps the later counts[4] arrays within
        // bounds.
        QVERIFY(n[9] >= 0 && n[9] <= (set.isEmpty() ? 2 : 3));
        // Counting in UCS-4 takes a character beyond the basic plane as one, where QString::size
        // would give 2.
        QVERIFY(f[12].toUcs4().size() <= 1);
        entries.push_back(
            {f[0], f[1], n[0], QRect(n[1], n[2], n[3], n[4]), QRect(n[5], n[6], n[7], n[8]), n[9], f[12]});
    }
    for (int chart = 1; chart <= chartCount; ++chart) {
        QString error;
        // The reference creates the map entry, and the decoded image is assigned into it. A chart
        // that fails to decode stops the loading with the decoder's message.
        QImage &image = m_setCharts[set][chart];
        image = decodeWithLibpng(readAll(chartFile(set, chart)), &error);
        QVERIFY2(!image.isNull(), qPrintable(u"%1 chart %2: %3"_s.arg(setName(set)).arg(chart).arg(error)));
    }
}

// Every chart of every set: the classical set's take the sizes of the default set's.
void TestCommittedAssets::chartFormat_data()
{
    QTest::addColumn<QString>("set");
    QTest::addColumn<int>("chart");
    QTest::addColumn<QSize>("size");
    // Two sets of 22 charts make 44 rows, named like "default 13 N". Both sets are held to the
    // same table of sizes.
    for (const QString &set : chartSets)
        for (int n = 1; n <= chartCount; ++n)
            QTest::addRow("%s %d %c", setName(set), n, char(chartLetters[n - 1]))
                << set << n << chartSizes[n - 1];
}

void TestCommittedAssets::chartFormat()
{
    QFETCH(QString, set);
    QFETCH(int, chart);
    QFETCH(QSize, size);
    const std::vector<RawChunk> chunks = readChunks(readAll(chartFile(set, chart)));
    QVERIFY2(!chunks.empty(), "not a complete PNG file");

    // IHDR sBIT pHYs tEXt... <one private chunk> qlRS, one IDAT, IEND, every checksum right.
    QByteArrayList types;
    // Neighbouring tEXt chunks are folded into one entry, since their number is free. A repeated
    // chunk of any other type stays in the list and breaks the count of 8.
    for (const RawChunk &c : chunks) {
        QVERIFY2(c.crcOk, c.type.constData());
        if (types.isEmpty() || types.back() != c.type || c.type != "tEXt")
            types << c.type;
    }
    QCOMPARE(types.size(), 8);
    QCOMPARE(types.mid(0, 4), (QByteArrayList{"IHDR", "sBIT", "pHYs", "tEXt"}));
    QVERIFY2(isPrivateAncillary(types[4]), types[4].constData());
    // The private chunk is found from the end, before qlRS, IDAT and IEND, because the number of
    // tEXt chunks in front of it varies.
    QVERIFY(!chunks[chunks.size() - 4].data.isEmpty());
    QCOMPARE(types.mid(5), (QByteArrayList{"qlRS", "IDAT", "IEND"}));

    const QByteArray &ihdr = chunks[0].data;
    QCOMPARE(ihdr.size(), 13);
    // PNG stores numbers with the high byte first: the width in bytes 0 to 3 of IHDR and the
    // height in bytes 4 to 7.
    QCOMPARE(int(qFromBigEndian<quint32>(ihdr.constData())), size.width());
    QCOMPARE(int(qFromBigEndian<quint32>(ihdr.constData() + 4)), size.height());
    // The length is passed because the expected bytes contain zeros, at which a plain C string
    // would end.
    QCOMPARE(ihdr.mid(8), QByteArray("\x08\x06\x00\x00\x00", 5)); // 8-bit RGBA, not interlaced
    QCOMPARE(chunks[1].data, QByteArray("\x08\x08\x08\x08", 4));

    // Maximum compression shows in the zlib header's level bits.
    const auto idat =
        std::find_if(chunks.begin(), chunks.end(), [](const RawChunk &c) { return c.type == "IDAT"; });
    // The level is in the top two bits of the second zlib byte. 0xDA, for instance, is 11011010 in
    // binary and gives 3, the highest level.
    QCOMPARE(quint8(idat->data[1]) >> 6, 3);

    const QImage &image = m_setCharts[set][chart];
    QCOMPARE(image.size(), size);
    bool red = false;
    for (int y = 0; y < image.height(); ++y) {
        // The bytes are taken as red, green, blue and alpha, four to a pixel, so the decoded image
        // must have that layout in memory.
        const auto *line = reinterpret_cast<const quint8 *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const quint8 *px = line + 4 * x;
            if (px[3] != 255)
                QFAIL(qPrintable(u"transparent pixel at %1, %2"_s.arg(x).arg(y)));
            if (y < 2 && (px[0] != 255 || px[1] != 255 || px[2] != 255))
                QFAIL(qPrintable(u"the hidden top rows are not blank at %1, %2"_s.arg(x).arg(y)));
            // One clearly red pixel in the 70 by 70 corner is enough: red above 150 with green and
            // blue below 80. Grey or black writing cannot meet this.
            if (x < 70 && y < 70 && px[0] > 150 && px[1] < 80 && px[2] < 80)
                red = true;
        }
    }
    QVERIFY2(red, "no red initial at the top left");
}

void TestCommittedAssets::chartRestartPoints_data()
{
    // Restart points are checked on the same 44 charts, so the columns and rows are shared and
    // have to stay in step with chartFormat_data.
    chartFormat_data();
}

void TestCommittedAssets::chartRestartPoints()
{
    QFETCH(QString, set);
    QFETCH(int, chart);
    QFETCH(QSize, size);
    std::vector<RestartPoint> points;
    // An empty answer means that the check found nothing wrong, and the points come back through
    // the pointer.
    const QString fault = checkRestartPoints(readAll(chartFile(set, chart)), &points);
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
    // Parts of equal height, so the threads that inflate them get equal work.
    QList<quint32> rows;
    for (const RestartPoint &p : points)
        rows << p.row;
    QList<quint32> everyInterval;
    // A restart point is due at every 128th row below the top and above the bottom edge. Chart 1,
    // 243 pixels high, has one at 128; chart 2, 1245 high, has nine, the last at row 1152.
    for (int row = 128; row < size.height(); row += 128)
        everyInterval << quint32(row);
    QCOMPARE(rows, everyInterval);
}

void TestCommittedAssets::indexCoversEveryCharacterOnce()
{
    QFETCH(QString, set);
    const std::vector<Entry> &entries = m_setEntries[set];
    QCOMPARE(entries.size(), size_t(3500));
    QSet<QString> seen;
    std::map<int, int> perChart;
    // With 3500 entries in total and no character seen twice, the index holds 3500 different
    // characters. The chart is derived again from the reading, so an entry filed under the wrong
    // letter fails here.
    for (const Entry &e : entries) {
        QCOMPARE(e.character.toUcs4().size(), 1);
        QVERIFY2(!seen.contains(e.character), qPrintable(e.character));
        seen.insert(e.character);
        QVERIFY2(e.chart == chartOfReading(e.reading), qPrintable(e.character + u' ' + e.reading));
        ++perChart[e.chart];
    }
    // Entries must exist for all 22 charts; a chart that lost all its characters would be missing
    // from the map.
    QCOMPARE(perChart.size(), size_t(chartCount));
}

void TestCommittedAssets::indexRectanglesFitAndStayApart()
{
    QFETCH(QString, set);
    const std::vector<Entry> &entries = m_setEntries[set];
    std::map<int, std::vector<QRect>> byChart;
    for (const Entry &e : entries) {
        // The two top rows of a chart are hidden, so no glyph may reach into them. For chart 1
        // this leaves 694 by 241 pixels starting at row 2.
        const QRect visible(QPoint(0, 2), chartSizes[e.chart - 1] - QSize(0, 2));
        for (const QRect &r : {e.print, e.cursive}) {
            QVERIFY2(!r.isEmpty() && visible.contains(r), qPrintable(e.character));
            byChart[e.chart].push_back(r);
        }
        const auto longSide = [](const QRect &r) { return std::max(r.width(), r.height()); };
        // The longer side of the cursive glyph must exceed one and a half times that of the print
        // glyph: a print glyph of 16 pixels needs at least 25, as 50 > 48. Taking the longer side
        // keeps flat characters from failing on their height.
        QVERIFY2(2 * longSide(e.cursive) > 3 * longSide(e.print),
                 qPrintable(e.character + u": cursive not large"_s));
    }
    for (const auto &[chart, rects] : byChart) {
        // Print and cursive rectangles are in one list per chart, so each is compared with every
        // other, including the two of the same character.
        for (size_t i = 0; i < rects.size(); ++i)
            for (size_t j = i + 1; j < rects.size(); ++j)
                QVERIFY2(!rects[i].intersects(rects[j]),
                         qPrintable(u"chart %1: rectangles %2 and %3 overlap"_s.arg(chart).arg(i).arg(j)));
    }
}

void TestCommittedAssets::indexFollowsReadingOrder()
{
    QFETCH(QString, set);
    const std::vector<Entry> &entries = m_setEntries[set];
    for (size_t i = 1; i < entries.size(); ++i) {
        const Entry &a = entries[i - 1];
        const Entry &b = entries[i];
        QVERIFY(a.chart <= b.chart);
        // Order is checked between neighbours on the same chart; the first entry of a new chart
        // has no predecessor there.
        if (a.chart != b.chart)
            continue;
        const QString what = a.character + u' ' + a.reading + u" / "_s + b.character + u' ' + b.reading;
        // The initial is compared before the reading, because on chart 13 the O group follows all
        // of N. Within one letter equal readings are allowed, as several characters may sound
        // alike.
        const QChar la = initialLetter(a.reading);
        const QChar lb = initialLetter(b.reading);
        QVERIFY2(la <= lb, qPrintable(what));
        if (la == lb)
            QVERIFY2(compareReadings(a.reading, b.reading) <= 0, qPrintable(what));
        // On the page: the next pair to the right in the same row, or at the start of a lower row.
        const int dy = b.cursive.center().y() - a.cursive.center().y();
        // Two cursive centres less than 20 pixels apart in height count as one row. With a larger
        // distance the next pair has to lie lower and start further left than the last one, which
        // is what a new row looks like.
        if (std::abs(dy) < 20)
            QVERIFY2(b.print.left() > a.cursive.right(), qPrintable(what));
        else
            QVERIFY2(dy > 0 && b.print.left() < a.print.left(), qPrintable(what));
    }
}

void TestCommittedAssets::everyCellHasInk()
{
    QFETCH(QString, set);
    for (const Entry &e : m_setEntries[set]) {
        const QImage &chart = m_setCharts[set][e.chart];
        const QString what = e.character + u" on chart "_s + QString::number(e.chart);
        QVERIFY2(darkest(chart, e.print) < 140, qPrintable(what + u": print glyph blank"_s));
        const int cursive = darkest(chart, e.cursive);
        // A pale glyph has its darkest pixel between 81 and 199, a normal one below 60. The gap
        // between the two ranges keeps a half-faded normal glyph from passing as either.
        if (e.grey())
            QVERIFY2(cursive > 80 && cursive < 200, qPrintable(what + u": fallback not drawn in grey"_s));
        else
            QVERIFY2(cursive < 60, qPrintable(what + u": cursive glyph blank or faint"_s));
    }
}

// The two kinds of pale cell mean different things, so they look different: the regular-script stand-in
// in a neutral grey, the charts' own hand standing in for another hand in a cool slate.
void TestCommittedAssets::markedCellsTellTheirKind()
{
    QFETCH(QString, set);
    // Indexed by the kind of cell, 0 to 3, though only the pale kinds 1 and 3 are counted.
    int counts[4] = {};
    for (const Entry &e : m_setEntries[set]) {
        if (!e.grey())
            continue;
        const QImage &chart = m_setCharts[set][e.chart];
        // The colour is judged at the darkest pixel. Pixels at the edge of a stroke are blended
        // with the white ground, which would weaken the tint.
        QColor ink = Qt::white;
        for (int y = e.cursive.top(); y <= e.cursive.bottom(); ++y) {
            for (int x = e.cursive.left(); x <= e.cursive.right(); ++x) {
                const QColor c = chart.pixelColor(x, y);
                if (c.lightness() < ink.lightness())
                    ink = c;
            }
        }
        // Blue minus red measures how cool the ink is. A neutral grey gives about 0, while a slate
        // such as red 100 and blue 140 gives 40, above the limit of 30.
        const int tint = ink.blue() - ink.red();
        const QString what =
            e.character + u" on chart "_s + QString::number(e.chart) + u": tint "_s + QString::number(tint);
        if (e.cell == 1)
            QVERIFY2(std::abs(tint) <= 6, qPrintable(what));
        else
            QVERIFY2(tint >= 30, qPrintable(what));
        ++counts[e.cell];
    }
    QVERIFY(counts[1] > 0);
    QCOMPARE(counts[3] > 0, !set.isEmpty());
}

void TestCommittedAssets::chartReadingsFollowTheStandard()
{
    const auto readings = unihan(u"Readings"_s, {u"kTGHZ2013"_s, u"kMandarin"_s, u"kHanyuPinlu"_s});
    QVERIFY2(!readings.isEmpty(), "Unihan from Debian's unicode-data is not installed");
    QHash<QString, QString> overrides;
    for (const QStringList &row : reviewedTable(u"reading_overrides.tsv"_s)) {
        QCOMPARE(row.size(), 3);
        overrides.insert(row[0], row[1]);
    }
    QHash<QString, QStringList> carried;
    const QList<QByteArray> lines = readAll(assets + u"/charts/readings.tsv"_s).split('\n');
    for (const QByteArray &line : lines) {
        const QStringList f = QString::fromUtf8(line).split(u'\t');
        // Only rows of four fields that are not comments count. The second field holds all
        // readings of the character, separated by spaces.
        if (f.size() == 4 && !line.startsWith('#'))
            carried.insert(f[0], f[1].split(u' '));
    }
    int overridden = 0;
    for (const Entry &e : m_entries) {
        const auto &u = readings[e.character];
        ReadingSources sources;
        // An entry has the form 608.040:jiā, and the part after the colon is the reading. A
        // repeated reading is added once, at its first place, because primaryReading settles equal
        // counts by this order.
        for (const QString &entry : u.value(u"kTGHZ2013"_s).split(u' ', Qt::SkipEmptyParts))
            if (!sources.standard.contains(entry.section(u':', 1)))
                sources.standard << entry.section(u':', 1);
        sources.mandarin = u.value(u"kMandarin"_s).split(u' ', Qt::SkipEmptyParts);
        // An item such as zhēng(30) is cut at the bracket into zhēng and 30), and removing the
        // last character leaves the number.
        for (const QString &item : u.value(u"kHanyuPinlu"_s).split(u' ', Qt::SkipEmptyParts))
            sources.frequencies.append({item.section(u'(', 0, 0), item.section(u'(', 1).chopped(1).toInt()});
        const QString what = e.character + u' ' + e.reading;
        QVERIFY2(sources.standard.contains(e.reading), qPrintable(what + u" is not a kTGHZ2013 reading"_s));
        const QString byRule = primaryReading(sources);
        if (overrides.contains(e.character)) {
            ++overridden;
            QVERIFY2(e.reading == overrides[e.character],
                     qPrintable(what + u": the override says otherwise"_s));
            // An override that agrees with the rule is reported. This can happen when new Unihan
            // data change the counts, and the row then has to go from the table.
            QVERIFY2(byRule != e.reading, qPrintable(what + u": the override repeats the rule"_s));
        } else {
            QVERIFY2(e.reading == byRule, qPrintable(what + u": the rule gives "_s + byRule));
        }
        // Every reading stays findable, the chart's first.
        const QStringList all = carried.value(e.character);
        QCOMPARE(all.value(0), e.reading);
        for (const QString &r : std::as_const(sources.standard))
            QVERIFY2(all.contains(r), qPrintable(what + u" lost "_s + r));
    }
    // Each override must have been met on a chart. A row for a character that is not charted
    // leaves the count too low.
    QCOMPARE(overridden, overrides.size());
}

void TestCommittedAssets::everyChartAtFullSize()
{
    for (int chart = 1; chart <= chartCount; ++chart) {
        const std::vector<RawChunk> chunks =
            readChunks(readAll(assets + u"/charts/PNGIMAGE_%1.png"_s.arg(chart)));
        const auto layout =
            std::find_if(chunks.begin(), chunks.end(), [](const RawChunk &c) { return c.type == "qlYt"; });
        QVERIFY(layout != chunks.end());
        const QString text = QString::fromLatin1(layout->data);
        // The layout text records the scale and glyph sizes used, so a chart that was shrunk to
        // fit its fixed size is caught here.
        QVERIFY2(text.contains(u"scale=1.000 print=16px cursive=49px"_s), qPrintable(text));
        if (!text.contains(u"stacked"_s))
            continue;
        // Stacked: each print form stands above its own cursive form.
        for (const Entry &e : m_entries) {
            // In a stacked layout the print glyph must end above the cursive one, and its centre
            // must lie strictly between the cursive glyph's left and right edges.
            if (e.chart != chart)
                continue;
            QVERIFY2(e.print.bottom() < e.cursive.top(), qPrintable(e.character));
            QVERIFY2(e.print.center().x() > e.cursive.left() && e.print.center().x() < e.cursive.right(),
                     qPrintable(e.character));
        }
    }
    // E cannot take two side-by-side rows of ten at full size.
    const std::vector<RawChunk> e = readChunks(readAll(assets + u"/charts/PNGIMAGE_5.png"_s));
    QVERIFY(
        std::any_of(e.begin(), e.end(), [](const RawChunk &c) { return c.data.contains("stacked rows=2"); }));
}

void TestCommittedAssets::legendOnChartsWithMarkedCells()
{
    std::map<int, bool> marked;
    // Reading an absent chart from the map gives false, so a chart becomes marked as soon as one
    // of its cells is of a kind other than 0.
    for (const Entry &e : m_entries)
        marked[e.chart] = marked[e.chart] || e.cell != 0;
    for (int chart = 1; chart <= chartCount; ++chart) {
        const QImage &image = m_charts[chart];
        const std::vector<RawChunk> chunks =
            readChunks(readAll(assets + u"/charts/PNGIMAGE_%1.png"_s.arg(chart)));
        const bool hasLegend = std::any_of(chunks.begin(), chunks.end(), [](const RawChunk &c) {
            return c.type == "qlYt" && c.data.contains("legend=");
        });
        // The legend must be there exactly when the chart has something to explain, so a
        // superfluous legend fails as well as a missing one.
        QCOMPARE(hasLegend, marked[chart]);
        if (!hasLegend)
            continue;
        // The line at the foot holds grey writing and no pair.
        const QRect line(0, image.height() - 17, image.width(), 15);
        // On chart 1, which is 243 pixels high, the strip covers rows 226 to 240 and leaves two
        // rows free below it.
        for (const Entry &e : m_entries)
            QVERIFY2(e.chart != chart || !e.pair().intersects(line), qPrintable(e.character));
        // The limits allow grey only: ink of 40 or darker would be black writing, and 150 or
        // lighter would be too faint.
        const int ink = darkest(image, line);
        QVERIFY2(ink < 150 && ink > 40, qPrintable(u"chart %1: legend ink %2"_s.arg(chart).arg(ink)));
        // Counts the inked pixels along the middle row of the strip. More than 40 are required, so
        // a stray dot or a single mark does not pass for a line of words.
        int inked = 0;
        for (int x = 0; x < image.width(); ++x)
            inked += luminance(image.pixel(x, line.center().y())) < 200 ? 1 : 0;
        QVERIFY2(inked > 40, "the legend line is nearly empty");
    }
}

void TestCommittedAssets::cellsFollowTheTraditionalFormTable()
{
    // The pointers refer into m_entries, which must not be changed while they are in use.
    QHash<QString, const Entry *> byCharacter;
    for (const Entry &e : m_entries)
        byCharacter.insert(e.character, &e);
    QSet<QString> reviewed;
    for (const QStringList &row : reviewedTable(u"traditional_forms.tsv"_s)) {
        QCOMPARE(row.size(), 5);
        const Entry *e = byCharacter.value(row[0]);
        QVERIFY2(e, qPrintable(row[0] + u" is not charted"_s));
        reviewed.insert(row[0]);
        const QString what = row.join(u' ');
        // The row holds the character, the form drawn, the form needed and the verdict, and each
        // verdict fixes the kind of cell. Kept and variant show the font's own glyph, differing in
        // whether it is the needed form; substituted shows the needed form in its place.
        if (row[3] == u"kept") {
            QVERIFY2(e->cell == 0 && e->form == row[1] && row[1] == row[2], qPrintable(what));
        } else if (row[3] == u"variant") {
            QVERIFY2(e->cell == 0 && e->form == row[1] && row[1] != row[2], qPrintable(what));
        } else if (row[3] == u"substituted") {
            QVERIFY2(e->cell == 2 && e->form == row[2] && row[1] != row[2], qPrintable(what));
        } else {
            // The remaining verdict has to be fallback. Its index entry still names the form the
            // font would draw, or nothing where the table has a dash.
            QCOMPARE(row[3], u"fallback"_s);
            QVERIFY2(e->cell == 1 && e->form == (row[1] == u"-" ? QString() : row[1]), qPrintable(what));
        }
    }
    // Whatever needed no review shows its own glyph, or is a stand-in because the font lacks it.
    for (const Entry &e : m_entries) {
        if (!reviewed.contains(e.character))
            QVERIFY2((e.cell == 0 && e.form == e.character) || (e.cell == 1 && e.form.isEmpty()),
                     qPrintable(e.character));
    }
    // Every character with a traditional form other than itself was reviewed (a few more were too).
    const auto variants = unihan(u"Variants"_s, {u"kTraditionalVariant"_s});
    QVERIFY2(!variants.isEmpty(), "Unihan from Debian's unicode-data is not installed");
    int withForm = 0;
    for (const Entry &e : m_entries) {
        // Builds the notation of the Unihan file, as in U+4E66 for 书. The upper case is needed
        // because the conversion gives small hexadecimal letters.
        const QString own = u"U+%1"_s.arg(e.character.toUcs4().front(), 4, 16).toUpper();
        const QStringList forms =
            variants[e.character].value(u"kTraditionalVariant"_s).split(u' ', Qt::SkipEmptyParts);
        // Each form is compared without the source note that may follow a <. Characters whose only
        // traditional form is themselves need no row and are passed over.
        if (std::none_of(forms.begin(), forms.end(),
                         [&](const QString &f) { return f.section(u'<', 0, 0) != own; }))
            continue;
        ++withForm;
        QVERIFY2(reviewed.contains(e.character), qPrintable(e.character));
    }
    // A floor for the number of characters that reached the check. If the Unihan lines were no
    // longer understood, the loop would skip everything and pass.
    QVERIFY2(withForm > 1200, qPrintable(QString::number(withForm)));
}

void TestCommittedAssets::traditionalFormTableHoldsAgainstTheFont()
{
    // The font the program draws its enlarged forms with: the glyphs the charts were drawn from.
    const QRawFont font(readAll(assets + u"/fonts/cursive-subset.ttf"_s), 100);
    QVERIFY(font.isValid());
    // Gives 0 when the font has nothing to draw. That covers a missing character, for which fonts
    // use glyph 0, and a glyph without any outline.
    const auto glyphOf = [&](const QString &character) -> quint32 {
        const QList<quint32> glyphs = font.glyphIndexesForString(character);
        return glyphs.size() == 1 && !font.pathForGlyph(glyphs.front()).isEmpty() ? glyphs.front() : 0;
    };
    for (const QStringList &row : reviewedTable(u"traditional_forms.tsv"_s)) {
        const QString what = row.join(u' ');
        // "-": the font has nothing for the character; otherwise it has a glyph, the one reviewed.
        QVERIFY2((glyphOf(row[0]) == 0) == (row[1] == u"-"), qPrintable(what));
        // The needed form must have a glyph of its own. If it shared the glyph of the character
        // itself, substituting it would change nothing on the chart.
        if (row[3] == u"substituted")
            QVERIFY2(glyphOf(row[2]) != 0 && glyphOf(row[2]) != glyphOf(row[0]), qPrintable(what));
    }
    for (const Entry &e : m_entries) {
        if (e.cell == 0)
            QVERIFY2(glyphOf(e.character) != 0, qPrintable(e.character));
        if (e.cell == 2)
            QVERIFY2(glyphOf(e.form) != 0, qPrintable(e.character));
        if (e.cell == 1 && e.form.isEmpty())
            QVERIFY2(glyphOf(e.character) == 0, qPrintable(e.character));
    }
}

// A few rows of each kind the review found: the index says what a glyph shows and the readings table
// lists the forms as a dictionary does, so that every label can name the form truly.
void TestCommittedAssets::formsAsReviewed_data()
{
    QTest::addColumn<QString>("character");
    QTest::addColumn<int>("cell");
    QTest::addColumn<QString>("shows");       // the index's last column
    QTest::addColumn<QString>("traditional"); // the readings table's forms, in order
    QTest::addColumn<QString>("variants");

    QTest::newRow("the glyph is the traditional form") << u"为"_s << 0 << u"為"_s << u"為"_s << QString();
    QTest::newRow("another traditional form, drawn") << u"党"_s << 0 << u"黨"_s << u"黨"_s << QString();
    QTest::newRow("a simplified form is not its own traditional one")
        << u"办"_s << 0 << u"辦"_s << u"辦"_s << QString();
    // The order of the forms matters: 鹹 is expected ahead of 咸, although the glyph on the chart
    // reads as 咸.
    QTest::newRow("salty first, the character itself after")
        << u"咸"_s << 0 << u"咸"_s << u"鹹 咸"_s << QString();
    QTest::newRow("the glyph reads as the character itself")
        << u"书"_s << 0 << u"书"_s << u"書"_s << QString();
    QTest::newRow("another character, a stand-in") << u"苔"_s << 1 << u"薹"_s << QString() << QString();
    QTest::newRow("a variant of a form in use") << u"只"_s << 0 << u"衹"_s << u"只 隻"_s << u"衹"_s;
    QTest::newRow("a variant where there is no traditional form")
        << u"升"_s << 0 << u"昇"_s << QString() << u"昇"_s;
    QTest::newRow("a lesser variant drawn, the standard form first")
        << u"锈"_s << 0 << u"銹"_s << u"鏽"_s << u"銹"_s;
    QTest::newRow("itself drawn, the standard form first") << u"鳄"_s << 0 << u"鳄"_s << u"鱷"_s << u"鰐"_s;
    QTest::newRow("the main sense's form first") << u"钟"_s << 1 << u"鍾"_s << u"鐘 鍾"_s << QString();
    QTest::newRow("main sense first among several") << u"台"_s << 0 << u"臺"_s << u"臺 檯 颱"_s << QString();
    QTest::newRow("its own traditional form, listed") << u"面"_s << 1 << u"麵"_s << u"面 麵"_s << QString();
    QTest::newRow("no other character among the forms") << u"么"_s << 0 << u"么"_s << u"麼"_s << u"麽"_s;
}

void TestCommittedAssets::formsAsReviewed()
{
    QFETCH(QString, character);
    QFETCH(int, cell);
    QFETCH(QString, shows);
    QFETCH(QString, traditional);
    QFETCH(QString, variants);
    const auto e = std::find_if(m_entries.begin(), m_entries.end(),
                                [&](const Entry &entry) { return entry.character == character; });
    QVERIFY(e != m_entries.end());
    QCOMPARE(e->cell, cell);
    QCOMPARE(e->form, shows);
    QStringList row;
    // The tab after the character makes the comparison cover the whole first field. If no line
    // matches, the row stays empty and the count of 4 fails.
    for (const QByteArray &line : readAll(assets + u"/charts/readings.tsv"_s).split('\n'))
        if (line.startsWith(character.toUtf8() + '\t'))
            row = QString::fromUtf8(line).split(u'\t');
    QCOMPARE(row.size(), 4);
    QCOMPARE(row[2], traditional);
    QCOMPARE(row[3], variants);
}

// The classical set is the default set redrawn: the same characters on the same charts in the same
// order, the same print glyphs in the same places, each cursive glyph centred in the same box.
void TestCommittedAssets::classicalSetKeepsTheDefaultCells()
{
    const std::vector<Entry> &hand = m_setEntries[classical];
    QCOMPARE(hand.size(), m_entries.size());
    // Entries are compared by position, which needs the equal sizes checked before and proves that
    // both indexes have the same order.
    for (size_t i = 0; i < hand.size(); ++i) {
        const Entry &d = m_entries[i];
        const Entry &h = hand[i];
        const QString what = h.character + u" on chart "_s + QString::number(h.chart);
        QVERIFY2(h.character == d.character && h.reading == d.reading && h.chart == d.chart,
                 qPrintable(what));
        QVERIFY2(h.print == d.print, qPrintable(what + u": print glyph moved"_s));
        // One pixel of tolerance is needed because QRect::center rounds: from the same left edge,
        // a width of 48 has its centre at 23 and a width of 49 at 24.
        const QPoint shift = h.cursive.center() - d.cursive.center();
        QVERIFY2(std::abs(shift.x()) <= 1 && std::abs(shift.y()) <= 1,
                 qPrintable(what + u": cursive glyph off the default's centre"_s));
    }
    for (int chart = 1; chart <= chartCount; ++chart) {
        QCOMPARE(m_setCharts[classical][chart].size(), m_charts[chart].size());
        // The layout chunk begins with the default chart's layout, word for word.
        QVERIFY2(layoutChunk(classical, chart).startsWith(layoutChunk(QString(), chart) + u"; hand="_s),
                 qPrintable(layoutChunk(classical, chart)));
    }
}

// What each cell shows is what the hands table says the two hands draw: the classical hand's form; if
// it has none, the default hand's, in grey; if neither has one, the default set's stand-in.
void TestCommittedAssets::classicalCellsFollowTheHandsTable()
{
    const QHash<QString, QString> hand = handColumn(classical);
    const QHash<QString, QString> own = handColumn(u"liu-jian-mao-cao"_s);
    // A missing column would come back empty and make each character look undrawn, so both sizes
    // are checked before any lookup.
    QCOMPARE(hand.size(), 3500);
    QCOMPARE(own.size(), 3500);
    int counts[4] = {};
    for (size_t i = 0; i < m_entries.size(); ++i) {
        const Entry &h = m_setEntries[classical][i];
        const Entry &d = m_entries[i];
        const QString what = h.character + u" cell "_s + QString::number(h.cell) + u' ' + h.form;
        ++counts[h.cell];
        if (!hand[h.character].isEmpty())
            QVERIFY2(h.cell == 0 && h.form == hand[h.character], qPrintable(what));
        else if (!own[h.character].isEmpty())
            QVERIFY2(h.cell == 3 && h.form == own[h.character] && d.cell != 1, qPrintable(what));
        else // the stand-in exactly as the default set draws it
            QVERIFY2(h.cell == 1 && h.form == d.form && d.cell == 1 && h.cursive == d.cursive,
                     qPrintable(what));
    }
    // The branches would also hold for a table with hardly any classical forms, so more than 3000
    // of the 3500 cells must be in the hand itself. Substituted cells must not occur in this set.
    QVERIFY(counts[0] > 3000);
    QVERIFY(counts[3] > 0);
    QCOMPARE(counts[2], 0);
}

// The forms drawn are glyphs of the fonts the program carries: the classical hand's, cut to what it
// draws, and the default hand's subset for the grey ones.
void TestCommittedAssets::classicalFormsFromTheHandsFont()
{
    const QRawFont hand(readAll(assets + u"/fonts/hand-kouzan-sousyo.ttf"_s), 100);
    const QRawFont own(readAll(assets + u"/fonts/cursive-subset.ttf"_s), 100);
    QVERIFY(hand.isValid() && own.isValid());
    // Drawn means exactly one glyph, not glyph 0, which fonts use for missing characters, and with
    // an outline.
    const auto inked = [](const QRawFont &font, const QString &form) {
        const QList<quint32> glyphs = font.glyphIndexesForString(form);
        return glyphs.size() == 1 && glyphs.front() != 0 && !font.pathForGlyph(glyphs.front()).isEmpty();
    };
    for (const Entry &e : m_setEntries[classical]) {
        if (e.cell == 0)
            QVERIFY2(inked(hand, e.form), qPrintable(e.character + u' ' + e.form));
        // A borrowed cell is justified only if the classical font cannot draw the character itself
        // and the default font can draw the form shown.
        if (e.cell == 3)
            QVERIFY2(!inked(hand, e.character) && inked(own, e.form),
                     qPrintable(e.character + u' ' + e.form));
    }
}

// The classical hand's ink sits smaller in its em than the default hand's: drawn at the same pixel size
// its glyphs would look lost in their boxes. Scaled, the typical glyph is as large as the default's.
void TestCommittedAssets::classicalGlyphsAsLargeAsTheDefault()
{
    // Takes the median of the longer sides, so a few very wide or tiny glyphs do not sway it. Only
    // cells of kind 0 count, because the others do not show the font's own glyph for the
    // character.
    const auto median = [](const std::vector<Entry> &entries) {
        std::vector<int> sides;
        for (const Entry &e : entries)
            if (e.cell == 0)
                sides.push_back(std::max(e.cursive.width(), e.cursive.height()));
        std::nth_element(sides.begin(), sides.begin() + sides.size() / 2, sides.end());
        return double(sides[sides.size() / 2]);
    };
    // The two medians may differ by less than 8 percent. Against 49 pixels, 46 passes with 0.94
    // and 45 fails with 0.918.
    const double ratio = median(m_setEntries[classical]) / median(m_entries);
    QVERIFY2(ratio > 0.92 && ratio < 1.08, qPrintable(QString::number(ratio)));
}

// The default set's legend line stays its own; on a chart without one, the legend takes free cells at
// the end of a row, and only a chart whose rows are all full goes without.
void TestCommittedAssets::classicalLegendWhereTheCellsLeaveRoom()
{
    // Reads position and size from the layout text. On chart 1 a legend along the foot would read
    // legendAt=3,226,688x15.
    const QRegularExpression legendAt(u"legendAt=(\\d+),(\\d+),(\\d+)x(\\d+)"_s);
    int without = 0;
    for (int chart = 1; chart <= chartCount; ++chart) {
        const QImage &image = m_setCharts[classical][chart];
        const QRegularExpressionMatch m = legendAt.match(layoutChunk(classical, chart));
        QVERIFY2(m.hasMatch(), qPrintable(QString::number(chart)));
        // A legend that was left out is recorded with no area, which makes the rectangle empty.
        // The checks below use that to tell the two cases apart.
        const QRect legend(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt(),
                           m.captured(4).toInt());
        std::vector<const Entry *> entries;
        bool marked = false;
        for (const Entry &e : m_setEntries[classical]) {
            if (e.chart == chart) {
                entries.push_back(&e);
                marked = marked || e.cell != 0;
            }
        }
        const QString what = u"chart %1"_s.arg(chart);
        if (!marked) {
            QVERIFY2(legend.isEmpty(), qPrintable(what));
            continue;
        }
        if (legend.isEmpty()) {
            // Every row ends at the right margin: no room for one more cell.
            ++without;
            for (const Entry *e : entries) {
                // A cell is the last in its row if no other cell at the same height, to within 20
                // pixels, begins to the right of it.
                const bool lastInRow = std::none_of(entries.begin(), entries.end(), [&](const Entry *o) {
                    return std::abs(o->cursive.center().y() - e->cursive.center().y()) < 20 &&
                           o->print.left() > e->cursive.right();
                });
                // The last cell must end within 66 pixels of the right edge. On chart 5, 682
                // pixels wide, that means beyond column 616.
                if (lastInRow)
                    QVERIFY2(e->cursive.right() > image.width() - 66, qPrintable(what + u' ' + e->character));
            }
            continue;
        }
        QVERIFY2(image.rect().contains(legend), qPrintable(what));
        for (const Entry *e : entries)
            QVERIFY2(!e->pair().intersects(legend), qPrintable(what + u' ' + e->character));
        const int ink = darkest(image, legend);
        QVERIFY2(ink < 150 && ink > 40, qPrintable(what + u": legend ink "_s + QString::number(ink)));
        // The slate mark of the charts' own hand standing in is explained, beside the words.
        const bool borrowed =
            std::any_of(entries.begin(), entries.end(), [](const Entry *e) { return e->cell == 3; });
        // Starts as true when nothing on the chart is borrowed, so the search is skipped and the
        // check passes. Otherwise one pixel with the tint that markedCellsTellTheirKind asks for
        // is enough.
        bool slate = !borrowed;
        for (int y = legend.top(); y <= legend.bottom() && !slate; ++y) {
            for (int x = legend.left(); x <= legend.right() && !slate; ++x) {
                const QColor c = image.pixelColor(x, y);
                slate = c.blue() - c.red() >= 30;
            }
        }
        QVERIFY2(slate, qPrintable(what + u": no mark for the borrowed forms"_s));
        // On a default chart with a legend line, the same line.
        if (layoutChunk(QString(), chart).contains(u"legend="_s))
            QCOMPARE(legend, QRect(3, image.height() - 17, image.width() - 6, 15));
    }
    // At most two charts may do without a legend, so a layout that began to drop legends elsewhere
    // would fail.
    QVERIFY(without < 3); // E and P, whose rows are all full
}

void TestCommittedAssets::banner()
{
    const QByteArray file = readAll(assets + u"/banner.png"_s);
    const std::vector<RawChunk> chunks = readChunks(file);
    QVERIFY(!chunks.empty());
    // Bytes 8 and 9 of IHDR are the bit depth and the colour type: 8 bits with type 6, which is
    // RGB with alpha.
    QCOMPARE(chunks[0].data.mid(8, 2), QByteArray("\x08\x06", 2));
    QString error;
    const QImage image = decodeWithLibpng(file, &error);
    QCOMPARE(image.size(), QSize(871, 105));
    // The limits start reversed, at 871 and -1. Without any dark pixel they stay that way, and the
    // check on the span of the words fails.
    int left = image.width();
    int right = -1;
    qsizetype white = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb c = image.pixel(x, y);
            QCOMPARE(qAlpha(c), 255);
            if (c == qRgb(255, 255, 255))
                ++white;
            if (luminance(c) < 40) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
        }
    }
    // White must cover more than half of the 871 by 105 pixels, which is over 45727 of them.
    QVERIFY2(white > image.width() * image.height() / 2, "not on white");
    // The near-black ink has to begin in the first 200 columns and reach beyond column 670, so a
    // banner with words missing at either end fails.
    QVERIFY2(left < 200 && right > 670, "the words do not span the banner");
}

void TestCommittedAssets::iconPngs_data()
{
    QTest::addColumn<int>("size");
    for (int size : {128, 64, 48, 32, 16})
        QTest::addRow("%d", size) << size;
}

void TestCommittedAssets::iconPngs()
{
    QFETCH(int, size);
    QString error;
    const QImage image = decodeWithLibpng(readAll(assets + u"/icon/quillory_%1.png"_s.arg(size)), &error);
    QVERIFY2(!image.isNull(), qPrintable(error));
    QCOMPARE(image.size(), QSize(size, size));
    // Legible means a light mark on a dark red ground, even at 16 pixels.
    int light = 0;
    int ruby = 0;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const QRgb c = image.pixel(x, y);
            if (qAlpha(c) == 255 && luminance(c) > 200)
                ++light;
            // Ruby means red at least 61 above green and a luminance below 110. The light pixels
            // of the mark cannot also count here, since they need more than 200.
            if (qAlpha(c) == 255 && qRed(c) > qGreen(c) + 60 && luminance(c) < 110)
                ++ruby;
        }
    }
    // The shares scale with the area. At 16 pixels, 12 of the 256 must be light and 128 ruby.
    QVERIFY2(light >= size * size / 20, "too little of the character shows");
    QVERIFY2(ruby >= size * size / 2, "the ground is not ruby");
}

void TestCommittedAssets::iconFileHoldsTheSameImages()
{
    const QByteArray ico = readAll(assets + u"/icon/quillory.ico"_s);
    QVERIFY(ico.size() > 6);
    // Icon files store numbers with the low byte first, the opposite of PNG, so these helpers
    // differ from the reads in chartFormat.
    const auto u16 = [&](qsizetype at) { return int(qFromLittleEndian<quint16>(ico.constData() + at)); };
    const auto u32 = [&](qsizetype at) { return qint64(qFromLittleEndian<quint32>(ico.constData() + at)); };
    // The six header bytes are a reserved 0, the type 1 for an icon, and the number of images.
    QCOMPARE(u16(0), 0);
    QCOMPARE(u16(2), 1);
    QCOMPARE(u16(4), 5);
    int i = 0;
    for (int size : {128, 64, 48, 32, 16}) {
        // Directory entries of 16 bytes follow the header, so the first starts at 6 and the fifth
        // at 70. Their order must be from 128 down to 16.
        const qsizetype entry = 6 + 16 * i++;
        QCOMPARE(int(quint8(ico[entry])), size);
        QCOMPARE(int(quint8(ico[entry + 1])), size);
        QCOMPARE(u16(entry + 6), 32);
        const qint64 length = u32(entry + 8);
        const qint64 offset = u32(entry + 12);
        // The mask has one bit per pixel, and each row is padded to a multiple of 32 bits. At 48
        // pixels a row takes 8 bytes and the mask 384.
        const qint64 maskBytes = ((size + 31) / 32) * 4 * size;
        // The image consists of a 40-byte header, four bytes per pixel and the mask. For 16 pixels
        // that is 40 + 1024 + 64 = 1128 bytes.
        QCOMPARE(length, 40 + 4 * size * size + maskBytes);
        // The end is checked against the file size first, because the reads below use raw offsets
        // into the data.
        QVERIFY(offset + length <= ico.size());
        // An uncompressed 32-bit bitmap, colour rows then mask rows, bottom row first.
        QCOMPARE(u32(offset), 40);
        QCOMPARE(u32(offset + 4), size);
        // The height in the bitmap header is doubled, as the format counts the colour rows and the
        // mask rows together.
        QCOMPARE(u32(offset + 8), 2 * size);
        QCOMPARE(u16(offset + 14), 32);
        QCOMPARE(u32(offset + 16), 0);

        QString error;
        const QImage png = decodeWithLibpng(readAll(assets + u"/icon/quillory_%1.png"_s.arg(size)), &error);
        QCOMPARE(png.size(), QSize(size, size));
        for (int y = 0; y < size; ++y) {
            for (int x = 0; x < size; ++x) {
                // Rows are stored from the bottom up, so the row is mirrored. In the 16-pixel
                // image the top left pixel lies 40 + 4 * 240 = 1000 bytes after the offset.
                const char *bgra = ico.constData() + offset + 40 + 4 * ((size - 1 - y) * size + x);
                const QRgb c = png.pixel(x, y);
                // The four bytes are stored as blue, green, red and alpha, so they are put back in
                // order before they are compared with the PNG pixel.
                const QRgb stored = qRgba(quint8(bgra[2]), quint8(bgra[1]), quint8(bgra[0]), quint8(bgra[3]));
                if (c != stored)
                    QFAIL(qPrintable(u"%1 px: pixel %2, %3 differs from the PNG"_s.arg(size).arg(x).arg(y)));
            }
        }
    }
}

// QRawFont needs a GUI application object, and QTEST_MAIN creates one before the tests run.
QTEST_MAIN(TestCommittedAssets)
#include "tst_committed_assets.moc"
