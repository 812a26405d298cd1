#include "chart_painter.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

const QColor paper(255, 255, 255);
const QColor ink(24, 20, 18);      // cursive: near black with a little warmth
const QColor printInk(64, 60, 56); // print: a shade lighter, so the cursive leads
// Thin serif strokes vanish at caption size; a faint outline gives them body.
constexpr double printEmbolden = 0.5;
const QColor fallbackInk(150, 150, 150);
const QColor headingRed(190, 30, 36);
const QColor frameLine(226, 220, 212); // hairline cell frame, barely there
const QColor guideLine(240, 234, 226); // centre guides inside the frame

// Scales the outline down only if its ink is larger than the box, then centres the ink in it.
QPainterPath fitInto(const QPainterPath &outline, const QRectF &box)
{
    const QRectF bounds = outline.boundingRect();
    const double k = std::min({1.0, box.width() / bounds.width(), box.height() / bounds.height()});
    QTransform t;
    t.translate(box.center().x(), box.center().y());
    t.scale(k, k);
    t.translate(-bounds.center().x(), -bounds.center().y());
    return t.map(outline);
}

// Places the glyph's em square in the box, the way type sits on a line, so short glyphs such as
// 一 stay where a reader expects them.
QPainterPath setInEmBox(const GlyphSource &font, char32_t code, double px, const QRectF &box)
{
    const QPainterPath outline = font.outline(code, px);
    // Whole-pixel origins keep horizontal strokes on the pixel grid as far as the outline allows.
    const double x = std::round(box.left() + (box.width() - font.advance(code, px)) / 2);
    const double baseline = std::round(box.top() + (box.height() - px) / 2 + font.emTop() * px);
    return outline.translated(x, baseline);
}

void drawFrame(QPainter &p, const QRect &box)
{
    // Half-pixel offsets keep the one-pixel lines sharp.
    const QRectF r = QRectF(box).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(guideLine, 1.0, Qt::DotLine));
    p.drawLine(QPointF(r.center().x(), r.top()), QPointF(r.center().x(), r.bottom()));
    p.drawLine(QPointF(r.left(), r.center().y()), QPointF(r.right(), r.center().y()));
    p.setPen(QPen(frameLine, 1.0));
    p.drawRect(r);
}

void drawHeading(QPainter &p, const GlyphSource &font, QChar letter, const QRect &cell, int px)
{
    const QPainterPath outline = font.outline(letter.unicode(), px);
    const QRectF ink = outline.boundingRect();
    const QPointF at(cell.left() + 4 - ink.left(), cell.center().y() - ink.center().y());
    const QPainterPath placed = outline.translated(at);
    p.fillPath(placed, headingRed);
    p.strokePath(placed, QPen(headingRed, 1.2)); // a heavier face than the captions beside it
}

void drawFallbackMark(QPainter &p, const QRect &box)
{
    // A small grey corner: this cursive cell shows a regular-script stand-in.
    QPainterPath corner;
    const QPointF tr(box.right() + 1, box.top());
    corner.moveTo(tr);
    corner.lineTo(tr - QPointF(7, 0));
    corner.lineTo(tr + QPointF(0, 7));
    corner.closeSubpath();
    p.fillPath(corner, fallbackInk);
}

QRect inkRect(const QPainterPath &path, double spread = 0)
{
    return path.boundingRect().adjusted(-spread, -spread, spread, spread).toAlignedRect();
}

} // namespace

PaintedChart paintChart(const ChartPlan &plan, QSize size, const ChartFonts &fonts, const LayoutStyle &style)
{
    std::vector<int> groupSizes;
    for (const ChartGroup &g : plan.groups)
        groupSizes.push_back(int(g.characters.size()));

    PaintedChart chart;
    chart.layout = layoutChart(groupSizes, size, style);
    chart.image = QImage(size, QImage::Format_ARGB32);
    chart.image.fill(paper);

    QPainter p(&chart.image);
    p.setRenderHint(QPainter::Antialiasing);
    const int headingPx = chart.layout.cursiveFontPx * 4 / 5;
    size_t pair = 0;
    for (size_t g = 0; g < plan.groups.size(); ++g) {
        const ChartGroup &group = plan.groups[g];
        drawHeading(p, *fonts.print, group.letter, chart.layout.headings[g], headingPx);
        for (const CommonCharacter &c : group.characters) {
            const PairBoxes &boxes = chart.layout.pairs[pair++];
            IndexEntry entry{c.code, c.reading, plan.number, {}, {}, !fonts.cursive->has(c.code)};
            p.setRenderHint(QPainter::Antialiasing, false);
            drawFrame(p, boxes.cursive);
            p.setRenderHint(QPainter::Antialiasing);

            const QPainterPath print =
                setInEmBox(*fonts.print, c.code, chart.layout.printFontPx, boxes.print);
            p.fillPath(print, printInk);
            p.strokePath(print, QPen(printInk, printEmbolden));
            entry.print = inkRect(print, printEmbolden / 2);

            // One pixel inside the frame so no stroke touches it.
            const QRectF inner = QRectF(boxes.cursive).adjusted(2, 2, -2, -2);
            const GlyphSource &font = entry.fallback ? *fonts.fallback : *fonts.cursive;
            const double px = entry.fallback ? chart.layout.cursiveFontPx * 0.8 : chart.layout.cursiveFontPx;
            const QPainterPath cursive = fitInto(font.outline(c.code, px), inner);
            p.fillPath(cursive, entry.fallback ? fallbackInk : ink);
            if (entry.fallback)
                drawFallbackMark(p, boxes.cursive);
            entry.cursive = inkRect(cursive);
            chart.entries.push_back(entry);
        }
    }
    p.end();
    return chart;
}
