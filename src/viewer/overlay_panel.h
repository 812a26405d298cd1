#pragma once

#include <QFrame>
#include <QPointer>

class QAbstractScrollArea;
class QToolButton;

// A panel floating over the top right of the chart view, where the charts have the least ink: the find
// box and the drawing pad. Opened, it takes the focus; dismissed, it gives the focus back to where it was
// before it opened, or to the chart view when that was a button or is gone. It stays out of the window's
// tab order and follows the view when that changes size.
class OverlayPanel : public QFrame {
    Q_OBJECT
public:
    explicit OverlayPanel(QAbstractScrollArea *view);

    // Shows the panel in its place with the focus on focusTarget().
    void open();
    // Hides the panel; the focus goes back where it was when the panel opened (never to a button).
    void dismiss();

protected:
    // Called before the panel shows: bring its content up to date.
    virtual void prepareToOpen() {}
    // The control that takes the focus when the panel opens.
    virtual QWidget *focusTarget() = 0;
    // Sizes the panel and puts it in its corner; adjustSize() unless a panel knows better.
    virtual void place();
    // Moves the panel, at its present size, to the top right of the visible chart.
    void moveToCorner(int height = -1);
    // The visible chart, in the coordinates of the view the panel floats over.
    QRect room() const;
    // A small × in the panel's corner that dismisses it, out of the tab order like the rest.
    QToolButton *closeButton(const QString &objectName);

    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QAbstractScrollArea *m_view;
    QPointer<QWidget> m_returnFocus;
};
