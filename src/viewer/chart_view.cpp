/*
 * Scrolls the chart by wheel and keyboard while keeping wheel input to a single path. Deltas
 * handed to scrollByWheel move the vertical bar, whereas wheel events that reach the view or its
 * scroll bars are accepted and go no further, so one turn is not applied twice. Home and End set
 * the vertical bar directly; other keys go on to QScrollArea.
 */
#include "chart_view.h"

#include "viewer/wheel_steps.h"

#include <QKeyEvent>
#include <QScrollBar>
#include <QWheelEvent>

ChartView::ChartView(QWidget *parent) : QScrollArea(parent)
{
    verticalScrollBar()->setSingleStep(8);
    horizontalScrollBar()->setSingleStep(8);
    // The scroll bars would scroll on their own under the pointer, on top of the forwarded movement.
    verticalScrollBar()->installEventFilter(this);
    horizontalScrollBar()->installEventFilter(this);
}

int ChartView::largestOffset() const
{
    return verticalScrollBar()->maximum();
}

int ChartView::offset() const
{
    return verticalScrollBar()->value();
}

void ChartView::scrollByWheel(int angleDelta, int notchStep)
{
    const int pixels = wheelPixels(angleDelta, notchStep, m_remainder);
    // setValue clamps to the bar's range, so a large delta stops at the top or bottom.
    if (pixels != 0)
        verticalScrollBar()->setValue(verticalScrollBar()->value() + pixels);
}

void ChartView::keyPressEvent(QKeyEvent *event)
{
    // With a modifier held, Qt::KeypadModifier included, the key goes to the base class instead.
    if (event->modifiers() == Qt::NoModifier &&
        (event->key() == Qt::Key_Home || event->key() == Qt::Key_End)) {
        QScrollBar *bar = verticalScrollBar();
        bar->setValue(event->key() == Qt::Key_Home ? bar->minimum() : bar->maximum());
        event->accept();
        return;
    }
    QScrollArea::keyPressEvent(event);
}

void ChartView::wheelEvent(QWheelEvent *event)
{
    // Already moved by the application-wide forwarding; the event ends here.
    event->accept();
}

bool ChartView::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Wheel &&
        (watched == verticalScrollBar() || watched == horizontalScrollBar())) {
        event->accept();
        return true;
    }
    return QScrollArea::eventFilter(watched, event);
}
