#include "chart_widget.h"

#include <QPaintEvent>
#include <QPainter>

ChartWidget::ChartWidget(QWidget *parent) : QWidget(parent)
{
    // The chart covers every pixel it occupies.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void ChartWidget::setImage(QImage image)
{
    m_image = std::move(image);
    const QSize size = m_image.size().expandedTo(QSize(0, 0));
    resize(size);
    if (QWidget *content = parentWidget())
        content->resize(qMax(0, x() + size.width()), qMax(0, y() + size.height()));
    update();
}

QSize ChartWidget::sizeHint() const
{
    return m_image.size();
}

void ChartWidget::paintEvent(QPaintEvent *event)
{
    if (m_image.isNull())
        return;
    QPainter painter(this);
    // Charts are shown pixel for pixel; on a scaled screen they are scaled once, smoothly.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, devicePixelRatioF() != 1.0);
    const QRect area = event->rect();
    painter.drawImage(area, m_image, area);
}
