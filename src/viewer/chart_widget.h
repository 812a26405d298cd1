#pragma once

#include <QImage>
#include <QWidget>

// Shows one chart at its own size. The content widget it sits in grows to the chart's bottom-right edge,
// which is what gives the chart view its scroll range.
class ChartWidget : public QWidget {
    Q_OBJECT
public:
    explicit ChartWidget(QWidget *parent = nullptr);

    // Takes the chart over; the one shown before is released only now that its successor is complete.
    void setImage(QImage image);
    const QImage &image() const { return m_image; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage m_image;
};
