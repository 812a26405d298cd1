#pragma once

#include <QImage>
#include <QString>
#include <QThreadPool>
#include <QWidget>

#include <deque>
#include <functional>
#include <memory>

// Shows one chart at its own size. The content widget it sits in grows to the chart's bottom-right edge,
// which is what gives the chart view its scroll range.
//
// On a screen with more than one device pixel per pixel the chart is drawn again from the fonts' outlines
// at that scale, on a thread of its own; until it arrives, or when it cannot be drawn, the chart is shown
// magnified. The last few sharp charts are kept, so that going back to one is instant.
class ChartWidget : public QWidget {
    Q_OBJECT
public:
    // Draws the chart shown at the given scale; may throw. Runs on another thread.
    using SharpPainter = std::function<QImage(double scale)>;

    explicit ChartWidget(QWidget *parent = nullptr);
    ~ChartWidget() override;

    // Takes the chart over; the one shown before is released only now that its successor is complete.
    // `key` names the chart for the sharp charts kept; without a painter the chart is only magnified.
    void setImage(QImage image, const QString &key = {}, SharpPainter sharp = {});
    const QImage &image() const { return m_image; }
    // The chart drawn for the screen's scale; null until it has arrived, or at a scale of 1.
    const QImage &sharpImage() const { return m_sharp; }

    QSize sizeHint() const override;

signals:
    // A sharp chart arrived for the chart shown (key as given to setImage).
    void sharpImageShown(const QString &key);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void requestSharp(double scale);
    void takeSharp(quint64 request, const QString &key, QImage sharp);

    QImage m_image;
    QImage m_sharp;
    QString m_key;
    SharpPainter m_painter;
    quint64 m_request = 0;                         // the latest request; results of older ones are dropped
    double m_requestedScale = 0;                   // the scale asked for the chart shown, 0 when none was
    std::deque<std::pair<QString, QImage>> m_kept; // the most recent first
    std::shared_ptr<bool> m_alive;
    QThreadPool m_pool;
};
