#pragma once

#include <QList>
#include <QPainterPath>
#include <QString>
#include <QWidget>

class CharacterIndex;

// The drawing pad's guesses, likeliest first: each as the charts show it, the cursive form in the
// charts' hand above nothing but its paper, beside it the print form and the chart's reading, and below
// them the written form the drawing was read as when that is another form of the character (写作從 for
// 从). A click (or its number key, which the pad forwards) takes one. The reader's window shows a
// character's alternatives in it too, the one read marked.
class DrawingPadStrip : public QWidget {
    Q_OBJECT
public:
    explicit DrawingPadStrip(const CharacterIndex &index, QWidget *parent = nullptr);

    static constexpr int Columns = 2;
    static constexpr int Rows = 5;
    static constexpr int Capacity = Columns * Rows;

    // Entries of the index; more than Capacity are not shown. forms: the written form each was read as,
    // where known.
    void setEntries(const QList<int> &entries, const QStringList &forms = {});
    const QList<int> &entries() const { return m_entries; }
    // What the nth guess says of its form, empty when it was read as the character itself.
    QString formNote(int n) const;
    // The guess marked as the one Enter takes (the first unless told), and what a click on one does, in
    // its tooltip.
    void setCurrent(int n);
    int current() const { return m_current; }
    void setClickHint(const QString &hint);
    // The cell of the nth guess, in the strip's coordinates (empty past the last).
    QRect cellRect(int n) const;

    QSize sizeHint() const override;

signals:
    void chosen(int entry, bool enlarge);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    bool event(QEvent *event) override;

private:
    struct Cell {
        QString character;
        QString reading;
        QString formNote;
        QPainterPath cursive; // empty when the hand lacks the character
    };
    int cellAt(QPoint point) const;

    const CharacterIndex &m_index;
    QList<int> m_entries;
    QList<Cell> m_cells;
    int m_hovered = -1;
    int m_current = 0;
    QString m_clickHint;
};
