#pragma once

#include <QScrollArea>

// The chart view: a scroll area whose arrow buttons move 8 pixels and whose track moves one visible
// height. It is a tab stop after the letter list, so that the chart can be read by keyboard alone. It takes
// no wheel scrolling of its own: every wheel turn in the application reaches it through scrollByWheel, once.
class ChartView : public QScrollArea {
    Q_OBJECT
public:
    explicit ChartView(QWidget *parent = nullptr);

    int largestOffset() const;
    int offset() const;

    // Moves the view for a vertical wheel delta (120 per notch, positive away from the user) by notchStep
    // pixels a notch, clamped to the scroll range.
    void scrollByWheel(int angleDelta, int notchStep);

protected:
    void wheelEvent(QWheelEvent *event) override;
    // The arrows, PageUp and PageDown move the view as the scroll area does; Home and End go to the top
    // and the bottom of the chart.
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    int m_remainder = 0;
};
