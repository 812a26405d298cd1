#include "hands/cursive_glyph.h"
#include "hands/hands.h"
#include "index/character_index.h"
#include "links/url_opener.h"
#include "pad/drawing_pad.h"
#include "pad/drawing_pad_canvas.h"
#include "pad/drawing_pad_strip.h"
#include "recognizer/recognizer.h"
#include "support/png/png_builder.h"
#include "support/program_data.h"
#include "support/weights_writer.h"
#include "support/window_test.h"
#include "viewer/chart_view.h"
#include "viewer/chart_widget.h"
#include "viewer/letter_list.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPointingDevice>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace {

using Stroke = QList<QPoint>;

Stroke line(QPoint from, QPoint to)
{
    Stroke points;
    constexpr int Steps = 12;
    for (int i = 0; i <= Steps; ++i)
        points.append(from + (to - from) * i / Steps);
    return points;
}

// 十, the way it is written: across, then down.
const Stroke Across = line({60, 150}, {260, 150});
const Stroke Down = line({160, 50}, {160, 285});

// A picture of a character as someone would paste it: the charts' hand, ink on paper, somewhere on a
// larger sheet.
enum class Paper { White, Dark, Beige };

QImage glyphPicture(const QString &character, Paper paper)
{
    const QString hand = chartHandKey();
    const QPainterPath outline = handOutline(hand, handDrawnForm(hand, character));
    QImage picture(640, 420, QImage::Format_RGB32);
    const QColor ground = paper == Paper::White  ? Qt::white
                          : paper == Paper::Dark ? QColor(0x22, 0x22, 0x2a)
                                                 : QColor(0xe8, 0xdc, 0xc0);
    const QColor ink = paper == Paper::Dark ? QColor(0xf0, 0xf0, 0xf0) : QColor(0x30, 0x28, 0x20);
    picture.fill(ground);
    QPainter painter(&picture);
    paintOutline(painter, outline, QRectF(180, 40, 320, 320), ink);
    return picture;
}

// A character the embedded net names first from its clean glyph in the charts' hand; pictures made of
// it must then bring it among the ten. Read from the net, so that whatever model the program carries
// will do; empty when it knows none of these.
QString wellKnownCharacter()
{
    const QString hand = chartHandKey();
    for (const QString &character :
         {u"永"_s, u"山"_s, u"水"_s, u"大"_s, u"人"_s, u"天"_s, u"中"_s, u"心"_s}) {
        const QImage glyph = outlineImage(handOutline(hand, handDrawnForm(hand, character)), true);
        const QList<Candidate> best = embeddedRecognizer().recognize(glyph, 1);
        if (!best.isEmpty() && best.front().character == character)
            return character;
    }
    return {};
}

// A pad of its own over a bare view, with a recognizer whose guesses are fixed whatever is drawn.
struct FixturePad {
    FixturePad(const CharacterIndex &index, const QByteArray &weights) : recognizer(weights)
    {
        view.resize(900, 700);
        view.show();
        pad = new DrawingPad(&view, index, &recognizer);
        pad->open();
    }
    QScrollArea view;
    Recognizer recognizer;
    DrawingPad *pad;
};

// Forms that each count for one character, the first two for 从.
Vocabulary twoFormsOfOne()
{
    return {{U'从', U'從', U'书', U'为', U'干'},
            {U'从', U'书', U'为', U'干'},
            {{0, 0}, {1, 0}, {2, 1}, {3, 2}, {4, 3}}};
}

} // namespace

// The drawing pad in the real window, with the recognizer the program carries. What the net guesses is
// read from the recognizer itself: the pad must show that, in that order, whatever model is embedded.
class TestDrawingPad : public WindowTest {
    Q_OBJECT
private:
    DrawingPad *pad() const { return window->findChild<DrawingPad *>(); }
    DrawingPadCanvas *canvas() const { return pad()->canvas(); }
    DrawingPadStrip *strip() const { return pad()->strip(); }
    QWidget *frame() const { return child<QWidget>("FinderPairFrame"); }
    QLineEdit *edit() const { return child<QLineEdit>("FinderEdit"); }
    static const CharacterIndex &index() { return *characters().index(); }

    void pressCtrlD() { QTest::keyClick(QApplication::focusWidget(), Qt::Key_D, Qt::ControlModifier); }
    void openPad()
    {
        pressCtrlD();
        QVERIFY(pad());
        QVERIFY(pad()->isVisible());
    }
    void draw(const Stroke &stroke, DrawingPadCanvas *on = nullptr)
    {
        on = on ? on : canvas();
        QTest::mousePress(on, Qt::LeftButton, {}, stroke.front());
        for (const QPoint &p : stroke.mid(1))
            QTest::mouseMove(on, p);
        QTest::mouseRelease(on, Qt::LeftButton, {}, stroke.back());
    }
    // Sends a drag of data onto the pad and drops it where the drag was taken.
    bool drop(QMimeData *data)
    {
        const QPoint at = canvas()->geometry().center();
        QDragEnterEvent enter(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(pad(), &enter);
        if (!enter.isAccepted())
            return false;
        QDropEvent dropped(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(pad(), &dropped);
        return dropped.isAccepted();
    }
    // The entries the recognizer names for what the pad holds, likeliest first.
    QList<int> expectedEntries() const
    {
        QList<int> entries;
        for (const Candidate &c : embeddedRecognizer().recognize(canvas()->drawing(), 10))
            entries.append(index().find(c.character));
        return entries;
    }
    // What a reveal leaves on screen.
    struct Shown {
        QString letter;
        int vertical, horizontal;
        bool framed;
        QRect frame;
    };
    Shown shown() const
    {
        return {list()->currentItem() ? list()->currentItem()->text() : QString(), offset(),
                view()->horizontalScrollBar()->value(), frame()->isVisible(), frame()->geometry()};
    }
    // Another letter than the entry's, scrolled to its top, so that a reveal has something to change.
    void showAnotherChart(int entry)
    {
        list()->setCurrentRow(index().at(entry).chart == 1 ? 1 : 0);
        view()->verticalScrollBar()->setValue(0);
        QVERIFY(!frame()->isVisible());
    }

private slots:
    void init();
    void secondKeyNeitherQuitsNorOpensAPage_data();
    void secondKeyNeitherQuitsNorOpensAPage();
    void opensOverTheChartPage_data();
    void opensOverTheChartPage();
    void strokeFillsStripWithTheRecognizersGuesses();
    void tabletPenDrawsAsTheMouseDoes();
    void undoTakesBackTheLastStroke();
    void clearEmptiesPadAndStrip();
    void takingAGuessRevealsItAsTheFinderDoes_data();
    void takingAGuessRevealsItAsTheFinderDoes();
    void reopenedPadKeepsTheDrawingUntilAGuessIsTaken_data();
    void reopenedPadKeepsTheDrawingUntilAGuessIsTaken();
    void pastedPictureIsRecognised_data();
    void pastedPictureIsRecognised();
    void smallPastedPictureIsShownWithRoundOutlines();
    void clipboardWithoutPictureSaysSo_data();
    void clipboardWithoutPictureSaysSo();
    void droppedFileIsLaidAsAPastedOne_data();
    void droppedFileIsLaidAsAPastedOne();
    void dragOfTextIsNotTaken();
    void guessReadFromAnotherFormSaysSo();
    void padSaysWhenItIsUnsure_data();
    void padSaysWhenItIsUnsure();
};

void TestDrawingPad::init()
{
    QGuiApplication::clipboard()->clear();
    openWindow();
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    QTRY_COMPARE(QApplication::focusWidget(), child<QWidget>("quitButton"));
}

// However the find box or the pad closes, the focus lands where a second Enter or a Space does no harm:
// the window stays open and no page opens. The focus was on 退出, as at start.
void TestDrawingPad::secondKeyNeitherQuitsNorOpensAPage_data()
{
    QTest::addColumn<QString>("panel");
    QTest::addColumn<QString>("how");
    for (const char *how : {"Enter on a match", "Esc", "its × button", "Ctrl+D"})
        QTest::addRow("find box, %s", how) << u"find"_s << QString::fromUtf8(how);
    for (const char *how : {"Enter on a guess", "a number key", "Esc", "its × button", "Ctrl+F"})
        QTest::addRow("pad, %s", how) << u"pad"_s << QString::fromUtf8(how);
}

void TestDrawingPad::secondKeyNeitherQuitsNorOpensAPage()
{
    QFETCH(QString, panel);
    QFETCH(QString, how);
    QStringList opened;
    setUrlOpener([&opened](const QString &address) {
        opened << address;
        return true;
    });
    const auto restore = qScopeGuard([] { setUrlOpener({}); });
    QWidget *shown = nullptr;
    if (panel == u"find") {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F, Qt::ControlModifier);
        shown = child<QWidget>("FinderBox");
        QTest::keyClicks(edit(), u"shu"_s);
    } else {
        openPad();
        shown = pad();
        draw({{60, 160}, {160, 160}, {260, 160}}); // 十
        draw({{160, 60}, {160, 160}, {160, 260}});
        QVERIFY(!strip()->entries().isEmpty());
    }
    QVERIFY(shown->isVisible());
    QWidget *focus = QApplication::focusWidget();
    if (how.startsWith(u"Enter"))
        QTest::keyClick(focus, Qt::Key_Return);
    else if (how == u"a number key")
        QTest::keyClick(focus, Qt::Key_2);
    else if (how == u"Esc")
        QTest::keyClick(focus, Qt::Key_Escape);
    else if (how == u"its × button") {
        QTest::mouseClick(
            shown->findChild<QToolButton *>(panel == u"find" ? u"FinderClose"_s : u"DrawingPadClose"_s),
            Qt::LeftButton);
    } else if (how == u"Ctrl+D" || how == u"Ctrl+F")
        QTest::keyClick(focus, how == u"Ctrl+D" ? Qt::Key_D : Qt::Key_F, Qt::ControlModifier);
    else
        QFAIL(qPrintable(u"no such way: "_s + how));
    QVERIFY(!shown->isVisible());

    QWidget *landed = QApplication::focusWidget();
    QVERIFY(landed);
    QVERIFY2(!qobject_cast<QAbstractButton *>(landed), qPrintable(landed->objectName()));
    // Ctrl+D and Ctrl+F open the other panel, which has the focus now; close it as the user would.
    if (pad() && pad()->isVisible() && landed == canvas())
        QTest::keyClick(landed, Qt::Key_Escape);
    if (child<QWidget>("FinderBox")->isVisible())
        QTest::keyClick(edit(), Qt::Key_Escape);
    landed = QApplication::focusWidget();
    QVERIFY2(!qobject_cast<QAbstractButton *>(landed), qPrintable(landed->objectName()));
    QTest::keyClick(landed, Qt::Key_Return);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Enter);
    QVERIFY(window->isVisible());
    QVERIFY(opened.isEmpty());
}

void TestDrawingPad::opensOverTheChartPage_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("Ctrl+D") << u"shortcut"_s;
    QTest::newRow("the find box's pen") << u"pen"_s;
    QTest::newRow("the chart's context menu") << u"menu"_s;
}

void TestDrawingPad::opensOverTheChartPage()
{
    QFETCH(QString, how);
    auto *pages = child<QTabWidget>("pages");
    QVERIFY(!pad());      // made when first asked for
    if (how == u"menu") { // opened on the chart, so the chart page is on screen already
        QCOMPARE(pages->currentWidget(), child<QWidget>("chartsTab"));
        const QPoint at(5, 5);
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, view()->viewport()->mapToGlobal(at));
        QApplication::sendEvent(view()->viewport(), &event);
        auto *menu = view()->findChild<QMenu *>(u"FinderChartMenu"_s);
        QVERIFY(menu);
        QAction *padAction = child<QAction>("DrawingPadAction");
        QVERIFY(menu->actions().contains(padAction));
        padAction->trigger();
        menu->close();
    } else if (how == u"pen") {
        pages->setCurrentIndex(1);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F, Qt::ControlModifier);
        auto *pen = child<QToolButton>("FinderPen");
        QVERIFY(pen->isVisible());
        QCOMPARE(pen->toolTip(), u"手写识别 (Ctrl+D)"_s);
        QTest::mouseClick(pen, Qt::LeftButton);
        QVERIFY(!child<QWidget>("FinderBox")->isVisible());
    } else {
        pages->setCurrentIndex(1);
        pressCtrlD();
    }
    QVERIFY(pad());
    QVERIFY(pad()->isVisible());
    QCOMPARE(pages->currentWidget(), child<QWidget>("chartsTab"));
    // On the chart view, whole, and so never over the letter list beside it.
    QCOMPARE(pad()->parentWidget(), view());
    QVERIFY(view()->viewport()->geometry().contains(pad()->geometry()));
    QVERIFY(!pad()->geometry().translated(view()->pos()).intersects(list()->geometry()));
    QCOMPARE(canvas()->size(), QSize(320, 320));
    QCOMPARE(QApplication::focusWidget(), canvas());
    QVERIFY(strip()->entries().isEmpty());
    QVERIFY(pad()->note().isEmpty()); // the recognizer was read

    QTest::keyClick(canvas(), Qt::Key_Escape);
    QVERIFY(!pad()->isVisible());
    // The focus was on 退出: never back onto a button, the chart view takes it.
    QCOMPARE(QApplication::focusWidget(), view());
    // Once made, the same pad comes back.
    pressCtrlD();
    QCOMPARE(window->findChildren<DrawingPad *>().size(), 1);
    QVERIFY(pad()->isVisible());
    // The find box takes the same corner: opening it puts the pad away.
    QTest::keyClick(canvas(), Qt::Key_F, Qt::ControlModifier);
    QVERIFY(child<QWidget>("FinderBox")->isVisible());
    QVERIFY(!pad()->isVisible());
}

void TestDrawingPad::strokeFillsStripWithTheRecognizersGuesses()
{
    openPad();
    draw(Across);
    QCOMPARE(canvas()->strokeCount(), 1);
    const QImage ink = canvas()->drawing();
    // The stroke is black along its path, about ten pixels wide, and the paper white beyond it.
    QCOMPARE(ink.pixelColor(160, 150), QColor(Qt::black));
    QCOMPARE(ink.pixelColor(100, 153), QColor(Qt::black));
    QCOMPARE(ink.pixelColor(100, 162), QColor(Qt::white));
    QCOMPARE(ink.pixelColor(30, 150), QColor(Qt::white));
    QCOMPARE(ink.pixelColor(160, 40), QColor(Qt::white)); // the guides are the pad's, not the drawing's

    const QList<int> guesses = expectedEntries();
    QCOMPARE(guesses.size(), 10);
    QVERIFY(!guesses.contains(-1)); // the net names charted characters only
    QCOMPARE(strip()->entries(), guesses);
    const float best = embeddedRecognizer().recognize(canvas()->drawing(), 1).value(0).probability;
    QCOMPARE(pad()->doubt().isEmpty(), best >= DrawingPad::UnsureBelow);
    for (int n = 0; n < 10; ++n)
        QVERIFY(strip()->rect().contains(strip()->cellRect(n)));

    draw(Down);
    QCOMPARE(canvas()->strokeCount(), 2);
    QCOMPARE(strip()->entries(), expectedEntries());
}

void TestDrawingPad::tabletPenDrawsAsTheMouseDoes()
{
    openPad();
    draw(Down);
    const QImage byMouse = canvas()->drawing();
    const QList<int> mouseGuesses = strip()->entries();
    canvas()->clear();

    const QPointingDevice pen(u"pen"_s, 7, QInputDevice::DeviceType::Stylus,
                              QPointingDevice::PointerType::Pen,
                              QInputDevice::Capability::Position | QInputDevice::Capability::Pressure, 1, 2);
    auto send = [&](QEvent::Type type, QPoint at, qreal pressure) {
        const Qt::MouseButtons held = type == QEvent::TabletRelease ? Qt::NoButton : Qt::LeftButton;
        QTabletEvent event(type, &pen, QPointF(at), QPointF(canvas()->mapToGlobal(at)), pressure, 0, 0, 0, 0,
                           0, Qt::NoModifier, Qt::LeftButton, held);
        QApplication::sendEvent(canvas(), &event);
        QVERIFY(event.isAccepted());
    };
    // Pressure rises and falls along the stroke; the pad's line keeps one width.
    send(QEvent::TabletPress, Down.front(), 0.1);
    for (int i = 1; i < Down.size(); ++i)
        send(QEvent::TabletMove, Down[i], i % 2 ? 1.0 : 0.2);
    send(QEvent::TabletRelease, Down.back(), 0);
    QCOMPARE(canvas()->strokeCount(), 1);
    QCOMPARE(canvas()->drawing(), byMouse);
    QCOMPARE(strip()->entries(), mouseGuesses);
}

void TestDrawingPad::undoTakesBackTheLastStroke()
{
    openPad();
    QSignalSpy changes(canvas(), &DrawingPadCanvas::drawingChanged);
    draw(Across);
    const QImage oneStroke = canvas()->drawing();
    const QList<int> oneStrokeGuesses = strip()->entries();
    draw(Down);
    QCOMPARE(strip()->entries(), expectedEntries());

    QTest::keyClick(canvas(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(canvas()->strokeCount(), 1);
    QCOMPARE(canvas()->drawing(), oneStroke);
    QCOMPARE(strip()->entries(), oneStrokeGuesses);

    QTest::mouseClick(child<QPushButton>("DrawingPadUndo"), Qt::LeftButton);
    QVERIFY(canvas()->isEmpty());
    QVERIFY(strip()->entries().isEmpty());
    QCOMPARE(changes.size(), 4);

    // Nothing left: nothing happens, and the pad still draws.
    QTest::keyClick(canvas(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(changes.size(), 4);
    QVERIFY(canvas()->isEmpty());
    QVERIFY(pad()->isVisible());
    draw(Across);
    QCOMPARE(canvas()->drawing(), oneStroke);
    QCOMPARE(strip()->entries(), oneStrokeGuesses);
}

void TestDrawingPad::clearEmptiesPadAndStrip()
{
    openPad();
    draw(Across);
    draw(Down);
    QCOMPARE(strip()->entries().size(), 10);
    QTest::mouseClick(child<QPushButton>("DrawingPadClear"), Qt::LeftButton);
    QVERIFY(canvas()->isEmpty());
    QCOMPARE(canvas()->strokeCount(), 0);
    QVERIFY(strip()->entries().isEmpty());
    QTest::keyClick(canvas(), Qt::Key_Return); // nothing to take
    QVERIFY(pad()->isVisible());
    QCOMPARE(list()->selectedItems().size(), 0);
    // A closed pad keeps its drawing; only Clear takes it away.
    draw(Down);
    const QList<int> guesses = strip()->entries();
    QTest::keyClick(canvas(), Qt::Key_Escape);
    pressCtrlD();
    QCOMPARE(canvas()->strokeCount(), 1);
    QCOMPARE(strip()->entries(), guesses);
}

void TestDrawingPad::takingAGuessRevealsItAsTheFinderDoes_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("guess");
    QTest::newRow("click on the second") << u"click"_s << 1;
    QTest::newRow("click on the last") << u"click"_s << 9;
    QTest::newRow("Enter takes the first") << u"enter"_s << 0;
    QTest::newRow("key 3 takes the third") << u"3"_s << 2;
}

void TestDrawingPad::takingAGuessRevealsItAsTheFinderDoes()
{
    QFETCH(QString, how);
    QFETCH(int, guess);
    openPad();
    draw(Across);
    draw(Down);
    const QList<int> entries = strip()->entries();
    QCOMPARE(entries, expectedEntries());
    const int entry = entries[guess];
    showAnotherChart(entry);

    if (how == u"click")
        QTest::mouseClick(strip(), Qt::LeftButton, {}, strip()->cellRect(guess).center());
    else if (how == u"enter")
        QTest::keyClick(canvas(), Qt::Key_Return);
    else
        QTest::keyClick(canvas(), Qt::Key_3);
    QVERIFY(!pad()->isVisible()); // out of the way of the framed pair
    const Shown byPad = shown();
    QVERIFY(byPad.framed);

    // The same character taken in the find box, from the same start.
    showAnotherChart(entry);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F, Qt::ControlModifier);
    QInputMethodEvent commit;
    commit.setCommitString(index().at(entry).character);
    QApplication::sendEvent(edit(), &commit);
    auto *matches = child<QListWidget>("FinderMatches");
    QVERIFY(matches->count() > 0);
    QVERIFY(matches->item(0)->text().startsWith(index().at(entry).character));
    QTest::keyClick(edit(), Qt::Key_Return);
    const Shown byFinder = shown();

    QCOMPARE(byPad.letter, byFinder.letter);
    QCOMPARE(byPad.vertical, byFinder.vertical);
    QCOMPARE(byPad.horizontal, byFinder.horizontal);
    QCOMPARE(byPad.framed, byFinder.framed);
    QCOMPARE(byPad.frame, byFinder.frame);
    QCOMPARE(list()->currentRow(), index().at(entry).chart - 1);
}

void TestDrawingPad::reopenedPadKeepsTheDrawingUntilAGuessIsTaken_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("kept");
    QTest::newRow("closed with Esc") << u"escape"_s << true;
    QTest::newRow("closed by its button") << u"button"_s << true;
    QTest::newRow("a guess clicked") << u"click"_s << false;
    QTest::newRow("Enter took the first") << u"enter"_s << false;
}

void TestDrawingPad::reopenedPadKeepsTheDrawingUntilAGuessIsTaken()
{
    QFETCH(QString, how);
    QFETCH(bool, kept);
    openPad();
    draw(Across);
    draw(Down);
    const QList<int> entries = strip()->entries();
    QVERIFY(!entries.isEmpty());
    if (how == u"escape")
        QTest::keyClick(canvas(), Qt::Key_Escape);
    else if (how == u"button")
        QTest::mouseClick(child<QToolButton>("DrawingPadClose"), Qt::LeftButton);
    else if (how == u"click")
        QTest::mouseClick(strip(), Qt::LeftButton, {}, strip()->cellRect(1).center());
    else
        QTest::keyClick(canvas(), Qt::Key_Return);
    QVERIFY(!pad()->isVisible());

    pressCtrlD();
    QVERIFY(pad()->isVisible());
    QCOMPARE(canvas()->isEmpty(), !kept);
    QCOMPARE(strip()->entries(), kept ? entries : QList<int>());
    if (kept) { // and the next stroke adds to it
        draw(Across);
        QCOMPARE(canvas()->strokeCount(), 3);
    }
}

void TestDrawingPad::pastedPictureIsRecognised_data()
{
    QTest::addColumn<int>("paper");
    QTest::addColumn<bool>("asFile");
    QTest::newRow("black on white") << int(Paper::White) << false;
    QTest::newRow("light ink on a dark ground") << int(Paper::Dark) << false;
    QTest::newRow("photo on beige paper") << int(Paper::Beige) << false;
    QTest::newRow("a file copied in a file manager") << int(Paper::Beige) << true;
}

void TestDrawingPad::pastedPictureIsRecognised()
{
    QFETCH(int, paper);
    QFETCH(bool, asFile);
    const QString known = wellKnownCharacter();
    const QString character = known.isEmpty() ? u"永"_s : known;
    const QImage picture = glyphPicture(character, Paper(paper));
    QTemporaryDir dir;
    if (asFile) {
        const QString path = dir.filePath(character + u".png"_s);
        QVERIFY(picture.save(path));
        auto *data = new QMimeData;
        data->setUrls({QUrl::fromLocalFile(path)});
        QGuiApplication::clipboard()->setMimeData(data);
    } else {
        QGuiApplication::clipboard()->setImage(picture);
    }

    openPad();
    QTest::keyClick(canvas(), Qt::Key_V, Qt::ControlModifier);
    QVERIFY2(pad()->note().isEmpty(), qPrintable(pad()->note()));
    QVERIFY(canvas()->hasPicture());
    const QList<int> pictureGuesses = strip()->entries();
    QCOMPARE(pictureGuesses.size(), 10);
    QCOMPARE(pictureGuesses, expectedEntries());
    // The picture is laid on white paper in black, whatever the paper it came on, and fills the pad.
    const QImage ink = canvas()->drawing();
    QCOMPARE(ink.pixelColor(2, 2), QColor(Qt::white));
    QCOMPARE(ink.pixelColor(317, 317), QColor(Qt::white));
    int dark = 0;
    QRect inked;
    for (int y = 0; y < ink.height(); ++y) {
        for (int x = 0; x < ink.width(); ++x) {
            if (qGray(ink.pixel(x, y)) < 64) {
                ++dark;
                inked |= QRect(x, y, 1, 1);
            }
        }
    }
    QVERIFY(dark > 500);
    QVERIFY2(qMax(inked.width(), inked.height()) > 240,
             qPrintable(u"%1x%2"_s.arg(inked.width()).arg(inked.height())));

    // Strokes add to it; undo takes them back first, then the picture.
    draw(line({20, 305}, {300, 305}));
    QVERIFY(canvas()->hasPicture());
    QCOMPARE(canvas()->strokeCount(), 1);
    QCOMPARE(strip()->entries(), expectedEntries());
    QTest::keyClick(canvas(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(canvas()->drawing(), ink);
    QCOMPARE(strip()->entries(), pictureGuesses);
    QTest::mouseClick(child<QPushButton>("DrawingPadClear"), Qt::LeftButton);
    QVERIFY(!canvas()->hasPicture());
    QVERIFY(canvas()->isEmpty());
    QVERIFY(strip()->entries().isEmpty());

    if (known.isEmpty())
        QSKIP("the embedded net names none of the test's characters from its own clean glyph");
    QVERIFY2(pictureGuesses.contains(index().find(character)), qPrintable(character));
}

void TestDrawingPad::smallPastedPictureIsShownWithRoundOutlines()
{
    // A dot cropped from a photo, 20 pixels across, shown some 250 pixels across.
    QImage picture(28, 28, QImage::Format_RGB32);
    picture.fill(Qt::white);
    {
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::black);
        painter.drawEllipse(QRectF(4, 4, 20, 20));
    }
    QGuiApplication::clipboard()->setImage(picture);
    openPad();
    QTest::keyClick(canvas(), Qt::Key_V, Qt::ControlModifier);
    QVERIFY(canvas()->hasPicture());

    const QImage shown = canvas()->shownDrawing();
    QRect inked;
    int outline = 0, blurred = 0;
    auto dark = [&](int x, int y) { return qGray(shown.pixel(x, y)) < 128; };
    for (int y = 1; y + 1 < shown.height(); ++y) {
        for (int x = 1; x + 1 < shown.width(); ++x) {
            const int grey = qGray(shown.pixel(x, y));
            if (grey > 32 && grey < 224)
                ++blurred;
            if (!dark(x, y))
                continue;
            inked |= QRect(x, y, 1, 1);
            if (!dark(x - 1, y) || !dark(x + 1, y) || !dark(x, y - 1) || !dark(x, y + 1))
                ++outline;
        }
    }
    const int across = inked.width();
    QVERIFY2(across > 200 && qAbs(inked.height() - across) <= 2,
             qPrintable(u"%1x%2"_s.arg(across).arg(inked.height())));
    // A round outline's edge pixels number about 2.8 times its diameter; its pixels enlarged as steps,
    // 4 times.
    QVERIFY2(outline < 3.2 * across, qPrintable(u"%1 edge pixels across %2"_s.arg(outline).arg(across)));
    // A sharp edge, not a smear as wide as an enlarged pixel.
    QVERIFY2(blurred < 3 * outline,
             qPrintable(u"%1 grey pixels, %2 on the edge"_s.arg(blurred).arg(outline)));
}

void TestDrawingPad::clipboardWithoutPictureSaysSo_data()
{
    QTest::addColumn<QString>("content");
    QTest::addColumn<QString>("said");
    QTest::newRow("text only") << u"text"_s << u"剪贴板里没有图片"_s;
    QTest::newRow("nothing") << u"nothing"_s << u"剪贴板里没有图片"_s;
    QTest::newRow("a file that is no picture") << u"file"_s << u"不是可读的图片"_s;
    QTest::newRow("a blank picture") << u"blank"_s << u"看不出字迹"_s;
    // Past what Qt reads into an image at all: said as too large, never as no picture.
    QTest::newRow("a picture too large, as data") << u"huge data"_s << u"这张图片太大（10000×10000 像素）"_s;
    QTest::newRow("a picture too large, as a file")
        << u"huge file"_s << u"这张图片太大（10000×10000 像素）"_s;
}

void TestDrawingPad::clipboardWithoutPictureSaysSo()
{
    QFETCH(QString, content);
    QFETCH(QString, said);
    QTemporaryDir dir;
    if (content == u"text") {
        QGuiApplication::clipboard()->setText(u"永"_s);
    } else if (content == u"file") {
        QFile file(dir.filePath(u"notes.png"_s));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("not a picture at all");
        file.close();
        auto *data = new QMimeData;
        data->setUrls({QUrl::fromLocalFile(file.fileName())});
        QGuiApplication::clipboard()->setMimeData(data);
    } else if (content.startsWith(u"huge")) {
        // Its header is all a reader looks at before deciding.
        const QByteArray png = PngBuilder::encodeRaw(10000, 10000, 0, QByteArray(64, '\0'));
        auto *data = new QMimeData;
        if (content == u"huge data") {
            data->setData(u"image/png"_s, png);
        } else {
            QFile file(dir.filePath(u"scan.png"_s));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(png);
            file.close();
            data->setUrls({QUrl::fromLocalFile(file.fileName())});
        }
        QGuiApplication::clipboard()->setMimeData(data);
    } else if (content == u"blank") {
        QImage blank(200, 200, QImage::Format_RGB32);
        blank.fill(Qt::white);
        QGuiApplication::clipboard()->setImage(blank);
    } else {
        QGuiApplication::clipboard()->clear();
    }

    openPad();
    draw(Across);
    const QImage before = canvas()->drawing();
    const QList<int> guesses = strip()->entries();
    QTest::keyClick(canvas(), Qt::Key_V, Qt::ControlModifier);
    QVERIFY2(pad()->note().contains(said), qPrintable(pad()->note()));
    QVERIFY(pad()->findChild<QLabel *>(u"DrawingPadNote"_s)->isVisible());
    QVERIFY(pad()->isVisible());
    // The drawing and its guesses are as they were.
    QCOMPARE(canvas()->drawing(), before);
    QCOMPARE(strip()->entries(), guesses);
    // The next stroke is recognised, and the note has had its say.
    draw(Down);
    QVERIFY(pad()->note().isEmpty());
    QCOMPARE(strip()->entries(), expectedEntries());
}

// A file dropped on the pad is what the same file copied in a file manager is to Ctrl+V: laid under the
// drawing alike, or refused with the same words.
void TestDrawingPad::droppedFileIsLaidAsAPastedOne_data()
{
    QTest::addColumn<QString>("content");
    QTest::addColumn<QString>("said"); // empty when the picture is laid
    QTest::newRow("a picture file") << u"picture"_s << QString();
    QTest::newRow("a file that is no picture") << u"not a picture"_s << u"“notes.png”不是可读的图片。"_s;
    QTest::newRow("a text file") << u"text file"_s << u"“notes.txt”不是可读的图片。"_s;
    QTest::newRow("a file that is gone") << u"missing"_s << u"“gone.png”不是可读的图片。"_s;
    QTest::newRow("a picture too large")
        << u"huge"_s << u"这张图片太大（10000×10000 像素），请先把它缩小。"_s;
}

void TestDrawingPad::droppedFileIsLaidAsAPastedOne()
{
    QFETCH(QString, content);
    QFETCH(QString, said);
    QTemporaryDir dir;
    QString path;
    if (content == u"picture") {
        path = dir.filePath(u"永.png"_s);
        QVERIFY(glyphPicture(u"永"_s, Paper::Beige).save(path));
    } else if (content == u"missing") {
        path = dir.filePath(u"gone.png"_s);
    } else {
        path = dir.filePath(content == u"text file" ? u"notes.txt"_s : u"notes.png"_s);
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content == u"huge" ? PngBuilder::encodeRaw(10000, 10000, 0, QByteArray(64, '\0'))
                                      : QByteArray("not a picture at all"));
    }
    const auto fileData = [&path] {
        auto *data = new QMimeData;
        data->setUrls({QUrl::fromLocalFile(path)});
        return data;
    };

    openPad();
    draw(Across);
    const QImage before = canvas()->drawing();
    const QList<int> guesses = strip()->entries();
    std::unique_ptr<QMimeData> dragged(fileData());
    QVERIFY(drop(dragged.get()));
    QCOMPARE(pad()->note(), said);
    QVERIFY(pad()->isVisible());
    const QImage dropped = canvas()->drawing();
    const QList<int> droppedGuesses = strip()->entries();
    if (said.isEmpty()) {
        QVERIFY(canvas()->hasPicture());
        QVERIFY(dropped != before);
        QCOMPARE(droppedGuesses, expectedEntries());
    } else {
        QVERIFY(!canvas()->hasPicture());
        QCOMPARE(dropped, before); // lost nothing
        QCOMPARE(droppedGuesses, guesses);
    }

    // The same file pasted, from the same drawing.
    QTest::mouseClick(child<QPushButton>("DrawingPadClear"), Qt::LeftButton);
    draw(Across);
    QGuiApplication::clipboard()->setMimeData(fileData());
    QTest::keyClick(canvas(), Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(pad()->note(), said);
    QCOMPARE(canvas()->drawing(), dropped);
    QCOMPARE(strip()->entries(), droppedGuesses);
}

void TestDrawingPad::dragOfTextIsNotTaken()
{
    openPad();
    draw(Across);
    const QImage before = canvas()->drawing();
    QMimeData text;
    text.setText(u"永"_s);
    QVERIFY(!drop(&text));
    QVERIFY(pad()->note().isEmpty());
    QCOMPARE(canvas()->drawing(), before);
}

void TestDrawingPad::guessReadFromAnotherFormSaysSo()
{
    // 干 six times in ten, read as 乾; 从 four in ten, read as 從; 乾 as itself.
    const QList<float> logits{float(std::log(0.1)), float(std::log(0.3)), float(std::log(0.35)),
                              float(std::log(0.25))};
    FixturePad fixture(index(), fixedNet(8, gatheredForms(), logits));
    DrawingPadStrip *guesses = fixture.pad->strip();
    draw(Down, fixture.pad->canvas());
    const QList<int> entries{index().find(u"干"_s), index().find(u"从"_s), index().find(u"乾"_s)};
    QVERIFY(!entries.contains(-1));
    QCOMPARE(guesses->entries(), entries);
    QCOMPARE(guesses->formNote(0), u"写作乾"_s);
    QCOMPARE(guesses->formNote(1), u"写作從"_s);
    QCOMPARE(guesses->formNote(2), QString());

    // On screen: the cells of the first two say more than they would read as themselves; the third is
    // drawn as it always is, and every note keeps within its cell.
    const QImage withForms = guesses->grab().toImage();
    guesses->setEntries(entries);
    QCOMPARE(guesses->formNote(0), QString());
    const QImage plain = guesses->grab().toImage();
    const qreal ratio = withForms.devicePixelRatio();
    const auto cell = [&](const QImage &image, int n) {
        const QRect r = guesses->cellRect(n);
        return image.copy(QRect(r.topLeft() * ratio, r.size() * ratio));
    };
    QVERIFY(cell(withForms, 0) != cell(plain, 0));
    QVERIFY(cell(withForms, 1) != cell(plain, 1));
    QCOMPARE(cell(withForms, 2), cell(plain, 2));
    QVERIFY(guesses->rect().contains(guesses->cellRect(1)));
    // Outside the cells nothing changes: the note is painted within its own.
    QImage outside = withForms, outsidePlain = plain;
    for (QImage *image : {&outside, &outsidePlain}) {
        QPainter painter(image);
        for (int n = 0; n < 3; ++n) {
            const QRect r = guesses->cellRect(n);
            painter.fillRect(QRect(r.topLeft() * ratio, r.size() * ratio), Qt::magenta);
        }
    }
    QCOMPARE(outside, outsidePlain);
}

void TestDrawingPad::padSaysWhenItIsUnsure_data()
{
    QTest::addColumn<bool>("gathered"); // from twoFormsOfOne(), or one form each
    QTest::addColumn<QList<float>>("logits");
    QTest::addColumn<bool>("unsure");
    const float ln2 = std::log(2.0f);
    QTest::newRow("one likely character") << false << QList<float>{3, 0, 0, 0, 0} << false;
    QTest::newRow("five alike") << false << QList<float>{0, 0, 0, 0, 0} << true;
    // 0.4 for 从, from two forms of 0.2: each alone is below the line, together they are not.
    QTest::newRow("two forms of one character") << true << QList<float>{0, 0, 0, 0, 0} << false;
    // The best at 0.33 (2 of 6), its rival at 0.33: no telling them apart.
    QTest::newRow("two close rivals") << false << QList<float>{ln2, ln2, 0, 0, -100} << true;
}

void TestDrawingPad::padSaysWhenItIsUnsure()
{
    QFETCH(bool, gathered);
    QFETCH(QList<float>, logits);
    QFETCH(bool, unsure);
    const Vocabulary vocabulary = gathered ? twoFormsOfOne() : sameForms({U'从', U'人', U'书', U'为', U'干'});
    FixturePad fixture(index(), fixedNet(8, vocabulary, logits));
    DrawingPad *pad = fixture.pad;
    QVERIFY(pad->doubt().isEmpty());
    const QSize size = pad->size();
    draw(Across, pad->canvas());
    QCOMPARE(pad->strip()->entries().isEmpty(), false);
    if (unsure)
        QVERIFY2(pad->doubt().startsWith(u"没有把握"_s), qPrintable(pad->doubt()));
    else
        QVERIFY2(pad->doubt().isEmpty(), qPrintable(pad->doubt()));
    QVERIFY(pad->note().isEmpty());
    QCOMPARE(pad->size(), size); // the line has its room whether shown or not
    QTest::mouseClick(pad->findChild<QPushButton *>(u"DrawingPadClear"_s), Qt::LeftButton);
    QVERIFY(pad->doubt().isEmpty());
}

QUILLORY_TEST_MAIN(TestDrawingPad)
#include "tst_drawing_pad.moc"
