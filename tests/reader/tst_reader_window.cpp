#include "core/app_error.h"
#include "finder/enlarged_view.h"
#include "hands/cursive_glyph.h"
#include "hands/hands.h"
#include "index/character_index.h"
#include "pad/drawing_pad.h"
#include "pad/drawing_pad_canvas.h"
#include "pad/drawing_pad_strip.h"
#include "reader/language_model.h"
#include "reader/reading_poem.h"
#include "reader/work_reader.h"
#include "support/program_data.h"
#include "support/window_test.h"
#include "ui/chart_page.h"
#include "ui/reader_picture.h"
#include "ui/reader_window.h"
#include "viewer/chart_view.h"
#include "viewer/letter_list.h"

#include <QBuffer>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextBlock>

using namespace Qt::StringLiterals;

namespace {

// A work as a calligrapher lays it out: the characters of each line in the charts' hand, columns read
// right to left (or rows top to bottom), on white paper.
QImage workPicture(const QStringList &lines, bool columns = true, int size = 150)
{
    const QString hand = chartHandKey();
    const int gap = size / 5;
    qsizetype longest = 0;
    for (const QString &line : lines)
        longest = std::max(longest, line.size());
    const int across = int(lines.size()) * (size + 2 * gap) + 2 * gap;
    const int along = int(longest) * (size + gap) + 3 * gap;
    QImage picture(columns ? across : along, columns ? along : across, QImage::Format_RGB32);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    for (int l = 0; l < lines.size(); ++l) {
        for (int c = 0; c < lines[l].size(); ++c) {
            // One UTF-16 unit is taken as one character, here and in the measure of the longest
            // line, so the lines may hold only characters of the basic plane.
            const QString character = lines[l].mid(c, 1);
            const QPainterPath outline = handOutline(hand, handDrawnForm(hand, character));
            const int line = gap + l * (size + 2 * gap) + gap;
            const int step = 2 * gap + c * (size + gap);
            // Columns are measured from the right edge: of two at size 150, the first starts at
            // 480 - 60 - 150 = 270 and the second at 60. Rows use the same two distances with the
            // axes exchanged.
            const QRectF box =
                columns ? QRectF(across - line - size, step, size, size) : QRectF(step, line, size, size);
            paintOutline(painter, outline, box, QColor(0x20, 0x1c, 0x18));
        }
    }
    return picture;
}

// The quatrain the window is mostly tried on, in two columns, and a larger one that takes a while.
QImage twoColumns()
{
    return workPicture({u"白日依山尽"_s, u"黄河入海流"_s});
}

// Four columns at size 260 come to 1560 by 1716 pixels. The tests that cancel or close need a
// reading still under way when they act.
QImage largeWork()
{
    return workPicture({u"床前明月光"_s, u"疑是地上霜"_s, u"举头望明月"_s, u"低头思故乡"_s}, true, 260);
}

// The engine the window reads with, on the same data: the window must show what it reads.
const WorkReader &engine()
{
    // Built on first use and kept for the whole run, so the tests share one reader.
    static const WorkReader reader(embeddedRecognizer(), &embeddedLanguageModel());
    return reader;
}

// Ends the whole run when there is no reading. QVERIFY cannot be used here, since it leaves the
// function by a plain return and this one has to give back a value.
Reading engineReading(const QImage &picture)
{
    const std::optional<Reading> reading = engine().read(picture);
    if (!reading)
        qFatal("the engine did not read the fixture");
    return *reading;
}

// The poem index stood in for: a poem of fixed text aligned one to one with what is read, as the
// finder's alignment reports it for a reading of the poem's length.
struct FakePoem {
    // The poem's text without its marks, cut into clauses; the call puts the same comma after
    // each.
    QStringList clauses;
    // Walks the poem's characters and the reading's side by side, the n-th against the n-th, with
    // no search for gaps or extras. It therefore suits only a poem laid out character for
    // character like the reading.
    PoemMatch operator()(const Reading &reading) const
    {
        PoemMatch match;
        match.found = true;
        match.title = u"登鹳雀楼"_s;
        match.author = u"王之涣"_s;
        match.dynasty = u"唐"_s;
        for (const QString &clause : clauses)
            match.clauses.append({clause, u"，"_s, true});
        int n = 0;
        for (int c = 0; c < clauses.size(); ++c) {
            for (int o = 0; o < clauses[c].size(); ++o, ++n) {
                // The reading ended before the poem. Every character read already has its entry,
                // so the rest of the poem is left without one.
                if (n >= reading.characterCount())
                    return match;
                const ReadCharacter &read = reading.character(n);
                AlignedCharacter aligned;
                aligned.clause = c;
                aligned.offset = o;
                aligned.poemCharacter = clauses[c].at(o).unicode();
                const QString wanted = clauses[c].mid(o, 1);
                bool among = false;
                for (const ReadAlternative &a : read.alternatives)
                    among = among || a.character == wanted;
                // The character read comes first: it is among its own alternatives as well, so
                // testing that list first would report every match as a mere alternative.
                aligned.kind = read.reading().character == wanted ? AlignedCharacter::Same
                               : among                            ? AlignedCharacter::Alternative
                                                                  : AlignedCharacter::Differs;
                match.characters.append(aligned);
            }
        }
        // Characters read beyond the poem's end get a default entry, so the alignment has at least
        // one entry for each character of the reading.
        while (match.characters.size() < reading.characterCount())
            match.characters.append(AlignedCharacter{});
        return match;
    }
};

} // namespace

// The reader's window in the real program: opened by the menu, Ctrl+O, a drop and the pad, reading with
// the recognizer and the language model the program carries. What the window shows is compared with what
// the engine itself reads from the same picture, whatever the embedded models are.
class TestReaderWindow : public WindowTest {
    Q_OBJECT
private:
    ChartPage *page() const { return window->chartPage(); }
    // Null until something opens the window and again once it has closed, so a test asks anew
    // after each step and does not keep the pointer.
    ReaderWindow *reader() const { return page()->readerWindow(); }
    // Finds a control by its object name below the reader's window, which must exist by then.
    template <typename T> T *in(const char *name) const { return findControl<T>(reader(), name); }
    QString shownText() const { return reader()->textView()->toPlainText(); }
    // Opens the window on a picture and waits for its reading.
    void readInWindow(const QImage &picture)
    {
        // The call returns while the reading still runs. After the wait the reading must hold
        // something, and if it does not, the window's own message is printed as the reason.
        page()->openReaderWith(picture);
        QVERIFY(reader());
        QTRY_VERIFY_WITH_TIMEOUT(!reader()->isBusy(), 30000);
        QVERIFY2(!reader()->reading().isEmpty(), qPrintable(reader()->message()));
    }
    // The file goes into the test's temporary folder under the given name, which matters to the
    // tests that expect it in the window's title or message.
    QString saved(const QImage &picture, const QString &name)
    {
        const QString path = m_files.filePath(name);
        if (!picture.save(path))
            qFatal("cannot write the fixture");
        return path;
    }
    // The file dialog the window's owner holds, answered with a path.
    void answerFileDialog(const QString &path)
    {
        // The dialog belongs to the main window as long as there is no reader and may belong to
        // the reader afterwards, so both are searched on every try. The assignment inside the
        // condition keeps the one found.
        QFileDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = window->findChild<QFileDialog *>(u"ReaderFileDialog"_s)) ||
                    (reader() && (dialog = reader()->findChild<QFileDialog *>(u"ReaderFileDialog"_s))));
        QVERIFY(dialog->isVisible());
        QCOMPARE(dialog->windowTitle(), u"打开作品图片"_s);
        // Qt's own dialog is required: a native one has no widgets that selectFile() and accept()
        // could drive from here.
        QVERIFY(dialog->testOption(QFileDialog::DontUseNativeDialog));
        dialog->selectFile(path);
        // QFileDialog makes accept() protected while QDialog has it public. The call is virtual,
        // so the cast changes only the access and not the function that runs.
        static_cast<QDialog *>(dialog)->accept(); // the dialog's own accept, which reads the name typed
    }
    // A right click on a box, answered with the named entry of its menu.
    void boxMenu(int number, const char *action, QPoint at = {})
    {
        // Without a point the click goes to the middle of the box. QPoint(0, 0) counts as no
        // point, so the picture's very corner cannot be asked for.
        ReaderPicture *picture = reader()->picture();
        const QPoint point = at.isNull() ? picture->boxOnScreen(number).center() : at;
        QContextMenuEvent event(QContextMenuEvent::Mouse, point, picture->mapToGlobal(point));
        // Sent and not posted, so the menu is already there on the next line.
        QApplication::sendEvent(picture, &event);
        auto *menu = reader()->findChild<QMenu *>(u"ReaderBoxMenu"_s);
        QVERIFY(menu);
        auto *entry = menu->findChild<QAction *>(QString::fromLatin1(action));
        QVERIFY(entry);
        QVERIFY(entry->isEnabled());
        // Triggering an action from code leaves its menu open, so it is closed by hand before the
        // wait for the engine's new reading.
        entry->trigger();
        menu->close();
        QTRY_VERIFY_WITH_TIMEOUT(!reader()->isBusy(), 30000);
    }

    // Lives as long as the test object and removes its files with itself. Rows that save under the
    // same name overwrite each other's file.
    QTemporaryDir m_files;

private slots:
    void opensOnAChosenFile_data();
    void opensOnAChosenFile();
    void opensOnADroppedPicture_data();
    void opensOnADroppedPicture();
    void showsTheTextAndABoxForEveryCharacter();
    void aCharacterPickedShowsItsAlternatives_data();
    void aCharacterPickedShowsItsAlternatives();
    void choosingAnAlternativeDecodesAgain_data();
    void choosingAnAlternativeDecodesAgain();
    void splitMergeAndDragFollowTheEngine();
    void turningTheDirectionReadsAgain();
    void cancelStopsTheReading();
    void closingCancelsAndLetsThePictureGo();
    void picturesThatAreNoWorkSaySo_data();
    void picturesThatAreNoWorkSaySo();
    void copyPutsTheTextOnTheClipboard_data();
    void copyPutsTheTextOnTheClipboard();
    void aCharacterLeadsToItsChartAndEnlargedView();
    void poemShowsBesideTheReading();
    void poemQueryLeadsWithTheCharacterRead();
    void aWorkPastedOnThePadIsRead_data();
    void aWorkPastedOnThePadIsRead();
    void oneCharacterPastedStaysOnThePad_data();
    void oneCharacterPastedStaysOnThePad();
};

void TestReaderWindow::opensOnAChosenFile_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("the chart's context menu") << u"menu"_s;
    QTest::newRow("Ctrl+O") << u"shortcut"_s;
    QTest::newRow("the window's own button") << u"button"_s;
}

void TestReaderWindow::opensOnAChosenFile()
{
    QFETCH(QString, how);
    const QImage picture = twoColumns();
    const QString path = saved(picture, u"work.png"_s);
    QVERIFY(!reader()); // made when first asked for
    if (how == u"menu") {
        const QPoint at(5, 5);
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, view()->viewport()->mapToGlobal(at));
        QApplication::sendEvent(view()->viewport(), &event);
        auto *menu = view()->findChild<QMenu *>(u"FinderChartMenu"_s);
        QVERIFY(menu);
        // The action is looked up by name on its own and then required in the menu, so it is one
        // shared action and not a copy made for the menu.
        QAction *readerAction = child<QAction>("ReaderAction");
        QCOMPARE(readerAction->text(), u"识读作品…"_s);
        QVERIFY(menu->actions().contains(readerAction));
        readerAction->trigger();
        menu->close();
    } else if (how == u"shortcut") {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_O, Qt::ControlModifier);
    } else {
        // The button exists only in an open window, so another picture is read first. The text
        // compared at the end must then have replaced the reading of 山.
        page()->openReaderWith(workPicture({u"山"_s}));
        QTRY_VERIFY_WITH_TIMEOUT(!reader()->isBusy(), 30000);
        QTest::mouseClick(in<QPushButton>("ReaderOpen"), Qt::LeftButton);
    }
    answerFileDialog(path);
    QTRY_VERIFY(reader() && reader()->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(!reader()->isBusy(), 30000);
    QCOMPARE(shownText(), engineReading(picture).text());
    QCOMPARE(reader()->windowTitle(), u"读帖 · work.png"_s);
}

void TestReaderWindow::opensOnADroppedPicture_data()
{
    QTest::addColumn<QString>("what");
    QTest::newRow("a picture file") << u"file"_s;
    QTest::newRow("picture data") << u"data"_s;
    QTest::newRow("picture bytes") << u"bytes"_s;
    QTest::newRow("a file that is no picture") << u"text"_s;
    QTest::newRow("damaged picture bytes") << u"damaged"_s;
    QTest::newRow("a web address") << u"web"_s;
}

void TestReaderWindow::opensOnADroppedPicture()
{
    QFETCH(QString, what);
    const QImage picture = twoColumns();
    // The events only point to the data and do not own it, so it has to outlive both of them and
    // is deleted at the end.
    auto *data = new QMimeData;
    if (what == u"file") {
        data->setUrls({QUrl::fromLocalFile(saved(picture, u"dropped.png"_s))});
    } else if (what == u"text") {
        // The name promises a picture and the content is none, so the refusal has to come from
        // reading the file and not from its ending.
        QFile text(m_files.filePath(u"notes.png"_s));
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write("not a picture");
        text.close();
        data->setUrls({QUrl::fromLocalFile(text.fileName())});
    } else if (what == u"bytes" || what == u"damaged") {
        // As a browser offers a picture: its file's bytes under their type, which Qt does not convert.
        QByteArray bytes;
        QBuffer buffer(&bytes);
        QVERIFY(buffer.open(QIODevice::WriteOnly));
        QVERIFY(picture.save(&buffer, "PNG"));
        // A third of the bytes keeps the PNG signature but not the whole image, so the type looks
        // right until the data is decoded.
        if (what == u"damaged")
            bytes.truncate(bytes.size() / 3);
        data->setData(u"image/png"_s, bytes);
    } else if (what == u"web") {
        data->setUrls({QUrl(u"https://example.org/work.png"_s)});
    } else {
        data->setImageData(picture);
    }
    // Over the chart, which takes no drop of its own: the window does.
    QWidget *target = view()->viewport();
    const QPoint at = target->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window.get(), &enter);
    // Accepted in all six rows, the unusable ones too: what is wrong with a drop is told in the
    // reader's window once it has been made.
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPointF(at), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window.get(), &drop);
    QVERIFY(drop.isAccepted());
    QVERIFY(reader());
    QTRY_VERIFY_WITH_TIMEOUT(!reader()->isBusy(), 30000);
    if (what == u"text") {
        // Said in the window, nothing read.
        QCOMPARE(reader()->message(), u"“notes.png”不是可读的图片。"_s);
        QVERIFY(reader()->reading().isEmpty());
    } else if (what == u"damaged" || what == u"web") {
        // Neither a broken image nor a web address gives a picture to show. Both leave the window
        // open with the same message and an empty picture area.
        QCOMPARE(reader()->message(), u"拖来的不是图片：请把字帖的图片拖到这里。"_s);
        QVERIFY(reader()->reading().isEmpty());
        QVERIFY(reader()->picture()->picture().isNull());
    } else {
        QCOMPARE(shownText(), engineReading(picture).text());
    }
    delete data;
}

void TestReaderWindow::showsTheTextAndABoxForEveryCharacter()
{
    const QImage picture = twoColumns();
    readInWindow(picture);
    const Reading expected = engineReading(picture);
    // One line of text per column, in reading order.
    QCOMPARE(shownText(), expected.text());
    QCOMPARE(reader()->textView()->document()->blockCount(), int(expected.lines.size()));
    QVERIFY(reader()->message().isEmpty());
    ReaderPicture *shown = reader()->picture();
    QCOMPARE(shown->picture().size(), picture.size());
    // Goes from a character to its box on screen, from the middle of that box back to the picture,
    // and from there to the character. This checks the two conversions against each other as well
    // as the numbering.
    for (int n = 0; n < expected.characterCount(); ++n) {
        const QRect box = shown->boxOnScreen(n);
        QVERIFY(!box.isEmpty());
        QCOMPARE(shown->characterAt(shown->toPicture(box.center())), n);
    }
    // A number one past the last character is allowed and gives an empty box.
    QVERIFY(shown->boxOnScreen(expected.characterCount()).isEmpty());
    // The whole picture fits the window until zoomed.
    QVERIFY(shown->width() <= in<QWidget>("ReaderScroll")->width());
    const double fitted = shown->zoom();
    QTest::mouseClick(in<QPushButton>("ReaderZoomIn"), Qt::LeftButton);
    // One step multiplies the zoom by 1.25. Fitting afterwards must return to the first value
    // exactly as found, not to a fixed scale.
    QCOMPARE(shown->zoom(), fitted * 1.25);
    QTest::mouseClick(in<QPushButton>("ReaderFit"), Qt::LeftButton);
    QCOMPARE(shown->zoom(), fitted);
}

void TestReaderWindow::aCharacterPickedShowsItsAlternatives_data()
{
    QTest::addColumn<bool>("inText");
    QTest::newRow("in the picture") << false;
    QTest::newRow("in the text") << true;
}

void TestReaderWindow::aCharacterPickedShowsItsAlternatives()
{
    QFETCH(bool, inText);
    readInWindow(twoColumns());
    const Reading &reading = reader()->reading();
    QVERIFY(reading.characterCount() >= 3);
    QVERIFY(!reader()->alternatives()->isVisible());
    // The first character of the second line.
    const int number = int(reading.lines.front().characters.size());
    QVERIFY(number < reading.characterCount());
    if (inText) {
        QPlainTextEdit *text = reader()->textView();
        QTextCursor cursor(text->document()->findBlockByNumber(1));
        // The cursor's rectangle is a thin bar at the character's left edge. A third of the line
        // height to its right falls inside the character and not on the border before it.
        const QRect place = text->cursorRect(cursor);
        QTest::mouseClick(text->viewport(), Qt::LeftButton, {},
                          place.center() + QPoint(place.height() / 3, 0));
    } else {
        QTest::mouseClick(reader()->picture(), Qt::LeftButton, {},
                          reader()->picture()->boxOnScreen(number).center());
    }
    QCOMPARE(reader()->selected(), number);
    QCOMPARE(reader()->picture()->selected(), number);
    DrawingPadStrip *strip = reader()->alternatives();
    QVERIFY(strip->isVisible());
    const ReadCharacter &c = reading.character(number);
    // The strip works with entry numbers of the character index, so the alternatives are
    // translated first, in their own order. Position k in the strip then means alternative k,
    // which both the current mark and the number keys depend on.
    QList<int> entries;
    for (const ReadAlternative &a : c.alternatives)
        entries.append(characters().index()->find(a.character));
    // The strip shows at most Capacity entries; alternatives further down the list are not offered
    // there.
    QCOMPARE(strip->entries(), entries.mid(0, DrawingPadStrip::Capacity));
    QCOMPARE(strip->current(), c.chosen);
    QVERIFY(in<QLabel>("ReaderCharacterTitle")->text().contains(c.reading().character));
    // The text marks it.
    const QList<QTextEdit::ExtraSelection> marks = reader()->textView()->extraSelections();
    QVERIFY(!marks.isEmpty());
    // The mark of the picked character is the last in the list, so marks set for other reasons
    // have to come before it.
    QCOMPARE(marks.back().cursor.selectedText(), c.reading().character);
}

void TestReaderWindow::choosingAnAlternativeDecodesAgain_data()
{
    QTest::addColumn<bool>("byKey");
    QTest::newRow("a click in the strip") << false;
    QTest::newRow("its number key") << true;
}

void TestReaderWindow::choosingAnAlternativeDecodesAgain()
{
    QFETCH(bool, byKey);
    readInWindow(twoColumns());
    // A copy, because the window replaces its reading after the choice. The character and its
    // alternatives below are taken from the copy and stay valid while the window decodes again.
    const Reading before = reader()->reading();
    const int number = 1;
    reader()->select(number);
    const ReadCharacter &c = before.character(number);
    // An alternative the reading did not take, shown in the strip.
    const int alternative = c.chosen == 0 ? 1 : 0;
    DrawingPadStrip *strip = reader()->alternatives();
    QVERIFY(alternative < strip->entries().size());
    if (byKey) {
        // Keys reach the window's shortcuts only while it is active, so the test waits for that
        // before it presses one.
        reader()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(reader()));
        // The keys count from 1 and the alternatives from 0, so alternative 1 is chosen with the
        // key 2.
        QTest::keyClick(reader(), Qt::Key(Qt::Key_1 + alternative));
    } else {
        QTest::mouseClick(strip, Qt::LeftButton, {}, strip->cellRect(alternative).center());
    }
    QTRY_VERIFY_WITH_TIMEOUT(!reader()->isBusy(), 30000);
    const Reading &after = reader()->reading();
    QCOMPARE(after.character(number).reading().character, c.alternatives[alternative].character);
    QVERIFY(after.character(number).fixed);
    // The rest decoded again as the engine decodes it.
    QCOMPARE(after.text(), engine().choose(before, number, alternative).text());
    QCOMPARE(shownText(), after.text());
    QCOMPARE(reader()->selected(), number);
    QCOMPARE(strip->current(), after.character(number).chosen);
}

void TestReaderWindow::splitMergeAndDragFollowTheEngine()
{
    readInWindow(workPicture({u"白日依山尽"_s}));
    ReaderPicture *picture = reader()->picture();

    // Merged with the next in its column.
    Reading before = reader()->reading();
    // The engine is given the reading from before the step, so both sides start from the same
    // state. Each later step copies the window's reading again for the same reason.
    boxMenu(0, "ReaderMergeAction");
    Reading expected = engine().merge(before, 0);
    QCOMPARE(reader()->reading().characterCount(), expected.characterCount());
    QCOMPARE(reader()->reading().character(0).box, expected.character(0).box);
    QCOMPARE(shownText(), expected.text());

    // Split where the pointer is.
    before = reader()->reading();
    const QRect box = before.character(0).box;
    // The cut is a height in the picture's pixels, halfway down the merged box. The menu gets the
    // same spot in screen pixels and has to turn it back into the same cut.
    const int cut = box.top() + box.height() / 2;
    boxMenu(0, "ReaderSplitAction", picture->toScreen(QPointF(box.center().x(), cut)).toPoint());
    expected = engine().split(before, 0, cut);
    QCOMPARE(reader()->reading().characterCount(), expected.characterCount());
    QCOMPARE(reader()->reading().character(0).box, expected.character(0).box);
    QCOMPARE(shownText(), expected.text());

    // The last character of a column has nothing to merge with.
    before = reader()->reading();
    const int last = before.characterCount() - 1;
    {
        // Written out because boxMenu() demands an enabled entry and triggers it, and here the
        // entry must be disabled.
        const QPoint at = picture->boxOnScreen(last).center();
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, picture->mapToGlobal(at));
        QApplication::sendEvent(picture, &event);
        auto *menu = reader()->findChild<QMenu *>(u"ReaderBoxMenu"_s);
        QVERIFY(menu);
        QVERIFY(!menu->findChild<QAction *>(u"ReaderMergeAction"_s)->isEnabled());
        menu->close();
        // Closing must delete the menu, not only hide it. Deletion may come a little later, hence
        // the wait.
        QTRY_VERIFY(!reader()->findChild<QMenu *>(u"ReaderBoxMenu"_s));
    }

    // The bottom edge of the first box dragged down into the second.
    before = reader()->reading();
    // These boxes are in the widget's pixels, as mouse events need them. The start lies on the
    // lower edge of the first box, where a press takes hold of the edge.
    const QRect first = picture->boxOnScreen(0);
    const QRect second = picture->boxOnScreen(1);
    const QPoint from(first.center().x(), first.bottom());
    const QPoint to(first.center().x(), second.center().y());
    QTest::mousePress(picture, Qt::LeftButton, {}, from);
    QTest::mouseMove(picture, to);
    QTest::mouseRelease(picture, Qt::LeftButton, {}, to);
    QTRY_VERIFY_WITH_TIMEOUT(!reader()->isBusy(), 30000);
    // The release point is turned back into the picture's pixels and rounded, since moveEdge()
    // takes a whole pixel row. Comparing with the widget's own height would be wrong at any zoom
    // but 1.
    const int position = int(std::lround(picture->toPicture(QPointF(to)).y()));
    expected = engine().moveEdge(before, 0, true, position);
    QCOMPARE(reader()->reading().character(0).box, expected.character(0).box);
    QCOMPARE(shownText(), expected.text());
}

void TestReaderWindow::turningTheDirectionReadsAgain()
{
    const QImage picture = workPicture({u"白日依山"_s, u"黄河入海"_s}, false);
    readInWindow(picture);
    auto *direction = in<QComboBox>("ReaderDirection");
    const Reading before = reader()->reading();
    // The list must show the direction the engine guessed, whichever it is: entry 0 for columns, 1
    // for rows from the left, 2 for rows from the right.
    QCOMPARE(direction->currentIndex(), before.direction == ReadingDirection::ColumnsRightToLeft ? 0
                                        : before.direction == ReadingDirection::RowsLeftToRight  ? 1
                                                                                                 : 2);
    const QList<ReadingDirection> table = {ReadingDirection::ColumnsRightToLeft,
                                           ReadingDirection::RowsLeftToRight,
                                           ReadingDirection::RowsRightToLeft};
    for (int row = 0; row < 3; ++row) {
        // Taken anew in each round, because every turn starts from the reading the last one left.
        // A work read as rows from the left goes to columns first, then back to rows, then to rows
        // from the right, while one already in columns skips the first round.
        const Reading now = reader()->reading();
        if (table[row] == now.direction)
            continue;
        QCOMPARE(direction->itemText(row),
                 QStringList({u"竖排从右到左"_s, u"横排从左到右"_s, u"横排从右到左"_s})[row]);
        direction->setCurrentIndex(row);
        // setCurrentIndex() does not send activated(), which Qt keeps for a choice made by the
        // user, so the test sends it itself.
        emit direction->activated(row);
        QTRY_VERIFY_WITH_TIMEOUT(!reader()->isBusy(), 30000);
        QCOMPARE(reader()->reading().direction, table[row]);
        QCOMPARE(shownText(), engine().withDirection(now, table[row]).text());
        QCOMPARE(direction->currentIndex(), row);
    }
}

void TestReaderWindow::cancelStopsTheReading()
{
    // Opened directly, since readInWindow() would wait for the end of the reading that is to be
    // cancelled.
    page()->openReaderWith(largeWork());
    QVERIFY(reader()->isBusy());
    auto *cancel = in<QPushButton>("ReaderCancel");
    QVERIFY(cancel->isVisible());
    QVERIFY(in<QProgressBar>("ReaderProgress")->isVisible());
    QTest::mouseClick(cancel, Qt::LeftButton);
    // Cancelling is a request: the reading may go on for a moment, and only when it has stopped
    // are the message and the empty text looked at.
    QTRY_VERIFY_WITH_TIMEOUT(!reader()->isBusy(), 30000);
    QVERIFY(reader()->reading().isEmpty());
    QCOMPARE(reader()->message(), u"已取消识读。"_s);
    QVERIFY(!cancel->isVisible());
    QVERIFY(shownText().isEmpty());
    // The same window reads the next picture.
    readInWindow(twoColumns());
    QVERIFY(reader()->message().isEmpty());
}

void TestReaderWindow::closingCancelsAndLetsThePictureGo()
{
    page()->openReaderWith(largeWork());
    // A QPointer turns null when its object is deleted, which tells a window that is gone from one
    // that is only hidden.
    QPointer<ReaderWindow> shown = reader();
    QVERIFY(shown->isBusy());
    shown->close();
    // Gone with its picture and reading, the reading thread ended with it.
    QTRY_VERIFY(!shown);
    // The page has to forget the window as well, or the next picture would be handed to a deleted
    // one.
    QVERIFY(!reader());
    // Opened again, it starts afresh.
    readInWindow(twoColumns());
    QCOMPARE(shownText(), engineReading(twoColumns()).text());
}

void TestReaderWindow::picturesThatAreNoWorkSaySo_data()
{
    QTest::addColumn<QImage>("picture");
    QImage white(800, 600, QImage::Format_RGB32);
    white.fill(Qt::white);
    QTest::newRow("white paper") << white;
    QImage black(400, 900, QImage::Format_RGB32);
    black.fill(Qt::black);
    QTest::newRow("black") << black;
    QImage tiny(3, 2, QImage::Format_RGB32);
    tiny.fill(Qt::gray);
    QTest::newRow("three pixels") << tiny;
    // Blocks of colour like a screenshot's panels.
    QImage panels(1200, 800, QImage::Format_RGB32);
    panels.fill(QColor(0xf4, 0xf4, 0xf4));
    QPainter painter(&panels);
    painter.fillRect(0, 0, 1200, 80, QColor(0x20, 0x40, 0x90));
    painter.fillRect(0, 80, 240, 720, QColor(0x30, 0x30, 0x30));
    painter.end();
    QTest::newRow("a screenshot's panels") << panels;
}

void TestReaderWindow::picturesThatAreNoWorkSaySo()
{
    // The engine decides what the window should say. If it throws, its message is expected word
    // for word; if it returns nothing or an empty reading, the window's own sentence is; if it
    // does read characters, the row proves nothing and is skipped.
    QFETCH(QImage, picture);
    QString expected;
    try {
        const std::optional<Reading> read = engine().read(picture);
        if (read && !read->isEmpty())
            QSKIP("the engine reads this picture");
        expected = u"图片里没有找到字。"_s;
    } catch (const AppError &error) {
        expected = error.message();
    }
    page()->openReaderWith(picture);
    QTRY_VERIFY_WITH_TIMEOUT(!reader()->isBusy(), 30000);
    QCOMPARE(reader()->message(), expected);
    QVERIFY(!expected.isEmpty());
    QVERIFY(reader()->reading().isEmpty());
    QVERIFY(shownText().isEmpty());
    // With no text there is nothing to copy, so the button is off and cannot overwrite the
    // clipboard with an empty string.
    QVERIFY(!in<QPushButton>("ReaderCopy")->isEnabled());
    QVERIFY(errors.isEmpty()); // said in the window, not in a box
}

void TestReaderWindow::copyPutsTheTextOnTheClipboard_data()
{
    QTest::addColumn<bool>("byKey");
    QTest::newRow("Ctrl+C") << true;
    QTest::newRow("the button") << false;
}

void TestReaderWindow::copyPutsTheTextOnTheClipboard()
{
    QFETCH(bool, byKey);
    readInWindow(twoColumns());
    // A known other text goes in first, so the comparison cannot pass on what an earlier row left
    // on the clipboard.
    QGuiApplication::clipboard()->setText(u"before"_s);
    reader()->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(reader()));
    if (byKey)
        QTest::keyClick(reader(), Qt::Key_C, Qt::ControlModifier);
    else
        QTest::mouseClick(in<QPushButton>("ReaderCopy"), Qt::LeftButton);
    QCOMPARE(QGuiApplication::clipboard()->text(), reader()->reading().text());
    QCOMPARE(QGuiApplication::clipboard()->text(), engineReading(twoColumns()).text());
}

void TestReaderWindow::aCharacterLeadsToItsChartAndEnlargedView()
{
    readInWindow(twoColumns());
    const Reading &reading = reader()->reading();
    // A character on another chart than the one on screen.
    int number = -1;
    int entry = -1;
    for (int n = 0; n < reading.characterCount() && number < 0; ++n) {
        const int e = characters().index()->find(reading.character(n).reading().character);
        if (e >= 0 && characters().index()->at(e).chart != 1) {
            number = n;
            entry = e;
        }
    }
    if (number < 0)
        QSKIP("every character read is on the first chart");
    // Charts are numbered from 1 and the list's rows from 0, so chart 3 is row 2. The list must
    // not stand on that row yet, or the click would show nothing.
    QVERIFY(list()->currentRow() != characters().index()->at(entry).chart - 1);
    reader()->select(number);
    // The spy has to be connected before the click, as it records only what is sent afterwards.
    QSignalSpy reveals(reader(), &ReaderWindow::revealRequested);
    QTest::mouseClick(in<QPushButton>("ReaderReveal"), Qt::LeftButton);
    QCOMPARE(reveals.size(), 1);
    QCOMPARE(reveals.front().front().toInt(), entry);
    // Shown and framed as the finder frames a match.
    QCOMPARE(list()->currentRow(), characters().index()->at(entry).chart - 1);
    QVERIFY(child<QWidget>("FinderPairFrame")->isVisible());

    QSignalSpy enlarges(reader(), &ReaderWindow::enlargeRequested);
    QTest::mouseClick(in<QPushButton>("ReaderEnlarge"), Qt::LeftButton);
    QCOMPARE(enlarges.size(), 1);
    auto *enlarged = window->findChild<EnlargedView *>();
    QVERIFY(enlarged && enlarged->isVisible());
    // The entry alone travels with the request, so the enlarged view must show the same one that
    // was revealed.
    QCOMPARE(enlarged->entry(), entry);
}

void TestReaderWindow::poemShowsBesideTheReading()
{
    // Without a finder there is no poem panel.
    readInWindow(twoColumns());
    QVERIFY(!in<QWidget>("ReaderPoem")->isVisible());
    reader()->close();
    QTRY_VERIFY(!reader());

    // The poem's text against the engine's reading: the first character is the reading's second
    // alternative (taken by the button), the second one no alternative holds (said, and left).
    const Reading read = engineReading(twoColumns());
    const ReadCharacter &first = read.character(0);
    // An alternative the reading did not take, so this place differs in the poem and can still be
    // corrected from the list.
    const QString poemFirst = first.alternatives[first.chosen == 0 ? 1 : 0].character;
    // The text puts a line break between columns, which the poem must not have: its characters are
    // matched by position, and a break would shift all those after it.
    QString poem = read.text().remove(u'\n');
    poem.replace(0, 1, poemFirst);
    poem.replace(1, 1, u"〇"_s);
    // Splitting the poem at the length of the first column makes its two clauses agree with the
    // two columns.
    const int half = int(read.lines.front().characters.size());
    // The finder is given to the page while no window is open, and the window opened next shows
    // the poem.
    page()->setPoemFinder(FakePoem{{poem.left(half), poem.mid(half)}});
    readInWindow(twoColumns());
    auto *panel = in<QWidget>("ReaderPoem");
    QVERIFY(panel->isVisible());
    QVERIFY(in<QLabel>("ReaderPoemTitle")->text().contains(u"登鹳雀楼"_s));
    QVERIFY(in<QLabel>("ReaderPoemTitle")->text().contains(u"〔唐〕王之涣"_s));
    const QString poemText = in<QLabel>("ReaderPoemText")->text();
    QVERIFY(poemText.contains(u"<u>%1</u>"_s.arg(poemFirst)));
    QVERIFY(poemText.contains(u"<u>〇</u>"_s));
    const QString note = in<QLabel>("ReaderPoemNote")->text();
    // The note counts both kinds of difference, the one that can be taken from the alternatives
    // and the one that cannot.
    QVERIFY2(note.contains(u"2 处"_s), qPrintable(note));
    QVERIFY2(note.contains(u"“〇”读作“%1”"_s.arg(read.character(1).reading().character)), qPrintable(note));
    // Both stay: the reading is not replaced.
    QCOMPARE(shownText(), read.text());
    QCOMPARE(reader()->picture()->boxOnScreen(0).isEmpty(), false);

    QTest::mouseClick(in<QPushButton>("ReaderTakePoem"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!reader()->isBusy(), 30000);
    const Reading &taken = reader()->reading();
    QCOMPARE(taken.character(0).reading().character, poemFirst);
    QVERIFY(taken.character(0).fixed);
    // Only a place whose poem character is among the alternatives is taken over. The other keeps
    // what was read and stays free for later decoding.
    QVERIFY(!taken.character(1).fixed);
    // Taking the poem is the same as choosing that one alternative by hand, including what the
    // decoding then makes of the neighbouring characters.
    QCOMPARE(taken.text(), engine().choose(read, 0, first.chosen == 0 ? 1 : 0).text());
    // The message counts characters from 1, so number 1 of the reading is called the second.
    QVERIFY2(reader()->message().contains(u"第 2 字“〇”不在候选之中"_s), qPrintable(reader()->message()));
    // The poem is compared again with the new reading: of the two differences only 〇 is left.
    QVERIFY(in<QLabel>("ReaderPoemNote")->text().contains(u"1 处"_s));
}

void TestReaderWindow::poemQueryLeadsWithTheCharacterRead()
{
    // A reading with a user's choice down the list, so that the character read is not the recognizer's first.
    Reading reading = engineReading(twoColumns());
    const int alternatives = int(reading.character(2).alternatives.size());
    // The choice below takes the alternative at index 3, so there must be at least four.
    QVERIFY(alternatives >= 4);
    reading = engine().choose(reading, 2, 3);
    const QList<PoemQueryLine> query = poemQuery(reading);
    QCOMPARE(query.size(), reading.lines.size());
    // Runs on across the lines, because character() counts through the whole work and does not
    // start again in each one.
    int number = 0;
    for (int l = 0; l < query.size(); ++l) {
        QCOMPARE(query[l].size(), reading.lines[l].characters.size());
        for (const PoemQueryCharacter &asked : query[l]) {
            const ReadCharacter &c = reading.character(number++);
            QCOMPARE(asked.candidates.size(), c.alternatives.size());
            QCOMPARE(QString::fromUcs4(&asked.candidates.front().character, 1), c.reading().character);
            // The rest in the recognizer's order, the one read left out.
            QStringList rest;
            // With alternatives a, b, c, d, e and d chosen, the query has to be d, a, b, c, e: the
            // chosen one moves to the front and the others close up without changing their order.
            for (int k = 0; k < c.alternatives.size(); ++k) {
                if (k != c.chosen)
                    rest.append(c.alternatives[k].character);
            }
            QStringList asRest;
            for (const PoemCandidate &candidate : asked.candidates.mid(1))
                asRest.append(QString::fromUcs4(&candidate.character, 1));
            QCOMPARE(asRest, rest);
        }
    }
    // Confirms that the choice held. With the first alternative chosen everywhere, the loop above
    // would pass even if the query never moved anything.
    QCOMPARE(reading.character(2).chosen, 3);
}

void TestReaderWindow::aWorkPastedOnThePadIsRead_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<bool>("columns");
    QTest::addColumn<bool>("dropped");
    QTest::newRow("a column of five") << QStringList{u"白日依山尽"_s} << true << false;
    QTest::newRow("a column of three") << QStringList{u"黄河入"_s} << true << false;
    QTest::newRow("a row of four") << QStringList{u"欲穷千里"_s} << false << false;
    QTest::newRow("two columns of three") << QStringList{u"白日依"_s, u"黄河入"_s} << true << false;
    QTest::newRow("two rows of two") << QStringList{u"更上"_s, u"一层"_s} << false << false;
    QTest::newRow("a column dropped") << QStringList{u"白日依山尽"_s} << true << true;
}

void TestReaderWindow::aWorkPastedOnThePadIsRead()
{
    QFETCH(QStringList, lines);
    QFETCH(bool, columns);
    QFETCH(bool, dropped);
    const QImage picture = workPicture(lines, columns);
    // The pad is opened with Ctrl+D and must be visible before the picture is pasted on it or
    // dropped there.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_D, Qt::ControlModifier);
    auto *pad = window->findChild<DrawingPad *>();
    QVERIFY(pad && pad->isVisible());
    if (dropped) {
        QMimeData data;
        data.setImageData(picture);
        // The middle of the canvas, given in the coordinates of its parent, since the drop is sent
        // to the pad and not to the canvas.
        const QPointF at = pad->canvas()->geometry().center();
        QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(pad, &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(pad, &drop);
    } else {
        QGuiApplication::clipboard()->setImage(picture);
        QTest::keyClick(pad->canvas(), Qt::Key_V, Qt::ControlModifier);
    }
    // The reader's window is there as soon as the paste or drop has been handled; only its reading
    // has to be waited for.
    QVERIFY(reader());
    QTRY_VERIFY_WITH_TIMEOUT(!reader()->isBusy(), 30000);
    QCOMPARE(shownText(), engineReading(picture).text());
    // The pad's drawing is as it was.
    QVERIFY(pad->canvas()->isEmpty());
    QVERIFY(pad->note().contains(u"读帖"_s));
}

void TestReaderWindow::oneCharacterPastedStaysOnThePad_data()
{
    QTest::addColumn<QString>("character");
    // Gaps inside, strokes apart, a long tail.
    for (const QString &c : {u"川"_s, u"儿"_s, u"八"_s, u"永"_s, u"下"_s, u"行"_s, u"小"_s, u"三"_s, u"州"_s,
                             u"非"_s, u"以"_s, u"心"_s})
        QTest::newRow(qPrintable(c)) << c;
}

void TestReaderWindow::oneCharacterPastedStaysOnThePad()
{
    QFETCH(QString, character);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_D, Qt::ControlModifier);
    auto *pad = window->findChild<DrawingPad *>();
    QVERIFY(pad);
    // One character at size 300 makes a square of 540 by 540, with the same margin of 120 on every
    // side.
    QGuiApplication::clipboard()->setImage(workPicture({character}, true, 300));
    QTest::keyClick(pad->canvas(), Qt::Key_V, Qt::ControlModifier);
    // A window opened here would mean that the gaps inside a single character had been taken for
    // the spaces between several.
    QVERIFY(!reader());
    QVERIFY(!pad->canvas()->isEmpty());
}

QUILLORY_TEST_MAIN(TestReaderWindow)
#include "tst_reader_window.moc"
