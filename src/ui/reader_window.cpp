/*
 * Shows a picture of a written work beside the text read from it, and lets the user correct that
 * reading. Both a first reading and an edit pass through run(), which works on a thread of its own
 * and posts its outcome back to finish(), on the window's thread. An edit doesn't alter m_reading
 * in place: it makes a new Reading from a copy, and finish() swaps that in together with the poem
 * found for it. showReading(), showPoem() and showSelected() then redraw the window from
 * m_reading, m_poem and m_selected. A generation number tells a wanted outcome from a stale one,
 * and stopRunning() must have ended the thread before the window goes.
 */
#include "reader_window.h"

#include "app/fonts.h"
#include "core/app_error.h"
#include "index/character_index.h"
#include "pad/drawing_pad_strip.h"
#include "reader/picture_file.h"
#include "ui/reader_picture.h"

#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QImageReader>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QTextBlock>
#include <QThread>
#include <QTimer>

namespace {

// Used for the marks in the text and for the underlined characters of the poem. The note in
// showPoem() calls it orange in words, so a change of hue has to be made there too.
const QColor DiffersColour(0xff, 0xa0, 0x4a); // on the window's dark ground

// The button takes no focus, so a click leaves the keyboard where it was. The parent owns it.
QPushButton *toolButton(const QString &text, const QString &tip, const char *name, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setToolTip(tip);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

// A QAction's shortcut works only once the action belongs to a widget, hence addAction. With the
// window context the keys work whichever child has the focus.
QAction *shortcut(QWidget *window, const QList<QKeySequence> &keys, const char *name)
{
    auto *action = new QAction(window);
    action->setObjectName(QString::fromLatin1(name));
    action->setShortcuts(keys);
    action->setShortcutContext(Qt::WindowShortcut);
    window->addAction(action);
    return action;
}

// The directions offered, in the menu's order.
const QList<ReadingDirection> &directions()
{
    // The row of the direction box is used as an index into this list, and showReading() looks up
    // the row by indexOf, so the order must match the items the constructor adds to the box.
    static const QList<ReadingDirection> all = {ReadingDirection::ColumnsRightToLeft,
                                                ReadingDirection::RowsLeftToRight,
                                                ReadingDirection::RowsRightToLeft};
    return all;
}

} // namespace

// The reader may be null: pictures are then still shown, with the problem text as the message, and
// canEdit() refuses all edits. A reader that is given is used from the worker thread, so it must
// live at least as long as the window.
ReaderWindow::ReaderWindow(const CharacterIndex &index, const WorkReader *reader, const QString &problem,
                           QWidget *owner)
    : QWidget(owner, Qt::Window), m_index(index), m_reader(reader), m_problem(problem),
      m_scroll(new QScrollArea(this)), m_picture(new ReaderPicture), m_direction(new QComboBox(this)),
      m_text(new QPlainTextEdit(this)), m_characterTitle(new QLabel(this)),
      m_alternatives(new DrawingPadStrip(index, this)), m_poemPanel(new QFrame(this)),
      m_poemTitle(new QLabel(m_poemPanel)), m_poemText(new QLabel(m_poemPanel)),
      m_poemNote(new QLabel(m_poemPanel)), m_message(new QLabel(this)), m_progress(new QProgressBar(this))
{
    setObjectName(QStringLiteral("ReaderWindow"));
    // Closing deletes the window, so it must be created with new.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(tr("读帖"));
    // Large enough for a quatrain's picture beside its text, the alternatives and the poem; never larger
    // than the screen.
    QSize size(1180, 860);
    // On a screen with 1280 x 800 available, the limit is 1178 x 736, which is below the wished
    // size in both directions and so becomes the window's size. Without any screen the wished size
    // stands.
    if (const QScreen *screen = owner ? owner->screen() : QGuiApplication::primaryScreen())
        size = size.boundedTo(screen->availableGeometry().size() * 0.92);
    resize(size);

    m_open = toolButton(tr("打开图片…"), tr("打开一张作品的图片 (Ctrl+O)"), "ReaderOpen", this);
    m_direction->setObjectName(QStringLiteral("ReaderDirection"));
    // Same order as directions(): the row activated is looked up there.
    m_direction->addItems({tr("竖排从右到左"), tr("横排从左到右"), tr("横排从右到左")});
    m_direction->setToolTip(tr("字的排列：换了排法会重新识读"));
    m_direction->setFocusPolicy(Qt::NoFocus);
    QPushButton *zoomOut = toolButton(tr("−"), tr("缩小 (−)"), "ReaderZoomOut", this);
    QPushButton *zoomIn = toolButton(tr("+"), tr("放大 (+)"), "ReaderZoomIn", this);
    QPushButton *fit = toolButton(tr("适合窗口"), tr("整张图片放进窗口 (Ctrl+0)"), "ReaderFit", this);
    zoomOut->setFixedWidth(32);
    zoomIn->setFixedWidth(32);
    m_copy = toolButton(tr("复制文字"), tr("把识读的文字复制到剪贴板 (Ctrl+C)"), "ReaderCopy", this);

    auto *tools = new QHBoxLayout;
    tools->setSpacing(6);
    tools->addWidget(m_open);
    tools->addSpacing(12);
    tools->addWidget(new QLabel(tr("排列："), this));
    tools->addWidget(m_direction);
    tools->addSpacing(12);
    tools->addWidget(zoomOut);
    tools->addWidget(zoomIn);
    tools->addWidget(fit);
    tools->addStretch(1);
    tools->addWidget(m_copy);

    m_scroll->setObjectName(QStringLiteral("ReaderScroll"));
    // The picture was made without a parent; the scroll area takes ownership of it here.
    m_scroll->setWidget(m_picture);
    m_scroll->setAlignment(Qt::AlignCenter);
    m_scroll->setBackgroundRole(QPalette::Dark);
    m_scroll->setWidgetResizable(false);
    // The filter hears of the viewport's resizing, so that a fitted picture can be fitted again.
    m_scroll->viewport()->installEventFilter(this);

    m_text->setObjectName(QStringLiteral("ReaderText"));
    m_text->setReadOnly(true);
    // The widget itself does nothing with the mouse: eventFilter() turns clicks into character
    // numbers. Without wrapping, a column or row of the work stays one line on screen.
    m_text->setTextInteractionFlags(Qt::NoTextInteraction);
    m_text->setFocusPolicy(Qt::NoFocus);
    m_text->setFont(
        pixelSized(font(), 26, {QStringLiteral("Noto Serif CJK SC"), QStringLiteral("Noto Sans CJK SC")}));
    m_text->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_text->setToolTip(tr("单击一个字，看它的候选字"));
    m_text->viewport()->setCursor(Qt::PointingHandCursor);
    m_text->viewport()->installEventFilter(this);

    m_characterTitle->setObjectName(QStringLiteral("ReaderCharacterTitle"));
    m_alternatives->setClickHint(tr("单击（或按它的数字键）选用这个字"));
    m_reveal = toolButton(tr("在图表中找出"), tr("在图表中框出这个字"), "ReaderReveal", this);
    m_enlarge = toolButton(tr("放大查看"), tr("放大查看这个字的各家草书"), "ReaderEnlarge", this);
    auto *characterButtons = new QHBoxLayout;
    characterButtons->addWidget(m_reveal);
    characterButtons->addWidget(m_enlarge);
    characterButtons->addStretch(1);

    m_poemPanel->setObjectName(QStringLiteral("ReaderPoem"));
    m_poemPanel->setFrameShape(QFrame::StyledPanel);
    m_poemTitle->setObjectName(QStringLiteral("ReaderPoemTitle"));
    m_poemTitle->setWordWrap(true);
    m_poemTitle->setFont(pixelSized(font(), 15));
    m_poemText->setObjectName(QStringLiteral("ReaderPoemText"));
    m_poemText->setWordWrap(true);
    m_poemText->setTextFormat(Qt::RichText);
    m_poemText->setFont(
        pixelSized(font(), 17, {QStringLiteral("Noto Serif CJK SC"), QStringLiteral("Noto Sans CJK SC")}));
    m_poemNote->setObjectName(QStringLiteral("ReaderPoemNote"));
    m_poemNote->setWordWrap(true);
    m_takePoem = toolButton(tr("采用诗中文字"), tr("把读出的字换成诗中的字（限候选之中有的）"),
                            "ReaderTakePoem", m_poemPanel);
    auto *poemLayout = new QVBoxLayout(m_poemPanel);
    poemLayout->setContentsMargins(8, 6, 8, 8);
    poemLayout->setSpacing(4);
    poemLayout->addWidget(m_poemTitle);
    poemLayout->addWidget(m_poemText);
    poemLayout->addWidget(m_poemNote);
    poemLayout->addWidget(m_takePoem, 0, Qt::AlignLeft);
    m_poemPanel->hide();

    auto *side = new QVBoxLayout;
    side->setSpacing(6);
    side->addWidget(m_text, 1);
    side->addWidget(m_characterTitle);
    side->addWidget(m_alternatives);
    side->addLayout(characterButtons);
    side->addWidget(m_poemPanel);
    auto *sideWidget = new QWidget(this);
    sideWidget->setLayout(side);
    // Fixed, so that widening the window gives the added room to the picture.
    sideWidget->setFixedWidth(m_alternatives->sizeHint().width() + 40);
    side->setContentsMargins(0, 0, 0, 0);

    auto *body = new QHBoxLayout;
    body->setSpacing(10);
    body->addWidget(m_scroll, 1);
    body->addWidget(sideWidget);

    m_message->setObjectName(QStringLiteral("ReaderMessage"));
    m_message->setWordWrap(true);
    m_progress->setObjectName(QStringLiteral("ReaderProgress"));
    m_progress->setRange(0, 100);
    m_progress->setFixedWidth(220);
    m_progress->setFormat(tr("识读中 %p%"));
    m_cancelButton = toolButton(tr("取消"), tr("停止识读"), "ReaderCancel", this);
    auto *status = new QHBoxLayout;
    status->addWidget(m_message, 1);
    status->addWidget(m_progress);
    status->addWidget(m_cancelButton);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 8, 10, 8);
    layout->setSpacing(8);
    layout->addLayout(tools);
    layout->addLayout(body, 1);
    layout->addLayout(status);

    connect(m_open, &QPushButton::clicked, this,
            [this] { askForPicture(this, [this](const QString &path) { readFile(path); }); });
    connect(shortcut(this, {QKeySequence::Open}, "ReaderOpenAction"), &QAction::triggered, m_open,
            &QPushButton::click);
    // The activated signal comes from the user's choice, not from setCurrentIndex, so showing a
    // reading's direction doesn't start another reading.
    connect(m_direction, &QComboBox::activated, this,
            [this](int row) { setDirection(directions().value(row)); });
    // 1.25 and 0.8 are reciprocals: one step in and one step out multiply to 1. The wheel keeps
    // the same scale, as pow(1.25, -1) is 0.8.
    connect(zoomIn, &QPushButton::clicked, this, [this] { zoomBy(1.25); });
    connect(zoomOut, &QPushButton::clicked, this, [this] { zoomBy(0.8); });
    connect(fit, &QPushButton::clicked, this, [this] {
        m_fit = true;
        fitPicture();
    });
    connect(shortcut(this, {QKeySequence::ZoomIn, QKeySequence(Qt::Key_Plus), QKeySequence(Qt::Key_Equal)},
                     "ReaderZoomInAction"),
            &QAction::triggered, zoomIn, &QPushButton::click);
    connect(shortcut(this, {QKeySequence::ZoomOut, QKeySequence(Qt::Key_Minus)}, "ReaderZoomOutAction"),
            &QAction::triggered, zoomOut, &QPushButton::click);
    connect(shortcut(this, {QKeySequence(Qt::CTRL | Qt::Key_0)}, "ReaderFitAction"), &QAction::triggered, fit,
            &QPushButton::click);
    // As on the pad, 1 to 0 take the character's first to tenth alternative.
    for (int n = 0; n < DrawingPadStrip::Capacity; ++n) {
        // Qt's digit keys have consecutive codes with 0 just before 1: n = 0 gives Key_1, n = 8
        // gives Key_9, and n = 9 gives Key_1 - 1, which is Key_0. The formula holds for a Capacity
        // of up to ten.
        QAction *take =
            shortcut(this, {QKeySequence(Qt::Key_1 + (n == 9 ? -1 : n))}, "ReaderAlternativeAction");
        connect(take, &QAction::triggered, this, [this, n] {
            // The selection is looked up when the key is pressed, not when the action is made.
            // Taking the alternative already chosen would start a job for nothing.
            if (m_selected >= 0 && n < m_reading.character(m_selected).alternatives.size() &&
                n != m_reading.character(m_selected).chosen)
                choose(m_selected, n);
        });
    }
    connect(m_copy, &QPushButton::clicked, this, &ReaderWindow::copyText);
    connect(shortcut(this, {QKeySequence::Copy}, "ReaderCopyAction"), &QAction::triggered, this,
            &ReaderWindow::copyText);
    connect(m_picture, &ReaderPicture::characterClicked, this, &ReaderWindow::select);
    connect(m_picture, &ReaderPicture::edgeDragged, this, &ReaderWindow::moveEdge);
    connect(m_picture, &ReaderPicture::boxMenuRequested, this, &ReaderWindow::showBoxMenu);
    connect(m_picture, &ReaderPicture::zoomWheeled, this,
            [this](int steps) { zoomBy(std::pow(1.25, steps)); });
    connect(m_alternatives, &DrawingPadStrip::chosen, this, [this](int entry, bool) {
        const QList<int> &entries = m_alternatives->entries();
        // showSelected() fills the strip in the order of the alternatives, so an entry's place in
        // the strip serves as the alternative's number.
        const int n = int(entries.indexOf(entry));
        if (n >= 0)
            choose(m_selected, n);
    });
    connect(m_reveal, &QPushButton::clicked, this, [this] { revealCharacter(m_selected); });
    connect(m_enlarge, &QPushButton::clicked, this, [this] { enlargeCharacter(m_selected); });
    connect(m_takePoem, &QPushButton::clicked, this, &ReaderWindow::takePoemCharacters);
    connect(m_cancelButton, &QPushButton::clicked, this, &ReaderWindow::cancel);

    // Brings the widgets into the state for an empty reading: editing disabled, the character's
    // controls and the poem hidden.
    setBusy(false);
    showReading();
    showMessage(m_problem);
}

ReaderWindow::~ReaderWindow()
{
    // The worker's function holds `this`, so it has to end while the members still exist. The
    // child widgets that stopRunning() touches are also still there, as QWidget's destructor
    // deletes them later.
    stopRunning();
}

// Returns at once: open() doesn't wait for the user. The callback runs when a file is selected and
// not at all when the dialog is cancelled. The owner is the connection's context, so the callback
// isn't called once the owner is gone. The dialog deletes itself on closing.
void ReaderWindow::askForPicture(QWidget *owner, const std::function<void(const QString &)> &chosen)
{
    // Qt's own dialog, so that it speaks Chinese wherever the program runs.
    auto *dialog = new QFileDialog(owner, tr("打开作品图片"));
    dialog->setObjectName(QStringLiteral("ReaderFileDialog"));
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setNameFilters(
        {tr("图片 (*.png *.jpg *.jpeg *.bmp *.gif *.tif *.tiff *.webp)"), tr("所有文件 (*)")});
    connect(dialog, &QFileDialog::fileSelected, owner, chosen);
    dialog->open();
}

void ReaderWindow::readFile(const QString &path)
{
    QImageReader reader(path);
    QString problem;
    // The leading colons pick the free function; the member of the same name would hide it here.
    const QImage picture = ::readPicture(reader, &problem);
    if (picture.isNull()) {
        showUnreadable(problem);
        return;
    }
    // Set only after the file has decoded, so a failed file doesn't give the window its name.
    setWindowTitle(tr("读帖 · %1").arg(QFileInfo(path).fileName()));
    readPicture(picture);
}

void ReaderWindow::showUnreadable(const QString &problem)
{
    // The job has to end first; otherwise its outcome could put a reading back into the emptied
    // window.
    stopRunning();
    m_source = QImage();
    m_reading = {};
    m_poem = {};
    m_selected = -1;
    m_picture->setPicture({});
    showReading();
    showMessage(problem);
}

void ReaderWindow::readPicture(const QImage &picture)
{
    // The old picture's job is ended before its data is replaced. Its outcome may already be
    // waiting in the event queue, but it carries an older generation and finish() drops it.
    stopRunning();
    // The engine scales a large picture down itself; the picture on screen is kept no larger than a file
    // is read, so that zooming stays quick.
    m_source =
        std::max(picture.width(), picture.height()) > PictureReadSide
            ? picture.scaled(PictureReadSide, PictureReadSide, Qt::KeepAspectRatio, Qt::SmoothTransformation)
            : picture;
    // Emptied before the new job starts, so nothing of the old reading lies over the new picture.
    // It also lets finish() word a cancelled first reading differently from a cancelled edit, by
    // whether m_reading is empty.
    m_reading = {};
    m_poem = {};
    m_selected = -1;
    m_picture->setPicture(m_source);
    m_fit = true;
    fitPicture();
    showReading();
    if (!m_reader) {
        showMessage(m_problem);
        return;
    }
    if (m_source.isNull()) {
        showMessage(tr("这不是可读的图片。"));
        return;
    }
    showMessage(m_problem);
    const WorkReader *reader = m_reader;
    // The job holds its own QImage, cheap because the pixels are shared, and so never looks at
    // m_source from the other thread. It is the same scaled picture as the one on screen, so both
    // work in the same pixels.
    const QImage source = m_source;
    run(
        [reader, source](const WorkReader::Progress &progress, const std::atomic<bool> *cancel) {
            return reader->read(source, {}, progress, cancel);
        },
        true);
}

// Starts a job and returns; its result arrives in finish(). One job runs at a time, as an earlier
// one is stopped and waited for first. Pass counted as true for a job that reports progress; for
// others the bar has no percentage and comes late.
void ReaderWindow::run(Job job, bool counted)
{
    stopRunning();
    // If job 5 is running, stopRunning() raises the number to 6 and this line to 7. Whatever job 5
    // posted still carries 5 and is ignored.
    const quint64 generation = ++m_generation;
    // Shared with the worker, which keeps its own reference: the flag stays valid for the thread
    // whatever becomes of m_cancel.
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    m_cancel = cancel;
    // Copied here on the window's thread, so the worker doesn't read the member while it might be
    // changed.
    PoemFinder finder = m_poemFinder;
    // The window waits for the thread before it goes (stopRunning), so `this` outlives it; what it posts
    // after the window is gone is dropped with the window.
    m_thread.reset(QThread::create([this, job = std::move(job), finder, cancel, generation] {
        // Starts at -1 so that 0 percent is reported too. It is held by pointer because a lambda's
        // copies inside std::function must share one value.
        auto last = std::make_shared<int>(-1);
        const WorkReader::Progress progress = [this, generation, last](int done, int total) {
            // Multiplied in 64 bits, since done * 100 could overflow an int. With 300 steps, steps
            // 0 to 2 give 0 and step 3 gives 1, so about three calls in a row cost a single posted
            // event.
            const int percent = total > 0 ? int(qint64(done) * 100 / total) : 0;
            if (percent == *last)
                return;
            *last = percent;
            // Widgets may be touched only on the window's thread, so the worker posts the number
            // rather than setting the bar.
            QMetaObject::invokeMethod(
                this, [this, generation, percent] { showProgress(generation, percent); },
                Qt::QueuedConnection);
        };
        Outcome outcome;
        // An exception leaving a thread's function would end the program, so these errors become
        // text for finish() to show. An error thrown while looking for the poem counts for the
        // whole job, even though the reading was already made: finish() looks at the error first.
        try {
            outcome.reading = job(progress, cancel.get());
            if (outcome.reading && finder && !cancel->load())
                outcome.poem = finder(*outcome.reading);
        } catch (const AppError &error) {
            outcome.error = error.message();
        } catch (const std::bad_alloc &) {
            outcome.error = tr("内存不够，读不了这张图片。");
        }
        // Posted after the job's progress events and delivered in the same order, so the bar gets
        // its last value before finish() runs.
        QMetaObject::invokeMethod(
            this, [this, generation, outcome] { finish(generation, outcome); }, Qt::QueuedConnection);
    }));
    // The range must be set before setBusy(), which shows the bar at once only when the maximum is
    // above 0. A range of 0 to 0 makes Qt draw a bar without a percentage.
    m_progress->setRange(0, counted ? 100 : 0);
    m_progress->setValue(0);
    setBusy(true);
    m_text->setPlaceholderText(tr("正在识读……"));
    if (counted) {
        m_progress->show();
    } else {
        // An edit is usually done at once: the bar shows only when it is not.
        QTimer::singleShot(250, this, [this, generation] {
            // After a quarter of a second the edit may be over, or another job may have taken its
            // place; the timer of the old one must not show the bar then.
            if (m_busy && generation == m_generation)
                m_progress->show();
        });
    }
    m_thread->start();
}

// Ends the running job and throws its outcome away; does nothing when no job runs. It blocks the
// window until the thread has returned. A reading gets the flag to look at, but an edit takes no
// notice of it, so the wait then lasts as long as the edit.
void ReaderWindow::stopRunning()
{
    if (!m_thread)
        return;
    m_cancel->store(true);
    // A QThread must not be destroyed while it runs, so the wait comes before the reset.
    m_thread->wait();
    m_thread.reset();
    ++m_generation; // what it posted is for a reading no longer wanted
    setBusy(false);
}

// Unlike stopRunning(), this doesn't wait and keeps the generation: the job returns in its own
// time and finish() tells the user it was cancelled. The button is disabled to show that the click
// was taken; setBusy() enables it for the next job.
void ReaderWindow::cancel()
{
    if (m_busy && m_cancel) {
        m_cancel->store(true);
        m_cancelButton->setEnabled(false);
    }
}

void ReaderWindow::showProgress(quint64 generation, int percent)
{
    // A bar with the range 0 to 0 is left alone, as it has no percentage to show.
    if (generation == m_generation && m_progress->maximum() > 0)
        m_progress->setValue(percent);
}

void ReaderWindow::finish(quint64 generation, const Outcome &outcome)
{
    // This must come before anything else: for a stale outcome, m_thread and m_cancel may already
    // belong to a newer job.
    if (generation != m_generation)
        return;
    // The outcome is the last thing the worker posts, so this wait is short.
    m_thread->wait();
    m_thread.reset();
    // A cancel that comes after the job is done but before this call still counts, and the new
    // reading is dropped.
    const bool cancelled = m_cancel->load();
    // Comes before the messages, because showMessage() puts the busy text into the empty text
    // field while m_busy is set.
    setBusy(false);
    if (!outcome.error.isEmpty()) {
        showMessage(outcome.error);
    } else if (cancelled || !outcome.reading) {
        // m_reading isn't touched here or on an error, so a cancelled or failed edit leaves the
        // old reading and its poem as they were.
        showMessage(m_reading.isEmpty() ? tr("已取消识读。") : tr("已取消，读法未改。"));
    } else {
        m_reading = *outcome.reading;
        m_poem = outcome.poem;
        // An edit can leave fewer characters. With 20 characters and number 19 selected, a merge
        // leaves 19, numbered 0 to 18, and the selection is dropped.
        if (m_selected >= m_reading.characterCount())
            m_selected = -1;
        // The window's standing problem (a reader without its language model) unless there is news.
        showMessage(m_reading.isEmpty()      ? tr("图片里没有找到字。")
                    : !m_noteAfter.isEmpty() ? m_noteAfter
                                             : m_problem);
    }
    // Cleared after an error or a cancel as well, when the note wasn't shown.
    m_noteAfter.clear();
    showReading();
}

// Sets which controls work, from the busy state and from whether there is a reading. showReading()
// calls it again with the same state because m_reading may have changed. Copying stays possible
// during an edit, as the old reading is still in place.
void ReaderWindow::setBusy(bool busy)
{
    m_busy = busy;
    m_progress->setVisible(busy && m_progress->maximum() > 0);
    m_cancelButton->setVisible(busy);
    m_cancelButton->setEnabled(busy);
    const bool editable = !busy && !m_reading.isEmpty();
    m_direction->setEnabled(editable);
    m_alternatives->setEnabled(editable);
    m_takePoem->setEnabled(editable);
    m_picture->setEnabled(!busy);
    m_copy->setEnabled(!m_reading.isEmpty());
}

void ReaderWindow::showMessage(const QString &text)
{
    m_message->setText(text);
    // Where the text would be, too, so that a picture that gave none says why there.
    m_text->setPlaceholderText(m_busy ? tr("正在识读……") : text);
}

QString ReaderWindow::message() const
{
    return m_message->text();
}

// Redraws everything that depends on the reading and changes none of the reading, the poem or the
// selection. The text and its positions must be in place before showSelected(), which marks
// characters by them.
void ReaderWindow::showReading()
{
    m_picture->setReading(m_reading);
    if (!m_reading.isEmpty()) {
        // After a cancelled or failed change of direction this also puts the box back to the
        // direction the reading still has.
        const QSignalBlocker quiet(m_direction);
        m_direction->setCurrentIndex(int(directions().indexOf(m_reading.direction)));
    }
    // One line of text per column or row; the place of each character kept to find it by a click.
    QStringList lines;
    m_textPositions.clear();
    // Positions count UTF-16 units, as the text document does, so a character outside the basic
    // plane takes two. Two lines of five ordinary characters start at 0 to 4 and 6 to 10; position
    // 5 is the line break, which the + 1 below allows for.
    int position = 0;
    for (const ReadLine &line : m_reading.lines) {
        QString text;
        for (const ReadCharacter &c : line.characters) {
            m_textPositions.append(position + int(text.size()));
            text += c.reading().character;
        }
        lines.append(text);
        position += int(text.size()) + 1;
    }
    m_text->setPlainText(lines.join(u'\n'));
    setBusy(m_busy);
    showPoem();
    showSelected();
}

// A number out of range leaves the selection as it is. Selecting changes no reading, so it isn't
// held back by canEdit().
void ReaderWindow::select(int number)
{
    if (number < 0 || number >= m_reading.characterCount())
        return;
    m_selected = number;
    showSelected();
}

void ReaderWindow::showSelected()
{
    const bool any = m_selected >= 0 && m_selected < m_reading.characterCount();
    m_picture->setSelected(any ? m_selected : -1);
    m_characterTitle->setVisible(any);
    m_alternatives->setVisible(any);
    m_reveal->setVisible(any);
    m_enlarge->setVisible(any);

    // The character picked stands out in the text; those that differ from the poem are coloured.
    QList<QTextEdit::ExtraSelection> marks;
    // Marks one character by its place in m_textPositions, so its number must be within the
    // reading.
    const auto mark = [this, &marks](int number, const QTextCharFormat &format) {
        QTextCursor cursor(m_text->document());
        cursor.setPosition(m_textPositions.value(number));
        cursor.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor,
                            int(m_reading.character(number).reading().character.size()));
        marks.append({cursor, format});
    };
    const QList<int> differing = differingFromPoem();
    QTextCharFormat differs;
    differs.setForeground(DiffersColour);
    for (int number : differing)
        mark(number, differs);
    m_picture->setMarked(differing);
    // The differences from the poem are shown even with nothing selected. What follows needs a
    // valid m_selected.
    if (!any) {
        m_text->setExtraSelections(marks);
        return;
    }
    QTextCharFormat picked;
    picked.setBackground(palette().color(QPalette::Highlight));
    picked.setForeground(palette().color(QPalette::HighlightedText));
    mark(m_selected, picked);
    m_text->setExtraSelections(marks);

    const ReadCharacter &c = m_reading.character(m_selected);
    m_characterTitle->setText(
        c.fixed ? tr("第 %1 字“%2”的候选（你选定的）").arg(m_selected + 1).arg(c.reading().character)
                : tr("第 %1 字“%2”的候选").arg(m_selected + 1).arg(c.reading().character));
    QList<int> entries;
    // One entry for each alternative, charted or not, so that places in the strip agree with
    // c.chosen and with the numbers choose() takes. A negative entry means the index doesn't have
    // the character.
    for (const ReadAlternative &a : c.alternatives)
        entries.append(m_index.find(a.character));
    m_alternatives->setEntries(entries);
    m_alternatives->setCurrent(c.chosen);
    const bool charted = entryOf(m_selected) >= 0;
    m_reveal->setEnabled(charted);
    m_enlarge->setEnabled(charted);
    // Scrolls just far enough to bring the middle of the box into view, with 60 pixels to spare on
    // each side.
    m_scroll->ensureVisible(m_picture->boxOnScreen(m_selected).center().x(),
                            m_picture->boxOnScreen(m_selected).center().y(), 60, 60);
}

QList<int> ReaderWindow::differingFromPoem() const
{
    QList<int> numbers;
    // The poem's list has to run parallel to the reading's characters, as n is used as a number in
    // both. If the sizes disagree, nothing is marked.
    if (!m_poem.found || m_poem.characters.size() != m_reading.characterCount())
        return numbers;
    for (int n = 0; n < int(m_poem.characters.size()); ++n) {
        // An Extra character is marked in the text but not in the poem: showPoem() gives it no
        // place there.
        const AlignedCharacter::Kind kind = m_poem.characters[n].kind;
        if (kind == AlignedCharacter::Alternative || kind == AlignedCharacter::Differs ||
            kind == AlignedCharacter::Extra)
            numbers.append(n);
    }
    return numbers;
}

void ReaderWindow::showPoem()
{
    // Without a finder there is nothing to say about a poem, so the panel goes altogether; with
    // one, a search that found nothing is reported in the panel.
    if (!m_poemFinder || m_reading.isEmpty()) {
        m_poemPanel->hide();
        return;
    }
    m_poemPanel->show();
    if (!m_poem.found) {
        m_poemTitle->setText(tr("没有找到它写的诗。"));
        m_poemText->hide();
        m_poemNote->hide();
        m_takePoem->hide();
        return;
    }
    // The title is shown as HTML, so text from the poem is escaped before it is put between tags.
    QString title = QStringLiteral("<b>%1</b>").arg(m_poem.title.toHtmlEscaped());
    const QString byline =
        m_poem.dynasty.isEmpty() ? m_poem.author : tr("〔%1〕%2").arg(m_poem.dynasty, m_poem.author);
    if (!byline.isEmpty())
        title += QStringLiteral("&nbsp;&nbsp;%1").arg(byline.toHtmlEscaped());
    m_poemTitle->setText(title);

    // The poem's characters the reading has otherwise, or lacks, in the colour the text marks them with.
    QSet<QPair<int, int>> otherwise;
    for (const AlignedCharacter &a : m_poem.characters) {
        if (a.kind == AlignedCharacter::Alternative || a.kind == AlignedCharacter::Differs)
            otherwise.insert({a.clause, a.offset});
    }
    for (const QPair<int, int> &place : m_poem.missing)
        otherwise.insert(place);
    QString text;
    // Counts the characters underlined, while the note below lists missing ones as a single item.
    // Two characters read otherwise and three missing give 5 places, but three items: two pairs
    // and one count.
    int marked = 0;
    for (int clause = 0; clause < m_poem.clauses.size(); ++clause) {
        const PoemClause &c = m_poem.clauses[clause];
        QString line;
        // Offsets within a clause count whole characters, not UTF-16 units, so the clause is split
        // into code points to match them.
        const QList<uint> codes = c.text.toUcs4();
        for (int offset = 0; offset < codes.size(); ++offset) {
            const char32_t code = codes[offset];
            const QString character = QString::fromUcs4(&code, 1).toHtmlEscaped();
            if (otherwise.contains({clause, offset})) {
                line += QStringLiteral("<span style='color:%1'><u>%2</u></span>")
                            .arg(DiffersColour.name(), character);
                ++marked;
            } else {
                line += character;
            }
        }
        line += c.mark.toHtmlEscaped();
        // The clauses the work writes in the window's own colour; the rest of the poem quieter.
        text += c.matched ? line : QStringLiteral("<span style='color:#9a9da4'>%1</span>").arg(line);
        // A line ends with a sentence, not with a clause: four clauses marked ，。，。 show as two
        // lines. The last clause gets no break, which would leave an empty line.
        if ((c.mark == u"。" || c.mark == u"？" || c.mark == u"！") && clause + 1 < m_poem.clauses.size())
            text += QStringLiteral("<br>");
    }
    m_poemText->setText(text);
    m_poemText->show();
    // Each difference in words: the poem's character and what was read in its place.
    QStringList differences;
    // Missing characters aren't counted here, as there is no read character to exchange; with
    // those alone the button stays hidden.
    int substituted = 0;
    for (int n = 0; n < int(m_poem.characters.size()); ++n) {
        const AlignedCharacter &a = m_poem.characters[n];
        if (a.kind != AlignedCharacter::Alternative && a.kind != AlignedCharacter::Differs)
            continue;
        ++substituted;
        if (n < m_reading.characterCount())
            differences.append(
                tr("“%1”读作“%2”")
                    .arg(QString::fromUcs4(&a.poemCharacter, 1), m_reading.character(n).reading().character));
    }
    if (!m_poem.missing.isEmpty())
        differences.append(tr("漏读 %1 字").arg(m_poem.missing.size()));
    constexpr int Said = 6;
    QString said = differences.mid(0, Said).join(tr("，"));
    // With eight differences the first six are spelled out and 等 stands for the rest.
    if (differences.size() > Said)
        said += tr("等");
    m_poemNote->setText(marked == 0 ? tr("读出的字与诗文相同。")
                                    : tr("橙色下划线是与读出不同的字（%1 处）：%2。").arg(marked).arg(said));
    m_poemNote->show();
    m_takePoem->setVisible(substituted > 0);
}

void ReaderWindow::takePoemCharacters()
{
    // Number 0 asks whether there is anything to edit at all: it fails for an empty reading,
    // during a job and without a reader.
    if (!canEdit(0) || !m_poem.found || m_poem.characters.size() != m_reading.characterCount())
        return;
    // The poem's character where the reading's own alternatives hold it; the rest are only said.
    QList<QPair<int, int>> choices;
    QStringList notAmong;
    for (int n = 0; n < int(m_poem.characters.size()); ++n) {
        const AlignedCharacter &a = m_poem.characters[n];
        if (a.kind != AlignedCharacter::Alternative && a.kind != AlignedCharacter::Differs)
            continue;
        const QString wanted = QString::fromUcs4(&a.poemCharacter, 1);
        const ReadCharacter &c = m_reading.character(n);
        int found = -1;
        // Ends at the first alternative that matches; found stays -1 when none does, and the
        // character then goes into the note instead.
        for (int k = 0; k < c.alternatives.size() && found < 0; ++k) {
            if (c.alternatives[k].character == wanted)
                found = k;
        }
        if (found >= 0)
            choices.append({n, found});
        else
            notAmong.append(tr("第 %1 字“%2”").arg(n + 1).arg(wanted));
    }
    const QString note =
        notAmong.isEmpty()
            ? QString()
            : tr("%1不在候选之中，未改；可拆开、合并或拖动字框后再试。").arg(notAmong.join(tr("、")));
    // With nothing to exchange, no job is started and the note is said at once.
    if (choices.isEmpty()) {
        showMessage(note);
        return;
    }
    // All the exchanges are made in one job, each on the result of the one before, so the user
    // sees one change and a cancel drops them together. This counts on choose() leaving the
    // numbers of the other characters and their alternatives as they were.
    edit([choices](const WorkReader &reader, const Reading &reading) {
        Reading taken = reading;
        for (const auto &[number, alternative] : choices)
            taken = reader.choose(taken, number, alternative);
        return taken;
    });
    // Setting it after the start is early enough: finish() comes through the event loop, so it
    // can't run before this method has returned.
    m_noteAfter = note; // said once the reading is back
}

bool ReaderWindow::canEdit(int number) const
{
    return !m_busy && m_reader && number >= 0 && number < m_reading.characterCount();
}

// The job gets a copy of the reading, and the window goes on showing m_reading until finish()
// replaces it. The change runs on the worker thread, so it must work from its arguments and touch
// no widget. It always returns a reading, so finish() learns of a cancel from the flag alone.
void ReaderWindow::edit(std::function<Reading(const WorkReader &, const Reading &)> change)
{
    run([reader = m_reader, reading = m_reading, change = std::move(change)](
            const WorkReader::Progress &,
            const std::atomic<bool> *) { return std::optional(change(*reader, reading)); },
        false);
}

// The character's number is checked here, the alternative's isn't: callers pass a place in that
// character's list of alternatives.
void ReaderWindow::choose(int number, int alternative)
{
    if (canEdit(number))
        edit([=](const WorkReader &reader, const Reading &reading) {
            return reader.choose(reading, number, alternative);
        });
}

// The position runs along the line in the picture's pixels: y for columns, x for rows, as
// showBoxMenu() works it out.
void ReaderWindow::split(int number, int position)
{
    if (canEdit(number))
        edit([=](const WorkReader &reader, const Reading &reading) {
            return reader.split(reading, number, position);
        });
}

// Whether a next character exists in the same line isn't checked here; the box menu enables its
// entry by that.
void ReaderWindow::merge(int number)
{
    if (canEdit(number))
        edit([=](const WorkReader &reader, const Reading &reading) { return reader.merge(reading, number); });
}

void ReaderWindow::moveEdge(int number, bool end, int position)
{
    if (canEdit(number))
        edit([=](const WorkReader &reader, const Reading &reading) {
            return reader.moveEdge(reading, number, end, position);
        });
}

void ReaderWindow::setDirection(ReadingDirection direction)
{
    if (!canEdit(0) || direction == m_reading.direction)
        return;
    // The characters are read anew in another order, so the old number would point at some other
    // character.
    m_selected = -1;
    edit([=](const WorkReader &reader, const Reading &reading) {
        return reader.withDirection(reading, direction);
    });
}

void ReaderWindow::copyText()
{
    // An empty reading leaves the clipboard's content alone.
    if (m_reading.isEmpty())
        return;
    QGuiApplication::clipboard()->setText(m_reading.text());
    showMessage(tr("文字已复制。"));
}

// Gives the index entry of the character as now read, or -1 for a number out of range. The buttons
// can therefore pass m_selected even when it is -1, and nothing is emitted.
int ReaderWindow::entryOf(int number) const
{
    if (number < 0 || number >= m_reading.characterCount())
        return -1;
    return m_index.find(m_reading.character(number).reading().character);
}

void ReaderWindow::revealCharacter(int number)
{
    if (const int entry = entryOf(number); entry >= 0)
        emit revealRequested(entry);
}

void ReaderWindow::enlargeCharacter(int number)
{
    if (const int entry = entryOf(number); entry >= 0)
        emit enlargeRequested(entry);
}

void ReaderWindow::showBoxMenu(int number, QPoint picturePoint, QPoint globalPos)
{
    if (m_busy || number < 0 || number >= m_reading.characterCount())
        return;
    // Selects first, so that the alternatives beside the picture belong to the box the menu is
    // about.
    select(number);
    const ReadCharacter &c = m_reading.character(number);
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("ReaderBoxMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // Cut where the pointer is, along the line, inside the box.
    const bool down = m_reading.direction == ReadingDirection::ColumnsRightToLeft;
    const int from = down ? c.box.top() : c.box.left();
    const int to = down ? c.box.bottom() : c.box.right();
    // Keeps the cut at least one pixel inside the box. For a box from 100 to 139, a pointer at 90
    // cuts at 101 and one at 150 at 138. For one from 100 to 101 both limits become 101, since
    // std::clamp needs the lower limit to be no greater than the upper.
    const int at =
        std::clamp(down ? picturePoint.y() : picturePoint.x(), from + 1, std::max(from + 1, to - 1));
    QAction *splitIt = menu->addAction(tr("拆开"));
    splitIt->setObjectName(QStringLiteral("ReaderSplitAction"));
    splitIt->setToolTip(tr("在这里把字框一分为二"));
    // The menu is still open when this method returns, so the number and the cut are captured by
    // value. split() checks the number again when the entry is picked.
    connect(splitIt, &QAction::triggered, this, [this, number, at] { split(number, at); });
    // Characters are numbered through all lines, so the next number may be the first character of
    // the next column or row, which can't be joined to this one.
    const bool hasNext =
        number + 1 < m_reading.characterCount() && m_reading.character(number + 1).line == c.line;
    QAction *mergeIt = menu->addAction(tr("与下一字合并"));
    mergeIt->setObjectName(QStringLiteral("ReaderMergeAction"));
    mergeIt->setEnabled(hasNext);
    connect(mergeIt, &QAction::triggered, this, [this, number] { merge(number); });
    menu->addSeparator();
    const QString character = c.reading().character;
    QAction *revealIt = menu->addAction(tr("在图表中找出“%1”").arg(character));
    revealIt->setEnabled(entryOf(number) >= 0);
    connect(revealIt, &QAction::triggered, this, [this, number] { revealCharacter(number); });
    QAction *enlargeIt = menu->addAction(tr("放大查看“%1”").arg(character));
    enlargeIt->setEnabled(entryOf(number) >= 0);
    connect(enlargeIt, &QAction::triggered, this, [this, number] { enlargeCharacter(number); });
    // Returns at once, without waiting for a choice; the menu deletes itself on closing.
    menu->popup(globalPos);
}

int ReaderWindow::characterAtText(QPoint viewportPoint) const
{
    const QTextCursor cursor = m_text->cursorForPosition(viewportPoint);
    // The cursor lands between characters: the one clicked is before it when the click is left of it.
    int position = cursor.position();
    // A click on the right half of the third character gives position 3, whose edge lies right of
    // the click, so it steps back to 2. At the start of a line there is no step back, as that
    // would land in the line before.
    if (viewportPoint.x() < m_text->cursorRect(cursor).x() && position > cursor.block().position())
        --position;
    // Finds the last character that starts at or before the position. Past the end of a
    // five-character first line the position is 5; the character starting at 4 has length 1, so
    // the result is -1. A position inside a two-unit character still finds that character.
    for (int n = int(m_textPositions.size()) - 1; n >= 0; --n) {
        if (m_textPositions[n] <= position) {
            const int length = int(m_reading.character(n).reading().character.size());
            return position < m_textPositions[n] + length ? n : -1;
        }
    }
    return -1;
}

// Clicks on the text are used up here, while the viewport's resize goes on to the scroll area. In
// a double click the first release has already selected the character before the second press
// reveals it.
bool ReaderWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_text->viewport() && event->type() == QEvent::MouseButtonRelease) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton) {
            const int n = characterAtText(mouse->position().toPoint());
            if (n >= 0)
                select(n);
        }
        return true;
    }
    if (watched == m_text->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        const int n = characterAtText(mouse->position().toPoint());
        if (n >= 0)
            revealCharacter(n);
        return true;
    }
    // Once the user has zoomed, m_fit is off and the chosen zoom outlasts a resize.
    if (watched == m_scroll->viewport() && event->type() == QEvent::Resize && m_fit)
        fitPicture();
    return QWidget::eventFilter(watched, event);
}

void ReaderWindow::fitPicture()
{
    // The 8 pixels leave a little room round the picture: a viewport of 808 x 608 is fitted as 800
    // x 600.
    const QSize area = m_scroll->viewport()->size() - QSize(8, 8);
    m_picture->setZoom(m_picture->fittingZoom(area));
}

void ReaderWindow::zoomBy(double factor)
{
    // Fitting stays off until the fit button is used or another picture is read; otherwise the
    // next resize would undo the zoom.
    m_fit = false;
    m_picture->zoomBy(factor);
}

void ReaderWindow::closeEvent(QCloseEvent *event)
{
    // Ends the job while the window is being closed; the destructor's call then finds no thread
    // and does nothing.
    stopRunning();
    QWidget::closeEvent(event);
}
