/*
 * Computes where the cells of a chart go, and which free areas could hold a legend. layoutChart
 * first settles rows, pitch and scale, choosing between the side-by-side and the stacked grid, and
 * only then places the rectangles row by row. legendRooms works from that finished layout, so it
 * needs the same chart size and style. Input that cannot be laid out ends in a LayoutError, never
 * in a partial layout.
 */
#include "charts/chart_layout.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace {

// Rounds down so that a shrunk box never outgrows its share, but keeps at least one pixel: 66 at
// 0.87 is 57.42 and gives 57.
int scaled(int value, double scale)
{
    return std::max(1, int(std::floor(value * scale)));
}

} // namespace

QString ChartLayout::describe() const
{
    // arg() fills the lowest marker still open, so the prefix, passed last, is numbered 9 although
    // it stands first in the text.
    return QStringLiteral("%9rows=%1 pitch=%2x%3 scale=%4 print=%5px cursive=%6px cell=%7x%8")
        .arg(rows)
        .arg(pitchX, 0, 'f', 3)
        .arg(pitchY, 0, 'f', 3)
        .arg(scale, 0, 'f', 3)
        .arg(printFontPx)
        .arg(cursiveFontPx)
        .arg(pairs.empty() ? 0 : pairs.front().cell.width())
        .arg(pairs.empty() ? 0 : pairs.front().cell.height())
        .arg(QString::fromLatin1(stacked ? "stacked " : "") +
             (legend.isEmpty() ? QString() : QStringLiteral("legend=%1 ").arg(legend.height())));
}

ChartLayout layoutChart(const std::vector<int> &groupSizes, QSize chartSize, const LayoutStyle &style,
                        bool withLegend)
{
    const auto fail = [&](const QString &why) {
        throw LayoutError(QStringLiteral("cannot lay out %1 groups into %2 x %3: %4")
                              .arg(groupSizes.size())
                              .arg(chartSize.width())
                              .arg(chartSize.height())
                              .arg(why)
                              .toStdString());
    };
    if (groupSizes.empty())
        fail(QStringLiteral("nothing to lay out"));
    if (std::any_of(groupSizes.begin(), groupSizes.end(), [](int n) { return n < 1; }))
        fail(QStringLiteral("empty group"));
    if (style.columns < 2)
        fail(QStringLiteral("need at least two columns"));

    // Rounds up to whole rows and has to agree with the wrapping in the placement loop below. With
    // 10 columns, 9 pairs and their heading take one row, 10 pairs take two.
    const auto rowsFor = [&](int columns) {
        int rows = 0;
        for (int n : groupSizes)
            rows += (n + 1 + columns - 1) / columns; // +1 for the heading cell
        return rows;
    };
    const double usableWidth = chartSize.width() - 2.0 * style.marginX;
    const double usableHeight = chartSize.height() - double(style.topClear) - style.bottomMargin -
                                (withLegend ? style.legendHeight : 0);

    ChartLayout layout;
    if (withLegend)
        layout.legend = QRect(style.marginX, chartSize.height() - style.bottomMargin - style.legendHeight,
                              chartSize.width() - 2 * style.marginX, style.legendHeight);
    layout.rows = rowsFor(style.columns);
    layout.pitchX = usableWidth / style.columns;
    layout.pitchY = usableHeight / layout.rows;
    const double fitX = (layout.pitchX - style.minGapX) / style.cellWidth;
    const double fitY = (layout.pitchY - style.minGapY) / style.cellHeight;
    // The tighter direction decides, and 1.0 caps it, so cells are never enlarged. With the
    // default style a chart 610 wide has a pitch of 60.4, and (60.4 - 2) / 66 gives about 0.885.
    layout.scale = std::min({1.0, fitX, fitY});

    const int cursiveWidth = style.cellWidth - style.printBox - style.gap;
    const int stackedHeight = style.printBox + style.stackedGap + style.cellHeight;
    if (layout.scale < 1.0) {
        const int rows = rowsFor(style.stackedColumns);
        const double pitchX = usableWidth / style.stackedColumns;
        const double pitchY = usableHeight / rows;
        // Stacking is taken only if it fits unshrunk. At 610 wide, 12 columns give a pitch of
        // 50.33, which less the gap of 2 still holds the 48-pixel cursive box; the height must fit
        // as well.
        if (pitchX - style.minGapX >= cursiveWidth && pitchY - style.minGapY >= stackedHeight) {
            layout.stacked = true;
            layout.rows = rows;
            layout.pitchX = pitchX;
            layout.pitchY = pitchY;
            layout.scale = 1.0;
        }
    }
    // Tested after the stacked attempt, so a small side-by-side scale is refused only when
    // stacking did not fit either.
    if (layout.scale < style.minScale)
        fail(QStringLiteral("glyphs would shrink to %1 of their size (at least %2 needed)")
                 .arg(layout.scale, 0, 'f', 3)
                 .arg(style.minScale, 0, 'f', 2));

    const double s = layout.scale;
    const int cellW = layout.stacked ? cursiveWidth : scaled(style.cellWidth, s);
    const int cellH = layout.stacked ? stackedHeight : scaled(style.cellHeight, s);
    const int printBox = scaled(style.printBox, s);
    const int gap = scaled(style.gap, s);
    layout.printFontPx = scaled(style.printFontPx, s);
    layout.cursiveFontPx = scaled(style.cursiveFontPx, s);
    const int columns = layout.stacked ? style.stackedColumns : style.columns;

    // Centres the cell in its pitch. Each position is rounded from the exact product, so rounding
    // errors do not add up along a row, and all cells of a row get the same top, by which
    // legendRooms groups them.
    const auto cellAt = [&](int row, int col) {
        const int x = style.marginX + int(std::lround(col * layout.pitchX + (layout.pitchX - cellW) / 2));
        const int y = style.topClear + int(std::lround(row * layout.pitchY + (layout.pitchY - cellH) / 2));
        return QRect(x, y, cellW, cellH);
    };

    int row = 0;
    for (int n : groupSizes) {
        int col = 0;
        layout.headings.push_back(cellAt(row, col++));
        for (int i = 0; i < n; ++i) {
            // Wrapping before a cell is placed, not after, keeps a group that exactly fills its
            // row from leaving a blank one behind.
            if (col == columns) {
                col = 0;
                ++row;
            }
            const QRect cell = cellAt(row, col++);
            if (layout.stacked) {
                // The print character centred above its cursive box, like a caption.
                const QRect print(cell.left() + (cellW - printBox) / 2, cell.top(), printBox, printBox);
                const QRect cursive(cell.left(), cell.top() + printBox + style.stackedGap, cellW,
                                    style.cellHeight);
                layout.pairs.push_back({cell, print, cursive});
                continue;
            }
            // The print character sits level with the top of the cursive box, like a caption.
            const QRect print(cell.left(), cell.top() + gap, printBox, printBox);
            // The cursive box takes whatever width the rounded print box and gap leave, so the
            // parts always add up to the cell.
            const QRect cursive(cell.left() + printBox + gap, cell.top(), cellW - printBox - gap, cellH);
            layout.pairs.push_back({cell, print, cursive});
        }
        ++row;
    }
    return layout;
}

std::vector<QRect> legendRooms(const ChartLayout &layout, QSize chartSize, const LayoutStyle &style)
{
    // The right edge of each row's last cell, by the row's top; headings count, they are cells too.
    std::map<int, QRect> rowEnds;
    // A null rectangle means the row has not been seen yet; after that the rightmost cell wins.
    const auto take = [&](const QRect &cell) {
        QRect &end = rowEnds[cell.top()];
        if (end.isNull() || cell.right() > end.right())
            end = cell;
    };
    for (const QRect &h : layout.headings)
        take(h);
    for (const PairBoxes &p : layout.pairs)
        take(p.cell);
    std::vector<QRect> rooms;
    const int right = chartSize.width() - style.marginX;
    for (const auto &[top, last] : rowEnds) {
        // QRect's right() is the last pixel inside, hence the + 1. The room then keeps twice the
        // minimum gap from the cell, and a remainder narrower than that is dropped.
        const int left = last.right() + 1 + 2 * style.minGapX;
        if (right - left >= 2 * style.minGapX)
            rooms.emplace_back(left, top, right - left, last.height());
    }
    if (rooms.empty())
        return rooms;
    // The map is ordered by top, so the last room belongs to the last row exactly when their tops
    // match.
    const bool lastRowHasRoom = !rowEnds.empty() && rooms.back().top() == rowEnds.rbegin()->first;
    const auto first = lastRowHasRoom ? rooms.end() - 1 : rooms.end();
    // The last row's room stays out of the sort, and rooms of equal width keep their order from
    // top to bottom.
    std::stable_sort(rooms.begin(), first,
                     [](const QRect &a, const QRect &b) { return a.width() > b.width(); });
    // Brings the last row's room to the front without disturbing the rest: widths 100, 300, 200
    // from top to bottom end as 200, 300, 100.
    if (lastRowHasRoom)
        std::rotate(rooms.begin(), rooms.end() - 1, rooms.end());
    return rooms;
}
