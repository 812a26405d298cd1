/*
 * Lays out up to ten guessed characters in a fixed grid, paints them and turns clicks into a
 * signal. setEntries does the lookups once and stores the results in m_cells, so painting, hit
 * testing and tooltips work from prepared cells. m_entries and m_cells run in parallel, one cell
 * per entry, so an index into one serves for the other. Painting and the pointer take their
 * rectangles from the same placeOf, which keeps what is drawn and what can be hit in step.
 */
#include "drawing_pad_strip.h"

#include "app/fonts.h"
#include "hands/cursive_glyph.h"
#include "hands/hands.h"
#include "index/character_index.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

namespace {

constexpr int CellWidth = 118;
constexpr int CellHeight = 64;
// Between the columns only; rows touch.
constexpr int Gap = 4;
constexpr int Paper = CellHeight - 6;       // side of the cursive form's white square
const QColor StandInGrey(0x8c, 0x8c, 0x8c); // the grey of the charts' stand-ins

// Down the first column, then the second: the order reads like a list.
QRect placeOf(int n)
{
    // With five rows, n = 7 gives column 1, row 2, so its cell starts at x = 122, y = 128. An n of
    // Capacity or more would land to the right of the strip, so callers keep below it.
    const int column = n / DrawingPadStrip::Rows;
    const int row = n % DrawingPadStrip::Rows;
    return {column * (CellWidth + Gap), row * CellHeight, CellWidth, CellHeight};
}

} // namespace

// The index is held by reference and read again at each setEntries, so it must outlive the strip.
DrawingPadStrip::DrawingPadStrip(const CharacterIndex &index, QWidget *parent)
    : QWidget(parent), m_index(index), m_clickHint(tr("单击在图表中找出，Ctrl+单击放大查看"))
{
    setObjectName(QStringLiteral("DrawingPadStrip"));
    // Without tracking, move events would come only while a button is held, and hovering would
    // mark nothing.
    setMouseTracking(true);
    setFixedSize(sizeHint());
}

QSize DrawingPadStrip::sizeHint() const
{
    return {Columns * CellWidth + (Columns - 1) * Gap, Rows * CellHeight};
}

void DrawingPadStrip::setEntries(const QList<int> &entries, const QStringList &forms)
{
    // Cutting from the front keeps the nth entry matched with the nth of forms, which is not cut.
    m_entries = entries.mid(0, Capacity);
    m_cells.clear();
    const QString hand = chartHandKey();
    for (qsizetype n = 0; n < m_entries.size(); ++n) {
        const int entry = m_entries[n];
        Cell cell;
        // An entry outside the index still gets a cell, a blank one, so that later cells keep
        // their numbers.
        if (entry >= 0 && entry < m_index.size()) {
            const CharacterEntry &e = m_index.at(entry);
            cell.character = e.character;
            cell.reading = e.readings.value(0);
            // value() gives an empty string past the end, so forms may be shorter than the entries
            // or left out.
            const QString form = forms.value(n);
            if (!form.isEmpty() && form != e.character)
                cell.formNote = tr("写作%1").arg(form);
            // Two lookups: the form under which the hand draws this character, then that form's
            // outline. If the first is empty, cursive stays empty and paintEvent draws the print
            // character in grey instead.
            const QString drawn = handDrawnForm(hand, e.character);
            if (!drawn.isEmpty())
                cell.cursive = handOutline(hand, drawn);
        }
        m_cells.append(cell);
    }
    // Both marks are indices into the old cells. As the current one goes back to the first,
    // setCurrent has to follow setEntries, not precede it.
    m_hovered = -1;
    m_current = 0;
    update();
}

void DrawingPadStrip::setCurrent(int n)
{
    // Not checked against the cells: painting only compares it, so a number outside them, such as
    // -1, marks none.
    m_current = n;
    update();
}

void DrawingPadStrip::setClickHint(const QString &hint)
{
    m_clickHint = hint;
}

QRect DrawingPadStrip::cellRect(int n) const
{
    if (n < 0 || n >= m_cells.size())
        return {};
    return placeOf(n);
}

QString DrawingPadStrip::formNote(int n) const
{
    return n >= 0 && n < m_cells.size() ? m_cells[n].formNote : QString();
}

int DrawingPadStrip::cellAt(QPoint point) const
{
    // A point in the gap between columns or on a place not yet filled lies in no cell and gives
    // -1.
    for (int n = 0; n < m_cells.size(); ++n) {
        if (cellRect(n).contains(point))
            return n;
    }
    return -1;
}

void DrawingPadStrip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QPalette &pal = palette();
    const QFont numberFont = pixelSized(font(), 10);
    const QFont printFont =
        pixelSized(font(), 22, {QStringLiteral("Noto Serif CJK SC"), QStringLiteral("Noto Sans CJK SC")});
    const QFont readingFont = pixelSized(font(), 13);
    // Traditional and variant forms need a face that has them all, whatever the interface font lacks.
    const QFont formFont = pixelSized(font(), 14, {QStringLiteral("Noto Sans CJK SC")});
    // The places of the guesses to come, faint, so that the pad shows where they will appear.
    for (int n = int(m_cells.size()); n < Capacity; ++n) {
        const QRect place = placeOf(n);
        painter.fillRect(QRect(place.left() + 3, place.top() + 3, Paper, Paper), QColor(255, 255, 255, 20));
    }
    for (int n = 0; n < m_cells.size(); ++n) {
        const Cell &cell = m_cells[n];
        const QRect box = cellRect(n);
        if (n == m_hovered || n == m_current) {
            // The first is what Enter takes; the one under the pointer what a click takes.
            QColor fill = pal.color(QPalette::Highlight);
            // A cell that is both hovered and current gets the stronger, hovered fill.
            fill.setAlpha(n == m_hovered ? 110 : 45);
            painter.fillRect(box, fill);
        }
        const QRect paper(box.left() + 3, box.top() + 3, Paper, Paper);
        painter.fillRect(paper, Qt::white);
        if (!cell.cursive.isEmpty()) {
            paintOutline(painter, cell.cursive, QRectF(paper), Qt::black);
        } else {
            painter.setFont(pixelSized(printFont, 30));
            painter.setPen(StandInGrey);
            painter.drawText(paper, Qt::AlignCenter, cell.character);
        }
        painter.setFont(numberFont);
        painter.setPen(StandInGrey);
        // Numbered 1 to 9, then 0 for the tenth.
        painter.drawText(paper.adjusted(2, 0, 0, 0), Qt::AlignLeft | Qt::AlignTop,
                         QString::number((n + 1) % 10));

        const QRect text(paper.right() + 8, box.top() + 4, box.right() - paper.right() - 10,
                         box.height() - 8);
        painter.setPen(pal.color(QPalette::WindowText));
        if (cell.formNote.isEmpty()) { // the print form over its reading
            painter.setFont(printFont);
            painter.drawText(text.adjusted(0, 0, 0, -text.height() / 2 + 4), Qt::AlignLeft | Qt::AlignVCenter,
                             cell.character);
            painter.setFont(readingFont);
            painter.drawText(text.adjusted(0, text.height() / 2 + 2, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                             cell.reading);
            continue;
        }
        // Three lines: the print form a little smaller, the reading, the form the drawing was read as.
        constexpr int PrintLine = 22;
        // The text box is 56 high, so the lines take 22, 17 and 17; the last is given whatever
        // remains, which absorbs any rounding.
        const int line = (text.height() - PrintLine) / 2;
        painter.setFont(pixelSized(printFont, 20));
        painter.drawText(QRect(text.left(), text.top(), text.width(), PrintLine),
                         Qt::AlignLeft | Qt::AlignVCenter, cell.character);
        painter.setFont(readingFont);
        painter.drawText(QRect(text.left(), text.top() + PrintLine, text.width(), line),
                         Qt::AlignLeft | Qt::AlignVCenter, cell.reading);
        painter.setFont(formFont);
        painter.drawText(
            QRect(text.left(), text.top() + PrintLine + line, text.width(), text.height() - PrintLine - line),
            Qt::AlignLeft | Qt::AlignVCenter, cell.formNote);
    }
}

void DrawingPadStrip::mouseMoveEvent(QMouseEvent *event)
{
    const int hovered = cellAt(event->position().toPoint());
    // Repaints only when the pointer changes cells, not at every move.
    if (hovered != m_hovered) {
        m_hovered = hovered;
        setCursor(hovered >= 0 ? Qt::PointingHandCursor : Qt::ArrowCursor);
        update();
    }
}

void DrawingPadStrip::mouseReleaseEvent(QMouseEvent *event)
{
    const int n = cellAt(event->position().toPoint());
    if (event->button() == Qt::LeftButton && n >= 0)
        emit chosen(m_entries[n], event->modifiers() & Qt::ControlModifier);
}

void DrawingPadStrip::leaveEvent(QEvent *)
{
    // Once the pointer is outside, no move event comes to clear the mark.
    if (m_hovered >= 0) {
        m_hovered = -1;
        update();
    }
}

bool DrawingPadStrip::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        const auto *help = static_cast<QHelpEvent *>(event);
        const int n = cellAt(help->pos());
        if (n < 0) {
            QToolTip::hideText();
            return true;
        }
        const Cell &cell = m_cells[n];
        // Passing the texts to one arg() call fills the places in a single pass, so a percent sign
        // within a text is not taken for a place.
        const QString name = cell.formNote.isEmpty()
                                 ? tr("%1 %2").arg(cell.character, cell.reading)
                                 : tr("%1 %2（%3）").arg(cell.character, cell.reading, cell.formNote);
        // Given the cell's rectangle, Qt hides the tip as soon as the pointer leaves it, so one
        // cell's text does not linger over the next.
        QToolTip::showText(help->globalPos(), tr("%1：%2").arg(name, m_clickHint), this, cellRect(n));
        return true;
    }
    return QWidget::event(event);
}
