/*
 * Collects what to print, the grid, the hand and the row settings, and writes the practice sheet
 * to a PDF. Saving runs from save() through saveInBackground() to a worker thread and ends in
 * finishWriting(); saveTo() uses the same prepareJob() but writes on the calling thread. The
 * worker shares a Job with the dialog and reaches the progress bar through queued calls. While
 * m_writer is set a write is under way, and neither a second save nor reject() takes effect until
 * finishWriting() clears it.
 */
#include "sheet_dialog.h"

#include "hands/hands.h"

#include "app/application.h"
#include "charts/chart_catalogue.h"
#include "core/app_error.h"
#include "index/character_index.h"
#include "sheets/sheet_writer.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QThread>
#include <QVBoxLayout>

// What a background write needs, copied out of the dialog, and what it found.
struct SheetDialog::Job {
    QString path;
    SheetDocument document;
    Hand hand;
    // Empty means success. The worker fills it in and finishWriting() reads it after the thread
    // has ended, so it needs no lock.
    QString error;
};

SheetDialog::SheetDialog(QWidget *parent, const CharacterIndex &index, int entry, int chart,
                         const QString &hand, SheetChoices *remembered)
    : QDialog(parent), m_index(index), m_remembered(remembered), m_chart(chart), m_hands(sheetHands(index)),
      m_ofCharacter(new QRadioButton(this)), m_ofChart(new QRadioButton(this)),
      m_ofText(new QRadioButton(tr("一段文字："), this)), m_text(new QPlainTextEdit(this)),
      m_grid(new QComboBox(this)), m_hand(new QComboBox(this)), m_traceCells(new QSpinBox(this)),
      m_rowsEach(new QSpinBox(this)), m_buttons(new QDialogButtonBox(this)),
      m_progress(new QProgressBar(this))
{
    setObjectName(QStringLiteral("SheetDialog"));
    setWindowTitle(tr("打印练习纸"));
    // An entry out of range, such as -1, leaves m_character empty, which disables the first choice
    // below. A chart of 0 gives way to the entry's own chart.
    if (entry >= 0 && entry < index.size()) {
        m_character = index.at(entry).character;
        if (m_chart == 0)
            m_chart = index.at(entry).chart;
    }
    int charted = 0;
    for (const CharacterEntry &e : index.entries())
        charted += e.chart == m_chart ? 1 : 0;

    m_ofCharacter->setObjectName(QStringLiteral("SheetOfCharacter"));
    m_ofCharacter->setText(m_character.isEmpty() ? tr("这个字") : tr("这个字：%1").arg(m_character));
    m_ofCharacter->setEnabled(!m_character.isEmpty());
    m_ofChart->setObjectName(QStringLiteral("SheetOfChart"));
    // Charts count from 1 and their letters from 0, so chart 3 takes the letter at index 2.
    m_ofChart->setText(charted > 0
                           ? tr("本图表：%1（%2 字）").arg(chartLetters().value(m_chart - 1)).arg(charted)
                           : tr("本图表"));
    m_ofChart->setEnabled(charted > 0);
    m_ofText->setObjectName(QStringLiteral("SheetOfText"));
    m_text->setObjectName(QStringLiteral("SheetText"));
    m_text->setPlaceholderText(tr("如一首诗、一个名字"));
    m_text->setTabChangesFocus(true);
    m_text->setFixedSize(300, 3 * m_text->fontMetrics().lineSpacing() + 16);
    // The text typed last time is there to print again; the character or chart offered comes first.
    const SheetChoices last = remembered ? *remembered : SheetChoices();
    // Restored before textChanged is connected, so it does not count as typing and the choice
    // checked next stands.
    m_text->setPlainText(last.text);
    (m_ofCharacter->isEnabled() ? m_ofCharacter
     : m_ofChart->isEnabled()   ? m_ofChart
                                : m_ofText)
        ->setChecked(true);
    // Typing means the text is what to print.
    connect(m_text, &QPlainTextEdit::textChanged, m_ofText, [this] { m_ofText->setChecked(true); });

    m_grid->setObjectName(QStringLiteral("SheetGrid"));
    m_grid->addItem(tr("田字格"), int(SheetGrid::Tian));
    m_grid->addItem(tr("米字格"), int(SheetGrid::Mi));
    // findData() gives -1 for a remembered grid that is not on offer; the first grid is chosen
    // then.
    m_grid->setCurrentIndex(std::max(0, m_grid->findData(int(last.options.grid))));
    m_hand->setObjectName(QStringLiteral("SheetHand"));
    // The box lists the hands in the order of m_hands, so its current index is also the index into
    // m_hands. A key that matches none leaves the first hand selected.
    for (const Hand &offered : std::as_const(m_hands)) {
        m_hand->addItem(offered.name);
        if (offered.key == hand)
            m_hand->setCurrentIndex(m_hand->count() - 1);
    }
    m_traceCells->setObjectName(QStringLiteral("SheetTraceCells"));
    m_traceCells->setRange(1, MaxTraceCells);
    m_traceCells->setValue(last.options.traceCells);
    m_traceCells->setSuffix(tr(" 格"));
    m_traceCells->setToolTip(tr("每行第一格印黑色范字，其后几格印浅灰色字形，照着描写；其余格子留空"));
    m_rowsEach->setObjectName(QStringLiteral("SheetRowsEach"));
    m_rowsEach->setRange(1, MaxRowsEach);
    m_rowsEach->setValue(std::clamp(last.options.rowsEach, 1, MaxRowsEach));
    m_rowsEach->setSuffix(tr(" 行"));
    m_rowsEach->setToolTip(tr("图表或文字中的每个字连印几行；字少时可铺满一页"));
    // One character fills its page already.
    const auto offerRows = [this] { m_rowsEach->setEnabled(!m_ofCharacter->isChecked()); };
    // The three choices exclude one another, so this one button's toggled() covers every switch to
    // or from a single character. The first check came before this connection, hence the direct
    // call after it.
    connect(m_ofCharacter, &QRadioButton::toggled, this, offerRows);
    offerRows();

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
    form->addRow(tr("每字行数："), m_rowsEach);

    QPushButton *saveButton = m_buttons->addButton(tr("保存…"), QDialogButtonBox::AcceptRole);
    saveButton->setObjectName(QStringLiteral("SheetSave"));
    saveButton->setDefault(true);
    saveButton->setEnabled(!m_hands.isEmpty());
    m_buttons->addButton(tr("取消"), QDialogButtonBox::RejectRole);
    connect(m_buttons, &QDialogButtonBox::accepted, this, &SheetDialog::save);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &SheetDialog::reject);

    m_progress->setObjectName(QStringLiteral("SheetProgress"));
    m_progress->setFormat(tr("已写 %v / %m 页"));
    m_progress->hide();

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(m_progress);
    layout->addWidget(m_buttons);
    // The dialog keeps to its size hint, growing when the progress bar appears and shrinking when
    // it is hidden.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

SheetDialog::~SheetDialog()
{
    // The worker posts to m_progress, a child destroyed only after this body has run, so the
    // thread must end first. This blocks until the write is done.
    if (m_writer) {
        m_writer->wait();
        delete m_writer;
    }
}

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
    options.rowsEach = m_rowsEach->value();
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
    // The list from this first call is dropped, so one row per page is enough; if it throws, no
    // file dialog opens.
    runHandler([this] {
        // Nothing to print is said before the file is asked for.
        sheetCharacters(content(), m_character, m_chart, text(), &m_index, 1);
        const QString path =
            QFileDialog::getSaveFileName(this, tr("保存练习纸"), fileName(), tr("PDF 文件 (*.pdf)"));
        // The path is empty when the user cancels the file dialog.
        if (!path.isEmpty())
            saveInBackground(path);
    });
}

// The rows are made here, where the hands' tables may be read; only the painting leaves the thread.
std::shared_ptr<SheetDialog::Job> SheetDialog::prepareJob(const QString &path) const
{
    // The save button is disabled in this case, but saveTo() comes here without the button.
    if (m_hands.isEmpty())
        throw AppError(tr("本程序未带草书字体，无法制作练习纸"));
    auto job = std::make_shared<Job>();
    job->path = path;
    job->hand = m_hands.value(m_hand->currentIndex(), m_hands.front());
    SheetDocument &document = job->document;
    document.options = options();
    document.title = sheetTitle(content(), m_character, m_chart, text(), handScript(job->hand.key));
    document.rows = sheetRows(sheetCharacters(content(), m_character, m_chart, text(), &m_index,
                                              document.geometry.rowsPerPage(), document.options.rowsEach),
                              &m_index, job->hand);
    return job;
}

// Blocks until the file is written, shows no progress and lets errors reach the caller.
void SheetDialog::saveTo(const QString &path) const
{
    const std::shared_ptr<Job> job = prepareJob(path);
    writeSheets(path, job->document, job->hand);
}

void SheetDialog::saveInBackground(const QString &path)
{
    if (m_writer)
        return;
    // prepareJob() comes first because it may throw: the bar is then still hidden, the buttons
    // still work and m_writer is still null.
    runHandler([&] {
        m_job = prepareJob(path);
        const int pages =
            sheetPageCount(int(m_job->document.rows.size()), m_job->document.geometry.rowsPerPage());
        m_progress->setRange(0, pages);
        m_progress->setValue(0);
        m_progress->show();
        m_buttons->setEnabled(false);
        QProgressBar *bar = m_progress;
        // The thread holds its own reference to the job and a plain pointer to the bar, not the
        // dialog. An AppError must not leave the thread function, so its message travels back in
        // the job.
        m_writer = QThread::create([job = m_job, bar] {
            try {
                // Widgets may be touched only on their own thread, so each page count is queued to
                // the bar's thread.
                writeSheets(job->path, job->document, job->hand, [bar](int done, int) {
                    QMetaObject::invokeMethod(
                        bar, [bar, done] { bar->setValue(done); }, Qt::QueuedConnection);
                });
            } catch (const AppError &e) {
                job->error = e.message();
            }
        });
        // Connected before start(), or a very quick write could finish unnoticed and leave the
        // buttons disabled.
        connect(m_writer, &QThread::finished, this, &SheetDialog::finishWriting);
        m_writer->start();
    });
}

void SheetDialog::finishWriting()
{
    // finished() is emitted shortly before the thread has really ended, and deleting a running
    // QThread aborts the program.
    m_writer->wait();
    delete m_writer;
    m_writer = nullptr;
    const QString error = m_job->error;
    m_job.reset();
    m_progress->hide();
    m_buttons->setEnabled(true);
    emit written(error);
    // After a failure the dialog stays open with its settings, ready for another try; only a
    // successful write closes it.
    if (!error.isEmpty()) {
        if (Application *app = Application::instance())
            app->showError(error);
        return;
    }
    accept();
}

void SheetDialog::reject()
{
    // Escape and the title bar's close button come here as well as the cancel button, so disabling
    // the buttons alone would not keep the dialog open during a write.
    if (!m_writer)
        QDialog::reject();
}

void SheetDialog::done(int result)
{
    // Both accept() and reject() pass through here, so the choices are kept after a cancel too.
    // The remembered object must therefore live until the dialog closes.
    if (m_remembered)
        *m_remembered = {text(), options()};
    QDialog::done(result);
}

QString SheetDialog::handKey() const
{
    // With no hands the index is -1, and value() gives the key of a default Hand instead of
    // reading out of range.
    return m_hands.value(m_hand->currentIndex()).key;
}

// Returns at once with the dialog open and modal to its window. The dialog deletes itself on
// closing, so the returned pointer must not be used after that.
SheetDialog *openSheetDialog(QWidget *parent, const CharacterIndex &index, int entry, int chart,
                             const QString &hand, SheetChoices *remembered)
{
    auto *dialog = new SheetDialog(parent, index, entry, chart, hand, remembered);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    return dialog;
}
