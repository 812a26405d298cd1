#include "wheel_forwarder.h"

#include "viewer/chart_view.h"

#include <QWheelEvent>
#include <QWindow>

WheelForwarder::WheelForwarder(ChartView *view, std::function<int()> notchStep, QObject *parent)
    : QObject(parent), m_view(view), m_notchStep(std::move(notchStep))
{
}

bool WheelForwarder::eventFilter(QObject *watched, QEvent *event)
{
    // A wheel event reaches the top-level window once, before it is handed to the widget under the pointer
    // and from there up through its parents; acting at the window is acting once per turn. Turns over other
    // windows (a message box) leave the chart alone.
    if (event->type() == QEvent::Wheel && m_view && watched == m_view->window()->windowHandle())
        return forwardWheelTurn(event);
    return false;
}

bool WheelForwarder::forwardWheelTurn(QEvent *event)
{
    auto *wheel = static_cast<QWheelEvent *>(event);
    if (wheel->angleDelta().y() != 0)
        m_view->scrollByWheel(wheel->angleDelta().y(), m_notchStep());
    return false;
}
