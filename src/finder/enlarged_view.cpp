#include "enlarged_view.h"

#include "app/app_error.h"
#include "app/application.h"
#include "finder/character_index.h"
#include "finder/cursive_glyph.h"
#include "finder/finder_data.h"
#include "sheets/sheet_dialog.h"
#include "viewer/chart_catalogue.h"

#include <QAction>
#include <QBoxLayout>
#include <QBuffer>
#include <QCheckBox>
#include <QClipboard>
#include <QFileDialog>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>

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

namespace {

constexpr int SideWidth = 220;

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

QAction *keyAction(QWidget *owner, const QList<QKeySequence> &keys)
{
    auto *action = new QAction(owner);
    action->setShortcuts(keys);
    action->setShortcutContext(Qt::WindowShortcut);
    owner->addAction(action);
    return action;
}

} // namespace

EnlargedView::EnlargedView(QWidget *owner)
    : QWidget(owner, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      m_glyph(new GlyphView(this)),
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
    m_copy->setToolTip(tr("把草书字形作为图像复制到剪贴板 (Ctrl+C)"));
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
    connect(sheets, &QPushButton::clicked, this, [this] { openSheetDialog(this, m_entry, 0); });
    side->addSpacing(6);
    side->addLayout(steps);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(14);
    layout->addWidget(m_glyph);
    layout->addLayout(side);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // The same size for every character, so that stepping through a chart does not make the window jump.
    m_note->setFixedSize(SideWidth, 3 * m_note->fontMetrics().lineSpacing());
    m_note->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_print->setMinimumWidth(SideWidth);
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
    connect(keyAction(this, {QKeySequence(Qt::Key_Escape)}), &QAction::triggered, this, &QWidget::close);
}

void EnlargedView::showEntry(int entry)
{
    const CharacterIndex *index = finderIndex();
    if (!index || entry < 0 || entry >= index->size())
        return;
    m_entry = entry;
    const CharacterEntry &e = index->at(entry);
    // A substitute cell shows the glyph of the form the character's main sense needs; so does this view.
    const QString drawn = e.substitute ? e.cursiveForm : e.character;
    m_glyph->setOutline(e.fallback ? QPainterPath() : cursiveOutline(drawn), tr("无草书字形"));
    const bool hasForm = !m_glyph->outline().isEmpty();
    m_print->setText(e.character);
    m_reading->setText(e.readings.join(QStringLiteral("  ")));
    const int first = [&] {
        int i = entry;
        while (index->neighbour(i, -1) >= 0)
            --i;
        return i;
    }();
    m_place->setText(tr("图表 %1 · 第 %2 字").arg(chartLetters().value(e.chart - 1)).arg(entry - first + 1));
    QStringList note;
    if (hasForm && !e.traditional.isEmpty())
        note << tr("繁体：%1").arg(e.traditional.join(u' '));
    if (hasForm && !e.cursiveForm.isEmpty() && e.cursiveForm != e.character)
        note << (e.substitute ? tr("草书取“%1”字的写法") : tr("草书写作“%1”")).arg(e.cursiveForm);
    if (!hasForm && e.fallback && !e.cursiveForm.isEmpty())
        note
            << tr("草书字库中的“%1”写作“%2”，不宜用；图表里以灰色楷体代替。").arg(e.character, e.cursiveForm);
    else if (!hasForm)
        note << tr("草书字库中没有“%1”的字形；图表里以灰色楷体代替。").arg(e.character);
    m_note->setText(note.join(u'\n'));
    m_copy->setEnabled(hasForm);
    m_save->setEnabled(hasForm);
    m_whiteGround->setEnabled(hasForm);
    m_previous->setEnabled(index->neighbour(entry, -1) >= 0);
    m_next->setEnabled(index->neighbour(entry, 1) >= 0);
    setWindowTitle(tr("草书放大 · %1 %2").arg(e.character, e.readings.front()));
}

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
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    // Programs that paste take either the PNG bytes or the platform's own image format.
    auto *data = new QMimeData;
    data->setImageData(image);
    data->setData(QStringLiteral("image/png"), png);
    QGuiApplication::clipboard()->setMimeData(data);
}

void EnlargedView::saveForm()
{
    if (formImage().isNull())
        return;
    const CharacterEntry &e = finderIndex()->at(m_entry);
    const QString path = QFileDialog::getSaveFileName(
        this, tr("保存草书图像"), tr("%1-草书.png").arg(e.character), tr("PNG 图像 (*.png)"));
    if (!path.isEmpty())
        runHandler([&] { saveFormTo(path); });
}

void EnlargedView::saveFormTo(const QString &path) const
{
    if (!formImage().save(path, "PNG"))
        throw AppError(tr("无法保存图像到 %1").arg(path));
}

void EnlargedView::step(int by)
{
    const CharacterIndex *index = finderIndex();
    const int other = index ? index->neighbour(m_entry, by) : -1;
    if (other >= 0)
        showEntry(other);
}
