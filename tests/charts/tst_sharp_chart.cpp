#include "charts/chart_catalogue.h"
#include "charts/sharp_chart.h"
#include "core/app_error.h"
#include "hands/hands.h"
#include "index/character_data.h"
#include "index/character_index.h"

#include <QFile>
#include <QTest>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

int luminance(QRgb c)
{
    return (qRed(c) * 299 + qGreen(c) * 587 + qBlue(c) * 114) / 1000;
}

// The bounds of the pixels darker than `below` inside the area.
QRect inkBounds(const QImage &image, const QRect &area, int below)
{
    QRect ink;
    const QRect clipped = area.intersected(image.rect());
    for (int y = clipped.top(); y <= clipped.bottom(); ++y) {
        for (int x = clipped.left(); x <= clipped.right(); ++x) {
            if (luminance(image.pixel(x, y)) < below)
                ink |= QRect(x, y, 1, 1);
        }
    }
    return ink;
}

QRect doubled(const QRect &r)
{
    return QRect(r.topLeft() * 2, r.size() * 2);
}

// Mean difference of luminance between two images of one size.
double meanDifference(const QImage &a, const QImage &b, QPoint shift = {})
{
    double sum = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QPoint p = QPoint(x, y) + shift;
            const QRgb other = b.rect().contains(p) ? b.pixel(p) : qRgb(255, 255, 255);
            sum += std::abs(luminance(a.pixel(x, y)) - luminance(other));
        }
    }
    return sum / (double(a.width()) * a.height());
}

} // namespace

class TestSharpChart : public QObject {
    Q_OBJECT

private slots:
    void magnifiesTheCommittedChart_data();
    void magnifiesTheCommittedChart();
    void recordOfTheChartFile_data();
    void recordOfTheChartFile();
    void unknownChartThrows();

private:
    CharacterData m_data;
};

void TestSharpChart::magnifiesTheCommittedChart_data()
{
    QTest::addColumn<QString>("set");
    QTest::addColumn<int>("chart");
    const QString classical = classicalHandKey();
    QTest::newRow("A, shrunk to fit") << defaultChartSet() << 1;
    QTest::newRow("L, stand-ins and a legend line") << defaultChartSet() << 11;
    QTest::newRow("classical E, stacked") << classical << 5;
    QTest::newRow("classical L, both kinds of marked cell") << classical << 11;
    QTest::newRow("classical Z, the largest") << classical << 22;
}

// The sharp chart is the committed one at twice the size: every glyph on the index's boxes doubled, so
// that a point on the screen lands on the same pair, and the whole picture the same once shrunk back.
void TestSharpChart::magnifiesTheCommittedChart()
{
    QFETCH(QString, set);
    QFETCH(int, chart);
    const QImage one = loadChart(set, chart);
    const QImage sharp = paintSharpChart(set, chart, 2);
    QCOMPARE(sharp.size(), one.size() * 2);
    QCOMPARE(sharp.devicePixelRatio(), 2.0);
    QCOMPARE(sharp.deviceIndependentSize().toSize(), one.size());

    const CharacterIndex *index = m_data.index(set);
    QVERIFY(index);
    int cells = 0;
    for (int i = 0; i < index->size(); ++i) {
        const CharacterEntry &e = index->at(i);
        if (e.chart != chart || e.fallback || e.borrowed)
            continue;
        ++cells;
        // The glyph's ink where the committed chart has it, twice as far from the corner: a point on the
        // screen lands on the same pair at either scale. A hairline the committed chart draws too pale to
        // count may count at twice the size: three chart pixels of leeway.
        const QRect box = doubled(e.cursive);
        const QRect ink = inkBounds(sharp, box.adjusted(-3, -3, 3, 3), 160);
        const QRect committed = doubled(inkBounds(one, e.cursive.adjusted(-1, -1, 1, 1), 160));
        const QString what =
            e.character + u" at "_s + QString::number(box.x()) + u',' + QString::number(box.y());
        QVERIFY2(!ink.isEmpty() && !committed.isEmpty(), qPrintable(what + u": no ink"_s));
        QVERIFY2(std::abs(ink.left() - committed.left()) <= 6 && std::abs(ink.top() - committed.top()) <= 6 &&
                     std::abs(ink.right() - committed.right()) <= 6 &&
                     std::abs(ink.bottom() - committed.bottom()) <= 6,
                 qPrintable(what + u": ink at "_s + QString::number(ink.x()) + u',' +
                            QString::number(ink.y()) + u", committed at "_s + QString::number(committed.x()) +
                            u',' + QString::number(committed.y())));
        QVERIFY2(box.adjusted(-3, -3, 3, 3).contains(ink), qPrintable(what + u": ink outside its box"_s));
        const QRect print = inkBounds(sharp, doubled(e.print).adjusted(-3, -3, 3, 3), 150);
        QVERIFY2(doubled(e.print).adjusted(-3, -3, 3, 3).contains(print) && print.width() > e.print.width(),
                 qPrintable(what + u": print glyph"_s));
    }
    QVERIFY(cells > 10);

    // Shrunk back it is the committed chart, much closer than the chart is to itself two pixels off.
    const QImage back = sharp.scaled(one.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const double same = meanDifference(back, one);
    const double shifted = meanDifference(one, one, QPoint(2, 0));
    QVERIFY2(same < shifted / 3, qPrintable(u"%1 against %2"_s.arg(same).arg(shifted)));
}

void TestSharpChart::recordOfTheChartFile_data()
{
    QTest::addColumn<QByteArray>("png");
    QTest::addColumn<bool>("read");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("legendLine");
    QTest::addColumn<bool>("otherHandSize");

    const QByteArray a = chartResourceBytes(chartResourceName(1));
    const QByteArray l = chartResourceBytes(chartResourceName(11));
    const QByteArray classicalL = chartResourceBytes(classicalHandKey(), chartResourceName(11));
    QTest::newRow("A, no legend line") << a << true << QSize(694, 243) << false << false;
    QTest::newRow("L, a legend line") << l << true << QSize(690, 1629) << true << false;
    QTest::newRow("classical L, its hand's size") << classicalL << true << QSize(690, 1629) << true << true;
    // The record sits before the image data: cut there, nothing is left to read it from.
    QTest::newRow("cut before the record") << a.left(40) << false << QSize() << false << false;
    QTest::newRow("not a PNG") << QByteArray("GIF89a and more bytes than a PNG header has") << false
                               << QSize() << false << false;
    QByteArray lying = a;
    lying[8] = char(0x7f); // IHDR's length far past the file's end
    QTest::newRow("a chunk longer than the file") << lying << false << QSize() << false << false;
    QFile banner(QStringLiteral(QUILLORY_SOURCE_DIR "/assets/banner.png"));
    QVERIFY(banner.open(QIODevice::ReadOnly));
    QTest::newRow("a PNG without the record") << banner.readAll() << false << QSize() << false << false;
}

void TestSharpChart::recordOfTheChartFile()
{
    QFETCH(QByteArray, png);
    QFETCH(bool, read);
    ChartRecord record;
    QCOMPARE(readChartRecord(png, &record), read);
    if (!read)
        return;
    QFETCH(QSize, size);
    QFETCH(bool, legendLine);
    QFETCH(bool, otherHandSize);
    QCOMPARE(QSize(record.width, record.height), size);
    QCOMPARE(record.legendLine, legendLine);
    // The classical hand's ink sits smaller in its em: it is drawn larger than the charts' own.
    QCOMPARE(record.handSize != 1.0, otherHandSize);
    QVERIFY(record.handSize >= 1.0 && record.handSize < 2.0);
}

void TestSharpChart::unknownChartThrows()
{
    QVERIFY_THROWS_EXCEPTION(AppError, paintSharpChart(defaultChartSet(), 23, 2));
    QVERIFY_THROWS_EXCEPTION(AppError, paintSharpChart(u"no-such-hand"_s, 1, 2));
}

QTEST_MAIN(TestSharpChart)
#include "tst_sharp_chart.moc"
