#pragma once

#include <QRect>
#include <QSize>
#include <QString>

#include <stdexcept>
#include <vector>

// The grid of one chart: each group (one initial letter) starts a new row with a heading cell,
// followed by one cell per character. Every cell holds a small print box and a large cursive box,
// side by side; a chart too small for that grid at full size stacks the print box above the cursive
// box in more, narrower columns, so its cursive boxes keep the size of every other chart's.
struct LayoutStyle {
    int columns = 10;
    int cellWidth = 66;
    int cellHeight = 55;
    int printBox = 16; // square, top left of the cell
    int printFontPx = 16;
    int cursiveFontPx = 49; // most glyphs fit the box unscaled; the widest and tallest shrink a little
    int gap = 2;            // between the print box and the cursive box
    int marginX = 3;
    int topClear = 4; // the viewer hides the top two pixel rows; keep a little more clear
    int bottomMargin = 2;
    int minGapX = 2;
    int minGapY = 2;
    double minScale = 0.8; // below this the glyphs get too small to study: refuse
    int stackedColumns = 12;
    int stackedGap = 1;    // between the print box and the cursive box below it
    int legendHeight = 15; // a line at the foot of the chart that explains its marked cells
};

struct PairBoxes {
    QRect cell;
    QRect print;
    QRect cursive;
};

struct ChartLayout {
    double scale = 1.0;
    bool stacked = false; // print boxes above the cursive boxes
    QRect legend;         // the legend line; empty when none was asked for
    int rows = 0;
    double pitchX = 0;
    double pitchY = 0;
    int printFontPx = 0;
    int cursiveFontPx = 0;
    std::vector<QRect> headings;  // one per group
    std::vector<PairBoxes> pairs; // in order, all groups
    // Parameters as one line of text, kept in the chart file for whoever wants to reproduce it.
    QString describe() const;
};

class LayoutError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Side by side at full size if the pairs fit; else stacked at full size; else side by side, shrunk.
// withLegend keeps a line at the foot free for the legend. Throws LayoutError when the pairs cannot
// fit without shrinking below style.minScale.
ChartLayout layoutChart(const std::vector<int> &groupSizes, QSize chartSize, const LayoutStyle &style = {},
                        bool withLegend = false);

// Room for a legend on a chart laid out without a legend line, so that its cells stay where they
// are: the free run at the end of each row that does not reach the right margin, as tall as a cell,
// the last row's first (at the foot, where the legend line would be), then the others widest first.
std::vector<QRect> legendRooms(const ChartLayout &layout, QSize chartSize, const LayoutStyle &style = {});
