#pragma once

#include "viewer/overlay_panel.h"

class CharacterIndex;
class DrawingPadCanvas;
class DrawingPadStrip;
class QLabel;
class QMimeData;
class Recognizer;

// The drawing pad over the chart view: the user writes a cursive form (or pastes a picture of one) and
// picks among the ten characters the recognizer finds likeliest. Every change of the drawing is
// recognised at once; a guess taken is announced like a match taken in the find box. Opened again, it
// shows its drawing as it was left; dismissed, it keeps it.
class DrawingPad : public OverlayPanel {
    Q_OBJECT
public:
    // recognizer: null when the program could not read one; problem then says why, and the pad says it.
    DrawingPad(QAbstractScrollArea *chartView, const CharacterIndex &index, const Recognizer *recognizer,
               const QString &problem = {});

    void undo();
    void clear();
    // Lays the clipboard's picture (image data, or an image file copied in a file manager) under the
    // drawing; says in the pad when there is none. A picture of several characters is a work: it is
    // handed on with workGiven() and the drawing stays. A picture dropped on the pad is taken alike.
    void paste();
    // Takes the nth guess, as a click on it does.
    void take(int n, bool enlarge = false);

    DrawingPadCanvas *canvas() const { return m_canvas; }
    DrawingPadStrip *strip() const { return m_strip; }
    // What the pad says, empty when nothing.
    QString note() const;
    // What the pad says of its guesses when the likeliest is below UnsureBelow, empty otherwise.
    QString doubt() const;

    // Below this probability the best guess is as likely wrong as right: the pad says it is unsure.
    static constexpr float UnsureBelow = 0.35f;

signals:
    // A guess was taken: its entry in the finder's index.
    void chosen(int entry, bool enlarge);
    // A picture pasted or dropped holds more than one character: it is for the reader of whole works.
    void workGiven(const QImage &picture);

protected:
    void prepareToOpen() override;
    QWidget *focusTarget() override;
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void takeEntry(int entry, bool enlarge);
    void recognize();
    // The picture data carries, laid under the drawing or handed on as a work; none is what the pad
    // says when it carries none.
    void takePicture(const QMimeData *data, const QString &none);
    void showNote(const QString &text);

    const CharacterIndex &m_index;
    const Recognizer *m_recognizer;
    QString m_recognizerError;
    DrawingPadCanvas *m_canvas;
    DrawingPadStrip *m_strip;
    QLabel *m_doubt;
    QLabel *m_note;
};
