/*
 * Floats a panel over a scroll area and manages where the keyboard focus goes. open() remembers
 * the focused widget, lets the subclass prepare, then places, shows and raises the panel before
 * focusing its target; dismiss() hides it and hands the focus back. An event filter on the view
 * places a visible panel again after a resize.
 */
#include "overlay_panel.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QEvent>
#include <QToolButton>

namespace {
constexpr int Margin = 8;
} // namespace

OverlayPanel::OverlayPanel(QAbstractScrollArea *view) : QFrame(view), m_view(view)
{
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);
    setFocusPolicy(Qt::NoFocus);
    view->installEventFilter(this);
    hide();
}

void OverlayPanel::open()
{
    // Opening again while the focus is inside the panel keeps the earlier return target.
    if (QWidget *focus = QApplication::focusWidget(); !isAncestorOf(focus))
        m_returnFocus = focus;
    prepareToOpen();
    place();
    show();
    raise();
    if (QWidget *target = focusTarget())
        target->setFocus(Qt::ShortcutFocusReason);
}

void OverlayPanel::dismiss()
{
    // Must be read before hide(), because hiding takes the focus away from the panel's children.
    const bool hadFocus = isAncestorOf(QApplication::focusWidget());
    hide();
    if (hadFocus) {
        // Never onto a button: the Enter that took a match, pressed once more, would quit the program.
        QWidget *back = m_returnFocus;
        if (!back || !back->isVisible() || !back->isEnabled() || qobject_cast<QAbstractButton *>(back))
            back = m_view;
        back->setFocus(Qt::OtherFocusReason);
    }
    m_returnFocus = nullptr;
}

void OverlayPanel::place()
{
    adjustSize();
    moveToCorner();
}

void OverlayPanel::moveToCorner(int height)
{
    const QRect area = room();
    // A negative height keeps the present size; another is capped to leave a margin above and
    // below.
    if (height >= 0)
        resize(width(), std::min(height, area.height() - 2 * Margin));
    // QRect::right() is left + width - 1, hence the + 1. In a 600-wide viewport at 0, a 200-wide
    // panel lands at x = 392.
    move(std::max(area.left(), area.right() + 1 - width() - Margin), area.top() + Margin);
}

QRect OverlayPanel::room() const
{
    return m_view->viewport()->geometry();
}

QToolButton *OverlayPanel::closeButton(const QString &objectName)
{
    auto *close = new QToolButton(this);
    close->setObjectName(objectName);
    close->setText(QStringLiteral("×"));
    close->setToolTip(tr("关闭 (Esc)"));
    close->setAutoRaise(true);
    close->setFocusPolicy(Qt::NoFocus);
    connect(close, &QToolButton::clicked, this, &OverlayPanel::dismiss);
    return close;
}

bool OverlayPanel::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_view && event->type() == QEvent::Resize && isVisible())
        place();
    return QFrame::eventFilter(watched, event);
}
