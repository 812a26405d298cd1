#include "charts/chart_painter.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace {

const QColor paper(255, 255, 255);
const QColor ink(24, 20, 18);      // cursive: near black with a little warmth
const QColor printInk(64, 60, 56); // print: a shade lighter, so the cursive leads
// Thin serif strokes vanish at caption size; a faint outline gives them body.
constexpr double printEmbolden = 0.5;
const QColor fallbackInk(150, 150, 150);
// The charts' own hand standing in on another hand's chart: a cool slate, told apart from the grey
// regular script at a glance and still pale beside the hand's black.
const QColor otherHandInk(112, 136, 168);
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

// The small mark in a cell's top right corner: a filled grey corner for the regular-script stand-in, a
// grey outlined corner for the glyph of the needed traditional form, a slate dot for the charts' own
// hand standing in on another hand's chart. `size` is the corner's side, the dot's diameter a little less.
void drawMark(QPainter &p, const QRect &box, CursiveChoice::Kind kind, double size = 7)
{
    const QPointF tr(box.right() + 1, box.top());
    if (kind == CursiveChoice::Kind::HandLacks) {
        const double d = size - 1;
        p.setPen(Qt::NoPen);
        p.setBrush(otherHandInk);
        p.drawEllipse(QRectF(tr.x() - d - 1.5, tr.y() + 1.5, d, d));
        p.setBrush(Qt::NoBrush);
        return;
    }
    QPainterPath corner;
    corner.moveTo(tr);
    corner.lineTo(tr - QPointF(size, 0));
    corner.lineTo(tr + QPointF(0, size));
    corner.closeSubpath();
    if (kind == CursiveChoice::Kind::Fallback)
        p.fillPath(corner, fallbackInk);
    else
        p.strokePath(corner.translated(-0.5, 0.5), QPen(fallbackInk, 1.0));
}

// One line of print text from the left of the box, vertically centred; returns where it ends.
double drawText(QPainter &p, const GlyphSource &font, const QString &text, double x, const QRect &box,
                double px, const QColor &colour)
{
    const double baseline = std::round(box.top() + (box.height() - px) / 2.0 + font.emTop() * px);
    for (char32_t c : text.toUcs4()) {
        p.fillPath(font.outline(c, px).translated(x, baseline), colour);
        x += font.advance(c, px);
    }
    return x;
}

// Legend words nearly as large as the captions and as dark, so that they read at a glance.
constexpr double legendPx = 13;
constexpr double legendMinPx = 10;
constexpr int legendLineHeight = 15;
constexpr double legendMark = 9;
constexpr double markGap = 4; // between a mark and its words
const QColor legendWords(64, 60, 56);

double textWidth(const GlyphSource &font, const QString &text, double px)
{
    double width = 0;
    for (char32_t c : text.toUcs4())
        width += font.advance(c, px);
    return width;
}

void drawLegendMark(QPainter &p, double x, int lineTop, CursiveChoice::Kind kind)
{
    const int top = lineTop + int(std::lround((legendLineHeight - legendMark) / 2)) - 1;
    drawMark(p, QRect(int(x), top, int(legendMark) + 1, int(legendMark) + 1), kind, legendMark);
}

// The items one after another on the legend line, each its mark and then its words; on a line too
// short for them all, the words a little smaller.
void drawLegend(QPainter &p, const GlyphSource &font, const QRect &line,
                const std::vector<CursiveChoice::Kind> &kinds, const QString &handName)
{
    constexpr double itemGap = 18; // between one item's words and the next mark
    double words = 0;
    for (CursiveChoice::Kind kind : kinds)
        words += textWidth(font, legendText(kind, handName), legendPx);
    const double fixed = kinds.size() * (legendMark + markGap) + (kinds.size() - 1) * itemGap + 2;
    double px = legendPx;
    if (fixed + words > line.width())
        px = std::floor(legendPx * (line.width() - fixed) / words * 4) / 4;
    if (px < legendMinPx)
        throw LayoutError("the legend is wider than its line");
    double x = line.left() + 2;
    for (CursiveChoice::Kind kind : kinds) {
        drawLegendMark(p, x, line.top(), kind);
        x = drawText(p, font, legendText(kind, handName), x + legendMark + markGap, line, px, legendWords) +
            itemGap;
    }
}

// The text in lines no wider than width, broken after a comma or colon where a phrase fits, and
// always at a line break.
QStringList wrapped(const GlyphSource &font, const QString &text, double width, double px)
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
        return textWidth(font, !line.isEmpty() && hangs(line.back()) ? line.chopped(1) : line, px) <= width;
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

// The items in a block of wrapped lines, the mark before each item's first line and its words hanging
// beside it; false, and nothing drawn, when the block is taller than the room.
bool drawLegendBlock(QPainter &p, const GlyphSource &font, const QRect &room,
                     const std::vector<CursiveChoice::Kind> &kinds, const QString &handName, bool brief,
                     double px)
{
    const int lineHeight = int(px) + 2;
    const int textLeft = room.left() + 2 + int(legendMark + markGap);
    std::vector<QStringList> lines;
    int count = 0;
    for (CursiveChoice::Kind kind : kinds) {
        const QString text = brief ? legendBrief(kind, handName) : legendText(kind, handName);
        lines.push_back(wrapped(font, text, room.right() + 1 - textLeft, px));
        count += int(lines.back().size());
    }
    if (count * lineHeight > room.height() || room.right() + 1 - textLeft < 4 * px)
        return false;
    int y = room.top() + (room.height() - count * lineHeight) / 2;
    for (size_t i = 0; i < kinds.size(); ++i) {
        drawLegendMark(p, room.left() + 2, y + (lineHeight - legendLineHeight) / 2, kinds[i]);
        for (const QString &text : std::as_const(lines[i])) {
            drawText(p, font, text, textLeft, QRect(textLeft, y, room.right() + 1 - textLeft, lineHeight), px,
                     legendWords);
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

QString legendText(CursiveChoice::Kind kind, const QString &handName)
{
    switch (kind) {
    case CursiveChoice::Kind::Fallback:
        return QStringLiteral("灰色楷书为代用字：草书字库缺此字，或其字形不宜用");
    case CursiveChoice::Kind::Substitute:
        return QStringLiteral("草书取自此义应写的繁体字");
    case CursiveChoice::Kind::HandLacks:
        return QStringLiteral("蓝灰色字为刘建毛草字形：%1缺此字").arg(handName);
    case CursiveChoice::Kind::Own:
        break;
    }
    return {};
}

QString legendBrief(CursiveChoice::Kind kind, const QString &handName)
{
    // The hand is named on the chart page's title line: "this hand" is enough where room is short.
    if (kind == CursiveChoice::Kind::HandLacks)
        return QStringLiteral("蓝灰字为刘建毛草，\n此体缺此字");
    return legendText(kind, handName);
}

PaintedChart paintChart(const ChartSheet &sheet, QSize size, const ChartFonts &fonts,
                        const CursiveChoices &choices, const ChartPaint &paint, const LayoutStyle &style)
{
    using Kind = CursiveChoice::Kind;
    std::vector<int> groupSizes;
    bool marked[4] = {};
    for (const ChartSheet::Group &g : sheet.groups) {
        groupSizes.push_back(int(g.pairs.size()));
        for (const ChartSheet::Pair &c : g.pairs) {
            const auto choice = choices.constFind(c.code);
            if (choice == choices.constEnd())
                throw std::runtime_error("no cell for U+" + QString::number(uint(c.code), 16).toStdString());
            marked[int(choice->kind)] = true;
        }
    }
    std::vector<Kind> legend;
    for (Kind kind : {Kind::Fallback, Kind::Substitute, Kind::HandLacks}) {
        if (marked[int(kind)])
            legend.push_back(kind);
    }

    // On another hand's chart, the charts' own hand marks no cell: the legend line it keeps is its own.
    const bool ownMarked = !fonts.hand && !legend.empty();
    PaintedChart chart;
    chart.layout = layoutChart(groupSizes, size, style, paint.legendLine || ownMarked);
    chart.image = QImage((QSizeF(size) * paint.scale).toSize(), paint.format);
    chart.image.fill(paper);

    QPainter p(&chart.image);
    // Every coordinate below is in chart pixels; at a larger scale the outlines are simply drawn larger.
    p.scale(paint.scale, paint.scale);
    p.setRenderHint(QPainter::Antialiasing);
    const int headingPx = chart.layout.cursiveFontPx * 4 / 5;
    size_t pair = 0;
    for (size_t g = 0; g < sheet.groups.size(); ++g) {
        const ChartSheet::Group &group = sheet.groups[g];
        drawHeading(p, *fonts.print, group.letter, chart.layout.headings[g], headingPx);
        for (const ChartSheet::Pair &c : group.pairs) {
            const PairBoxes &boxes = chart.layout.pairs[pair++];
            const CursiveChoice choice = choices.value(c.code);
            IndexEntry entry{c.code, c.reading, sheet.number, {}, {}, choice};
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
            QColor colour = ink;
            if (choice.kind == Kind::Fallback) {
                font = fonts.fallback;
                px = chart.layout.cursiveFontPx * 0.8;
                colour = fallbackInk;
            } else if (choice.kind == Kind::HandLacks) {
                colour = otherHandInk;
            } else if (fonts.hand && choice.kind == Kind::Own) {
                font = fonts.hand;
                px = chart.layout.cursiveFontPx * fonts.handSize;
            }
            const QPainterPath cursive = fitInto(font->outline(choice.glyph, px), inner);
            p.fillPath(cursive, colour);
            if (choice.kind != Kind::Own)
                drawMark(p, boxes.cursive, choice.kind);
            entry.cursive = inkRect(cursive);
            chart.entries.push_back(entry);
        }
    }
    if (!chart.layout.legend.isEmpty() && !legend.empty()) {
        drawLegend(p, *fonts.print, chart.layout.legend, legend, fonts.handName);
        chart.legend = chart.layout.legend;
    } else if (!legend.empty()) {
        // The full words in the first room they fit, else the brief ones; as large as a room allows, but
        // never smaller than the words have to be to read.
        const std::vector<QRect> rooms = legendRooms(chart.layout, size, style);
        for (double px = legendPx; px >= legendMinPx + 1; --px) {
            for (bool brief : {false, true}) {
                for (const QRect &room : rooms) {
                    if (chart.legend.isEmpty() &&
                        drawLegendBlock(p, *fonts.print, room, legend, fonts.handName, brief, px))
                        chart.legend = room;
                }
            }
        }
    }
    p.end();
    return chart;
}
