/*
 * Builds the pad's widgets and steers between the canvas, which holds the drawing, and the strip,
 * which holds the guesses. Strokes, undo, clearing and pictures all change the canvas; its
 * drawingChanged signal leads to recognize(), which refills the strip and resets the doubt and the
 * note. Pasted and dropped pictures share one path that either lays the ink on the canvas or hands
 * the picture on. Clicks on the strip, digit keys and Enter all end in takeEntry().
 */
#include "drawing_pad.h"

#include "index/character_index.h"
#include "pad/drawing_pad_canvas.h"
#include "pad/drawing_pad_strip.h"
#include "reader/picture_file.h"
#include "reader/work_layout.h"
#include "recognizer/recognizer.h"

#include <QBoxLayout>
#include <QClipboard>
#include <QDropEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QToolButton>

namespace {

QPushButton *padButton(const QString &text, const QString &tip, const char *name, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setToolTip(tip);
    // A click on a button must not take the keyboard focus from the canvas: keys it leaves
    // unhandled travel up to the pad's keyPressEvent().
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

// Keys the pad answers itself, before the window's shortcuts see them.
bool isPadKey(const QKeyEvent *key)
{
    if (key->matches(QKeySequence::Undo) || key->matches(QKeySequence::Paste))
        return true;
    // Digits on the numeric keypad carry this modifier; without removing it they would fail the
    // test for no modifiers below.
    const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
    switch (key->key()) {
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return true;
    default:
        return mods == Qt::NoModifier && key->key() >= Qt::Key_0 && key->key() <= Qt::Key_9;
    }
}

// The runs of ink down a line that gaps of at least `gap` part.
int inkRuns(const InkFrame &frame, Span band, int gap)
{
    int runs = 0;
    // Starting with a full gap makes the first ink met count as a run, even at the very start of
    // the line.
    int clear = gap;
    for (int along = 0; along < frame.alongSize(); ++along) {
        bool ink = false;
        for (int across = band.start; across < band.end && !ink; ++across)
            ink = frame.inkAt(across, along);
        if (!ink) {
            ++clear;
            continue;
        }
        // A new run begins only after enough clear steps. With a gap of 3, ink at 0, 3 and 7 makes
        // two runs: two clear steps join the first pair, three part the last.
        runs += clear >= gap;
        clear = 0;
    }
    return runs;
}

// Whether a picture clearly holds more than one character: its ink lies in lines most of which are
// parted along their length, or in one line far longer than it is wide and parted. One cursive character
// may be tall and its strokes stand apart (川, 八), but it is seldom both.
bool holdsSeveralCharacters(const QImage &picture)
{
    const QImage ink = inkOfPicture(picture, 512);
    if (ink.isNull())
        return false;
    const InkFrame frame(ink, guessDirection(ink));
    const WorkLayout layout = findLines(frame);
    int parted = 0;
    // The gap needed grows with the line's width, so that spaces between strokes don't count: a
    // band 80 wide needs 10 clear steps, and no band needs fewer than 2.
    for (const LayoutLine &line : layout.lines)
        parted += inkRuns(frame, line.band, std::max(2, line.band.length() / 8)) >= 2;
    // More than half the lines must be parted: both of two, or two of three.
    if (layout.lines.size() >= 2)
        return 2 * parted > int(layout.lines.size());
    const QRect all = inkBox(frame, Span{0, frame.crossSize()}, Span{0, frame.alongSize()});
    return parted == 1 && all.height() >= 2.8 * all.width();
}

} // namespace

// The index is kept by reference and the recognizer by plain pointer, so both must outlive the
// pad. The widgets made here belong to it through Qt's parent.
DrawingPad::DrawingPad(QAbstractScrollArea *chartView, const CharacterIndex &index,
                       const Recognizer *recognizer, const QString &problem)
    : OverlayPanel(chartView), m_index(index), m_recognizer(recognizer), m_recognizerError(problem),
      m_canvas(new DrawingPadCanvas(this)), m_strip(new DrawingPadStrip(index, this)),
      m_doubt(new QLabel(this)), m_note(new QLabel(this))
{
    setObjectName(QStringLiteral("DrawingPad"));
    setAcceptDrops(true);

    auto *title = new QLabel(tr("手写识别"), this);
    title->setObjectName(QStringLiteral("DrawingPadTitle"));
    QToolButton *close = closeButton(QStringLiteral("DrawingPadClose"));

    QPushButton *undo = padButton(tr("撤销"), tr("撤销上一笔 (Ctrl+Z)"), "DrawingPadUndo", this);
    QPushButton *clear = padButton(tr("清除"), tr("清除整个字"), "DrawingPadClear", this);
    QPushButton *paste =
        padButton(tr("粘贴图片"), tr("识别剪贴板里一个字的图片 (Ctrl+V)"), "DrawingPadPaste", this);

    m_doubt->setObjectName(QStringLiteral("DrawingPadDoubt"));
    m_doubt->setText(tr("没有把握：请看看后面几个，或写清楚些。"));
    m_doubt->setWordWrap(true);
    m_doubt->setForegroundRole(QPalette::Link);
    // Its line is kept while hidden, so that the pad does not change its height with every stroke.
    QSizePolicy keep = m_doubt->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    m_doubt->setSizePolicy(keep);
    m_doubt->hide();

    m_note->setObjectName(QStringLiteral("DrawingPadNote"));
    m_note->setWordWrap(true);
    m_note->setForegroundRole(QPalette::Link);
    m_note->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    auto *top = new QHBoxLayout;
    top->addWidget(title, 1);
    top->addWidget(close);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(6);
    buttons->addWidget(undo);
    buttons->addWidget(clear);
    buttons->addWidget(paste);
    buttons->addStretch(1);
    auto *side = new QVBoxLayout;
    side->setSpacing(6);
    side->addWidget(m_strip);
    side->addWidget(m_doubt);
    side->addWidget(m_note, 1);
    side->addLayout(buttons);
    auto *body = new QHBoxLayout;
    body->setSpacing(10);
    body->addWidget(m_canvas, 0, Qt::AlignTop);
    body->addLayout(side);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 4, 8, 8);
    layout->setSpacing(4);
    layout->addLayout(top);
    layout->addLayout(body);
    // The pad is held to its layout's size hint, so whatever changes that hint resizes the pad.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(m_canvas, &DrawingPadCanvas::drawingChanged, this, &DrawingPad::recognize);
    connect(m_strip, &DrawingPadStrip::chosen, this, &DrawingPad::takeEntry);
    connect(undo, &QPushButton::clicked, this, &DrawingPad::undo);
    connect(clear, &QPushButton::clicked, this, &DrawingPad::clear);
    connect(paste, &QPushButton::clicked, this, &DrawingPad::paste);
}

void DrawingPad::prepareToOpen()
{
    // Replaces whatever note was left from before; without a recognizer error the label is hidden.
    showNote(m_recognizerError);
}

QWidget *DrawingPad::focusTarget()
{
    return m_canvas;
}

void DrawingPad::undo()
{
    m_canvas->undo();
}

void DrawingPad::clear()
{
    m_canvas->clear();
    // Needed although recognize() resets the note too: an empty canvas emits no change, and an old
    // note would stay.
    showNote(m_recognizerError);
}

void DrawingPad::paste()
{
    takePicture(QGuiApplication::clipboard()->mimeData(),
                tr("剪贴板里没有图片：先复制一个字的图片，再按 Ctrl+V。"));
}

void DrawingPad::takePicture(const QMimeData *data, const QString &none)
{
    QString problem;
    const QImage picture = pictureFromMimeData(data, none, &problem);
    if (picture.isNull()) {
        showNote(problem);
        return;
    }
    if (holdsSeveralCharacters(picture)) {
        // A work, not a character: the reader's window reads it, and the drawing stays as it was.
        showNote(tr("图片里不止一个字，已在读帖窗口中识读。"));
        emit workGiven(picture);
        return;
    }
    const QImage ink = inkFromPhoto(picture);
    if (ink.isNull()) {
        showNote(tr("这张图片里看不出字迹。"));
        return;
    }
    // Drops the strokes drawn so far as well. The signal it emits runs recognize(), which also
    // takes down an earlier note; the failures above return before the canvas is touched.
    m_canvas->setPicture(ink);
}

void DrawingPad::take(int n, bool enlarge)
{
    const QList<int> &entries = m_strip->entries();
    // A digit key may point past the guesses: with three shown, 7 asks for index 6 and is ignored.
    if (n < 0 || n >= entries.size())
        return;
    // The entry number is copied out here, before takeEntry() clears the canvas and so makes
    // recognize() replace the strip's entries.
    takeEntry(entries[n], enlarge);
}

void DrawingPad::takeEntry(int entry, bool enlarge)
{
    // The drawing has found its character: the pad opens empty for the next one. Closed without a
    // choice, it keeps the drawing to go on with.
    m_canvas->clear();
    dismiss();
    // Emitted last, so receivers find the canvas already cleared and dismiss() already called.
    emit chosen(entry, enlarge);
}

QString DrawingPad::note() const
{
    // A label inside a hidden pad isn't visible either, so a closed pad reports no note.
    return m_note->isVisible() ? m_note->text() : QString();
}

QString DrawingPad::doubt() const
{
    return m_doubt->isVisible() ? m_doubt->text() : QString();
}

void DrawingPad::recognize()
{
    QList<int> entries;
    QStringList forms;
    bool unsure = false;
    // An empty canvas or a null recognizer leaves both lists empty, which clears the strip and
    // hides the doubt.
    if (!m_canvas->isEmpty() && m_recognizer) {
        const QList<Candidate> best = m_recognizer->recognize(m_canvas->drawing(), DrawingPadStrip::Capacity);
        // Judged on the recognizer's own first candidate, before those the index lacks are
        // dropped: 0.30 raises the doubt, 0.40 doesn't.
        unsure = !best.isEmpty() && best.front().probability < UnsureBelow;
        for (const Candidate &c : best) {
            // Candidates without an entry are skipped. Entry and form are appended together, so
            // that the same position in both lists means the same guess.
            if (const int entry = m_index.find(c.character); entry >= 0) {
                entries.append(entry);
                forms.append(c.form);
            }
        }
    }
    m_strip->setEntries(entries, forms);
    m_doubt->setVisible(unsure);
    showNote(m_recognizerError);
}

void DrawingPad::showNote(const QString &text)
{
    m_note->setText(text);
    m_note->setVisible(!text.isEmpty());
}

bool DrawingPad::event(QEvent *event)
{
    // Accepting the override makes Qt deliver the key as an ordinary press, which keyPressEvent()
    // then handles, instead of triggering a shortcut. The type is tested first because the cast is
    // valid only for key events.
    if (event->type() == QEvent::ShortcutOverride && isPadKey(static_cast<QKeyEvent *>(event))) {
        event->accept();
        return true;
    }
    return OverlayPanel::event(event);
}

void DrawingPad::dragEnterEvent(QDragEnterEvent *event)
{
    // Qt sends the drop only if the drag was accepted here.
    if (mayHoldPicture(event->mimeData()))
        event->acceptProposedAction();
}

void DrawingPad::dropEvent(QDropEvent *event)
{
    event->acceptProposedAction();
    takePicture(event->mimeData(), tr("拖来的不是图片：请把一个字的图片拖到这里。"));
}

void DrawingPad::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    if (event->matches(QKeySequence::Undo)) {
        undo();
    } else if (event->matches(QKeySequence::Paste)) {
        paste();
    } else if (key == Qt::Key_Escape) {
        dismiss();
    } else if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        // Enter takes the first guess; with Ctrl held it also asks for enlarging.
        take(0, event->modifiers() & Qt::ControlModifier);
    } else if (isPadKey(event)) {
        // Keys 1 to 9 give indexes 0 to 8, and 0 gives 9, the tenth guess. Escape and Enter also
        // satisfy isPadKey(), so their branches must come before this one.
        take(key == Qt::Key_0 ? 9 : key - Qt::Key_1);
    } else {
        OverlayPanel::keyPressEvent(event);
    }
}
