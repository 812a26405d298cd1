#include "chart_layout.h"

#include <QTest>

#include <algorithm>
#include <cmath>
#include <numeric>

using namespace Qt::StringLiterals;

class TestChartLayout : public QObject {
    Q_OBJECT

private slots:
    void fits_data();
    void fits();
    void refuses_data();
    void refuses();
    void eachGroupStartsARowWithItsHeading();
};

void TestChartLayout::fits_data()
{
    QTest::addColumn<QList<int>>("groups");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("rows");
    QTest::addColumn<bool>("fullSize");

    QTest::newRow("smallest chart, E") << QList<int>{23} << QSize(682, 154) << 3 << false;
    QTest::newRow("largest chart, Z") << QList<int>{291} << QSize(692, 2015) << 30 << true;
    QTest::newRow("tightest full-size chart, P") << QList<int>{111} << QSize(691, 702) << 12 << true;
    QTest::newRow("N with the O group") << QList<int>{74, 7} << QSize(689, 563) << 9 << true;
    QTest::newRow("row exactly full with heading") << QList<int>{9} << QSize(690, 80) << 1 << true;
    QTest::newRow("one more wraps") << QList<int>{10} << QSize(690, 140) << 2 << true;
    QTest::newRow("few characters, tall chart") << QList<int>{3} << QSize(690, 900) << 1 << true;
}

void TestChartLayout::fits()
{
    QFETCH(QList<int>, groups);
    QFETCH(QSize, size);
    QFETCH(int, rows);
    QFETCH(bool, fullSize);

    const LayoutStyle style;
    const ChartLayout layout = layoutChart(std::vector<int>(groups.begin(), groups.end()), size, style);
    QCOMPARE(layout.rows, rows);
    QCOMPARE(layout.headings.size(), size_t(groups.size()));
    QCOMPARE(layout.pairs.size(), size_t(std::accumulate(groups.begin(), groups.end(), 0)));
    QCOMPARE(layout.scale == 1.0, fullSize);
    QVERIFY(layout.scale >= style.minScale);
    if (fullSize) {
        QCOMPARE(layout.cursiveFontPx, style.cursiveFontPx);
        QCOMPARE(layout.printFontPx, style.printFontPx);
    }

    // Every cell the same size, inside the chart, clear of the two hidden top rows, none overlapping.
    std::vector<QRect> cells(layout.headings);
    for (const PairBoxes &p : layout.pairs) {
        cells.push_back(p.cell);
        QVERIFY(p.cell.contains(p.print));
        QVERIFY(p.cell.contains(p.cursive));
        QVERIFY(!p.print.intersects(p.cursive));
        QVERIFY2(p.cursive.width() > 2 * p.print.width(), "the cursive form is the large one");
    }
    const QRect chart(QPoint(0, 2), QPoint(size.width() - 1, size.height() - 1));
    for (size_t i = 0; i < cells.size(); ++i) {
        QCOMPARE(cells[i].size(), cells.front().size());
        QVERIFY2(chart.contains(cells[i]), qPrintable(QStringLiteral("cell %1 outside").arg(i)));
        for (size_t j = i + 1; j < cells.size(); ++j)
            QVERIFY2(!cells[i].intersects(cells[j]),
                     qPrintable(QStringLiteral("cells %1, %2").arg(i).arg(j)));
    }

    // Reading order: left to right, then the next row down.
    for (size_t i = 1; i < layout.pairs.size(); ++i) {
        const QRect a = layout.pairs[i - 1].cell;
        const QRect b = layout.pairs[i].cell;
        QVERIFY(b.top() > a.bottom() || (b.top() == a.top() && b.left() > a.right()));
    }

    // Rows spread evenly: equal steps to within rounding, and the last row near the bottom.
    std::vector<int> tops;
    for (const QRect &c : cells)
        tops.push_back(c.top());
    std::sort(tops.begin(), tops.end());
    tops.erase(std::unique(tops.begin(), tops.end()), tops.end());
    QCOMPARE(int(tops.size()), rows);
    for (size_t i = 2; i < tops.size(); ++i)
        QVERIFY(std::abs((tops[i] - tops[i - 1]) - (tops[i - 1] - tops[i - 2])) <= 1);
    const int bottomGap = size.height() - (tops.back() + cells.front().height());
    QVERIFY2(bottomGap <= layout.pitchY - cells.front().height() + 3, "rows bunched at the top");
}

void TestChartLayout::refuses_data()
{
    QTest::addColumn<QList<int>>("groups");
    QTest::addColumn<QSize>("size");

    QTest::newRow("Z's characters in a third of its height") << QList<int>{291} << QSize(692, 600);
    QTest::newRow("too narrow for the columns") << QList<int>{20} << QSize(400, 2000);
    QTest::newRow("nothing to draw") << QList<int>{} << QSize(690, 500);
    QTest::newRow("an empty group") << QList<int>{5, 0} << QSize(690, 500);
}

void TestChartLayout::refuses()
{
    QFETCH(QList<int>, groups);
    QFETCH(QSize, size);
    try {
        layoutChart(std::vector<int>(groups.begin(), groups.end()), size);
        QFAIL("laid out what does not fit");
    } catch (const LayoutError &e) {
        // The message names the chart size, so a failing generator run says which chart broke.
        const QString message = QString::fromStdString(e.what());
        QVERIFY2(message.contains(u"%1 x %2"_s.arg(size.width()).arg(size.height())), e.what());
    }
}

void TestChartLayout::eachGroupStartsARowWithItsHeading()
{
    const ChartLayout layout = layoutChart({74, 7}, QSize(689, 563));
    const QRect lastN = layout.pairs[73].cell;
    const QRect firstO = layout.pairs[74].cell;
    QCOMPARE(layout.headings[1].left(), layout.headings[0].left());
    QVERIFY(layout.headings[1].top() > lastN.bottom());
    QCOMPARE(firstO.top(), layout.headings[1].top());
    QVERIFY(firstO.left() > layout.headings[1].right());
}

QTEST_APPLESS_MAIN(TestChartLayout)
#include "tst_chart_layout.moc"
