#include "drawing_pad_canvas.h"

#include "recognizer/recognizer.h"

#include <QMouseEvent>
#include <QPainter>
#include <QTabletEvent>

#include <algorithm>
#include <vector>

namespace {

// Light enough to vanish behind the ink, dark enough to be seen on white.
const QColor GuideColour(0xd2, 0xd2, 0xd2);
const QColor HintColour(0xa0, 0xa0, 0xa0);

// Where a picture's ink may go: most of the paper, like a character written in its cell.
constexpr qreal PictureShare = 0.86;

void paintGuides(QPainter &painter, const QRectF &paper)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(GuideColour, 1));
    painter.drawRect(paper.adjusted(0, 0, -1, -1));
    QPen dashed(GuideColour, 1, Qt::DashLine);
    dashed.setDashPattern({4, 4});
    painter.setPen(dashed);
    const QPointF c = paper.center();
    painter.drawLine(QPointF(paper.left(), c.y()), QPointF(paper.right(), c.y()));
    painter.drawLine(QPointF(c.x(), paper.top()), QPointF(c.x(), paper.bottom()));
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.drawLine(paper.topLeft(), paper.bottomRight());
    painter.drawLine(paper.topRight(), paper.bottomLeft());
    painter.restore();
}

void paintStroke(QPainter &painter, const QPolygonF &stroke)
{
    if (stroke.size() == 1)
        painter.drawPoint(stroke.front()); // a dot: the round cap makes it a disc
    else
        painter.drawPolyline(stroke);
}

// A small crop's ink, enlarged as it is, shows its pixels as steps. Enlarged smoothly, softened over
// about an ink pixel and cut again at mid-grey, its outline comes out round, as the brush left it.
QImage roundedInk(const QImage &ink, const QSize &room)
{
    const QSize size = ink.size().scaled(room, Qt::KeepAspectRatio);
    const qreal factor = qreal(size.width()) / ink.width();
    if (factor < 2)
        return ink;
    QImage grey = ink.convertToFormat(QImage::Format_Grayscale8)
                      .scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const int width = grey.width(), height = grey.height();
    std::vector<float> dark(size_t(width) * height), soft;
    for (int y = 0; y < height; ++y) {
        const uchar *row = grey.constScanLine(y);
        for (int x = 0; x < width; ++x)
            dark[size_t(y) * width + x] = 1.0f - row[x] / 255.0f;
    }
    // Twice over, which rounds a corner as a brush would where one pass would bevel it.
    const int window = 2 * qMax(1, qRound(factor / 2)) + 1;
    for (int pass = 0; pass < 2; ++pass) {
        boxMean(dark, width, height, window, soft);
        dark.swap(soft);
    }
    // The softened edge spans about two ink pixels; cut steeply enough to leave a couple of grey ones.
    const qreal slope = qMax<qreal>(2, factor);
    for (int y = 0; y < height; ++y) {
        uchar *row = grey.scanLine(y);
        for (int x = 0; x < width; ++x) {
            const qreal paper = 255 * (1 - dark[size_t(y) * width + x]);
            row[x] = uchar(std::clamp<qreal>((paper - 127.5) * slope + 127.5, 0, 255));
        }
    }
    return grey;
}

} // namespace

DrawingPadCanvas::DrawingPadCanvas(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("DrawingPadCanvas"));
    setFixedSize(Side, Side);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::CrossCursor);
}

QRectF DrawingPadCanvas::pictureBox() const
{
    const QSizeF room(Side * PictureShare, Side * PictureShare);
    const QSizeF size = QSizeF(m_picture.size()).scaled(room, Qt::KeepAspectRatio);
    return QRectF(QPointF((Side - size.width()) / 2, (Side - size.height()) / 2), size);
}

void DrawingPadCanvas::paintInk(QPainter &painter, const QImage &picture) const
{
    if (!picture.isNull()) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // Multiplied, so that the picture's paper leaves the guides beneath it to be seen.
        painter.setCompositionMode(QPainter::CompositionMode_Multiply);
        painter.drawImage(pictureBox(), picture);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    }
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::black, StrokeWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    for (const QPolygonF &stroke : m_strokes)
        paintStroke(painter, stroke);
    if (!m_current.isEmpty())
        paintStroke(painter, m_current);
}

QImage DrawingPadCanvas::drawing(qreal scale) const
{
    return render(m_picture, scale);
}

QImage DrawingPadCanvas::shownDrawing(qreal scale) const
{
    return render(m_shownPicture, scale);
}

QImage DrawingPadCanvas::render(const QImage &picture, qreal scale) const
{
    const int side = qRound(Side * scale);
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.scale(scale, scale);
    paintInk(painter, picture);
    painter.end();
    return image;
}

void DrawingPadCanvas::setPicture(const QImage &ink)
{
    m_strokes.clear();
    m_current.clear();
    m_drawing = false;
    m_picture = ink;
    // Made for twice the room the paper gives it, so that it stays sharp on a high-density screen.
    m_shownPicture = roundedInk(ink, pictureBox().size().toSize() * 2);
    update();
    emit drawingChanged();
}

bool DrawingPadCanvas::undo()
{
    if (m_drawing)
        return false; // the stroke under way is not done yet
    if (!m_strokes.isEmpty())
        m_strokes.removeLast();
    else if (!m_picture.isNull())
        m_picture = m_shownPicture = QImage();
    else
        return false;
    update();
    emit drawingChanged();
    return true;
}

void DrawingPadCanvas::clear()
{
    const bool hadInk = !isEmpty();
    m_strokes.clear();
    m_current.clear();
    m_drawing = false;
    m_picture = m_shownPicture = QImage();
    update();
    if (hadInk)
        emit drawingChanged();
}

void DrawingPadCanvas::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QRectF paper(rect());
    painter.fillRect(paper, Qt::white);
    paintGuides(painter, paper);
    if (isEmpty()) {
        QFont font = painter.font();
        font.setPixelSize(13);
        painter.setFont(font);
        painter.setPen(HintColour);
        painter.drawText(paper.adjusted(8, 8, -8, -10), Qt::AlignHCenter | Qt::AlignBottom,
                         tr("在此写一个草书字，或按 Ctrl+V 粘贴图片"));
    }
    paintInk(painter, m_shownPicture);
}

void DrawingPadCanvas::beginStroke(QPointF point)
{
    m_drawing = true;
    m_current = QPolygonF{point};
    update();
}

void DrawingPadCanvas::extendStroke(QPointF point)
{
    if (!m_drawing || point == m_current.back())
        return;
    const QPointF last = m_current.back();
    m_current.append(point);
    const qreal pad = StrokeWidth;
    update(QRectF(last, point).normalized().adjusted(-pad, -pad, pad, pad).toAlignedRect());
}

void DrawingPadCanvas::endStroke()
{
    if (!m_drawing)
        return;
    m_drawing = false;
    m_strokes.append(m_current);
    m_current.clear();
    // No repaint: the stroke is on screen already, drawn as it grew.
    emit drawingChanged();
}

void DrawingPadCanvas::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        beginStroke(event->position());
}

void DrawingPadCanvas::mouseMoveEvent(QMouseEvent *event)
{
    if (event->buttons() & Qt::LeftButton)
        extendStroke(event->position());
}

void DrawingPadCanvas::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        endStroke();
}

void DrawingPadCanvas::tabletEvent(QTabletEvent *event)
{
    // Accepted, so that Qt makes no mouse events of it as well.
    switch (event->type()) {
    case QEvent::TabletPress:
        beginStroke(event->position());
        break;
    case QEvent::TabletMove:
        extendStroke(event->position());
        break;
    case QEvent::TabletRelease:
        endStroke();
        break;
    default:
        break;
    }
    event->accept();
}
