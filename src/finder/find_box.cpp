/*
 * Turns typed text into a list of matching characters, in a small panel laid over the chart view.
 * Each change of the text runs refresh, which asks the matcher, fills the list and the note, and
 * has place fit the panel to them. Key presses reach eventFilter before the edit, so the arrow
 * keys move through the list while the cursor stays in the text. A match taken by key or click
 * leaves as an entry number through chosen.
 */
#include "find_box.h"

#include "app/fonts.h"
#include "index/character_data.h"
#include "index/character_index.h"
#include "index/character_matcher.h"

#include <QBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>

namespace {

constexpr int BoxWidth = 260;
constexpr int VisibleRows = 8;
// Each row keeps its entry number under this role, so taking a match does not depend on the text
// the row shows.
constexpr int EntryRole = Qt::UserRole;

// The entry must have at least one reading, since the first is taken unchecked. For 鹰 with the
// reading yīng, a via of 鷹 gives "鹰  yīng  ← 鷹"; a via found among the entry's further readings
// goes in brackets instead.
QString matchText(const CharacterIndex &index, const FinderMatch &match)
{
    const CharacterEntry &e = index.at(match.entry);
    QString text = e.character + QStringLiteral("  ") + e.readings.front();
    if (match.via.isEmpty() || match.via == e.readings.front())
        return text;
    // How the match came about: the traditional form typed, or the further reading it has.
    return e.readings.contains(match.via) ? text + QStringLiteral("（%1）").arg(match.via)
                                          : text + QStringLiteral("  ← %1").arg(match.via);
}

// A pencil, drawn rather than taken from a font, so that it looks alike wherever the program runs.
QIcon penIcon(const QColor &ink, qreal dpr)
{
    constexpr int Side = 16;
    QPixmap pixmap(QSize(Side, Side) * dpr);
    pixmap.setDevicePixelRatio(dpr);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // With the origin at the centre the pencil is drawn upright, and the clockwise turn of 45
    // degrees carries its tip from (0, 7.5) to about (-5.3, 5.3), at the lower left.
    painter.translate(Side / 2.0, Side / 2.0);
    painter.rotate(45);
    painter.setPen(Qt::NoPen);
    painter.setBrush(ink);
    painter.drawRect(QRectF(-2.5, -7.5, 5, 10)); // the body
    QPainterPath tip;
    tip.moveTo(-2.5, 3.5);
    tip.lineTo(2.5, 3.5);
    tip.lineTo(0, 7.5);
    tip.closeSubpath();
    painter.drawPath(tip);
    painter.end();
    return QIcon(pixmap);
}

} // namespace

FindBox::FindBox(QAbstractScrollArea *chartView, const CharacterData &characters)
    : OverlayPanel(chartView), m_characters(characters), m_edit(new QLineEdit(this)),
      m_note(new QLabel(this)), m_matches(new QListWidget(this))
{
    setObjectName(QStringLiteral("FinderBox"));

    m_edit->setObjectName(QStringLiteral("FinderEdit"));
    m_edit->setPlaceholderText(tr("汉字或拼音，如 鹰、ying1、cǎo"));
    m_edit->setFocusPolicy(Qt::ClickFocus);
    m_edit->setClearButtonEnabled(false);
    m_edit->installEventFilter(this);

    auto *pen = new QToolButton(this);
    pen->setObjectName(QStringLiteral("FinderPen"));
    pen->setIcon(penIcon(palette().color(QPalette::ButtonText), devicePixelRatioF()));
    pen->setToolTip(tr("手写识别 (Ctrl+D)"));
    pen->setAutoRaise(true);
    pen->setFocusPolicy(Qt::NoFocus);

    QToolButton *close = closeButton(QStringLiteral("FinderClose"));

    m_note->setObjectName(QStringLiteral("FinderNote"));
    m_note->setWordWrap(true);
    m_note->setForegroundRole(QPalette::Link);
    m_note->hide();

    m_matches->setObjectName(QStringLiteral("FinderMatches"));
    // A click on a row leaves the focus in the edit, so the arrow keys and Enter go on working
    // through eventFilter.
    m_matches->setFocusPolicy(Qt::NoFocus);
    m_matches->setUniformItemSizes(true);
    m_matches->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_matches->setFont(readingFont(font()));
    m_matches->hide();

    auto *top = new QHBoxLayout;
    top->setSpacing(2);
    top->addWidget(m_edit, 1);
    top->addWidget(pen);
    top->addWidget(close);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setSpacing(4);
    layout->addLayout(top);
    layout->addWidget(m_note);
    layout->addWidget(m_matches);

    connect(m_edit, &QLineEdit::textChanged, this, &FindBox::refresh);
    connect(pen, &QToolButton::clicked, this, &FindBox::drawRequested);
    connect(m_matches, &QListWidget::itemClicked, this, &FindBox::onClicked);
}

// Text left from an earlier use fires no textChanged on opening, so the matches and the panel's
// size are brought up to date here.
void FindBox::prepareToOpen()
{
    refresh();
    m_edit->selectAll();
}

QWidget *FindBox::focusTarget()
{
    return m_edit;
}

void FindBox::refresh()
{
    m_matches->clear();
    QString error;
    const CharacterMatcher *matcher = m_characters.matcher(&error);
    const CharacterIndex *index = m_characters.index();
    QStringList notes;
    if (!matcher) {
        notes << error;
    } else if (!m_edit->text().trimmed().isEmpty()) {
        const FinderResult result = matcher->match(m_edit->text());
        for (const FinderMatch &m : result.matches) {
            auto *item = new QListWidgetItem(matchText(*index, m), m_matches);
            item->setData(EntryRole, m.entry);
        }
        notes = result.notes;
        // Enter can then take the first match at once. With no matches there is no current row,
        // and takeCurrent does nothing.
        if (m_matches->count() > 0)
            m_matches->setCurrentRow(0);
    }
    m_note->setText(notes.join(u'\n'));
    m_note->setVisible(!notes.isEmpty());
    m_matches->setVisible(m_matches->count() > 0);
    place();
}

// Shows at most VisibleRows rows and leaves the rest to scrolling: with rows 20 high and a frame
// of 1, twelve matches give 8 * 20 + 2 = 162. Row 0 stands for the height of all rows.
void FindBox::place()
{
    const int rows = std::min(m_matches->count(), VisibleRows);
    if (rows > 0)
        m_matches->setFixedHeight(rows * m_matches->sizeHintForRow(0) + 2 * m_matches->frameWidth());
    // The layout must take in the new list height and visibility before it is asked for a size.
    // The width is fixed first because the wrapped note's height depends on it.
    layout()->activate();
    resize(BoxWidth, height());
    moveToCorner(hasHeightForWidth() ? heightForWidth(BoxWidth) : sizeHint().height());
}

void FindBox::takeCurrent(bool enlarge)
{
    QListWidgetItem *item = m_matches->currentItem();
    if (!item)
        return;
    // The number is read out before the box closes and the signal runs, so nothing after this
    // needs the item.
    const int entry = item->data(EntryRole).toInt();
    dismiss();
    emit chosen(entry, enlarge);
}

void FindBox::onClicked(QListWidgetItem *item)
{
    // A click keeps the box open, so that the matches can be looked at one after the other.
    emit chosen(item->data(EntryRole).toInt(), false);
}

bool FindBox::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_edit || event->type() != QEvent::KeyPress)
        return OverlayPanel::eventFilter(watched, event);
    const auto *key = static_cast<QKeyEvent *>(event);
    const int row = m_matches->currentRow();
    // A page is one row less than what shows, so one row stays in sight as a guide: 7 for twelve
    // matches, 2 for three. It is at least 1.
    const int page = std::max(1, std::min(m_matches->count(), VisibleRows) - 1);
    switch (key->key()) {
    case Qt::Key_Escape:
        dismiss();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        takeCurrent(key->modifiers() & Qt::ControlModifier);
        return true;
    case Qt::Key_Down:
    case Qt::Key_Up:
    case Qt::Key_PageDown:
    case Qt::Key_PageUp: {
        // Besides having nowhere to move, an empty list would give std::clamp an upper bound of
        // -1, below its lower bound of 0.
        if (m_matches->count() == 0)
            return true;
        const int step = key->key() == Qt::Key_Down       ? 1
                         : key->key() == Qt::Key_Up       ? -1
                         : key->key() == Qt::Key_PageDown ? page
                                                          : -page;
        // Movement stops at the ends and does not wrap: from row 10 of twelve, a page of 7 leads
        // to 17, which becomes 11.
        m_matches->setCurrentRow(std::clamp(row + step, 0, m_matches->count() - 1));
        return true;
    }
    default:
        return OverlayPanel::eventFilter(watched, event);
    }
}
