#pragma once

#include <QImage>
#include <QList>
#include <QPolygonF>
#include <QWidget>

// The square paper of the drawing pad: a faint 米字格, the strokes drawn on it with mouse or pen in
// one fixed width (a cursive form is judged by its shape, not by pressure), and a pasted picture's ink
// beneath them. What it holds is its drawing; drawing() renders it as the recognizer reads it.
class DrawingPadCanvas : public QWidget {
    Q_OBJECT
public:
    explicit DrawingPadCanvas(QWidget *parent = nullptr);

    static constexpr int Side = 320;
    static constexpr qreal StrokeWidth = 10;

    // Black ink on white paper, Side pixels square (times the scale given): the picture's ink and the
    // strokes, as the recognizer reads them.
    QImage drawing(qreal scale = 1) const;
    // The same as the paper shows it: a small picture's ink enlarged with round outlines.
    QImage shownDrawing(qreal scale = 1) const;
    bool isEmpty() const { return m_strokes.isEmpty() && m_picture.isNull() && m_current.isEmpty(); }
    int strokeCount() const { return int(m_strokes.size()); }
    bool hasPicture() const { return !m_picture.isNull(); }

    // A picture's ink (black on white) laid under the drawing, scaled to fit the paper. Replaces the
    // drawing: a pasted picture is a new character.
    void setPicture(const QImage &ink);
    // Takes back the last stroke, or the picture when no stroke is left. False when there was nothing.
    bool undo();
    void clear();

signals:
    // A stroke was finished, or the drawing changed by undo, clear or a picture.
    void drawingChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void tabletEvent(QTabletEvent *event) override;

private:
    void beginStroke(QPointF point);
    void extendStroke(QPointF point);
    void endStroke();
    void paintInk(QPainter &painter, const QImage &picture) const;
    QImage render(const QImage &picture, qreal scale) const;
    QRectF pictureBox() const;

    QList<QPolygonF> m_strokes;
    QPolygonF m_current;
    bool m_drawing = false;
    QImage m_picture;
    QImage m_shownPicture; // m_picture as the paper shows it: a small one enlarged with round outlines
};
