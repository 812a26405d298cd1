/*
 * Lays out charts from group sizes and a chart size and checks the resulting rectangles, without
 * drawing anything. The table-driven tests take their cases from the matching _data slots through
 * named columns. The fitting cases check counts and scale first, then the boxes within a cell,
 * then the cells against each other and the chart's edges, and last the spacing of the rows. Other
 * tests cover sizes that must be refused, where a second group starts, and the free cells offered
 * to a legend.
 */
#include "charts/chart_layout.h"

#include <QTest>

#include <algorithm>
#include <cmath>
#include <numeric>

using namespace Qt::StringLiterals;

// Qt Test runs the private slots as tests, and a slot whose name ends in _data runs before its
// namesake to fill the table. Column names and types there must match the QFETCH lines, or the
// test aborts.
class TestChartLayout : public QObject {
    Q_OBJECT

private slots:
    void fits_data();
    void fits();
    void refuses_data();
    void refuses();
    void eachGroupStartsARowWithItsHeading();
    void legendRoomsInFreeCells_data();
    void legendRoomsInFreeCells();
};

void TestChartLayout::fits_data()
{
    QTest::addColumn<QList<int>>("groups");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("legend");
    QTest::addColumn<int>("rows");
    QTest::addColumn<bool>("fullSize");
    QTest::addColumn<bool>("stacked");

    // The heading takes a cell too: 23 pairs and one heading are 24 cells, twelve in each of the
    // two rows.
    QTest::newRow("smallest chart, E, stacked")
        << QList<int>{23} << QSize(682, 154) << false << 2 << true << true;
    // Four pixels less height than the case above changes the outcome to three unstacked rows at
    // reduced scale.
    QTest::newRow("too low to stack, shrunk")
        << QList<int>{23} << QSize(682, 150) << false << 3 << false << false;
    // Each group begins its own row, so 12 and 6 cells take two rows.
    QTest::newRow("a second group stacks too")
        << QList<int>{11, 5} << QSize(682, 154) << false << 2 << true << true;
    QTest::newRow("largest chart, Z, with legend")
        << QList<int>{294} << QSize(692, 2015) << true << 30 << true << false;
    QTest::newRow("tightest full-size chart, M, with legend")
        << QList<int>{146} << QSize(689, 902) << true << 15 << true << false;
    // With ten cells a row, 74 cells take eight rows and the second group's 8 cells take a ninth.
    QTest::newRow("N with the O group")
        << QList<int>{73, 7} << QSize(689, 563) << false << 9 << true << false;
    // Nine pairs and the heading fill ten cells exactly; the next case has eleven and needs a
    // second row.
    QTest::newRow("row exactly full with heading")
        << QList<int>{9} << QSize(690, 80) << false << 1 << true << false;
    QTest::newRow("one more wraps") << QList<int>{10} << QSize(690, 140) << false << 2 << true << false;
    QTest::newRow("few characters, tall chart")
        << QList<int>{3} << QSize(690, 900) << false << 1 << true << false;
}

void TestChartLayout::fits()
{
    QFETCH(QList<int>, groups);
    QFETCH(QSize, size);
    QFETCH(bool, legend);
    QFETCH(int, rows);
    QFETCH(bool, fullSize);
    QFETCH(bool, stacked);

    const LayoutStyle style;
    const ChartLayout layout =
        layoutChart(std::vector<int>(groups.begin(), groups.end()), size, style, legend);
    QCOMPARE(layout.rows, rows);
    QCOMPARE(layout.stacked, stacked);
    QCOMPARE(layout.headings.size(), size_t(groups.size()));
    QCOMPARE(layout.pairs.size(), size_t(std::accumulate(groups.begin(), groups.end(), 0)));
    // Compared exactly, so any shrinking, however slight, counts as not full size.
    QCOMPARE(layout.scale == 1.0, fullSize);
    QVERIFY(layout.scale >= style.minScale);
    if (fullSize) {
        QCOMPARE(layout.cursiveFontPx, style.cursiveFontPx);
        QCOMPARE(layout.printFontPx, style.printFontPx);
        // Every full-size chart's cursive boxes are alike, stacked or not.
        for (const PairBoxes &p : layout.pairs)
            QCOMPARE(p.cursive.size(), QSize(style.cellWidth - style.printBox - style.gap, style.cellHeight));
    }
    for (const PairBoxes &p : layout.pairs) {
        // QRect's right and bottom are the last pixels inside, so a strict comparison already
        // means that the boxes share no pixel.
        if (stacked)
            QVERIFY2(p.print.bottom() < p.cursive.top() && p.print.left() > p.cursive.left() &&
                         p.print.right() < p.cursive.right(),
                     "the print form stands above its cursive box");
        else
            QVERIFY2(p.print.right() < p.cursive.left() && p.print.top() >= p.cursive.top(),
                     "the print form stands beside the top of its cursive box");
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
    // Built from two inclusive corners, hence the minus ones; starting at y = 2 leaves out the
    // hidden rows.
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
        // A pair either lies wholly below the one before it or shares its top and lies to its
        // right.
        QVERIFY(b.top() > a.bottom() || (b.top() == a.top() && b.left() > a.right()));
    }

    // Rows spread evenly: equal steps to within rounding, and the last row near the bottom.
    std::vector<int> tops;
    for (const QRect &c : cells)
        tops.push_back(c.top());
    std::sort(tops.begin(), tops.end());
    // Removing repeats needs the sorted order from the line before; what remains is one top for
    // each row, headings included.
    tops.erase(std::unique(tops.begin(), tops.end()), tops.end());
    QCOMPARE(int(tops.size()), rows);
    // Compares neighbouring steps: tops at 2, 62 and 123 give steps of 60 and 61, which pass. With
    // fewer than three rows there is nothing to compare.
    for (size_t i = 2; i < tops.size(); ++i)
        QVERIFY(std::abs((tops[i] - tops[i - 1]) - (tops[i - 1] - tops[i - 2])) <= 1);
    QCOMPARE(!layout.legend.isEmpty(), legend);
    // The rows may use the height down to the legend, or down to the chart's edge without one.
    const int foot = legend ? layout.legend.top() : size.height();
    if (legend) {
        QVERIFY(chart.contains(layout.legend));
        QVERIFY2(layout.legend.bottom() >= size.height() - 3, "the legend sits at the foot");
        QVERIFY(layout.legend.height() >= 12 && layout.legend.width() > size.width() / 2);
        for (const QRect &c : cells)
            QVERIFY2(!c.intersects(layout.legend), "a cell on the legend line");
    }
    // The space under the last row may exceed the gap between two rows by at most three pixels.
    const int bottomGap = foot - (tops.back() + cells.front().height());
    QVERIFY2(bottomGap <= layout.pitchY - cells.front().height() + 3, "rows bunched at the top");
}

void TestChartLayout::refuses_data()
{
    QTest::addColumn<QList<int>>("groups");
    QTest::addColumn<QSize>("size");

    // At ten cells a row, 292 cells would need 30 rows, leaving only 20 pixels for each.
    QTest::newRow("Z's characters in a third of its height") << QList<int>{291} << QSize(692, 600);
    QTest::newRow("too narrow for the columns") << QList<int>{20} << QSize(400, 2000);
    QTest::newRow("nothing to draw") << QList<int>{} << QSize(690, 500);
    // One empty group is enough for a refusal, even beside a group that would fit.
    QTest::newRow("an empty group") << QList<int>{5, 0} << QSize(690, 500);
}

void TestChartLayout::refuses()
{
    QFETCH(QList<int>, groups);
    QFETCH(QSize, size);
    try {
        layoutChart(std::vector<int>(groups.begin(), groups.end()), size);
        // Reached only if no exception came; an exception of another type would not be caught
        // below.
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
    // Pairs of all groups stand in one sequence, so with 74 in the first group, index 73 is its
    // last and 74 opens the second.
    const QRect lastN = layout.pairs[73].cell;
    const QRect firstO = layout.pairs[74].cell;
    QCOMPARE(layout.headings[1].left(), layout.headings[0].left());
    QVERIFY(layout.headings[1].top() > lastN.bottom());
    QCOMPARE(firstO.top(), layout.headings[1].top());
    QVERIFY(firstO.left() > layout.headings[1].right());
}

void TestChartLayout::legendRoomsInFreeCells_data()
{
    QTest::addColumn<QList<int>>("groups");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QList<int>>("freeCells"); // of each room, in the order offered

    // Rows of ten cells, the heading first.
    QTest::newRow("last row preferred though narrower")
        << QList<int>{5, 6} << QSize(690, 300) << QList<int>{3, 4};
    // The rows hold 3, 8, 10 and 5 cells, leaving 7, 2, 0 and 5 free. The last row's 5 comes
    // first, then 7 and 2; the full row offers no room.
    QTest::newRow("then the others, widest first")
        << QList<int>{2, 7, 9, 4} << QSize(690, 320) << QList<int>{5, 7, 2};
    // Here 4, 7 and 20 cells leave 6 and 3 free, and the last group fills both its rows.
    QTest::newRow("last row full: the widest first")
        << QList<int>{3, 6, 19} << QSize(690, 400) << QList<int>{6, 3};
    QTest::newRow("every row full: no room") << QList<int>{19, 9} << QSize(690, 300) << QList<int>{};
    QTest::newRow("E, stacked and full") << QList<int>{23} << QSize(682, 154) << QList<int>{};
}

void TestChartLayout::legendRoomsInFreeCells()
{
    QFETCH(QList<int>, groups);
    QFETCH(QSize, size);
    QFETCH(QList<int>, freeCells);
    const LayoutStyle style;
    const ChartLayout layout = layoutChart(std::vector<int>(groups.begin(), groups.end()), size, style);
    const std::vector<QRect> rooms = legendRooms(layout, size, style);
    QCOMPARE(rooms.size(), size_t(freeCells.size()));
    std::vector<QRect> cells(layout.headings);
    for (const PairBoxes &p : layout.pairs)
        cells.push_back(p.cell);
    for (size_t i = 0; i < rooms.size(); ++i) {
        const QRect &room = rooms[i];
        // As wide as the free cells, give or take the gaps between them, as tall as a cell, inside the
        // margins and clear of every cell.
        const int spanned = int(std::lround(room.width() / layout.pitchX));
        // Rounding absorbs the missing gap: with a pitch of 68, a room 198 wide gives 2.9 and
        // counts as three cells.
        QVERIFY2(spanned == freeCells[int(i)], qPrintable(u"room %1 spans %2 cells"_s.arg(i).arg(spanned)));
        QCOMPARE(room.height(), cells.front().height());
        QVERIFY(room.left() >= style.marginX && room.right() < size.width() - style.marginX);
        for (const QRect &c : cells)
            QVERIFY2(!c.intersects(room), "a room over a cell");
    }
}

// Runs without creating an application object, so the layout code tested here has to work without
// one.
QTEST_APPLESS_MAIN(TestChartLayout)
#include "tst_chart_layout.moc"
