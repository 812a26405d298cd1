/*
 * Turns the user's choices into a saved PDF of practice sheets. The constructor works out from the
 * entry and chart what can be offered, and the accessors read the widgets afresh on every call, so
 * no copy of a choice can go stale. save() checks that there is something to print, asks for a
 * path and passes it to saveTo(), which builds a SheetDocument and writes it. An exception on the
 * way skips accept(), so the dialog stays open with its choices.
 */
#include "sheet_dialog.h"

#include "app/app_error.h"
#include "app/application.h"
#include "finder/character_index.h"
#include "finder/finder_data.h"
#include "sheets/sheet_writer.h"
#include "viewer/chart_catalogue.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSpinBox>
#include <QVBoxLayout>

SheetDialog::SheetDialog(QWidget *parent, int entry, int chart)
    : QDialog(parent), m_chart(chart), m_hands(sheetHands()), m_ofCharacter(new QRadioButton(this)),
      m_ofChart(new QRadioButton(this)), m_ofText(new QRadioButton(tr("一段文字："), this)),
      m_text(new QPlainTextEdit(this)), m_grid(new QComboBox(this)), m_hand(new QComboBox(this)),
      m_traceCells(new QSpinBox(this))
{
    setObjectName(QStringLiteral("SheetDialog"));
    setWindowTitle(tr("打印练习纸"));
    const CharacterIndex *index = finderIndex();
    // An entry of -1 or past the end leaves m_character empty, which turns the first choice off
    // below. A chart passed by the caller wins over the entry's own; 0 means take the entry's.
    if (index && entry >= 0 && entry < index->size()) {
        m_character = index->at(entry).character;
        if (m_chart == 0)
            m_chart = index->at(entry).chart;
    }
    int charted = 0;
    if (index) {
        for (const CharacterEntry &e : index->entries())
            charted += e.chart == m_chart ? 1 : 0;
    }

    m_ofCharacter->setObjectName(QStringLiteral("SheetOfCharacter"));
    m_ofCharacter->setText(m_character.isEmpty() ? tr("这个字") : tr("这个字：%1").arg(m_character));
    m_ofCharacter->setEnabled(!m_character.isEmpty());
    m_ofChart->setObjectName(QStringLiteral("SheetOfChart"));
    m_ofChart->setText(charted > 0
                           ? tr("本图表：%1（%2 字）").arg(chartLetters().value(m_chart - 1)).arg(charted)
                           : tr("本图表"));
    m_ofChart->setEnabled(charted > 0);
    m_ofText->setObjectName(QStringLiteral("SheetOfText"));
    m_text->setObjectName(QStringLiteral("SheetText"));
    m_text->setPlaceholderText(tr("如一首诗、一个名字"));
    m_text->setTabChangesFocus(true);
    m_text->setFixedSize(300, 3 * m_text->fontMetrics().lineSpacing() + 16);
    (m_ofCharacter->isEnabled() ? m_ofCharacter
     : m_ofChart->isEnabled()   ? m_ofChart
                                : m_ofText)
        ->setChecked(true);
    // Typing means the text is what to print.
    connect(m_text, &QPlainTextEdit::textChanged, m_ofText, [this] { m_ofText->setChecked(true); });

    m_grid->setObjectName(QStringLiteral("SheetGrid"));
    m_grid->addItem(tr("田字格"), int(SheetGrid::Tian));
    m_grid->addItem(tr("米字格"), int(SheetGrid::Mi));
    // Names go in the order of m_hands, because saveTo() uses the row chosen here as an index into
    // that list.
    m_hand->setObjectName(QStringLiteral("SheetHand"));
    for (const Hand &hand : std::as_const(m_hands))
        m_hand->addItem(hand.name);
    m_traceCells->setObjectName(QStringLiteral("SheetTraceCells"));
    m_traceCells->setRange(1, MaxTraceCells);
    m_traceCells->setValue(SheetOptions().traceCells);
    m_traceCells->setSuffix(tr(" 格"));
    m_traceCells->setToolTip(tr("每行前几格印有浅灰色字形，照着描写；其余格子留空"));

    auto *what = new QVBoxLayout;
    what->addWidget(m_ofCharacter);
    what->addWidget(m_ofChart);
    what->addWidget(m_ofText);
    what->addWidget(m_text);
    auto *form = new QFormLayout;
    form->addRow(tr("内容："), what);
    form->addRow(tr("格子："), m_grid);
    form->addRow(tr("字体："), m_hand);
    form->addRow(tr("描摹格数："), m_traceCells);

    auto *buttons = new QDialogButtonBox(this);
    QPushButton *saveButton = buttons->addButton(tr("保存…"), QDialogButtonBox::AcceptRole);
    saveButton->setObjectName(QStringLiteral("SheetSave"));
    saveButton->setDefault(true);
    saveButton->setEnabled(!m_hands.isEmpty());
    buttons->addButton(tr("取消"), QDialogButtonBox::RejectRole);
    // Accepting goes to save(), not to accept(), so the dialog closes only once the file is
    // written.
    connect(buttons, &QDialogButtonBox::accepted, this, &SheetDialog::save);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

// The three buttons are siblings under the dialog, which makes Qt keep them exclusive, so when
// neither of the first two is checked the text is meant.
SheetContent SheetDialog::content() const
{
    if (m_ofCharacter->isChecked())
        return SheetContent::Character;
    return m_ofChart->isChecked() ? SheetContent::Chart : SheetContent::Text;
}

SheetOptions SheetDialog::options() const
{
    SheetOptions options;
    options.grid = SheetGrid(m_grid->currentData().toInt());
    options.traceCells = m_traceCells->value();
    return options;
}

QString SheetDialog::fileName() const
{
    return sheetFileName(content(), m_character, m_chart, text());
}

QString SheetDialog::text() const
{
    return m_text->toPlainText();
}

void SheetDialog::save()
{
    // The first call's result is dropped: it is made for the exception it throws when nothing can
    // be printed, and one row per page is enough for that.
    runHandler([this] {
        // Nothing to print is said before the file is asked for.
        sheetCharacters(content(), m_character, m_chart, text(), finderIndex(), 1);
        const QString path =
            QFileDialog::getSaveFileName(this, tr("保存练习纸"), fileName(), tr("PDF 文件 (*.pdf)"));
        if (path.isEmpty())
            return;
        // A chart or a long text takes a moment.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // Override cursors stack, so each needs its restore, also when saveTo() throws.
        const auto restore = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
        saveTo(path);
        accept();
    });
}

void SheetDialog::saveTo(const QString &path) const
{
    if (m_hands.isEmpty())
        throw AppError(tr("本程序未带草书字体，无法制作练习纸"));
    // front() is evaluated even when the index is good, so the check for an empty list has to come
    // first. value() returns a copy, which the reference keeps alive to the end of the function.
    const Hand &hand = m_hands.value(m_hand->currentIndex(), m_hands.front());
    SheetDocument document;
    document.options = options();
    document.title = sheetTitle(content(), m_character, m_chart, text());
    const CharacterIndex *index = finderIndex();
    // The page's row count matters for a single character only, which is repeated to fill one
    // page: 9 rows with the default geometry.
    document.rows = sheetRows(
        sheetCharacters(content(), m_character, m_chart, text(), index, document.geometry.rowsPerPage()),
        index, hand);
    writeSheets(path, document, hand);
}

// open() returns at once and the dialog deletes itself on closing, so a caller must not use the
// pointer after that.
SheetDialog *openSheetDialog(QWidget *parent, int entry, int chart)
{
    auto *dialog = new SheetDialog(parent, entry, chart);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    return dialog;
}
