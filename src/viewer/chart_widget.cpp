#include "chart_widget.h"

#include <QPaintEvent>
#include <QPainter>
#include <QPointer>

#include <exception>

namespace {
// Sharp charts kept, the one shown among them: going back to the letter before, or to the other hand, is
// instant. A large chart at scale 2 takes over 20 MB, so no more.
constexpr size_t KeptSharpCharts = 2;

QString scaledKey(const QString &key, double scale)
{
    return key + QStringLiteral("@") + QString::number(scale);
}
} // namespace

ChartWidget::ChartWidget(QWidget *parent) : QWidget(parent), m_alive(std::make_shared<bool>(true))
{
    // The chart covers every pixel it occupies.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // One chart drawn at a time: a newer request makes the waiting ones pointless.
    m_pool.setMaxThreadCount(1);
}

ChartWidget::~ChartWidget()
{
    *m_alive = false;
    m_pool.clear();
    m_pool.waitForDone();
}

void ChartWidget::setImage(QImage image, const QString &key, SharpPainter sharp)
{
    m_image = std::move(image);
    m_key = key;
    m_painter = std::move(sharp);
    m_sharp = QImage();
    m_requestedScale = 0;
    ++m_request; // whatever is still being drawn is for another chart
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

void ChartWidget::requestSharp(double scale)
{
    m_requestedScale = scale;
    const QString key = scaledKey(m_key, scale);
    for (auto it = m_kept.begin(); it != m_kept.end(); ++it) {
        if (it->first == key) {
            m_sharp = it->second;
            m_kept.erase(it);
            m_kept.emplace_front(key, m_sharp);
            emit sharpImageShown(m_key);
            return;
        }
    }
    m_pool.clear();
    const quint64 request = ++m_request;
    QPointer<ChartWidget> self(this);
    m_pool.start([self, alive = m_alive, request, key, scale, painter = m_painter] {
        QImage sharp;
        try {
            sharp = painter(scale);
        } catch (const std::exception &e) {
            // The chart as committed stays on screen, magnified: still the whole chart, only softer.
            qWarning("chart not drawn sharp: %s", e.what());
        }
        if (!*alive)
            return;
        QMetaObject::invokeMethod(
            self.data(),
            [self, request, key, sharp = std::move(sharp)]() mutable {
                if (self)
                    self->takeSharp(request, key, std::move(sharp));
            },
            Qt::QueuedConnection);
    });
}

void ChartWidget::takeSharp(quint64 request, const QString &key, QImage sharp)
{
    if (request != m_request || sharp.isNull())
        return;
    // A chart drawn at another size than the one it stands for would put the pairs out of place.
    if (sharp.deviceIndependentSize().toSize() != m_image.size()) {
        qWarning("chart not drawn sharp: %s is %dx%d, not %dx%d", qPrintable(key),
                 qRound(sharp.deviceIndependentSize().width()),
                 qRound(sharp.deviceIndependentSize().height()), m_image.width(), m_image.height());
        return;
    }
    m_sharp = sharp;
    m_kept.emplace_front(key, std::move(sharp));
    while (m_kept.size() > KeptSharpCharts)
        m_kept.pop_back();
    update();
    emit sharpImageShown(m_key);
}

void ChartWidget::paintEvent(QPaintEvent *event)
{
    if (m_image.isNull())
        return;
    const double scale = devicePixelRatioF();
    if (scale != 1.0 && m_painter && scale != m_requestedScale)
        requestSharp(scale);
    QPainter painter(this);
    const QRect area = event->rect();
    if (!m_sharp.isNull() && m_sharp.devicePixelRatio() == scale) {
        // Drawn for this scale: device pixel for device pixel.
        const QRectF source(QPointF(area.topLeft()) * scale, QSizeF(area.size()) * scale);
        painter.drawImage(QRectF(area), m_sharp, source);
        return;
    }
    // Charts are shown pixel for pixel; on a scaled screen they are scaled once, smoothly, until the
    // sharp one arrives.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, scale != 1.0);
    painter.drawImage(area, m_image, area);
}
