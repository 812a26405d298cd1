/*
 * Floats a pad over the chart view, where a drawn or pasted character is turned into guesses to
 * pick from. The canvas's drawingChanged signal runs recognize(), which fills the strip; a click
 * there or a key goes to takeEntry(), which empties and hides the pad and then emits chosen().
 * open() comes before any recognition, as it loads the recognizer and records a failure in
 * m_recognizerError, which recognize() consults. attachDrawingPad() ties the pad to the finder.
 */
#include "drawing_pad.h"

#include "app/app_error.h"
#include "finder/character_index.h"
#include "finder/find_box.h"
#include "finder/finder_data.h"
#include "recognizer/drawing_pad_canvas.h"
#include "recognizer/drawing_pad_strip.h"
#include "recognizer/recognizer.h"
#include "viewer/chart_view.h"

#include <QAbstractScrollArea>
#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QClipboard>
#include <QKeyEvent>
#include <QLabel>
#include <QMainWindow>
#include <QMimeData>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>

namespace {

// A photo is made into ink at no more than this side: enough for one character, and quick.
constexpr int PictureSide = 1024;

QPushButton *padButton(const QString &text, const QString &tip, const char *name, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setToolTip(tip);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

// Keys the pad answers itself, before the window's shortcuts see them.
bool isPadKey(const QKeyEvent *key)
{
    if (key->matches(QKeySequence::Undo) || key->matches(QKeySequence::Paste))
        return true;
    // A digit from the numeric keypad carries KeypadModifier and still counts as plain, while
    // Ctrl+1 does not. Escape and Enter count with whatever modifiers, since Ctrl+Enter has its
    // own meaning.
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

// Tries image data first, then the first local file among the URLs; if that file cannot be read,
// the search ends there. A null image comes with its reason in *problem.
QImage clipboardPicture(QString *problem)
{
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    if (data && data->hasImage()) {
        const QImage image = qvariant_cast<QImage>(data->imageData());
        if (!image.isNull())
            return image;
    }
    // A file manager copies a picture as its address.
    if (data && data->hasUrls()) {
        for (const QUrl &url : data->urls()) {
            if (!url.isLocalFile())
                continue;
            const QImage image(url.toLocalFile());
            if (!image.isNull())
                return image;
            *problem = DrawingPad::tr("“%1”不是可读的图片。").arg(url.fileName());
            return {};
        }
    }
    *problem = DrawingPad::tr("剪贴板里没有图片：先复制一个字的图片，再按 Ctrl+V。");
    return {};
}

} // namespace

DrawingPad::DrawingPad(QWidget *chartView)
    : QFrame(chartView), m_canvas(new DrawingPadCanvas(this)), m_strip(new DrawingPadStrip(this)),
      m_note(new QLabel(this))
{
    setObjectName(QStringLiteral("DrawingPad"));
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);

    auto *title = new QLabel(tr("手写识别"), this);
    title->setObjectName(QStringLiteral("DrawingPadTitle"));
    auto *close = new QToolButton(this);
    close->setObjectName(QStringLiteral("DrawingPadClose"));
    close->setText(QStringLiteral("×"));
    close->setToolTip(tr("关闭 (Esc)"));
    close->setAutoRaise(true);
    close->setFocusPolicy(Qt::NoFocus);

    QPushButton *undo = padButton(tr("撤销"), tr("撤销上一笔 (Ctrl+Z)"), "DrawingPadUndo", this);
    QPushButton *clear = padButton(tr("清除"), tr("清除整个字"), "DrawingPadClear", this);
    QPushButton *paste =
        padButton(tr("粘贴图片"), tr("识别剪贴板里一个字的图片 (Ctrl+V)"), "DrawingPadPaste", this);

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
    // The pad keeps to its layout's size hint, so it resizes itself when the note appears or goes.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(m_canvas, &DrawingPadCanvas::drawingChanged, this, &DrawingPad::recognize);
    connect(m_strip, &DrawingPadStrip::chosen, this, &DrawingPad::takeEntry);
    connect(close, &QToolButton::clicked, this, &DrawingPad::dismiss);
    connect(undo, &QPushButton::clicked, this, &DrawingPad::undo);
    connect(clear, &QPushButton::clicked, this, &DrawingPad::clear);
    connect(paste, &QPushButton::clicked, this, &DrawingPad::paste);
    chartView->installEventFilter(this);
    hide();
}

void DrawingPad::open()
{
    // When the pad is opened again while it has the focus, the widget noted first is kept;
    // otherwise the focus would later be sent back into the pad itself.
    if (QWidget *focus = QApplication::focusWidget(); !isAncestorOf(focus))
        m_returnFocus = focus;
    // Read here and not at start, so that the program carries the weights untouched until they are needed.
    try {
        Recognizer::embedded();
        m_recognizerError.clear();
    } catch (const AppError &error) {
        // Kept for recognize(), which then leaves the recognizer alone; the pad still opens and
        // says why there are no guesses.
        m_recognizerError = error.message();
    }
    showNote(m_recognizerError);
    place();
    show();
    raise();
    m_canvas->setFocus(Qt::ShortcutFocusReason);
}

void DrawingPad::dismiss()
{
    // Asked before hide(), which takes the focus away. If the user has already moved the focus
    // elsewhere, it stays there.
    const bool hadFocus = isAncestorOf(QApplication::focusWidget());
    hide();
    if (hadFocus && m_returnFocus && m_returnFocus->isVisible() && m_returnFocus->isEnabled())
        m_returnFocus->setFocus(Qt::OtherFocusReason);
    m_returnFocus = nullptr;
}

void DrawingPad::undo()
{
    m_canvas->undo();
}

void DrawingPad::clear()
{
    m_canvas->clear();
    showNote(m_recognizerError);
}

void DrawingPad::paste()
{
    QString problem;
    QImage picture = clipboardPicture(&problem);
    if (picture.isNull()) {
        showNote(problem);
        return;
    }
    // Only shrinks, keeping the proportions: 4096 x 3072 becomes 1024 x 768, while 300 x 200 is
    // left as it is.
    if (picture.width() > PictureSide || picture.height() > PictureSide)
        picture = picture.scaled(PictureSide, PictureSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    const QImage ink = inkFromPhoto(picture);
    if (ink.isNull()) {
        showNote(tr("这张图片里看不出字迹。"));
        return;
    }
    m_canvas->setPicture(ink);
}

// n counts from 0. A key for a guess that is not there does nothing: with five guesses, the key 7
// asks for n = 6.
void DrawingPad::take(int n, bool enlarge)
{
    const QList<int> &entries = m_strip->entries();
    if (n < 0 || n >= entries.size())
        return;
    takeEntry(entries[n], enlarge);
}

// The entry comes by value, so it outlasts a strip refilled when the canvas is cleared. The pad is
// hidden and the focus given back before chosen() goes out, so the receivers act last.
void DrawingPad::takeEntry(int entry, bool enlarge)
{
    // The drawing has found its character: the pad opens empty for the next one. Closed without a
    // choice, it keeps the drawing to go on with.
    m_canvas->clear();
    dismiss();
    emit chosen(entry, enlarge);
}

QString DrawingPad::note() const
{
    return m_note->isVisible() ? m_note->text() : QString();
}

void DrawingPad::recognize()
{
    QList<int> entries;
    const CharacterIndex *index = finderIndex();
    // Testing the error keeps embedded() from being tried again here, where it could throw out of
    // a slot. With nothing drawn, no index or no recognizer, the strip is emptied.
    if (!m_canvas->isEmpty() && index && m_recognizerError.isEmpty()) {
        for (const Candidate &c :
             Recognizer::embedded().recognize(m_canvas->drawing(), DrawingPadStrip::Capacity)) {
            if (const int entry = index->find(c.character); entry >= 0)
                entries.append(entry);
        }
    }
    m_strip->setEntries(entries);
    showNote(m_recognizerError);
}

void DrawingPad::showNote(const QString &text)
{
    m_note->setText(text);
    m_note->setVisible(!text.isEmpty());
}

void DrawingPad::place()
{
    auto *view = qobject_cast<QAbstractScrollArea *>(parentWidget());
    const QRect area = view ? view->viewport()->geometry() : parentWidget()->rect();
    // The width must be settled before it is subtracted. right() is the last pixel inside, hence +
    // 1: an area from 0 to 799 and a pad 300 wide give x = 800 - 300 - 8 = 492. If the area is too
    // narrow, the left edge wins.
    adjustSize();
    // Top right of the visible chart, where the find box sits too.
    move(std::max(area.left(), area.right() + 1 - width() - 8), area.top() + 8);
}

bool DrawingPad::event(QEvent *event)
{
    // Qt sends ShortcutOverride before it runs a shortcut; accepting it makes the key arrive as an
    // ordinary key press, for keyPressEvent().
    if (event->type() == QEvent::ShortcutOverride && isPadKey(static_cast<QKeyEvent *>(event))) {
        event->accept();
        return true;
    }
    return QFrame::event(event);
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
        take(0, event->modifiers() & Qt::ControlModifier);
    } else if (isPadKey(event)) {
        // Follows the order of the keyboard's digit row: 1 is index 0, 9 is index 8, and 0 is the
        // tenth guess, index 9.
        take(key == Qt::Key_0 ? 9 : key - Qt::Key_1);
    } else {
        QFrame::keyPressEvent(event);
    }
}

bool DrawingPad::eventFilter(QObject *watched, QEvent *event)
{
    // A hidden pad need not follow, as open() places it anew. The event is only observed and still
    // reaches the parent.
    if (watched == parentWidget() && event->type() == QEvent::Resize && isVisible())
        place();
    return QFrame::eventFilter(watched, event);
}

void attachDrawingPad(FinderController *finder, const FinderController::Controls &controls)
{
    auto *action = new QAction(DrawingPad::tr("手写识别…"), controls.window);
    action->setObjectName(QStringLiteral("DrawingPadAction"));
    action->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_D));
    action->setShortcutContext(Qt::WindowShortcut);
    // An action's shortcut works only once the action belongs to a widget, here the window.
    controls.window->addAction(action);
    finder->setDrawingPadAction(action);

    QWidget *view = controls.view;
    FindBox *findBox = view->findChild<FindBox *>(QString(), Qt::FindDirectChildrenOnly);
    QObject::connect(action, &QAction::triggered, finder, [finder, controls, view, findBox] {
        // Looked up at each trigger, so that the pad and its connections are made just once; a
        // second set would reveal each choice twice.
        auto *pad = view->findChild<DrawingPad *>(QString(), Qt::FindDirectChildrenOnly);
        if (!pad) {
            pad = new DrawingPad(view);
            // As the find box's matches are taken: the same reveal, the same enlarged view.
            QObject::connect(pad, &DrawingPad::chosen, finder, [finder](int entry, bool enlarge) {
                if (finder->reveal(entry) && enlarge)
                    finder->enlarge(entry);
            });
            QObject::connect(finder->findAction(), &QAction::triggered, pad, &DrawingPad::dismiss);
        }
        // The chart page comes to the front first, so that the pad's parent can be visible when
        // the pad takes the focus.
        controls.pages->setCurrentWidget(controls.chartPage);
        // Done before open(), which then notes the focus as it stands once the find box has been
        // dismissed.
        if (findBox && findBox->isVisible())
            findBox->dismiss();
        pad->open();
    });
    if (findBox)
        QObject::connect(findBox, &FindBox::drawRequested, action, &QAction::trigger);
}
