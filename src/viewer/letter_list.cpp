/*
 * Shows rows of one fixed height and reports choices through rowChosen. Selection changes made by
 * the base class arrive through onSelectionChanged. Printable keys and Backspace go to m_typeAhead
 * instead, and typeAheadRow turns the resulting search text into a row, which keyPressEvent
 * selects and reports itself.
 */
#include "letter_list.h"

#include <QElapsedTimer>
#include <QKeyEvent>
#include <QStyledItemDelegate>

namespace {
constexpr int ItemHeight = 23;

class FixedHeightDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        return {QStyledItemDelegate::sizeHint(option, index).width(), ItemHeight};
    }
};

qint64 monotonicMs()
{
    // The timer starts at the first call, so only differences between readings carry meaning.
    static QElapsedTimer timer = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return timer.elapsed();
}
} // namespace

LetterList::LetterList(QWidget *parent) : QListWidget(parent), m_typeAhead(&monotonicMs)
{
    setItemDelegate(new FixedHeightDelegate(this));
    setUniformItemSizes(true);
    connect(this, &QListWidget::itemSelectionChanged, this, &LetterList::onSelectionChanged);
}

void LetterList::setClock(TypeAhead::Clock clock)
{
    m_typeAhead = TypeAhead(std::move(clock));
}

void LetterList::onSelectionChanged()
{
    // keyPressEvent emits rowChosen after setCurrentRow; without this check a changed row would be
    // reported twice.
    if (m_choosing)
        return;
    const QList<QListWidgetItem *> selected = selectedItems();
    if (!selected.isEmpty())
        emit rowChosen(row(selected.first()));
}

QStringList LetterList::entries() const
{
    QStringList list;
    for (int i = 0; i < count(); ++i)
        list.append(item(i)->text());
    return list;
}

void LetterList::keyPressEvent(QKeyEvent *event)
{
    // Shift is not counted, so shifted letters still search; Ctrl, Alt and Meta combinations go to
    // QListWidget.
    const bool command = event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    const QString text = event->text();
    QString search;
    if (event->key() == Qt::Key_Backspace && !command) {
        search = m_typeAhead.backspace();
    } else if (!command && !text.isEmpty() && text.at(0).isPrint()) {
        search = m_typeAhead.typeText(text);
    } else {
        QListWidget::keyPressEvent(event);
        return;
    }
    event->accept();

    // A negative row means no match: the key is already consumed and the selection stays as it
    // was.
    const int found = typeAheadRow(entries(), search);
    if (found < 0)
        return;
    // Selecting emits the selection signal only when the row changes; a repeat must reload too, and
    // either way the key counts once.
    m_choosing = true;
    setCurrentRow(found);
    m_choosing = false;
    emit rowChosen(found);
}
