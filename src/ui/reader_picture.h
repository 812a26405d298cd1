#pragma once

#include "reader/work_reader.h"

#include <QImage>
#include <QList>
#include <QPixmap>
#include <QRect>
#include <QWidget>

// The picture of a work in the reader's window, at any zoom, with a box around each character read and
// its number in reading order. A click picks a character; the edge that starts or ends a box along its
// line can be dragged; the context menu of a box is asked for with boxMenuRequested(). Picture
// coordinates are those of the picture as given, whatever the zoom.
class ReaderPicture : public QWidget {
    Q_OBJECT
public:
    explicit ReaderPicture(QWidget *parent = nullptr);

    void setPicture(const QImage &picture);
    const QImage &picture() const { return m_picture; }
    // The boxes of the reading, in reading order; none while there is no reading.
    void setReading(const Reading &reading);
    void setSelected(int number);
    int selected() const { return m_selected; }
    // Characters drawn as differing from a poem.
    void setMarked(const QList<int> &numbers);

    double zoom() const { return m_zoom; }
    void setZoom(double zoom);
    void zoomBy(double factor);
    // The zoom that shows the whole picture in `area`.
    double fittingZoom(QSize area) const;

    // The box of character `number` on the widget, and a picture point on it and back.
    QRect boxOnScreen(int number) const;
    QPointF toScreen(QPointF picturePoint) const;
    QPointF toPicture(QPointF screenPoint) const;
    // The character whose box holds the picture point, or -1.
    int characterAt(QPointF picturePoint) const;

    QSize sizeHint() const override;

signals:
    void characterClicked(int number);
    // The edge of character `number` that starts it (end false) or ends it along its line was dragged
    // to `position`, a picture coordinate along the line.
    void edgeDragged(int number, bool end, int position);
    void boxMenuRequested(int number, QPoint picturePoint, QPoint globalPos);
    // Ctrl and the wheel: zoom in (steps > 0) or out.
    void zoomWheeled(int steps);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    struct Edge {
        int number = -1;
        bool end = false;
    };
    // The box edge under a widget point, within a few pixels, that may be dragged.
    Edge edgeAt(QPointF point) const;
    bool runsDown() const { return m_direction == ReadingDirection::ColumnsRightToLeft; }
    // Where a widget point lies along the lines, in picture coordinates.
    int alongAt(QPointF point) const;
    void rescale();

    QImage m_picture;
    QPixmap m_scaled; // the picture at the zoom, for the screen's scale
    double m_zoom = 1.0;
    ReadingDirection m_direction = ReadingDirection::ColumnsRightToLeft;
    QList<QRect> m_boxes;
    QList<bool> m_fixed;
    QList<int> m_marked;
    int m_selected = -1;
    Edge m_dragged;
    int m_dragAt = 0; // picture coordinate along the line while an edge is dragged
};
