#pragma once

#include <QObject>
#include <QPointer>
#include <functional>

class ChartView;

// Application-wide wheel hook: every vertical wheel turn, wherever the pointer is and whichever page shows,
// first moves the chart view and then goes on to its own target as usual.
class WheelForwarder : public QObject {
    Q_OBJECT
public:
    // notchStep tells, at each turn, how many pixels a notch moves the view.
    WheelForwarder(ChartView *view, std::function<int()> notchStep, QObject *parent = nullptr);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Returns whether the event is consumed; it never is.
    bool forwardWheelTurn(QEvent *event);

    QPointer<ChartView> m_view;
    std::function<int()> m_notchStep;
};
