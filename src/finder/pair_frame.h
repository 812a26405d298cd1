#pragma once

#include <QVariantAnimation>
#include <QWidget>

// A ruby frame around one pair on the chart that fades out by itself, so that the eye finds the pair
// the finder scrolled to. It sits over the chart and lets every mouse event through.
class PairFrame : public QWidget {
    Q_OBJECT
public:
    // content: the widget the chart sits in; the frame moves with it when the view scrolls.
    explicit PairFrame(QWidget *content);

    // Frames the rectangle (content coordinates) and starts the fade.
    void flash(const QRect &pair);

    // How long the frame shows, holding then fading.
    static constexpr int DurationMs = 2000;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QVariantAnimation m_fade;
    qreal m_opacity = 1;
};
