/*
 * Draws a picture at a chosen zoom with numbered boxes over it and turns mouse input on them into
 * signals. Boxes and drag positions are held in picture coordinates; toScreen() and toPicture()
 * are the bridge to widget pixels, so a zoom change only needs rescale() to rebuild the pixmap.
 * Mouse handling changes no box and no zoom: it emits a signal, and new boxes arrive through
 * setReading(). setPicture() empties the boxes, so a picture has to be set before its reading.
 */
#include "reader_picture.h"

#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {
// Boxes stand out on white paper and on a black rubbing alike; their numbers, white on them, keep a contrast
// of 4.5 : 1.
const QColor BoxColour(0xc8, 0x24, 0x3f);
const QColor ChosenColour(0x2f, 0x6f, 0x9a); // a character the user chose
const QColor MarkedColour(0xb0, 0x58, 0x00); // one that differs from the poem
constexpr int EdgeReach = 4;                 // pixels on screen either side of an edge that grab it
// With these limits a picture 2000 pixels wide is drawn between 100 and 16000 pixels wide.
constexpr double LeastZoom = 0.05;
constexpr double MostZoom = 8.0;
} // namespace

ReaderPicture::ReaderPicture(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ReaderPicture"));
    // Without tracking, moves arrive only while a button is held, and the cursor could not change
    // over a box or an edge.
    setMouseTracking(true);
    setFocusPolicy(Qt::NoFocus);
    setToolTip(tr("单击字框看它的候选字；右键可拆开或与下一字合并；拖动字框首尾的边可调整"));
}

void ReaderPicture::setPicture(const QImage &picture)
{
    m_picture = picture;
    m_boxes.clear();
    m_fixed.clear();
    m_marked.clear();
    m_selected = -1;
    rescale();
}

// The marks are left as they are, since they are numbers set separately through setMarked().
void ReaderPicture::setReading(const Reading &reading)
{
    m_direction = reading.direction;
    m_boxes.clear();
    m_fixed.clear();
    // The lines are flattened into one running number, which the signals, the selection and the
    // marks all use. After a first line of 5 characters, the second line starts at number 5,
    // painted as 6. Both lists grow together so that one number fits both.
    for (const ReadLine &line : reading.lines) {
        for (const ReadCharacter &c : line.characters) {
            m_boxes.append(c.box);
            m_fixed.append(c.fixed);
        }
    }
    // A selection survives a new reading as long as its number still exists.
    if (m_selected >= m_boxes.size())
        m_selected = -1;
    update();
}

void ReaderPicture::setSelected(int number)
{
    m_selected = number;
    update();
}

void ReaderPicture::setMarked(const QList<int> &numbers)
{
    m_marked = numbers;
    update();
}

void ReaderPicture::setZoom(double zoom)
{
    zoom = std::clamp(zoom, LeastZoom, MostZoom);
    // An unchanged zoom skips the costly scaling, unless there is no pixmap yet.
    if (zoom == m_zoom && !m_scaled.isNull())
        return;
    m_zoom = zoom;
    rescale();
}

void ReaderPicture::zoomBy(double factor)
{
    setZoom(m_zoom * factor);
}

// The smaller ratio wins, so neither side overflows: a 1600 x 900 picture in an 800 x 600 area
// gives min(0.5, 0.67) = 0.5. The result is not limited here; setZoom() does that.
double ReaderPicture::fittingZoom(QSize area) const
{
    if (m_picture.isNull() || area.isEmpty())
        return 1.0;
    return std::min(double(area.width()) / m_picture.width(), double(area.height()) / m_picture.height());
}

void ReaderPicture::rescale()
{
    const QSize size = m_picture.isNull() ? QSize() : (QSizeF(m_picture.size()) * m_zoom).toSize();
    if (size.isEmpty()) {
        m_scaled = QPixmap();
        resize(0, 0);
    } else {
        // Scaled once per zoom and not in every paint: a large picture drawn smooth is slow.
        const qreal ratio = devicePixelRatioF();
        // The pixmap holds device pixels while the widget's size is in logical ones: 1000 x 800 at
        // zoom 0.5 on a screen of ratio 2 gives a 500 x 400 widget and a 1000 x 800 pixmap.
        // Setting the ratio on the pixmap makes it paint at the widget's size.
        m_scaled = QPixmap::fromImage(m_picture.scaled((QSizeF(size) * ratio).toSize(), Qt::IgnoreAspectRatio,
                                                       Qt::SmoothTransformation));
        m_scaled.setDevicePixelRatio(ratio);
        resize(size);
    }
    updateGeometry();
    update();
}

QSize ReaderPicture::sizeHint() const
{
    return size();
}

QPointF ReaderPicture::toScreen(QPointF picturePoint) const
{
    return picturePoint * m_zoom;
}

QPointF ReaderPicture::toPicture(QPointF screenPoint) const
{
    return screenPoint / m_zoom;
}

// Rounds outward to whole pixels, so the rectangle covers the scaled box: x from 5 to 15 at zoom
// 0.5 is 2.5 to 7.5 and becomes 2 to 8. An unknown number gives an empty rectangle.
QRect ReaderPicture::boxOnScreen(int number) const
{
    if (number < 0 || number >= m_boxes.size())
        return {};
    const QRectF box = m_boxes[number];
    return QRectF(toScreen(box.topLeft()), toScreen(box.topLeft() + QPointF(box.width(), box.height())))
        .toAlignedRect();
}

// Where boxes overlap or touch, the earlier one in reading order is taken.
int ReaderPicture::characterAt(QPointF picturePoint) const
{
    for (int n = 0; n < m_boxes.size(); ++n) {
        if (QRectF(m_boxes[n]).contains(picturePoint))
            return n;
    }
    return -1;
}

int ReaderPicture::alongAt(QPointF point) const
{
    const QPointF p = toPicture(point);
    return int(std::lround(runsDown() ? p.y() : p.x()));
}

ReaderPicture::Edge ReaderPicture::edgeAt(QPointF point) const
{
    // A column's boxes start at their top; a row's at the side it is read from.
    const bool fromRight = m_direction == ReadingDirection::RowsRightToLeft;
    // Distances are measured on screen, so an edge is equally easy to grab at every zoom. Where
    // two boxes of a line meet, the lower number is found first, and the drag moves its end rather
    // than the next one's start.
    for (int n = 0; n < m_boxes.size(); ++n) {
        const QRectF box = QRectF(boxOnScreen(n));
        if (runsDown()) {
            if (point.x() < box.left() || point.x() > box.right())
                continue;
            if (std::abs(point.y() - box.top()) <= EdgeReach)
                return {n, false};
            if (std::abs(point.y() - box.bottom()) <= EdgeReach)
                return {n, true};
        } else {
            if (point.y() < box.top() || point.y() > box.bottom())
                continue;
            if (std::abs(point.x() - box.left()) <= EdgeReach)
                return {n, fromRight};
            if (std::abs(point.x() - box.right()) <= EdgeReach)
                return {n, !fromRight};
        }
    }
    return {};
}

void ReaderPicture::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (!m_scaled.isNull())
        painter.drawPixmap(0, 0, m_scaled);
    painter.setRenderHint(QPainter::Antialiasing);
    QFont numberFont = font();
    numberFont.setPixelSize(11);
    numberFont.setBold(true);
    painter.setFont(numberFont);
    const QFontMetrics metrics(numberFont);
    for (int n = 0; n < m_boxes.size(); ++n) {
        const QRectF box = QRectF(boxOnScreen(n)).adjusted(0.5, 0.5, -0.5, -0.5);
        const bool selected = n == m_selected;
        // A character the user chose keeps its colour even when it is also marked.
        const QColor colour = m_fixed.value(n)       ? ChosenColour
                              : m_marked.contains(n) ? MarkedColour
                                                     : BoxColour;
        if (selected) {
            QColor fill = colour;
            fill.setAlpha(45);
            painter.fillRect(box, fill);
        }
        painter.setPen(QPen(colour, selected ? 3 : 1.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(box);
        // The number on a tab beside the box, in the gap between the lines (left of a column, above a
        // row), where it hides no ink; inside the corner when there is no room.
        const QString label = QString::number(n + 1);
        const QSizeF tab(metrics.horizontalAdvance(label) + 6, metrics.height() + 1);
        QPointF corner =
            runsDown() ? box.topLeft() - QPointF(tab.width(), 0) : box.topLeft() - QPointF(0, tab.height());
        if (corner.x() < 0 || corner.y() < 0)
            corner = box.topLeft();
        const QRectF tabRect(corner, tab);
        painter.fillRect(tabRect, colour);
        painter.setPen(Qt::white);
        painter.drawText(tabRect, Qt::AlignCenter, label);
    }
    if (m_dragged.number >= 0) {
        // Where the dragged edge will go.
        painter.setPen(QPen(BoxColour, 2, Qt::DashLine));
        const QRect box = boxOnScreen(m_dragged.number);
        // The drag position is a picture coordinate, so it is scaled back to the widget here.
        const double at = m_dragAt * m_zoom;
        if (runsDown())
            painter.drawLine(QPointF(box.left() - 8, at), QPointF(box.right() + 8, at));
        else
            painter.drawLine(QPointF(at, box.top() - 8), QPointF(at, box.bottom() + 8));
    }
}

void ReaderPicture::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const Edge edge = edgeAt(event->position());
    // Edges are tried before boxes, because the inner half of an edge's reach lies inside the box
    // and would otherwise count as a click on it.
    if (edge.number >= 0) {
        m_dragged = edge;
        m_dragAt = alongAt(event->position());
        update();
        return;
    }
    const int n = characterAt(toPicture(event->position()));
    if (n >= 0)
        emit characterClicked(n);
}

void ReaderPicture::mouseMoveEvent(QMouseEvent *event)
{
    if (m_dragged.number >= 0) {
        m_dragAt = alongAt(event->position());
        update();
        return;
    }
    const Edge edge = edgeAt(event->position());
    if (edge.number >= 0)
        setCursor(runsDown() ? Qt::SizeVerCursor : Qt::SizeHorCursor);
    else if (characterAt(toPicture(event->position())) >= 0)
        setCursor(Qt::PointingHandCursor);
    else
        unsetCursor();
}

void ReaderPicture::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || m_dragged.number < 0)
        return;
    const Edge dragged = m_dragged;
    // The drag is ended before any signal goes out, so a slot that repaints or sets a new reading
    // finds none in progress.
    m_dragged = {};
    update();
    const int at = alongAt(event->position());
    const QRect box = m_boxes.value(dragged.number);
    // The top or left edge, or the bottom or right one; a row read from the right ends at its left.
    const bool low = m_direction == ReadingDirection::RowsRightToLeft ? dragged.end : !dragged.end;
    // A click on an edge that did not move it is a click on the box.
    const int was = runsDown() ? (low ? box.top() : box.bottom() + 1) : (low ? box.left() : box.right() + 1);
    // QRect's bottom() and right() name the last pixel inside, hence the 1 added above: top 100
    // and height 50 give an edge at 150. The distance is compared in screen pixels: one picture
    // pixel is a click at zoom 1, but a drag at zoom 4, where it spans four.
    if (std::abs(at - was) * m_zoom < 2) {
        emit characterClicked(dragged.number);
        return;
    }
    emit edgeDragged(dragged.number, dragged.end, at);
}

void ReaderPicture::contextMenuEvent(QContextMenuEvent *event)
{
    const QPointF at = toPicture(event->pos());
    const int n = characterAt(at);
    if (n >= 0)
        emit boxMenuRequested(n, at.toPoint(), event->globalPos());
}

void ReaderPicture::wheelEvent(QWheelEvent *event)
{
    if (!(event->modifiers() & Qt::ControlModifier)) {
        event->ignore(); // the scroll area scrolls
        return;
    }
    // Qt reports 120 for one notch of a common wheel, so 240 gives 2 steps in and -120 one step
    // out.
    const int steps = event->angleDelta().y() / 120;
    if (steps != 0)
        emit zoomWheeled(steps);
    // Accepted so that the scroll area does not scroll as well while Ctrl is held.
    event->accept();
}
