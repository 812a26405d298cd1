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

// The small corner that marks a cell: filled grey for a regular-script stand-in, a grey outline for
// the glyph of the needed traditional form taken in place of the font's own.
void drawMark(QPainter &p, const QRect &box, CursiveChoice::Kind kind)
{
    QPainterPath corner;
    const QPointF tr(box.right() + 1, box.top());
    corner.moveTo(tr);
    corner.lineTo(tr - QPointF(7, 0));
    corner.lineTo(tr + QPointF(0, 7));
    corner.closeSubpath();
    if (kind == CursiveChoice::Kind::Fallback)
        p.fillPath(corner, fallbackInk);
    else
        p.strokePath(corner.translated(-0.5, 0.5), QPen(fallbackInk, 1.0));
}

// One line of print text from the left of the box, vertically centred; returns where it ends.
double drawText(QPainter &p, const GlyphSource &font, const QString &text, double x, const QRect &box, int px,
                const QColor &colour)
{
    const double baseline = std::round(box.top() + (box.height() - px) / 2.0 + font.emTop() * px);
    for (char32_t c : text.toUcs4()) {
        p.fillPath(font.outline(c, px).translated(x, baseline), colour);
        x += font.advance(c, px);
    }
    return x;
}

void drawLegend(QPainter &p, const GlyphSource &font, const QRect &line, bool fallbacks, bool substitutes)
{
    constexpr int px = 11;
    const QColor words(96, 92, 88);
    double x = line.left() + 2;
    const auto item = [&](CursiveChoice::Kind kind, const QString &text) {
        drawMark(p, QRect(int(x), line.top() + (line.height() - 7) / 2, 8, 8), kind);
        x = drawText(p, font, text, x + 12, line, px, words) + 14;
    };
    if (fallbacks)
        item(CursiveChoice::Kind::Fallback,
             QStringLiteral("灰色楷字为代用字形：草书字库缺此字，或所存字形不宜用作此字"));
    if (substitutes)
        item(CursiveChoice::Kind::Substitute, QStringLiteral("草书取自此义应写的繁体字"));
}

QRect inkRect(const QPainterPath &path, double spread = 0)
{
    return path.boundingRect().adjusted(-spread, -spread, spread, spread).toAlignedRect();
}

} // namespace

PaintedChart paintChart(const ChartPlan &plan, QSize size, const ChartFonts &fonts,
                        const CursiveChoices &choices, const LayoutStyle &style)
{
    using Kind = CursiveChoice::Kind;
    std::vector<int> groupSizes;
    bool fallbacks = false;
    bool substitutes = false;
    for (const ChartGroup &g : plan.groups) {
        groupSizes.push_back(int(g.characters.size()));
        for (const CommonCharacter &c : g.characters) {
            const Kind kind =
                choices.value(c.code, chooseCursive(c.code, nullptr, fonts.cursive->has(c.code))).kind;
            fallbacks = fallbacks || kind == Kind::Fallback;
            substitutes = substitutes || kind == Kind::Substitute;
        }
    }

    PaintedChart chart;
    chart.layout = layoutChart(groupSizes, size, style, fallbacks || substitutes);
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
            const CursiveChoice choice =
                choices.value(c.code, chooseCursive(c.code, nullptr, fonts.cursive->has(c.code)));
            IndexEntry entry{c.code, c.reading, plan.number, {}, {}, choice};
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
            const bool fallback = choice.kind == Kind::Fallback;
            const GlyphSource &font = fallback ? *fonts.fallback : *fonts.cursive;
            const double px = fallback ? chart.layout.cursiveFontPx * 0.8 : chart.layout.cursiveFontPx;
            const QPainterPath cursive = fitInto(font.outline(choice.glyph, px), inner);
            p.fillPath(cursive, fallback ? fallbackInk : ink);
            if (choice.kind != Kind::Own)
                drawMark(p, boxes.cursive, choice.kind);
            entry.cursive = inkRect(cursive);
            chart.entries.push_back(entry);
        }
    }
    if (!chart.layout.legend.isEmpty())
        drawLegend(p, *fonts.print, chart.layout.legend, fallbacks, substitutes);
    p.end();
    return chart;
}
