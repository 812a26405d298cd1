#pragma once

#include "finder/finder_controller.h"

#include <QFrame>
#include <QPointer>

class DrawingPadCanvas;
class DrawingPadStrip;
class QLabel;

// The drawing pad over the chart view: the user writes a cursive form (or pastes a picture of one) and
// picks among the ten characters the recognizer finds likeliest. Every change of the drawing is
// recognised at once; a guess taken is announced like a match taken in the find box.
class DrawingPad : public QFrame {
    Q_OBJECT
public:
    explicit DrawingPad(QWidget *chartView);

    // Shows the pad with its drawing as it was left; the recognizer is read now the first time.
    void open();
    // Hides the pad, keeping the drawing; the focus goes back where it was.
    void dismiss();

    void undo();
    void clear();
    // Lays the clipboard's picture (image data, or an image file copied in a file manager) under the
    // drawing; says in the pad when there is none.
    void paste();
    // Takes the nth guess, as a click on it does.
    void take(int n, bool enlarge = false);

    DrawingPadCanvas *canvas() const { return m_canvas; }
    DrawingPadStrip *strip() const { return m_strip; }
    // What the pad says, empty when nothing.
    QString note() const;

signals:
    // A guess was taken: its entry in the finder's index.
    void chosen(int entry, bool enlarge);

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void takeEntry(int entry, bool enlarge);
    void recognize();
    void showNote(const QString &text);
    void place();

    DrawingPadCanvas *m_canvas;
    DrawingPadStrip *m_strip;
    QLabel *m_note;
    QPointer<QWidget> m_returnFocus;
    QString m_recognizerError;
};

// Adds the drawing pad to the finder's chart page: Ctrl+D and the find box's pen button open it, and a
// guess taken is revealed in the chart as the find box reveals a match. The pad is made when first
// opened. Opening the pad closes the find box and the other way round: both sit in the same corner.
void attachDrawingPad(FinderController *finder, const FinderController::Controls &controls);
