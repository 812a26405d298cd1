/*
 * Shows one character large in a chosen hand, with a strip of small forms from the other hands,
 * notes on its chart cell, and ways to copy, save or step on. Stepping, picking a hand and
 * changing the chart set all lead to showEntry, which fills the strip first and then has
 * showPicked choose what goes on the large paper. Three keys steer this: m_chartSet is the set on
 * screen, m_picked the hand wanted, m_shown the hand actually drawn. Copying and saving take their
 * image from the large paper's outline, so they follow m_shown.
 */
#include "enlarged_view.h"

#include "app/application.h"
#include "charts/chart_catalogue.h"
#include "core/app_error.h"
#include "finder/pair_tooltip.h"
#include "hands/cursive_glyph.h"
#include "hands/hands.h"
#include "index/character_data.h"
#include "index/character_index.h"

#include <QAbstractButton>
#include <QAction>
#include <QBoxLayout>
#include <QBuffer>
#include <QButtonGroup>
#include <QCheckBox>
#include <QClipboard>
#include <QFileDialog>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>

#include <algorithm>

// The paper the cursive form is drawn on, black on white like the charts.
class GlyphView : public QWidget {
public:
    explicit GlyphView(QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("EnlargedGlyph"));
        setFixedSize(Side, Side);
    }

    // absentText shows on the paper when there is no outline.
    void setOutline(QPainterPath outline, QString absentText)
    {
        // Outline and text are replaced together, so the paper never pairs one character's outline
        // with another's message.
        m_outline = std::move(outline);
        m_absentText = std::move(absentText);
        update();
    }
    const QPainterPath &outline() const { return m_outline; }

    static constexpr int Side = 360;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::white);
        if (m_outline.isEmpty()) {
            QFont font = painter.font();
            font.setPixelSize(22);
            painter.setFont(font);
            painter.setPen(QColor(0x8c, 0x8c, 0x8c)); // the grey of the charts' stand-ins
            painter.drawText(rect(), Qt::AlignCenter, m_absentText);
            return;
        }
        paintOutline(painter, m_outline, QRectF(rect()), Qt::black);
    }

private:
    QPainterPath m_outline;
    QString m_absentText;
};

// One hand's form of the character, small, with the hand's name and the form drawn under it; a click
// picks it. Drawn from the outline like the large paper, so it is as sharp at any scale.
class HandThumb : public QAbstractButton {
public:
    // The small font is set before the size is worked out, because the height depends on its
    // metrics: with a line spacing of 15 it is 96 + 2 × 15 + 6 = 132, room for the paper and two
    // lines of text.
    HandThumb(const CursiveHand &hand, QWidget *parent) : QAbstractButton(parent), m_hand(hand)
    {
        setObjectName(QStringLiteral("EnlargedHand-%1").arg(hand.key));
        setCheckable(true);
        setFocusPolicy(Qt::StrongFocus);
        QFont small = font();
        small.setPixelSize(12);
        setFont(small);
        setFixedSize(Paper, Paper + 2 * fontMetrics().lineSpacing() + 6);
    }

    const CursiveHand &hand() const { return m_hand; }
    const QPainterPath &outline() const { return m_outline; }
    // The form the outline shows: the character, or the form the hand writes for it.
    const QString &form() const { return m_form; }

    // written: how the hand's form is named, "写作“為”" or, for a variant, "写作异体“衹”".
    void setForm(QPainterPath outline, const QString &form, const QString &written, bool variant)
    {
        // These fields feed paintEvent, which draws the captions itself and does not paint the
        // button's text().
        m_outline = std::move(outline);
        m_form = form;
        m_written = written;
        m_variant = variant;
        // The text names the hand and the form, for tests and screen readers alike.
        setText(QStringLiteral("%1 %2“%3”")
                    .arg(m_hand.name, variant ? EnlargedView::tr("异体") : QString(), form));
        setToolTip(EnlargedView::tr("%1，%2；单击放大，复制与保存用此体").arg(m_hand.name, written));
        update();
    }
    const QString &written() const { return m_written; }

    static constexpr int Paper = 96;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        const QRect paper(0, 0, Paper, Paper);
        painter.fillRect(paper, Qt::white);
        // The outline is inset by 4 pixels so that it stays clear of the frame, whose 3-pixel pen,
        // centred 1.5 pixels in, covers the outermost 3.
        paintOutline(painter, m_outline, QRectF(paper).adjusted(4, 4, -4, -4), Qt::black);
        // The picked hand has a thick frame and a merely focused one a thin frame, so keyboard
        // focus can be seen apart from the choice.
        if (isChecked() || hasFocus()) {
            QPen pen(palette().color(QPalette::Highlight), isChecked() ? 3 : 1);
            painter.setPen(pen);
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(QRectF(paper).adjusted(1.5, 1.5, -1.5, -1.5));
        }
        painter.setPen(palette().color(QPalette::WindowText));
        const int line = fontMetrics().lineSpacing();
        painter.drawText(QRect(0, Paper + 3, width(), line), Qt::AlignHCenter, m_hand.name);
        painter.drawText(
            QRect(0, Paper + 3 + line, width(), line), Qt::AlignHCenter,
            QStringLiteral("%1“%2”").arg(m_variant ? EnlargedView::tr("异体") : QString(), m_form));
    }

private:
    CursiveHand m_hand;
    QPainterPath m_outline;
    QString m_written;
    bool m_variant = false;
    QString m_form;
};

namespace {

constexpr int SideWidth = 220;

// A family, when given, is put ahead of two CJK fonts that Qt falls back on where it is not
// installed; without one the widget's own family stays. The text can be selected with the mouse.
QLabel *label(const QString &name, int pixelSize, QWidget *parent, const QString &family = {})
{
    auto *l = new QLabel(parent);
    l->setObjectName(name);
    QFont font = l->font();
    if (!family.isEmpty())
        font.setFamilies({family, QStringLiteral("Noto Serif CJK SC"), QStringLiteral("Noto Sans CJK SC")});
    font.setPixelSize(pixelSize);
    l->setFont(font);
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return l;
}

// The action has to be added to the owner, not just parented to it, for its shortcuts to fire. The
// window context makes them work from any child that has the focus.
QAction *keyAction(QWidget *owner, const QList<QKeySequence> &keys)
{
    auto *action = new QAction(owner);
    action->setShortcuts(keys);
    action->setShortcutContext(Qt::WindowShortcut);
    owner->addAction(action);
    return action;
}

} // namespace

// The picked hand starts equal to the chart set, and while the two are equal setChartSet moves
// both. The child widgets are parented to this window, which deletes them.
EnlargedView::EnlargedView(const CharacterData &characters, QWidget *owner)
    : QWidget(owner, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      m_characters(characters), m_chartSet(defaultChartSet()), m_picked(defaultChartSet()),
      m_glyph(new GlyphView(this)), m_handName(label(QStringLiteral("EnlargedHandName"), 14, this)),
      m_thumbGroup(new QButtonGroup(this)), m_missing(label(QStringLiteral("EnlargedMissing"), 13, this)),
      m_print(label(QStringLiteral("EnlargedPrint"), 96, this, QStringLiteral("宋体"))),
      m_reading(label(QStringLiteral("EnlargedReading"), 22, this)),
      m_place(label(QStringLiteral("EnlargedPlace"), 14, this)),
      m_note(label(QStringLiteral("EnlargedNote"), 14, this)),
      m_whiteGround(new QCheckBox(tr("白色背景"), this)), m_copy(new QPushButton(tr("复制图像"), this)),
      m_save(new QPushButton(tr("另存为 PNG…"), this)), m_previous(new QPushButton(tr("◀ 上一字"), this)),
      m_next(new QPushButton(tr("下一字 ▶"), this))
{
    setObjectName(QStringLiteral("FinderEnlarged"));
    m_note->setWordWrap(true);
    m_note->setForegroundRole(QPalette::Link);
    m_whiteGround->setObjectName(QStringLiteral("EnlargedWhiteGround"));
    m_whiteGround->setToolTip(tr("不勾选时，图像背景透明"));
    m_copy->setObjectName(QStringLiteral("EnlargedCopy"));
    m_copy->setToolTip(tr("把大图中的字形作为图像复制到剪贴板 (Ctrl+C)"));
    m_save->setObjectName(QStringLiteral("EnlargedSave"));
    m_previous->setObjectName(QStringLiteral("EnlargedPrevious"));
    m_previous->setToolTip(tr("图表中的前一个字 (←)"));
    m_next->setObjectName(QStringLiteral("EnlargedNext"));
    m_next->setToolTip(tr("图表中的后一个字 (→)"));
    for (QPushButton *button : {m_copy, m_save, m_previous, m_next})
        button->setAutoDefault(false);

    auto *steps = new QHBoxLayout;
    steps->addWidget(m_previous);
    steps->addWidget(m_next);
    auto *side = new QVBoxLayout;
    side->addWidget(m_print, 0, Qt::AlignHCenter);
    side->addWidget(m_reading, 0, Qt::AlignHCenter);
    side->addWidget(m_place, 0, Qt::AlignHCenter);
    side->addSpacing(6);
    side->addWidget(m_note);
    side->addStretch(1);
    side->addWidget(m_whiteGround);
    side->addWidget(m_copy);
    side->addWidget(m_save);
    auto *sheets = new QPushButton(tr("打印练习纸…"), this);
    sheets->setObjectName(QStringLiteral("EnlargedSheets"));
    sheets->setAutoDefault(false);
    side->addWidget(sheets);
    // The entry is read when the button is clicked, so the request names the character then on
    // show.
    connect(sheets, &QPushButton::clicked, this, [this] { emit sheetsRequested(m_entry); });
    side->addSpacing(6);
    side->addLayout(steps);
    auto *large = new QVBoxLayout;
    large->addWidget(m_glyph);
    large->addWidget(m_handName);
    large->addStretch(1);
    auto *top = new QHBoxLayout;
    top->setSpacing(14);
    top->addLayout(large);
    top->addLayout(side);
    auto *thumbs = new QHBoxLayout;
    thumbs->setSpacing(8);
    for (const CursiveHand &hand : cursiveHands()) {
        auto *thumb = new HandThumb(hand, this);
        m_thumbs << thumb;
        // A button group is exclusive by default, so checking one thumb unchecks the one before
        // it; showPicked relies on this.
        m_thumbGroup->addButton(thumb);
        thumbs->addWidget(thumb);
        // The key is captured by value because the loop's reference is gone by the time of a
        // click.
        connect(thumb, &QAbstractButton::clicked, this, [this, key = hand.key] { pickHand(key); });
    }
    thumbs->addStretch(1);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(10);
    layout->addLayout(top);
    layout->addLayout(thumbs);
    layout->addWidget(m_missing);
    // The window takes its size from the layout and cannot be resized by hand, which is why the
    // parts that vary are given fixed sizes below.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // Room for the strip and the one line however many hands have the character, so nothing jumps.
    if (!m_thumbs.isEmpty())
        thumbs->addStrut(m_thumbs.front()->height());
    // Each hand counts for its paper and one gap: four hands give 4 × (96 + 8) = 416 pixels. The
    // label stays in place when its text is empty.
    m_missing->setFixedSize(int(m_thumbs.size()) * (HandThumb::Paper + thumbs->spacing()),
                            m_missing->fontMetrics().lineSpacing() + 2);
    // The same size for every character, so that stepping through a chart does not make the window jump.
    m_note->setFixedSize(SideWidth, 3 * m_note->fontMetrics().lineSpacing());
    m_note->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_print->setMinimumWidth(SideWidth);
    m_handName->setFixedWidth(GlyphView::Side);
    m_handName->setAlignment(Qt::AlignCenter);
    m_print->setAlignment(Qt::AlignCenter);

    connect(m_copy, &QPushButton::clicked, this, &EnlargedView::copyForm);
    connect(m_save, &QPushButton::clicked, this, &EnlargedView::saveForm);
    connect(m_previous, &QPushButton::clicked, this, [this] { step(-1); });
    connect(m_next, &QPushButton::clicked, this, [this] { step(1); });
    // Window-wide keys, so that they work whichever button has the focus.
    connect(keyAction(this, {QKeySequence(Qt::Key_Left), QKeySequence(Qt::Key_Up)}), &QAction::triggered,
            this, [this] { step(-1); });
    connect(keyAction(this, {QKeySequence(Qt::Key_Right), QKeySequence(Qt::Key_Down)}), &QAction::triggered,
            this, [this] { step(1); });
    connect(keyAction(this, {QKeySequence::Copy}), &QAction::triggered, this, &EnlargedView::copyForm);
    connect(keyAction(this, {QKeySequence(Qt::CTRL | Qt::Key_H)}), &QAction::triggered, this,
            &EnlargedView::nextChartSetRequested);
    connect(keyAction(this, {QKeySequence(Qt::Key_Escape)}), &QAction::triggered, this, &QWidget::close);
}

// An entry out of range, or a missing index, leaves the window as it was. The thumbs must be
// filled before showPicked runs, since it chooses among their outlines, and the large paper is
// only up to date after it.
void EnlargedView::showEntry(int entry)
{
    const CharacterIndex *index = m_characters.index();
    if (!index || entry < 0 || entry >= index->size())
        return;
    m_entry = entry;
    const CharacterEntry &e = index->at(entry);
    // Each hand draws what the hands table names: the chart's own hand as its cell does (a substitute cell
    // the glyph of the form the main sense needs), the others the character or its traditional form.
    QStringList missing;
    for (HandThumb *thumb : m_thumbs) {
        const QString key = thumb->hand().key;
        const QString drawn = handDrawnForm(key, e.character);
        const QPainterPath outline = drawn.isEmpty() ? QPainterPath() : handOutline(key, drawn);
        const bool chartHand = key == chartHandKey();
        // The form named can differ from the one looked up: for the charts' own hand the entry's
        // cursiveForm, where there is one, is what the caption and the variant test use.
        const QString form = chartHand && !e.cursiveForm.isEmpty() ? e.cursiveForm : drawn;
        thumb->setForm(outline, form, writtenAs(e, form), e.isVariant(form));
        // A hand without the character loses its thumb and is listed in the line under the strip
        // instead.
        thumb->setVisible(!outline.isEmpty());
        if (outline.isEmpty())
            missing << thumb->hand().name;
    }
    m_missing->setText(missing.isEmpty() ? QString() : tr("%1无此字").arg(missing.join(u'、')));
    showPicked();
    // This asks about the large paper, which may hold another hand's glyph, while the next test
    // asks about the charts' hand alone. Both are needed: the buttons depend on the first, the
    // cell notes on the second.
    const bool hasForm = !m_glyph->outline().isEmpty();
    // Whether the charts' hand on screen has the character; its cell is what the notes explain.
    const bool chartHasForm = std::any_of(m_thumbs.cbegin(), m_thumbs.cend(), [this](const HandThumb *t) {
        return t->hand().key == m_chartSet && !t->outline().isEmpty();
    });
    m_print->setText(e.character);
    m_reading->setText(e.readings.join(u'、'));
    // Walks back until there is no earlier neighbour, to count the character's place. If the walk
    // from entry 57 stops at 50, the place shown is 57 - 50 + 1 = 8.
    const int first = [&] {
        int i = entry;
        while (index->neighbour(i, -1) >= 0)
            --i;
        return i;
    }();
    // Chart numbers start at 1 and the list of letters at 0.
    m_place->setText(tr("图表 %1 · 第 %2 字").arg(chartLetters().value(e.chart - 1)).arg(entry - first + 1));
    QStringList note;
    if (const QString forms = formListsNote(e, u'、'); hasForm && !forms.isEmpty())
        note << forms;
    // The rest speaks of the hand of the charts on screen, as their cell shows it.
    const CharacterIndex *shownIndex = m_characters.index(m_chartSet);
    // The test is on m_picked, not m_shown: the cell is still explained when another hand has
    // stepped in on the large paper.
    const bool chartPicked = m_picked == m_chartSet && shownIndex;
    // The same entry number is used in both indexes, so the sets must list their characters in the
    // same order.
    const CharacterEntry &cell = shownIndex ? shownIndex->at(entry) : e;
    // At most one of these notes is added, and the order matters: a borrowed form is reported
    // before a fallback, and the last branch catches a lacking character that is neither.
    if (chartPicked && !chartHasForm && cell.borrowed)
        note << borrowedFormNote(m_chartSet);
    else if (chartPicked && chartHasForm && !drawnFormNote(cell).isEmpty())
        note << drawnFormNote(cell);
    else if (chartPicked && !chartHasForm && cell.fallback)
        note << standInNote(cell);
    else if (chartPicked && !chartHasForm)
        note << tr("草书字库中没有“%1”的字形；图表里以灰色楷体代替。").arg(cell.character);
    m_note->setText(note.join(u'\n'));
    m_copy->setEnabled(hasForm);
    m_save->setEnabled(hasForm);
    m_whiteGround->setEnabled(hasForm);
    m_previous->setEnabled(index->neighbour(entry, -1) >= 0);
    m_next->setEnabled(index->neighbour(entry, 1) >= 0);
    // The title takes the first reading, so an entry needs at least one.
    setWindowTitle(tr("放大查看 · %1 %2").arg(e.character, e.readings.front()));
}

// Names the hand drawn on the large paper, which is not always the one picked, so a saved file's
// name agrees with its image.
QString EnlargedView::pickedName() const
{
    return handName(m_shown);
}

void EnlargedView::setChartSet(const QString &set)
{
    if (set == m_chartSet)
        return;
    // A pick that matched the old charts follows them to the new set; a different hand chosen by
    // the user stays. The comparison has to come before m_chartSet is overwritten.
    if (m_picked == m_chartSet)
        m_picked = set;
    m_chartSet = set;
    if (m_entry >= 0)
        showEntry(m_entry);
}

// The whole entry is shown again, not just the large paper, because the notes depend on the pick
// as well.
void EnlargedView::pickHand(const QString &key)
{
    m_picked = key;
    showEntry(m_entry);
}

// The picked hand's form large, named under the paper. Where the charts' own hand is picked and lacks the
// character, the first hand that has it fills the paper rather than an empty one above a full strip; a
// hand the user picked that lacks it says so there.
void EnlargedView::showPicked()
{
    HandThumb *shown = nullptr;
    for (HandThumb *thumb : std::as_const(m_thumbs))
        if (thumb->hand().key == m_picked)
            shown = thumb;
    // With no thumb for the picked key, the paper and m_shown keep their previous state.
    if (!shown)
        return;
    if (shown->outline().isEmpty() && m_picked == m_chartSet)
        for (HandThumb *thumb : std::as_const(m_thumbs))
            if (!thumb->outline().isEmpty()) {
                shown = thumb;
                break;
            }
    // Only m_shown records a hand that steps in; m_picked is left alone, so the next character the
    // charts' hand does have is drawn in that hand again.
    m_shown = shown->hand().key;
    // Checking from code does not emit clicked, so this does not run pickHand and start the whole
    // update over.
    shown->setChecked(true);
    m_glyph->setOutline(shown->outline(), tr("%1无此字").arg(shown->hand().name));
    m_handName->setText(shown->outline().isEmpty() ? shown->hand().name
                                                   : tr("%1 · %2").arg(shown->hand().name, shown->written()));
}

// Returns a null image when the large paper has no outline; copyForm and saveForm test for that,
// since a keyboard shortcut reaches copyForm even with its button disabled.
QImage EnlargedView::formImage() const
{
    if (m_glyph->outline().isEmpty())
        return {};
    return outlineImage(m_glyph->outline(), m_whiteGround->isChecked());
}

void EnlargedView::copyForm()
{
    const QImage image = formImage();
    if (image.isNull())
        return;
    // The PNG is encoded in memory first, so that one clipboard object can offer both kinds of
    // data.
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    // Programs that paste take either the PNG bytes or the platform's own image format.
    auto *data = new QMimeData;
    data->setImageData(image);
    data->setData(QStringLiteral("image/png"), png);
    // The clipboard takes ownership of the data object, so it is not deleted here.
    QGuiApplication::clipboard()->setMimeData(data);
}

void EnlargedView::saveForm()
{
    // Checked before the dialog opens, so the user is not asked for a file name when there is
    // nothing to save.
    if (formImage().isNull())
        return;
    const CharacterEntry &e = m_characters.index()->at(m_entry);
    const QString path =
        QFileDialog::getSaveFileName(this, tr("保存%1图像").arg(handScript(m_shown)),
                                     tr("%1-%2.png").arg(e.character, pickedName()), tr("PNG 图像 (*.png)"));
    // A cancelled dialog gives an empty path and writes nothing. saveFormTo reports failure by
    // throwing, so it is called through runHandler and not straight from the slot.
    if (!path.isEmpty())
        runHandler([&] { saveFormTo(path); });
}

// Saving a null image fails in Qt as well, so calling this with nothing drawn throws the same
// error as an unwritable path.
void EnlargedView::saveFormTo(const QString &path) const
{
    if (!formImage().save(path, "PNG"))
        throw AppError(tr("无法保存图像到 %1").arg(path));
}

// The arrow keys arrive here even when the matching button is disabled, so the ends are checked
// again: a negative neighbour leaves the current character on show.
void EnlargedView::step(int by)
{
    const CharacterIndex *index = m_characters.index();
    const int other = index ? index->neighbour(m_entry, by) : -1;
    if (other >= 0)
        showEntry(other);
}
