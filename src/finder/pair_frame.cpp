/*
 * Draws a rounded highlight frame around a rectangle and drives its fade from one animation.
 * flash() places and starts it, each tick sets the opacity that paintEvent() uses, and the
 * animation's end hides the widget.
 */
#include "pair_frame.h"

#include <QPainter>

namespace {
constexpr int Pen = 3;
constexpr int Margin = 4; // space between the ink and the frame
} // namespace

PairFrame::PairFrame(QWidget *content) : QWidget(content)
{
    setObjectName(QStringLiteral("FinderPairFrame"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    m_fade.setDuration(DurationMs);
    m_fade.setStartValue(0.0);
    m_fade.setEndValue(1.0);
    // The value runs evenly from 0 to 1, so at 0.75 the opacity is 2 - 1.5 = 0.5.
    connect(&m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        // Full strength for the first half, then a fade to nothing.
        m_opacity = std::min(1.0, 2.0 - 2.0 * value.toReal());
        update();
    });
    connect(&m_fade, &QVariantAnimation::finished, this, &QWidget::hide);
    hide();
}

void PairFrame::flash(const QRect &pair)
{
    // start() does nothing on a running animation, so a second flash must stop the first to get
    // its full time.
    m_fade.stop();
    m_opacity = 1;
    setGeometry(pair.adjusted(-Margin - Pen, -Margin - Pen, Margin + Pen, Margin + Pen));
    show();
    raise();
    m_fade.start();
}

void PairFrame::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(m_opacity);
    painter.setPen(QPen(palette().color(QPalette::Active, QPalette::Highlight), Pen));
    painter.setBrush(Qt::NoBrush);
    // The stroke is centred on its path; 1.5 pixels inward keeps it unclipped.
    const qreal half = Pen / 2.0;
    painter.drawRoundedRect(QRectF(rect()).adjusted(half, half, -half, -half), 4, 4);
}
