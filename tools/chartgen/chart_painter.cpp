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

// The small corner that marks a cell: filled grey for a form in grey standing in (regular script, or
// the charts' own cursive on another hand's chart), a grey outline for the glyph of the needed
// traditional form taken in place of the font's own.
void drawMark(QPainter &p, const QRect &box, CursiveChoice::Kind kind)
{
    QPainterPath corner;
    const QPointF tr(box.right() + 1, box.top());
    corner.moveTo(tr);
    corner.lineTo(tr - QPointF(7, 0));
    corner.lineTo(tr + QPointF(0, 7));
    corner.closeSubpath();
    if (kind == CursiveChoice::Kind::Fallback || kind == CursiveChoice::Kind::HandLacks)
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

struct LegendItem {
    CursiveChoice::Kind kind;
    QString text;
    QString brief = {}; // for a room too small for the text; phrases on lines of their own
};

constexpr int legendPx = 11;
const QColor legendWords(96, 92, 88);

double textWidth(const GlyphSource &font, const QString &text, int px)
{
    double width = 0;
    for (char32_t c : text.toUcs4())
        width += font.advance(c, px);
    return width;
}

// The items one after another on the legend line at the foot of the chart.
void drawLegend(QPainter &p, const GlyphSource &font, const QRect &line, const std::vector<LegendItem> &items)
{
    double x = line.left() + 2;
    for (const LegendItem &item : items) {
        drawMark(p, QRect(int(x), line.top() + (line.height() - 7) / 2, 8, 8), item.kind);
        x = drawText(p, font, item.text, x + 12, line, legendPx, legendWords) + 14;
    }
    if (x - 14 > line.right() + 1)
        throw LayoutError("the legend is wider than its line");
}

// The item's text in lines no wider than width, broken after a comma or colon where a phrase fits, and
// always at a line break.
QStringList wrapped(const GlyphSource &font, const QString &text, double width)
{
    QStringList phrases;
    QString phrase;
    for (QChar c : text) {
        if (c == u'\n') {
            phrases << phrase;
            phrase.clear();
            continue;
        }
        phrase += c;
        if (c == u'：' || c == u'，') {
            phrases << phrase;
            phrase.clear();
        }
    }
    if (!phrase.isEmpty())
        phrases << phrase;
    // A comma or colon at a line's end may hang past it: its ink sits in the left of its em.
    const auto hangs = [](QChar c) { return c == u'：' || c == u'，'; };
    const auto fits = [&](const QString &line) {
        return textWidth(font, !line.isEmpty() && hangs(line.back()) ? line.chopped(1) : line, legendPx) <=
               width;
    };
    QStringList lines{QString()};
    for (const QString &ph : std::as_const(phrases)) {
        if (!lines.back().isEmpty() && (text.contains(u'\n') || !fits(lines.back() + ph)))
            lines << QString();
        for (QChar c : ph) {
            if (!lines.back().isEmpty() && !fits(lines.back() + c))
                lines << QString();
            lines.back() += c;
        }
    }
    return lines;
}

// The items in a block of wrapped lines, the mark before each item's first line and its text hanging
// beside it; false, and nothing drawn, when the block is taller than the room.
bool drawLegendBlock(QPainter &p, const GlyphSource &font, const QRect &room,
                     const std::vector<LegendItem> &items, bool brief)
{
    constexpr int lineHeight = 13;
    const int textLeft = room.left() + 14;
    std::vector<QStringList> lines;
    int count = 0;
    for (const LegendItem &item : items) {
        const QString &text = brief && !item.brief.isEmpty() ? item.brief : item.text;
        lines.push_back(wrapped(font, text, room.right() + 1 - textLeft));
        count += int(lines.back().size());
    }
    if (count * lineHeight > room.height() || room.width() < 14 + 4 * legendPx)
        return false;
    int y = room.top() + (room.height() - count * lineHeight) / 2;
    for (size_t i = 0; i < items.size(); ++i) {
        drawMark(p, QRect(room.left() + 2, y + (lineHeight - 7) / 2, 8, 8), items[i].kind);
        for (const QString &text : std::as_const(lines[i])) {
            drawText(p, font, text, textLeft, QRect(textLeft, y, room.right() + 1 - textLeft, lineHeight),
                     legendPx, legendWords);
            y += lineHeight;
        }
    }
    return true;
}

QRect inkRect(const QPainterPath &path, double spread = 0)
{
    return path.boundingRect().adjusted(-spread, -spread, spread, spread).toAlignedRect();
}

} // namespace

PaintedChart paintChart(const ChartPlan &plan, QSize size, const ChartFonts &fonts,
                        const CursiveChoices &choices, const LayoutStyle &style, const ChartHand *hand)
{
    using Kind = CursiveChoice::Kind;
    const auto chartChoice = [&](char32_t code) {
        return choices.value(code, chooseCursive(code, nullptr, fonts.cursive->has(code)));
    };
    // On another hand's chart the cell shows its glyph, else the charts' own cursive form in grey,
    // else the same stand-in.
    const auto choiceOf = [&](char32_t code) {
        const CursiveChoice own = chartChoice(code);
        if (!hand)
            return own;
        const char32_t drawn = hand->drawn.value(code);
        if (drawn)
            return CursiveChoice{Kind::Own, drawn, drawn};
        return own.kind == Kind::Fallback ? own : CursiveChoice{Kind::HandLacks, own.glyph, own.glyph};
    };
    std::vector<int> groupSizes;
    bool ownMarked = false; // the charts' own hand needs a legend line: every hand's chart keeps its cells
    bool marked[4] = {};
    for (const ChartGroup &g : plan.groups) {
        groupSizes.push_back(int(g.characters.size()));
        for (const CommonCharacter &c : g.characters) {
            ownMarked = ownMarked || chartChoice(c.code).kind != Kind::Own;
            marked[int(choiceOf(c.code).kind)] = true;
        }
    }

    PaintedChart chart;
    chart.layout = layoutChart(groupSizes, size, style, ownMarked);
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
            const CursiveChoice choice = choiceOf(c.code);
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
            const GlyphSource *font = fonts.cursive;
            double px = chart.layout.cursiveFontPx;
            if (choice.kind == Kind::Fallback) {
                font = fonts.fallback;
                px = chart.layout.cursiveFontPx * 0.8;
            } else if (hand && choice.kind == Kind::Own) {
                font = hand->font;
                px = chart.layout.cursiveFontPx * hand->relativeSize;
            }
            const QPainterPath cursive = fitInto(font->outline(choice.glyph, px), inner);
            const bool grey = choice.kind == Kind::Fallback || choice.kind == Kind::HandLacks;
            p.fillPath(cursive, grey ? fallbackInk : ink);
            if (choice.kind != Kind::Own)
                drawMark(p, boxes.cursive, choice.kind);
            entry.cursive = inkRect(cursive);
            chart.entries.push_back(entry);
        }
    }
    std::vector<LegendItem> items;
    if (marked[int(Kind::Fallback)])
        items.push_back(
            {Kind::Fallback, QStringLiteral("灰色楷字为代用字形：草书字库缺此字，或所存字形不宜用作此字")});
    if (marked[int(Kind::Substitute)])
        items.push_back({Kind::Substitute, QStringLiteral("草书取自此义应写的繁体字")});
    if (hand && marked[int(Kind::HandLacks)])
        items.push_back({Kind::HandLacks, hand->lacksLegend, hand->lacksLegendBrief});
    if (!chart.layout.legend.isEmpty() && !items.empty()) {
        drawLegend(p, *fonts.print, chart.layout.legend, items);
        chart.legend = chart.layout.legend;
    } else if (!items.empty()) {
        // The full words in the first room they fit, else the brief ones.
        const std::vector<QRect> rooms = legendRooms(chart.layout, size, style);
        for (bool brief : {false, true}) {
            for (const QRect &room : rooms) {
                if (chart.legend.isEmpty() && drawLegendBlock(p, *fonts.print, room, items, brief))
                    chart.legend = room;
            }
        }
    }
    p.end();
    return chart;
}
