#include "drawing_pad.h"

#include "index/character_index.h"
#include "pad/drawing_pad_canvas.h"
#include "pad/drawing_pad_strip.h"
#include "recognizer/recognizer.h"

#include <QBoxLayout>
#include <QBuffer>
#include <QClipboard>
#include <QDropEvent>
#include <QGuiApplication>
#include <QImageReader>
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
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

// Keys the pad answers itself, before the window's shortcuts see them.
bool isPadKey(const QKeyEvent *key)
{
    if (key->matches(QKeySequence::Undo) || key->matches(QKeySequence::Paste))
        return true;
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

// Pictures are read at no more than this side: their ink is made at 1024 pixels at the most.
constexpr int ReadSide = 2048;
// A picture larger than this that can only be read whole is refused rather than read into a few hundred
// megabytes (and past Qt's own limit, which would make it no picture at all).
constexpr qint64 MostPixels = qint64(40) << 20;

// The picture scaled down to ReadSide where it is larger; null when it cannot be read, with tooLarge set
// when that is because of its size.
QImage readPicture(QImageReader &reader, QString *tooLarge)
{
    const QSize size = reader.size();
    if (size.isValid() && std::max(size.width(), size.height()) > ReadSide) {
        // JPEG decodes straight at a fraction of its size; the other formats are read whole, then scaled.
        if (reader.format() != "jpeg" && qint64(size.width()) * size.height() > MostPixels) {
            *tooLarge = DrawingPad::tr("这张图片太大（%1×%2 像素），请先把它缩小。")
                            .arg(size.width())
                            .arg(size.height());
            return {};
        }
        reader.setScaledSize(size.scaled(ReadSide, ReadSide, Qt::KeepAspectRatio));
    }
    return reader.read();
}

// The picture that data carries (copied or dragged): image data, or the address of an image file. Null
// with the problem said when there is none; none is what is said when it carries nothing like one.
QImage carriedPicture(const QMimeData *data, const QString &none, QString *problem)
{
    if (data && data->hasImage()) {
        const QImage image = qvariant_cast<QImage>(data->imageData());
        if (!image.isNull())
            return image;
    }
    // Picture data Qt's own conversion gave up on, too large for it, say: read scaled down.
    const QStringList formats = data ? data->formats() : QStringList();
    for (const QString &format : formats) {
        if (!format.startsWith(u"image/"))
            continue;
        QByteArray bytes = data->data(format);
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        QString tooLarge;
        const QImage image = readPicture(reader, &tooLarge);
        if (!image.isNull())
            return image;
        if (!tooLarge.isEmpty()) {
            *problem = tooLarge;
            return {};
        }
    }
    // A file manager copies or drags a picture as its address.
    if (data && data->hasUrls()) {
        for (const QUrl &url : data->urls()) {
            if (!url.isLocalFile())
                continue;
            QImageReader reader(url.toLocalFile());
            QString tooLarge;
            const QImage image = readPicture(reader, &tooLarge);
            if (!image.isNull())
                return image;
            *problem =
                !tooLarge.isEmpty() ? tooLarge : DrawingPad::tr("“%1”不是可读的图片。").arg(url.fileName());
            return {};
        }
    }
    *problem = none;
    return {};
}

} // namespace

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
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(m_canvas, &DrawingPadCanvas::drawingChanged, this, &DrawingPad::recognize);
    connect(m_strip, &DrawingPadStrip::chosen, this, &DrawingPad::takeEntry);
    connect(undo, &QPushButton::clicked, this, &DrawingPad::undo);
    connect(clear, &QPushButton::clicked, this, &DrawingPad::clear);
    connect(paste, &QPushButton::clicked, this, &DrawingPad::paste);
}

void DrawingPad::prepareToOpen()
{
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
    showNote(m_recognizerError);
}

void DrawingPad::paste()
{
    layPicture(QGuiApplication::clipboard()->mimeData(),
               tr("剪贴板里没有图片：先复制一个字的图片，再按 Ctrl+V。"));
}

void DrawingPad::layPicture(const QMimeData *data, const QString &none)
{
    QString problem;
    const QImage picture = carriedPicture(data, none, &problem);
    if (picture.isNull()) {
        showNote(problem);
        return;
    }
    const QImage ink = inkFromPhoto(picture);
    if (ink.isNull()) {
        showNote(tr("这张图片里看不出字迹。"));
        return;
    }
    m_canvas->setPicture(ink);
}

void DrawingPad::take(int n, bool enlarge)
{
    const QList<int> &entries = m_strip->entries();
    if (n < 0 || n >= entries.size())
        return;
    takeEntry(entries[n], enlarge);
}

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

QString DrawingPad::doubt() const
{
    return m_doubt->isVisible() ? m_doubt->text() : QString();
}

void DrawingPad::recognize()
{
    QList<int> entries;
    QStringList forms;
    bool unsure = false;
    if (!m_canvas->isEmpty() && m_recognizer) {
        const QList<Candidate> best = m_recognizer->recognize(m_canvas->drawing(), DrawingPadStrip::Capacity);
        unsure = !best.isEmpty() && best.front().probability < UnsureBelow;
        for (const Candidate &c : best) {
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
    if (event->type() == QEvent::ShortcutOverride && isPadKey(static_cast<QKeyEvent *>(event))) {
        event->accept();
        return true;
    }
    return OverlayPanel::event(event);
}

void DrawingPad::dragEnterEvent(QDragEnterEvent *event)
{
    // Whatever could be a picture is taken, so that a file that is none is said to be none.
    if (event->mimeData()->hasImage() || event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void DrawingPad::dropEvent(QDropEvent *event)
{
    event->acceptProposedAction();
    layPicture(event->mimeData(), tr("拖来的不是图片：请把一个字的图片拖到这里。"));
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
        take(key == Qt::Key_0 ? 9 : key - Qt::Key_1);
    } else {
        OverlayPanel::keyPressEvent(event);
    }
}
