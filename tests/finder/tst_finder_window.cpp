/*
 * Drives the finder through the main window with synthetic keys, clicks, committed text, hover and
 * wheel events, then checks what the widgets show. Small helpers look the controls up afresh, and
 * the character index ties a character to its chart number and to rectangles in the chart image,
 * which serve both as mouse targets and as expected positions. A typical test brings a pair into
 * view or searches for it, then reads the chart's offset, the frame, the tooltip or the enlarged
 * view. Before each test init() brings the window to the front and settles the focus, because
 * shortcuts are sent to whichever widget has it. The paired _data slots supply rows, and their
 * test runs once for each row.
 */
#include "charts/chart_catalogue.h"
#include "finder/enlarged_view.h"
#include "hands/cursive_glyph.h"
#include "hands/hands.h"
#include "index/character_data.h"
#include "index/character_index.h"
#include "support/program_data.h"
#include "support/window_test.h"
#include "ui/chart_page.h"
#include "viewer/chart_view.h"
#include "viewer/chart_widget.h"
#include "viewer/letter_list.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextDocumentFragment>
#include <QToolTip>
#include <QWheelEvent>

using namespace Qt::StringLiterals;

// The finder as a user meets it: the real window, its real charts and the tables the program carries.
class TestFinderWindow : public WindowTest {
    Q_OBJECT
private:
    // The controls are found by object name, so these names are a contract between the window and
    // the tests: renaming one in the window makes the lookups here fail.
    QWidget *box() const { return child<QWidget>("FinderBox"); }
    QLineEdit *edit() const { return child<QLineEdit>("FinderEdit"); }
    QListWidget *matches() const { return child<QListWidget>("FinderMatches"); }
    QWidget *frame() const { return child<QWidget>("FinderPairFrame"); }
    // Null until a view has been created. Tests use that null as proof that nothing opened, and
    // the pointer must not be used before a step that opens the view.
    EnlargedView *enlarged() const { return window->findChild<EnlargedView *>(); }
    // QWindow::isActive() holds for a window whose owner is active, so wait on the widget that has it.
    QWidget *activeWindow() const { return QApplication::activeWindow(); }
    // The pointer is dereferenced unchecked, so this holds only for tables that load. The test
    // with damaged tables builds its own CharacterData and stays away from this helper.
    static const CharacterIndex &index() { return *characters().index(); }
    // Entries count from zero, so a negative result means that the character was not found. It
    // must not reach at(), which is why several tests check it first.
    static int entryOf(const QString &character) { return index().find(character); }

    // Goes to the focused widget rather than to the window, so the same helper tries the shortcut
    // from the Exit button, the letter list or the chart view, depending on what the test focused
    // before.
    void pressCtrlF() { QTest::keyClick(QApplication::focusWidget(), Qt::Key_F, Qt::ControlModifier); }
    // Text arrives as an input method commits it, the way Chinese is typed.
    void type(const QString &text)
    {
        // sendEvent() delivers before it returns, and the tests read the matches straight
        // afterwards without waiting. A search put off to a timer would make them fail.
        QInputMethodEvent commit;
        commit.setCommitString(text);
        QApplication::sendEvent(edit(), &commit);
    }
    // The pair's rectangle in the viewport's coordinates.
    QRect pairOnScreen(int entry) const
    {
        // Index rectangles are in the chart image's coordinates. Only the corner is mapped and the
        // size is kept, which holds while the image is drawn at one to one. The result changes
        // with the scroll position, so ask for it after the chart has moved.
        const QRect pair = index().at(entry).pair();
        return QRect(image()->mapTo(view()->viewport(), pair.topLeft()), pair.size());
    }
    // Scrolls the chart so that the pair shows and returns its centre in the chart image's coordinates.
    QPoint showPair(int entry)
    {
        const CharacterEntry &e = index().at(entry);
        // Charts count from 1 and list rows from 0, so chart 1 is row 0. The row is set before the
        // scroll bar because the position is meant for the chart that this selects.
        list()->setCurrentRow(e.chart - 1);
        // Leaves 40 pixels above the pair. The scroll bar clamps the value to its range, so a pair
        // at the very top gives 0 and one near the end stops at the maximum. The returned centre
        // is independent of the scroll, since the events are sent to the image widget.
        view()->verticalScrollBar()->setValue(e.pair().top() - 40);
        return e.pair().center();
    }
    void wheelOver(QWidget *target)
    {
        // The event is handed to the top-level window, not to the target, so that Qt itself finds
        // the widget under the point and the window's own wheel handling takes part, as with a
        // real wheel. The target must therefore be showing.
        QWidget *top = target->window();
        const QPointF pos = target->mapTo(top, target->rect().center());
        // An angle delta of -120 is one notch of an ordinary wheel turned towards the user, which
        // scrolls down and raises the offset.
        QWheelEvent event(pos, top->mapToGlobal(pos), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QGuiApplication::sendEvent(top->windowHandle(), &event);
    }

private slots:
    // Qt Test calls init() before each test function and again before each data row. The other
    // slots run in the order in which they are declared.
    void init();
    void enlargedListsEveryHand_data();
    void enlargedListsEveryHand();
    void copyAndSaveUseThePickedHand();
    void addsOneFindActionAndOnlyItsOwnControls();
    void ctrlFOpensAndEscReturnsFocus();
    void findBoxStaysOutOfTabOrder();
    void ctrlFFromAnotherPageShowsChartPage();
    void enterShowsFramedPair_data();
    void enterShowsFramedPair();
    void frameFadesAndLeavesWithAnotherLetter();
    void clickOnMatchKeepsBoxOpen();
    void characterNotCommonSaysSo();
    void doubleClickOpensEnlargedView();
    void doubleClickBesidePairsOpensNothing();
    void contextMenuOffersEnlargeAndFind();
    void hoverNamesReadingsAndTraditionalForms_data();
    void hoverNamesReadingsAndTraditionalForms();
    void hoverBesidePairsShowsTheViewsHint();
    void hoverExplainsTheStandIn_data();
    void hoverExplainsTheStandIn();
    void enlargedFormIsLargeAndSharp();
    void arrowKeysStepThroughChart();
    void copyPutsImageOnClipboard_data();
    void copyPutsImageOnClipboard();
    void fallbackCharacterSaysSo();
    void noteNamesTheFormShown_data();
    void noteNamesTheFormShown();
    void saveWritesPng();
    void wheelOverEnlargedViewLeavesChart();
    void ctrlEnterOpensEnlargedView();
    void damagedTablesAreSaidAndNothingBreaks();
    void chartByKeyboardAlone_data();
    void chartByKeyboardAlone();
};

// Keys go to the focused widget, so every test starts in the active window with the focus on Exit.
void TestFinderWindow::init()
{
    openWindow();
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    // Focus arrives through the event loop some time after activation, hence the retrying compare.
    // Tests of where Esc returns the focus rely on this known starting point.
    QTRY_COMPARE(QApplication::focusWidget(), child<QWidget>("quitButton"));
}

void TestFinderWindow::addsOneFindActionAndOnlyItsOwnControls()
{
    // Exactly one action, because two enabled actions with the same shortcut in one window are
    // ambiguous to Qt and neither would be triggered.
    QCOMPARE(window->findChildren<QAction *>(QStringLiteral("FinderAction")).size(), 1);
    QVERIFY(!box()->isVisible());
    QVERIFY(!frame()->isVisible());
    QVERIFY(view()->toolTip().contains(QStringLiteral("Ctrl+F")));
    // Adding the finder must not move the chart, change its size or select a letter. The same
    // image size and empty selection are asserted again after a search that finds nothing.
    QCOMPARE(image()->pos(), QPoint(3, -2));
    QCOMPARE(image()->image().size(), QSize(694, 243));
    QCOMPARE(list()->selectedItems().size(), 0);
    // The theme stays in the style file.
    for (const char *name : {"FinderBox", "FinderEdit", "FinderMatches", "FinderNote", "FinderPairFrame"})
        QVERIFY2(child<QWidget>(name)->styleSheet().isEmpty(), name);
}

void TestFinderWindow::ctrlFOpensAndEscReturnsFocus()
{
    pressCtrlF();
    QVERIFY(box()->isVisible());
    QCOMPARE(QApplication::focusWidget(), edit());
    // The box's geometry is in its parent's coordinates, so comparing it with the view's rect() is
    // right because the box is placed in the chart view.
    QVERIFY(view()->rect().contains(box()->geometry()));
    // The line edit keeps its natural height; a box laid out too small would squeeze it.
    QCOMPARE(edit()->height(), edit()->sizeHint().height());
    QTest::keyClick(edit(), Qt::Key_Escape);
    QVERIFY(!box()->isVisible());
    // The focus was on 退出: never back onto a button, the chart view takes it.
    QCOMPARE(QApplication::focusWidget(), view());

    // From anywhere else it goes back where it was.
    list()->setFocus();
    pressCtrlF();
    QCOMPARE(QApplication::focusWidget(), edit());
    QTest::keyClick(edit(), Qt::Key_Escape);
    QCOMPARE(QApplication::focusWidget(), list());
}

void TestFinderWindow::findBoxStaysOutOfTabOrder()
{
    // Open, then leave the box by a click elsewhere: Tab still walks the window's own controls only.
    pressCtrlF();
    QVERIFY(box()->isVisible());
    child<QWidget>("quitButton")->setFocus();
    // The full cycle in order. Starting on the Exit button, the first Tab wraps round to
    // updateButton and the eighth comes back to quitButton, so an extra stop anywhere, such as the
    // find box's edit, shifts the names and fails.
    const QStringList expected = {"updateButton",    "pages",        "letterList",
                                  "chartView",       "donateButton", "onlineEditionLink",
                                  "handicraftsLink", "quitButton"};
    for (const QString &name : expected) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget *focus = QApplication::focusWidget();
        // In a QTabWidget the inner tab bar takes the focus, not the tab widget, so its parent's
        // name, "pages", is the one compared.
        const QString got =
            qobject_cast<QTabBar *>(focus) ? focus->parentWidget()->objectName() : focus->objectName();
        QCOMPARE(got, name);
    }
}

void TestFinderWindow::ctrlFFromAnotherPageShowsChartPage()
{
    auto *pages = child<QTabWidget>("pages");
    pages->setCurrentIndex(1);
    pressCtrlF();
    // isVisible() is true only if the ancestors are shown too, so the check of the box after this
    // one would also fail if it had been opened on a page that is still hidden.
    QCOMPARE(pages->currentWidget(), child<QWidget>("chartsTab"));
    QVERIFY(box()->isVisible());
}

void TestFinderWindow::enterShowsFramedPair_data()
{
    // Each row gives what is typed, the character that must come first among the matches and the
    // letter of the chart that must then show. The rows cover a pair in mid chart, both ends where
    // scrolling stops, a traditional form leading to the simplified one, and pinyin with a tone
    // digit.
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("character");
    QTest::addColumn<QString>("letter");
    QTest::newRow("鹰 in Y, mid chart") << "鹰"
                                        << "鹰"
                                        << "Y";
    QTest::newRow("traditional 書 gives 书 in S") << "書"
                                                  << "书"
                                                  << "S";
    QTest::newRow("first of A, view at its top") << "阿"
                                                 << "阿"
                                                 << "A";
    QTest::newRow("last of Z, view at its end") << "座"
                                                << "座"
                                                << "Z";
    QTest::newRow("pinyin with number, one character") << "diu1"
                                                       << "丢"
                                                       << "D";
}

void TestFinderWindow::enterShowsFramedPair()
{
    QFETCH(QString, query);
    QFETCH(QString, character);
    QFETCH(QString, letter);
    const int entry = entryOf(character);
    QVERIFY(entry >= 0);
    pressCtrlF();
    type(query);
    QVERIFY(matches()->count() >= 1);
    // Enter takes the first match, so the expected character has to lead the list before the key
    // is pressed.
    QVERIFY(matches()->item(0)->text().startsWith(character));
    QTest::keyClick(edit(), Qt::Key_Return);

    QVERIFY(!box()->isVisible());
    QCOMPARE(list()->currentItem()->text(), letter);
    // Converts a letter to its chart number: "A" is at index 0, which gives chart 1. Comparing the
    // whole image shows that the chart itself changed and not merely the selected row.
    QCOMPARE(image()->image(), loadChart(chartLetters().indexOf(letter) + 1));
    const QRect visible = view()->viewport()->rect();
    // Taken after Enter, when the view has scrolled. Centres of integer rectangles are rounded,
    // which is why the check for the middle below allows one pixel.
    const QRect pair = pairOnScreen(entry);
    QVERIFY2(visible.contains(pair),
             qPrintable(QStringLiteral("pair at %1, %2").arg(pair.x()).arg(pair.y())));
    // In the middle, unless the chart's end stops the view.
    if (offset() > 0 && offset() < view()->largestOffset())
        QVERIFY(qAbs(pair.center().y() - visible.center().y()) <= 1);
    QVERIFY(frame()->isVisible());
    // The frame is mapped to the viewport too, so that both rectangles share one coordinate
    // system. It must enclose the pair and be less than 20 pixels wider, so that it marks this
    // pair and not a whole row.
    const QRect framed(frame()->mapTo(view()->viewport(), QPoint()), frame()->size());
    QVERIFY(framed.contains(pair));
    QVERIFY(framed.width() < pair.width() + 20);
}

void TestFinderWindow::frameFadesAndLeavesWithAnotherLetter()
{
    pressCtrlF();
    type(QStringLiteral("鹰"));
    QTest::keyClick(edit(), Qt::Key_Return);
    QVERIFY(frame()->isVisible());
    // The frame must go away by itself. Five seconds is the upper limit of the wait, not the
    // expected duration.
    QTRY_VERIFY_WITH_TIMEOUT(!frame()->isVisible(), 5000);

    // The first frame has faded by now, so the same search is made again. This also shows that a
    // repeated query for a pair already in view brings the frame back.
    pressCtrlF();
    type(QStringLiteral("鹰"));
    QTest::keyClick(edit(), Qt::Key_Return);
    QVERIFY(frame()->isVisible());
    list()->setCurrentRow(0);
    // Checked at once, without a retry, so that the slow fade cannot be mistaken for the frame
    // leaving together with its chart.
    QVERIFY(!frame()->isVisible());
}

void TestFinderWindow::clickOnMatchKeepsBoxOpen()
{
    pressCtrlF();
    type(QStringLiteral("cao"));
    QVERIFY(matches()->count() >= 3);
    // The box grows to show the matches, and stays within the chart view.
    QVERIFY(box()->rect().contains(matches()->geometry()));
    // Room for at least three rows without scrolling, the number of matches just required for
    // "cao".
    QVERIFY(matches()->height() >= 3 * matches()->sizeHintForRow(0));
    QVERIFY(view()->rect().contains(box()->geometry()));
    // The second match, because the first is the one Enter would take; a click handler that
    // ignored the clicked item would otherwise go unnoticed.
    QListWidgetItem *second = matches()->item(1);
    // A match's text starts with its character, so one UTF-16 unit is enough to look up the entry.
    // A character outside the Basic Multilingual Plane would need two.
    const int entry = entryOf(second->text().left(1));
    // visualItemRect() is in the coordinates of the list's viewport, so the click goes to the
    // viewport and not to the list widget.
    QTest::mouseClick(matches()->viewport(), Qt::LeftButton, {}, matches()->visualItemRect(second).center());
    QVERIFY(box()->isVisible());
    QCOMPARE(list()->currentItem()->text(), QStringLiteral("C"));
    QVERIFY(view()->viewport()->rect().contains(pairOnScreen(entry)));
    QVERIFY(frame()->isVisible());
}

void TestFinderWindow::characterNotCommonSaysSo()
{
    pressCtrlF();
    type(QStringLiteral("龘"));
    auto *note = child<QLabel>("FinderNote");
    QVERIFY(note->isVisible());
    QVERIFY2(note->text().contains(QStringLiteral("不在 3500 个常用汉字之中")), qPrintable(note->text()));
    QVERIFY(box()->rect().contains(note->geometry()));
    QCOMPARE(matches()->count(), 0);
    // Enter without a match must leave the box open with its note and must not touch the chart or
    // the letter list.
    QTest::keyClick(edit(), Qt::Key_Return);
    QVERIFY(box()->isVisible());
    QCOMPARE(list()->selectedItems().size(), 0);
    QCOMPARE(image()->image().size(), QSize(694, 243));
}

void TestFinderWindow::doubleClickOpensEnlargedView()
{
    const int entry = entryOf(QStringLiteral("鹰"));
    const QPoint at = showPair(entry);
    // Read after showPair(), which scrolls. Opening the enlarged view must change neither the
    // position nor the chart, and both are compared below.
    const int before = offset();
    const QImage chart = image()->image();
    QTest::mouseDClick(image(), Qt::LeftButton, {}, at);
    QVERIFY(enlarged());
    QVERIFY(enlarged()->isVisible());
    QCOMPARE(enlarged()->entry(), entry);
    QVERIFY(enlarged()->windowTitle().contains(QStringLiteral("鹰")));
    QCOMPARE(enlarged()->findChild<QLabel *>(QStringLiteral("EnlargedPrint"))->text(), QStringLiteral("鹰"));
    QCOMPARE(enlarged()->findChild<QLabel *>(QStringLiteral("EnlargedReading"))->text(),
             QStringLiteral("yīng"));
    QCOMPARE(offset(), before);
    QCOMPARE(image()->image(), chart);
    QCOMPARE(list()->currentItem()->text(), QStringLiteral("Y"));

    // Another pair reuses the same window.
    const int other = index().neighbour(entry, 1);
    QTest::mouseDClick(image(), Qt::LeftButton, {}, index().at(other).cursive.center());
    // A second view would also make enlarged() ambiguous, since findChild() returns just one of
    // them.
    QCOMPARE(window->findChildren<EnlargedView *>().size(), 1);
    QCOMPARE(enlarged()->entry(), other);
}

void TestFinderWindow::doubleClickBesidePairsOpensNothing()
{
    // Chart A is short: below its last row there is only paper.
    QTest::mouseDClick(image(), Qt::LeftButton, {}, QPoint(300, image()->height() - 3));
    QVERIFY(!enlarged());
    QCOMPARE(offset(), 0);
}

void TestFinderWindow::hoverNamesReadingsAndTraditionalForms_data()
{
    // The "more" lines are compared exactly and in order, so these rows fix the tooltip's wording:
    // traditional forms joined by 、, then variants after ；, and on a line of its own what the
    // cursive glyph shows or why it is not used.
    QTest::addColumn<QString>("character");
    QTest::addColumn<QStringList>("readings"); // all of them, in any order
    QTest::addColumn<QStringList>("more");     // the lines after the first, exactly
    QTest::newRow("two readings, one traditional form")
        << u"长"_s << QStringList{u"cháng"_s, u"zhǎng"_s} << QStringList{u"繁体：長"_s};
    QTest::newRow("two traditional forms, drawn as one")
        << u"发"_s << QStringList{u"fā"_s, u"fà"_s} << QStringList{u"繁体：發、髮"_s, u"草书写作“發”"_s};
    QTest::newRow("the main sense's form first")
        << u"钟"_s << QStringList{u"zhōng"_s}
        << QStringList{u"繁体：鐘、鍾"_s, u"草书字库中的“钟”写作“鍾”，不宜用；图表里以灰色楷体代替。"_s};
    QTest::newRow("its own traditional form too")
        << u"面"_s << QStringList{u"miàn"_s}
        << QStringList{u"繁体：面、麵"_s, u"草书字库中的“面”写作“麵”，不宜用；图表里以灰色楷体代替。"_s};
    QTest::newRow("no form that is another character")
        << u"只"_s << QStringList{u"zhǐ"_s, u"zhī"_s}
        << QStringList{u"繁体：只、隻；异体：衹"_s, u"草书写作异体“衹”"_s};
    QTest::newRow("the standard form before the variant")
        << u"鳄"_s << QStringList{u"è"_s} << QStringList{u"繁体：鱷；异体：鰐"_s};
    QTest::newRow("a variant drawn") << u"锈"_s << QStringList{u"xiù"_s}
                                     << QStringList{u"繁体：鏽；异体：銹"_s, u"草书写作异体“銹”"_s};
    QTest::newRow("a single form the glyph shows")
        << u"为"_s << QStringList{u"wèi"_s, u"wéi"_s} << QStringList{u"繁体：為"_s, u"草书写作“為”"_s};
    // An empty list is a check too: a tooltip of one line leaves nothing after it, so a
    // superfluous line about forms would fail this row.
    QTest::newRow("no traditional form") << u"哀"_s << QStringList{u"āi"_s} << QStringList();
}

void TestFinderWindow::hoverNamesReadingsAndTraditionalForms()
{
    QFETCH(QString, character);
    QFETCH(QStringList, readings);
    QFETCH(QStringList, more);
    const int entry = entryOf(character);
    QVERIFY(entry >= 0);
    const QPoint at = showPair(entry);
    // Sent straight to the image, so the test need not move the pointer or wait out the hover
    // delay. The local position chooses the pair and the global one places the tip.
    QHelpEvent event(QEvent::ToolTip, at, image()->mapToGlobal(at));
    QApplication::sendEvent(image(), &event);
    QTRY_VERIFY(QToolTip::isVisible());
    // The tip may be rich text. Turning it into plain text drops the markup and leaves line breaks
    // as newlines, so that the lines can be compared as they are read.
    const QStringList lines = QTextDocumentFragment::fromHtml(QToolTip::text()).toPlainText().split(u'\n');
    // Hidden before the comparisons, because a failing one returns from the test and would leave
    // the tip up when the next test waits for its own.
    QToolTip::hideText();

    // The character, then its readings with the one of its chart first.
    const QStringList first = lines.value(0).split(u"  "_s);
    QCOMPARE(first.value(0), character);
    // value() gives an empty string where at() would assert, so a tip without readings fails the
    // comparison below and does not stop the program.
    const QStringList shown = first.value(1).split(u'、');
    // Compared as sets, since the order of the later readings is not fixed. The place of the first
    // one is checked separately below.
    QCOMPARE(QSet<QString>(shown.cbegin(), shown.cend()), QSet<QString>(readings.cbegin(), readings.cend()));
    const QString chartLetter = chartLetters().at(index().at(entry).chart - 1);
    // Decomposition splits a toned vowel into its base letter and the accent. For 鳄 the reading
    // "è" becomes "e" plus a grave accent, whose first unit in upper case is "E", the chart's
    // letter; without this "È" would not match.
    QCOMPARE(shown.first().normalized(QString::NormalizationForm_D).at(0).toUpper(), chartLetter.at(0));
    QCOMPARE(lines.mid(1), more);
}

void TestFinderWindow::hoverExplainsTheStandIn_data()
{
    QTest::addColumn<QString>("character");
    QTest::addColumn<QString>("note"); // the tooltip's last line
    QTest::newRow("the font has no glyph")
        << u"啰"_s << u"草书字库中没有“啰”的字形；图表里以灰色楷体代替。"_s;
    QTest::newRow("the font's glyph is the wrong traditional form")
        << u"钟"_s << u"草书字库中的“钟”写作“鍾”，不宜用；图表里以灰色楷体代替。"_s;
}

// A grey regular-script cell says why it is not cursive, in the same words as the enlarged view.
void TestFinderWindow::hoverExplainsTheStandIn()
{
    QFETCH(QString, character);
    QFETCH(QString, note);
    const int entry = entryOf(character);
    QVERIFY(entry >= 0 && index().at(entry).fallback);
    const QPoint at = showPair(entry);
    QHelpEvent event(QEvent::ToolTip, at, image()->mapToGlobal(at));
    QApplication::sendEvent(image(), &event);
    QTRY_VERIFY(QToolTip::isVisible());
    const QStringList lines = QTextDocumentFragment::fromHtml(QToolTip::text()).toPlainText().split(u'\n');
    QToolTip::hideText();
    QVERIFY(lines.first().startsWith(character));
    // The reason comes last, after any line about traditional forms, as for 钟, which has both. The
    // enlarged view's note is split in the same way and must end with the identical line.
    QCOMPARE(lines.last(), note);

    QTest::mouseDClick(image(), Qt::LeftButton, {}, at);
    QVERIFY(enlarged());
    QCOMPARE(enlarged()->findChild<QLabel *>(u"EnlargedNote"_s)->text().split(u'\n').last(), note);
}

void TestFinderWindow::hoverBesidePairsShowsTheViewsHint()
{
    const QPoint at(300, image()->height() - 3); // chart A ends in paper
    QHelpEvent event(QEvent::ToolTip, at, image()->mapToGlobal(at));
    QApplication::sendEvent(image(), &event);
    QTRY_VERIFY(QToolTip::isVisible());
    // Off the pairs, the tip is the chart view's own, the one that mentions Ctrl+F, so blank paper
    // still tells the user how to search.
    QCOMPARE(QToolTip::text(), view()->toolTip());
    QToolTip::hideText();
}

void TestFinderWindow::contextMenuOffersEnlargeAndFind()
{
    const int entry = entryOf(QStringLiteral("哀"));
    const QPoint at = index().at(entry).print.center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, image()->mapToGlobal(at));
    QApplication::sendEvent(image(), &event);
    // The menu is looked up directly after sendEvent(), which works because it opens without
    // blocking. With QMenu::exec() the call would not return until the menu had closed.
    auto *menu = view()->findChild<QMenu *>(QStringLiteral("FinderChartMenu"));
    QVERIFY(menu);
    const QList<QAction *> actions = menu->actions();
    // The count is checked first, since the fixed positions used below would be out of range in a
    // shorter menu. A new entry means updating both.
    QCOMPARE(actions.size(), 7);
    QCOMPARE(actions[0]->text(), QStringLiteral("放大查看“哀”"));
    QCOMPARE(actions[1]->text(), QStringLiteral("打印练习纸…")); // tried in tests/sheets
    QCOMPARE(actions[2]->text(), QStringLiteral("查找汉字…"));
    QCOMPARE(actions[2]->shortcut(), QKeySequence(QStringLiteral("Ctrl+F")));
    QCOMPARE(actions[3]->text(), QStringLiteral("手写识别…")); // tried in tests/finder (tst_drawing_pad)
    QCOMPARE(actions[3]->shortcut(), QKeySequence(QStringLiteral("Ctrl+D")));
    QCOMPARE(actions[4]->text(), QStringLiteral("识读作品…")); // tried in tests/reader (tst_reader_window)
    QCOMPARE(actions[4]->shortcut(), QKeySequence(QStringLiteral("Ctrl+O")));
    QVERIFY(actions[5]->isSeparator());
    // The window's choice of chart set, tried in tests/window (tst_chart_sets).
    QCOMPARE(actions[6]->text(), QStringLiteral("草书字体"));
    QVERIFY(actions[6]->menu());
    actions[0]->trigger();
    QVERIFY(enlarged());
    QCOMPARE(enlarged()->entry(), entry);
    // An open popup keeps taking mouse and key input, so it is closed before the test ends.
    menu->close();
}

void TestFinderWindow::enlargedFormIsLargeAndSharp()
{
    const int entry = entryOf(QStringLiteral("鹰"));
    QTest::mouseDClick(image(), Qt::LeftButton, {}, showPair(entry));
    // A window not yet exposed may not have its final size or pixel ratio, and both matter for the
    // grab below.
    QVERIFY(QTest::qWaitForWindowExposed(enlarged()));
    auto *glyph = enlarged()->findChild<QWidget *>(QStringLiteral("EnlargedGlyph"));
    QVERIFY(glyph->height() >= 320);

    // Drawn at the screen's own resolution from the outline, not an enlarged bitmap: the widget's pixels
    // are those of the outline filled straight into an image of that many pixels.
    const qreal scale = glyph->devicePixelRatioF();
    // The test expects a ratio of 2 when QT_SCALE_FACTOR is 2 and otherwise 1, an unset variable
    // reading as 0. Run it with one of these, since another ratio fails here.
    QCOMPARE(scale, qEnvironmentVariableIntValue("QT_SCALE_FACTOR") == 2 ? 2.0 : 1.0);
    // Both images use the same opaque format, so their pixels can be compared directly. At a ratio
    // of 2 the grab has twice the widget's width and height.
    const QImage shown = glyph->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(shown.size(), glyph->size() * scale);
    QImage direct(shown.size(), QImage::Format_RGB32);
    direct.fill(Qt::white);
    QPainter painter(&direct);
    paintOutline(painter, cursiveOutline(QStringLiteral("鹰")), QRectF(direct.rect()), Qt::black);
    // Ends the painting before the image is read below.
    painter.end();
    int differing = 0;
    int inked = 0;
    QRect ink;
    for (int y = 0; y < shown.height(); ++y) {
        for (int x = 0; x < shown.width(); ++x) {
            const int a = qGray(shown.pixel(x, y));
            // A difference of up to 8 grey levels is let through, which leaves room for small
            // variations in smoothing along the edges.
            if (qAbs(a - qGray(direct.pixel(x, y))) > 8)
                ++differing;
            if (a < 128) {
                ++inked;
                // Grows to the bounding box of the pixels darker than mid grey; joined to an empty
                // rectangle, the first pixel simply becomes the box.
                ink |= QRect(x, y, 1, 1);
            }
        }
    }
    // The allowance is a quarter of the width, not of the area: an image 400 pixels wide may have
    // 99 differing pixels. A scaled-up bitmap would blur the edges of the strokes and exceed it by
    // far.
    QVERIFY2(differing < shown.width() / 4, qPrintable(QString::number(differing)));
    // At least a fiftieth of the paper must be dark, so that two blank images cannot pass as
    // equal.
    QVERIFY(inked > shown.width() * shown.height() / 50);
    // Measured on the longer side, since a character may be wide or tall. The limit is 300 widget
    // pixels, hence 600 image pixels at a ratio of 2.
    QVERIFY2(std::max(ink.width(), ink.height()) >= 300 * scale, qPrintable(QString::number(ink.height())));
}

void TestFinderWindow::arrowKeysStepThroughChart()
{
    const int first = entryOf(QStringLiteral("阿"));
    QTest::mouseDClick(image(), Qt::LeftButton, {}, index().at(first).cursive.center());
    // This local hides the helper view() for the rest of the test, so below the name means the
    // enlarged view and not the chart view.
    EnlargedView *view = enlarged();
    QTRY_COMPARE(activeWindow(), static_cast<QWidget *>(view));
    // 阿 is the first pair of chart A, so Left has nowhere to go and must leave the entry as it is.
    QTest::keyClick(view, Qt::Key_Left);
    QCOMPARE(view->entry(), first);
    QTest::keyClick(view, Qt::Key_Right);
    QCOMPARE(view->entry(), first + 1);
    QTest::keyClick(view, Qt::Key_Right);
    QCOMPARE(view->entry(), first + 2);
    QTest::keyClick(view, Qt::Key_Left);
    QCOMPARE(view->entry(), first + 1);
    QCOMPARE(view->findChild<QLabel *>(QStringLiteral("EnlargedPrint"))->text(),
             index().at(first + 1).character);
    // The end of chart A stops the steps.
    int last = first;
    // neighbour() turns negative past the chart's end. Counting up by one is valid because the
    // pairs of a chart have consecutive entries, as the steps above have just shown.
    while (index().neighbour(last, 1) >= 0)
        ++last;
    // The window keeps its size for characters with and without a note.
    view->layout()->activate();
    // Taken after the layout is activated, so that a pending relayout is not mistaken for a change
    // of size. The loop does the same after each step.
    const QSize size = view->size();
    // Starts at first + 1 and presses Right three times more than needed. With first 0 and last 10
    // there are 12 presses: nine reach 10, and the other three must change nothing.
    for (int i = first + 1; i < last + 3; ++i) {
        QTest::keyClick(view, Qt::Key_Right);
        view->layout()->activate();
        QCOMPARE(view->size(), size);
    }
    QCOMPARE(view->entry(), last);
    QCOMPARE(index().at(last).chart, 1);
    QVERIFY(!view->findChild<QPushButton *>(QStringLiteral("EnlargedNext"))->isEnabled());
}

void TestFinderWindow::copyPutsImageOnClipboard_data()
{
    QTest::addColumn<bool>("white");
    QTest::newRow("transparent") << false;
    QTest::newRow("white") << true;
}

void TestFinderWindow::copyPutsImageOnClipboard()
{
    QFETCH(bool, white);
    QTest::mouseDClick(image(), Qt::LeftButton, {}, showPair(entryOf(QStringLiteral("鹰"))));
    EnlargedView *view = enlarged();
    QTRY_COMPARE(activeWindow(), static_cast<QWidget *>(view));
    // Set explicitly for both rows, so the result does not depend on the box's initial state.
    view->findChild<QCheckBox *>(QStringLiteral("EnlargedWhiteGround"))->setChecked(white);
    // Emptied first, so that an image left from an earlier row cannot pass for this copy. The same
    // is done before the button is tried.
    QGuiApplication::clipboard()->clear();
    QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);

    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    QVERIFY(data && data->hasImage());
    QImage pasted;
    // Reads the PNG bytes offered on the clipboard and not just the ready-made image, so the
    // transparency is checked in the data that another program would paste.
    QVERIFY(pasted.loadFromData(data->data(QStringLiteral("image/png")), "PNG"));
    QCOMPARE(pasted.size(), QSize(GlyphImageSize, GlyphImageSize));
    QCOMPARE(QGuiApplication::clipboard()->image().size(), pasted.size());
    // On white the picture carries no alpha channel at all, while the transparent one must have it
    // and be fully clear in the corner, where no stroke reaches.
    QCOMPARE(pasted.hasAlphaChannel(), !white);
    const QRgb corner = pasted.pixel(0, 0);
    QCOMPARE(qAlpha(corner), white ? 255 : 0);
    if (white)
        QCOMPARE(corner, qRgb(255, 255, 255));
    // Counts opaque pure black. qRgb() sets alpha to 255, so clear pixels, whose colour may also
    // be zero, and the smoothed edges are left out.
    int black = 0;
    for (int y = 0; y < pasted.height(); ++y)
        for (int x = 0; x < pasted.width(); ++x)
            black += pasted.pixel(x, y) == qRgb(0, 0, 0) ? 1 : 0;
    QVERIFY(black > GlyphImageSize * GlyphImageSize / 50);

    // The copy button does the same.
    QGuiApplication::clipboard()->clear();
    QTest::mouseClick(view->findChild<QPushButton *>(QStringLiteral("EnlargedCopy")), Qt::LeftButton);
    QCOMPARE(QGuiApplication::clipboard()->image().size(), pasted.size());
}

// A character the charts' hand lacks: the note says so, and the large paper shows the first hand that has
// it, named under it, ready to copy; a hand the user picks that lacks it leaves the paper empty in grey.
void TestFinderWindow::fallbackCharacterSaysSo()
{
    const int entry = entryOf(QStringLiteral("瞭"));
    QVERIFY(index().at(entry).fallback);
    QTest::mouseDClick(image(), Qt::LeftButton, {}, showPair(entry));
    QCOMPARE(enlarged()->entry(), entry);
    auto *note = enlarged()->findChild<QLabel *>(QStringLiteral("EnlargedNote"));
    QVERIFY(note->isVisible());
    QVERIFY2(note->text().contains(QStringLiteral("没有")), qPrintable(note->text()));
    // The picked hand and the shown hand are separate: the pick stays with the charts' hand
    // although the paper shows another one in its place.
    QCOMPARE(enlarged()->pickedHand(), chartHandKey());
    QString first;
    // Works out the expected hand independently, as the first in the order of cursiveHands() that
    // draws the character. Reordering the hands therefore changes what the view must show.
    for (const CursiveHand &hand : cursiveHands())
        if (first.isEmpty() && !handDrawnForm(hand.key, QStringLiteral("瞭")).isEmpty())
            first = hand.key;
    // Without this the test could pass for nothing: some hand must have 瞭, and it must not be the
    // charts' own.
    QVERIFY2(!first.isEmpty() && first != chartHandKey(), qPrintable(first));
    QCOMPARE(enlarged()->shownHand(), first);
    QVERIFY(enlarged()
                ->findChild<QLabel *>(QStringLiteral("EnlargedHandName"))
                ->text()
                .startsWith(handName(first)));
    QVERIFY(enlarged()->findChild<QPushButton *>(QStringLiteral("EnlargedCopy"))->isEnabled());
    QVERIFY(!enlarged()->formImage().isNull());

    // Picked by hand, a hand without the character says so on a paper with no black ink.
    const QString lacking = u"zhi-mang-xing"_s;
    // Confirms the premise before the hand is picked. If this font gained the character, another
    // lacking hand would have to be named here.
    QVERIFY(handDrawnForm(lacking, QStringLiteral("瞭")).isEmpty());
    enlarged()->pickHand(lacking);
    QCOMPARE(enlarged()->shownHand(), lacking);
    QVERIFY(!enlarged()->findChild<QPushButton *>(QStringLiteral("EnlargedCopy"))->isEnabled());
    QVERIFY(enlarged()->formImage().isNull());
    const QImage paper = enlarged()->findChild<QWidget *>(QStringLiteral("EnlargedGlyph"))->grab().toImage();
    int grey = 0;
    for (int y = 0; y < paper.height(); ++y) {
        for (int x = 0; x < paper.width(); ++x) {
            const int level = qGray(paper.pixel(x, y));
            // No pixel may be as dark as ink. The message is recognised by its grey, levels 101 to
            // 199, and more than 20 such pixels are needed, so a blank paper fails as well.
            QVERIFY(level > 100);
            grey += level < 200 ? 1 : 0;
        }
    }
    QVERIFY(grey > 20);
    enlarged()->pickHand(chartHandKey());
}

void TestFinderWindow::noteNamesTheFormShown_data()
{
    QTest::addColumn<QString>("character");
    QTest::addColumn<QString>("named"); // what the note must name; empty: no form named
    QTest::addColumn<bool>("drawn");

    QTest::newRow("drawn as its traditional form") << QStringLiteral("万") << QStringLiteral("“萬”") << true;
    QTest::newRow("drawn as itself") << QStringLiteral("表") << QString() << true;
    QTest::newRow("the font draws another character")
        << QStringLiteral("面") << QStringLiteral("“麵”") << false;
    QTest::newRow("the font draws a rare variant") << QStringLiteral("秋") << QStringLiteral("“龝”") << false;
    QTest::newRow("drawn as a variant, called one")
        << QStringLiteral("只") << QStringLiteral("异体“衹”") << true;
    QTest::newRow("the font draws a variant of the standard form")
        << QStringLiteral("锈") << QStringLiteral("草书写作异体“銹”") << true;
    QTest::newRow("the font draws another character's glyph")
        << QStringLiteral("苔") << QStringLiteral("“薹”") << false;
}

void TestFinderWindow::noteNamesTheFormShown()
{
    QFETCH(QString, character);
    QFETCH(QString, named);
    QFETCH(bool, drawn);
    const int entry = entryOf(character);
    QTest::mouseDClick(image(), Qt::LeftButton, {}, showPair(entry));
    QCOMPARE(enlarged()->entry(), entry);
    const QString note = enlarged()->findChild<QLabel *>(QStringLiteral("EnlargedNote"))->text();
    // Named forms stand in “ ” in the note, so the absence of an opening quotation mark shows that
    // no form is named.
    if (named.isEmpty())
        QVERIFY2(!note.contains(u'“'), qPrintable(note));
    else
        QVERIFY2(note.contains(named), qPrintable(note));
    // A stand-in on the chart is no form of the charts' hand: the paper shows another hand's.
    QCOMPARE(enlarged()->shownHand() == chartHandKey(), drawn);
    QVERIFY(!enlarged()->formImage().isNull());
    QCOMPARE(index().at(entry).fallback, !drawn);
}

void TestFinderWindow::saveWritesPng()
{
    QTest::mouseDClick(image(), Qt::LeftButton, {}, showPair(entryOf(QStringLiteral("书"))));
    // The folder and its contents are removed when dir goes out of scope, also when a check fails
    // and returns early.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("书.png"));
    enlarged()->saveFormTo(path);
    QImage saved;
    QVERIFY(saved.load(path, "PNG"));
    QCOMPARE(saved.size(), QSize(GlyphImageSize, GlyphImageSize));
    // A failed save is reported by an AppError and not by a return value. The parent folders are
    // not created, so a path through missing ones is a dependable way to make it fail; reaching
    // QFAIL means that nothing was thrown.
    try {
        enlarged()->saveFormTo(dir.filePath(QStringLiteral("no/such/folder/书.png")));
        QFAIL("saved into a missing folder");
    } catch (const AppError &e) {
        QVERIFY(e.message().contains(QStringLiteral("无法保存")));
    }
}

void TestFinderWindow::wheelOverEnlargedViewLeavesChart()
{
    const int entry = entryOf(QStringLiteral("鹰"));
    QTest::mouseDClick(image(), Qt::LeftButton, {}, showPair(entry));
    QVERIFY(QTest::qWaitForWindowExposed(enlarged()));
    // Read once the enlarged view is up, so that only the wheel can account for a difference.
    const int before = offset();
    wheelOver(enlarged()->findChild<QWidget *>(QStringLiteral("EnlargedGlyph")));
    QCOMPARE(offset(), before);
    // Over the find box the window's own rule holds: every turn in the window moves the chart.
    pressCtrlF();
    type(QStringLiteral("ying"));
    // The chart was left at 鹰, in the middle of Y, so there is still room below for a downward
    // turn to raise the offset.
    wheelOver(matches());
    QVERIFY(offset() > before);
}

void TestFinderWindow::ctrlEnterOpensEnlargedView()
{
    pressCtrlF();
    type(QStringLiteral("鷹"));
    QTest::keyClick(edit(), Qt::Key_Return, Qt::ControlModifier);
    QCOMPARE(list()->currentItem()->text(), QStringLiteral("Y"));
    QVERIFY(enlarged() && enlarged()->isVisible());
    // The traditional 鷹 was typed, but the view holds the entry of the simplified 鹰, under which
    // the pair is indexed.
    QCOMPARE(enlarged()->entry(), entryOf(QStringLiteral("鹰")));
}

// Every hand that has the character, the classical one first, each named with the form it draws; the
// others in one line.
void TestFinderWindow::enlargedListsEveryHand_data()
{
    QTest::addColumn<QString>("character");
    // Each string is a thumbnail's text: the hand's name, a space and the form it draws in
    // quotation marks. The forms differ between hands, as with 書 and 书 in the first row.
    QTest::addColumn<QStringList>("shown"); // hand and form, in order
    QTest::addColumn<QStringList>("lacking");

    const QString kouzan = u"衡山毛笔草书"_s, liu = u"刘建毛草"_s, gyosho = u"衡山毛笔行书"_s,
                  aoyagi = u"青柳疏石"_s, zhi = u"志莽行书"_s, long_ = u"龙藏体"_s;
    QTest::newRow("a traditional form in the Japanese hands")
        << u"书"_s << QStringList{kouzan + u" “書”"_s, liu + u" “书”"_s, gyosho + u" “書”"_s,
                                  aoyagi + u" “書”"_s, zhi + u" “书”"_s, long_ + u" “书”"_s}
        << QStringList();
    // The chart's hand is missing from the shown list here although its font has a glyph for 面:
    // one that draws another character counts as lacking it.
    QTest::newRow("the chart's hand draws another character")
        << u"面"_s
        << QStringList{kouzan + u" “面”"_s, gyosho + u" “面”"_s, aoyagi + u" “面”"_s, zhi + u" “面”"_s,
                       long_ + u" “面”"_s}
        << QStringList{liu};
    QTest::newRow("no hand has it") << u"啰"_s << QStringList()
                                    << QStringList{kouzan, liu, gyosho, aoyagi, zhi, long_};
}

void TestFinderWindow::enlargedListsEveryHand()
{
    QFETCH(QString, character);
    QFETCH(QStringList, shown);
    QFETCH(QStringList, lacking);
    QTest::mouseDClick(image(), Qt::LeftButton, {}, showPair(entryOf(character)));
    QVERIFY(QTest::qWaitForWindowExposed(enlarged()));
    QStringList thumbs;
    // This finds the other buttons too, such as copy and next, so they are sorted out by name
    // prefix. The order compared is that of the object tree, not of positions on the screen.
    for (auto *thumb : enlarged()->findChildren<QAbstractButton *>()) {
        // Thumbnails that exist but are hidden for this character are skipped; they belong to the
        // hands named in the line below the row.
        if (thumb->objectName().startsWith(u"EnlargedHand-"_s) && thumb->isVisible())
            thumbs << thumb->text();
    }
    QCOMPARE(thumbs, shown);
    // The names are joined by 、 and followed by 无此字, so for 面 the line reads 刘建毛草无此字. It is empty
    // when no hand lacks the character.
    const QString missing = enlarged()->findChild<QLabel *>(u"EnlargedMissing"_s)->text();
    if (lacking.isEmpty())
        QCOMPARE(missing, QString());
    else
        QCOMPARE(missing, lacking.join(u'、') + u"无此字"_s);
}

// A click on a hand shows it large, and copy and save take its form; a hand lacking the next character
// says so and offers nothing to copy.
void TestFinderWindow::copyAndSaveUseThePickedHand()
{
    QTest::mouseDClick(image(), Qt::LeftButton, {}, showPair(entryOf(u"书"_s)));
    QVERIFY(QTest::qWaitForWindowExposed(enlarged()));
    QCOMPARE(enlarged()->pickedHand(), chartHandKey());
    // Kept from before the click, so that the picked hand's form can later be shown to be a
    // different picture.
    const QImage chartForm = enlarged()->formImage();
    QCOMPARE(chartForm, outlineImage(cursiveOutline(u"书"_s), false));
    auto *kouzan = enlarged()->findChild<QAbstractButton *>(u"EnlargedHand-kouzan-sousyo"_s);
    QTest::mouseClick(kouzan, Qt::LeftButton);
    QCOMPARE(enlarged()->pickedHand(), u"kouzan-sousyo"_s);
    QVERIFY(kouzan->isChecked());
    // Built from 書, not from the 书 that was looked up, because this hand draws the traditional
    // form.
    const QImage expected = outlineImage(handOutline(u"kouzan-sousyo"_s, u"書"_s), false);
    QCOMPARE(enlarged()->formImage(), expected);
    // If both hands gave the same picture, the checks of copy and save would prove nothing about
    // the pick.
    QVERIFY(expected != chartForm);
    QCOMPARE(enlarged()->findChild<QLabel *>(u"EnlargedHandName"_s)->text(), u"衡山毛笔草书 · 写作“書”"_s);

    QGuiApplication::clipboard()->clear();
    QTest::keyClick(enlarged(), Qt::Key_C, Qt::ControlModifier);
    // The clipboard and the PNG reader may return another pixel format, so both are converted to
    // ARGB32 before the comparison. PNG is lossless, so the pixels must match exactly.
    QCOMPARE(QGuiApplication::clipboard()->image().convertToFormat(QImage::Format_ARGB32), expected);
    QTemporaryDir dir;
    const QString path = dir.filePath(u"书.png"_s);
    enlarged()->saveFormTo(path);
    QImage saved;
    QVERIFY(saved.load(path, "PNG"));
    QCOMPARE(saved.convertToFormat(QImage::Format_ARGB32), expected);

    // 啰 is in no hand: the pick stays, the paper says the hand lacks it, nothing to copy.
    QTest::mouseDClick(image(), Qt::LeftButton, {}, showPair(entryOf(u"啰"_s)));
    QCOMPARE(enlarged()->pickedHand(), u"kouzan-sousyo"_s);
    QVERIFY(enlarged()->formImage().isNull());
    QVERIFY(!enlarged()->findChild<QPushButton *>(u"EnlargedCopy"_s)->isEnabled());
}

// A window given damaged tables: the find box says so, finding, enlarging and drawing do nothing, and
// the chart page works as before.
void TestFinderWindow::damagedTablesAreSaidAndNothingBreaks()
{
    // The same bytes are returned for whichever table is asked for. The data is declared before
    // the window and so destroyed after it.
    const CharacterData damaged([](const QString &) { return QByteArray("# index\n草\tcǎo\n"); });
    MainWindow other(damaged);
    other.show();
    QVERIFY(QTest::qWaitForWindowExposed(&other));
    // The window opened by init() is active at this point. Without the switch the keys below would
    // go to its focused widget and not to this window.
    other.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&other));
    auto *chart = findControl<ChartWidget>(&other, "chartImage");
    QCOMPARE(chart->image().size(), QSize(694, 243)); // chart A, as always

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F, Qt::ControlModifier);
    auto *note = findControl<QLabel>(&other, "FinderNote");
    // Opened by a shortcut, the note may appear slightly later, hence the retry.
    QTRY_VERIFY(note->isVisible());
    QVERIFY2(note->text().startsWith(u"查字数据损坏："_s), qPrintable(note->text()));
    auto *find = findControl<QLineEdit>(&other, "FinderEdit");
    QInputMethodEvent commit;
    commit.setCommitString(u"草"_s);
    QApplication::sendEvent(find, &commit);
    // The list must be hidden and not just empty, since the note takes its place.
    QVERIFY(!findControl<QListWidget>(&other, "FinderMatches")->isVisible());
    QTest::keyClick(find, Qt::Key_Return);

    QTest::mouseDClick(chart, Qt::LeftButton, Qt::NoModifier, QPoint(40, 40));
    QVERIFY(!other.findChild<EnlargedView *>());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_D, Qt::ControlModifier);
    auto *pad = other.findChild<QWidget *>(u"DrawingPad"_s);
    // The drawing pad still opens on Ctrl+D although there are no tables to search in; opening it
    // must not disturb the chart, which stays at 1.
    QVERIFY(pad && pad->isVisible());
    QCOMPARE(other.chartPage()->shownChart(), 1);
    // The damage is told in the find box's note and must not also turn up among the errors that
    // the test base collects.
    QVERIFY(errors.isEmpty());
}

// With the chart view focused, the keys move the chart; a pair found opens large with Enter or Space, and
// the Menu key or Shift+F10 opens the chart's menu there.
void TestFinderWindow::chartByKeyboardAlone_data()
{
    // Keys and modifiers travel as plain integers, which Qt Test can store and print without
    // further registration, and are cast back where they are used.
    QTest::addColumn<int>("menuKey");
    QTest::addColumn<int>("menuModifiers");
    QTest::addColumn<int>("openKey");
    QTest::newRow("Menu key, Enter") << int(Qt::Key_Menu) << int(Qt::NoModifier) << int(Qt::Key_Return);
    QTest::newRow("Shift+F10, Space") << int(Qt::Key_F10) << int(Qt::ShiftModifier) << int(Qt::Key_Space);
}

void TestFinderWindow::chartByKeyboardAlone()
{
    QFETCH(int, menuKey);
    QFETCH(int, menuModifiers);
    QFETCH(int, openKey);
    // The index of the letter is used directly as the row, since both count from 0; a chart number
    // would be one more. S is longer than the view, so there is something to scroll.
    list()->setCurrentRow(chartLetters().indexOf(u"S"_s));
    list()->setFocus();
    QTest::keyClick(list(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), view());
    QTest::keyClick(view(), Qt::Key_PageDown);
    QCOMPARE(offset(), view()->verticalScrollBar()->pageStep());
    QTest::keyClick(view(), Qt::Key_Down);
    // Page Down moved by one page step, and Down adds 8 pixels to that, so the view scrolls and
    // the key does not walk through the pairs.
    QCOMPARE(offset(), view()->verticalScrollBar()->pageStep() + 8);
    QTest::keyClick(view(), Qt::Key_End);
    QCOMPARE(offset(), view()->largestOffset());
    QTest::keyClick(view(), Qt::Key_Home);
    QCOMPARE(offset(), 0);
    QTest::keyClick(view(), Qt::Key(openKey)); // nothing found yet: nothing opens
    QVERIFY(!enlarged());

    pressCtrlF();
    type(u"书"_s);
    QTest::keyClick(edit(), Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), view()); // the box had been opened from the chart view
    const int entry = entryOf(u"书"_s);
    QTest::keyClick(view(), Qt::Key(menuKey), Qt::KeyboardModifiers(menuModifiers));
    auto *menu = view()->findChild<QMenu *>(u"FinderChartMenu"_s);
    // Retried, since the menu may become visible only after further events.
    QTRY_VERIFY(menu && menu->isVisible());
    QCOMPARE(menu->actions().front()->text(), u"放大查看“书”"_s);
    // No pointer position comes with the keyboard, so the menu has to be placed by the found pair;
    // its corner must lie within the visible part of the chart.
    QVERIFY(QRect(view()->viewport()->mapToGlobal(QPoint(0, 0)), view()->viewport()->size())
                .contains(menu->pos()));
    menu->close();
    // The menu is deleted after closing, so it is searched for again here. The earlier pointer may
    // be dangling by now and must not be used.
    QTRY_VERIFY(!view()->findChild<QMenu *>(u"FinderChartMenu"_s));

    view()->setFocus();
    // The found pair outlives the menu: the same key that opened nothing before the search now
    // opens its entry.
    QTest::keyClick(view(), Qt::Key(openKey));
    QVERIFY(enlarged());
    QCOMPARE(enlarged()->entry(), entry);
}

// The test class is declared in a source file with Q_OBJECT, so the generated moc code has to be
// included after it; without that its slots and signals machinery would not link.
QUILLORY_TEST_MAIN(TestFinderWindow)
#include "tst_finder_window.moc"
