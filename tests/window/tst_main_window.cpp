/*
 * Drives the main window as a user would, with keys, list choices and scroll bar actions, and
 * checks its frame, its focus, the chart on screen and the scroll offset. Choosing a letter puts a
 * chart into the image, which several tests compare with what loadChart returns for the same chart
 * number. Functions ending in _data fill the rows that Qt Test feeds, one at a time, to the
 * function named without that ending. The type-ahead tests run on a clock moved by hand, so a
 * pause between keys costs no real time.
 */
#include "charts/chart_catalogue.h"
#include "support/window_test.h"
#include "ui/chart_page.h"
#include "viewer/chart_view.h"
#include "viewer/chart_widget.h"
#include "viewer/letter_list.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>

// Each test gets a fresh window; the clock of the letter list is the test's own.
class TestMainWindow : public WindowTest {
    Q_OBJECT
private:
    // In milliseconds. One test object runs all the tests, so the value carries over from test to
    // test; it only ever grows, and the clock never runs backwards.
    qint64 now = 10'000;

    void prepareWindow() override
    {
        // The lambda reads the member at each call, so a later change to it counts at once,
        // without setting the clock again.
        list()->setClock([this] { return now; });
    }
    // Moves the clock before each key, the first included: from 10000, "sh" with a pause of 100
    // sends s at 10100 and h at 10200.
    void type(const QString &keys, qint64 pauseMs)
    {
        for (const QChar key : keys) {
            now += pauseMs;
            // Backspace goes by its key code, the rest as characters. toLatin1 gives a zero
            // character for anything outside Latin-1, so the rows must keep to that range.
            if (key == u'\b')
                QTest::keyClick(list(), Qt::Key_Backspace);
            else
                QTest::keyClick(list(), key.toLatin1());
        }
    }

private slots:
    void frame();
    void startsWithChartAAndNoSelection();
    void focusStartsOnExitAndEnterCloses_data();
    void focusStartsOnExitAndEnterCloses();
    void tabOrder();
    void ctrlTabSwitchesPages();
    void chartSizesAndLargestOffsets_data();
    void chartSizesAndLargestOffsets();
    void everyChartLoadsByArrowKeys();
    void offsetKeptOrClamped_data();
    void offsetKeptOrClamped();
    void scrollBarSteps();
    void typeAhead_data();
    void typeAhead();
    void chartShownAnnouncesTheChartOnScreen();
};

void TestMainWindow::frame()
{
    // The two literals join at compile time, so the version macro has to expand to a quoted
    // string.
    QCOMPARE(window->windowTitle(), QStringLiteral("Quillory" QUILLORY_VERSION));
    QCOMPARE(window->size(), QSize(879, 693));
    // Equal minimum and maximum sizes are what keeps the user from resizing the window.
    QCOMPARE(window->minimumSize(), window->maximumSize());
    const Qt::WindowFlags flags = window->windowFlags();
    QVERIFY(flags & Qt::WindowMinimizeButtonHint);
    QVERIFY(flags & Qt::WindowCloseButtonHint);
    QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));

    auto *pages = child<QTabWidget>("pages");
    QCOMPARE(pages->count(), 3);
    QCOMPARE(pages->tabText(0), QStringLiteral("常用汉字草书写法查询"));
    QCOMPARE(pages->tabText(1), QStringLiteral("草书"));
    QCOMPARE(pages->tabText(2), QStringLiteral("关于"));
    QCOMPARE(pages->widget(1)->objectName(), QStringLiteral("essayTab"));

    // Buttons left to right: donate, update, exit.
    const auto *donate = child<QPushButton>("donateButton");
    const auto *update = child<QPushButton>("updateButton");
    const auto *exit = child<QPushButton>("quitButton");
    QCOMPARE(donate->text(), QStringLiteral("向TA捐助"));
    QCOMPARE(update->text(), QStringLiteral("软件更新"));
    QCOMPARE(exit->text(), QStringLiteral("退出"));
    // x() counts from the parent's left edge, so this order means something only while the three
    // buttons share a parent.
    QVERIFY(donate->x() < update->x() && update->x() < exit->x());

    auto *status = child<QStatusBar>("statusBar");
    // QRect::bottom() is top plus height minus one, so 692 is the last pixel row of a window 693
    // high.
    QCOMPARE(status->geometry().bottom(), 692);
    QVERIFY(!status->isSizeGripEnabled());
    // Its wording is checked with the information pages.
    QCOMPARE(status->findChild<QLabel *>(), child<QLabel>("statusNote"));
}

void TestMainWindow::startsWithChartAAndNoSelection()
{
    QCOMPARE(list()->count(), 22);
    QCOMPARE(list()->selectedItems().size(), 0);
    // Chart A is on screen although no row is selected; the size is the one in the row for A of
    // chartSizesAndLargestOffsets_data.
    QCOMPARE(image()->image().size(), QSize(694, 243));
    QCOMPARE(image()->pos(), QPoint(3, -2));
    QCOMPARE(offset(), 0);
}

void TestMainWindow::focusStartsOnExitAndEnterCloses_data()
{
    QTest::addColumn<int>("key");
    QTest::newRow("Enter") << int(Qt::Key_Return);
    QTest::newRow("space") << int(Qt::Key_Space);
}

void TestMainWindow::focusStartsOnExitAndEnterCloses()
{
    QFETCH(int, key);
    window->activateWindow();
    // Activation may reach the window late, so the focus is polled. A key sent before it arrives
    // would have no focus widget to go to.
    QTRY_COMPARE(QApplication::focusWidget(), child<QWidget>("quitButton"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
    QTRY_VERIFY(!window->isVisible());
}

void TestMainWindow::tabOrder()
{
    window->activateWindow();
    QTRY_COMPARE(QApplication::focusWidget(), child<QWidget>("quitButton"));
    // The full round, starting after the exit button and ending on it again, so eight Tabs also
    // prove that the chain closes.
    const QStringList expected = {"updateButton",    "pages",        "letterList",
                                  "chartView",       "donateButton", "onlineEditionLink",
                                  "handicraftsLink", "quitButton"};
    for (const QString &name : expected) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget *focus = QApplication::focusWidget();
        // The page control takes the focus on its tab bar.
        const QString got =
            qobject_cast<QTabBar *>(focus) ? focus->parentWidget()->objectName() : focus->objectName();
        QCOMPARE(got, name);
    }
}

void TestMainWindow::ctrlTabSwitchesPages()
{
    auto *pages = child<QTabWidget>("pages");
    list()->setFocus();
    QTest::keyClick(list(), Qt::Key_Tab, Qt::ControlModifier);
    QCOMPARE(pages->currentIndex(), 1);
    // The page change may leave no widget with the focus; the key then goes to the page control
    // itself.
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : pages, Qt::Key_Tab,
                    Qt::ControlModifier);
    QCOMPARE(pages->currentIndex(), 2);
    // From the last of the three pages forward wraps to the first, and the step back below wraps
    // from the first to the last.
    QTest::keyClick(pages, Qt::Key_Tab, Qt::ControlModifier);
    QCOMPARE(pages->currentIndex(), 0);
    QTest::keyClick(pages, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(pages->currentIndex(), 2);
}

// The largest offset is the image height less the 2 pixels it sits above the view's top and the
// 483 of the viewport: 2015 - 2 - 483 = 1530 for Z, 563 - 2 - 483 = 78 for N. A negative result
// counts as 0, as for E.
void TestMainWindow::chartSizesAndLargestOffsets_data()
{
    QTest::addColumn<QString>("letter");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("largest");
    QTest::newRow("A") << "A" << QSize(694, 243) << 0;
    QTest::newRow("E, no scroll bar") << "E" << QSize(682, 154) << 0;
    QTest::newRow("N") << "N" << QSize(689, 563) << 78;
    QTest::newRow("R, just short of the view") << "R" << QSize(689, 364) << 0;
    QTest::newRow("Z, the largest") << "Z" << QSize(692, 2015) << 1530;
}

void TestMainWindow::chartSizesAndLargestOffsets()
{
    QFETCH(QString, letter);
    QFETCH(int, largest);
    choose(letter);
    QFETCH(QSize, size);
    QCOMPARE(image()->image().size(), size);
    QCOMPARE(view()->largestOffset(), largest);
    // The bar must show exactly when there is something to scroll. Its visibility is polled, since
    // it may follow the new chart with a delay.
    QTRY_COMPARE(view()->verticalScrollBar()->isVisible(), largest > 0);
    QVERIFY(!view()->horizontalScrollBar()->isVisible());
}

// Walks the list from top to bottom. Comparing with the previous image catches a chart that stayed
// on screen, and comparing with loadChart catches a wrong one.
void TestMainWindow::everyChartLoadsByArrowKeys()
{
    list()->setFocus();
    QTest::keyClick(list(), Qt::Key_Home);
    QCOMPARE(list()->currentRow(), 0);
    QImage previous = image()->image();
    for (int row = 1; row < ChartCount; ++row) {
        QTest::keyClick(list(), Qt::Key_Down);
        QCOMPARE(list()->currentRow(), row);
        QVERIFY2(image()->image() != previous, qPrintable(chartLetters().at(row)));
        // Rows count from 0 and charts from 1, hence the added one.
        QCOMPARE(image()->image(), loadChart(row + 1));
        previous = image()->image();
    }
}

// A new chart keeps the old offset as far as its own largest offset allows: 1530 on Z becomes 760
// on B, and 1400 on Y becomes 0 on E, which has nothing to scroll.
void TestMainWindow::offsetKeptOrClamped_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<int>("scrolled");
    QTest::addColumn<QString>("to");
    QTest::addColumn<int>("kept");
    QTest::newRow("Z 300 down, then S keeps 300") << "Z" << 300 << "S" << 300;
    QTest::newRow("Y far down, then E shows its top") << "Y" << 1400 << "E" << 0;
    QTest::newRow("Z at the end, then B clamps to its end") << "Z" << 1530 << "B" << 760;
}

void TestMainWindow::offsetKeptOrClamped()
{
    QFETCH(QString, from);
    QFETCH(int, scrolled);
    QFETCH(QString, to);
    QFETCH(int, kept);
    choose(from);
    view()->verticalScrollBar()->setValue(scrolled);
    choose(to);
    QCOMPARE(offset(), kept);
}

void TestMainWindow::scrollBarSteps()
{
    choose(QStringLiteral("Z"));
    QScrollBar *bar = view()->verticalScrollBar();
    bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    QCOMPARE(bar->value(), 8);
    bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
    // A page is the full height of the viewport, so the bar stands at 8 + 483 = 491.
    QCOMPARE(bar->value(), 8 + view()->viewport()->height());
    QCOMPARE(view()->viewport()->height(), 483);
}

// The last column counts rowChosen signals, not changes of selection: "ee" with a pause of 600
// chooses E twice. After a pause of 100, h joins the s before it, matches no entry, and leaves S
// chosen with a single load.
void TestMainWindow::typeAhead_data()
{
    // "\b" stands for Backspace.
    QTest::addColumn<QString>("keys");
    QTest::addColumn<int>("pauseMs");
    QTest::addColumn<QString>("selected");
    QTest::addColumn<int>("loads");
    QTest::newRow("e selects E") << "e" << 0 << "E" << 1;
    QTest::newRow("e again after a pause reloads") << "ee" << 600 << "E" << 2;
    QTest::newRow("s then h quickly leaves S") << "sh" << 100 << "S" << 1;
    QTest::newRow("late backspace selects A") << "s\b" << 600 << "A" << 2;
    QTest::newRow("quick backspace empties to A") << "s\b" << 100 << "A" << 2;
    QTest::newRow("a letter without entry changes nothing") << "o" << 0 << "" << 0;
    QTest::newRow("upper case too") << "Y" << 0 << "Y" << 1;
}

void TestMainWindow::typeAhead()
{
    QFETCH(QString, keys);
    QFETCH(int, pauseMs);
    QFETCH(QString, selected);
    QFETCH(int, loads);
    int chosen = 0;
    // Connected before the first key, so the count covers the typed keys alone.
    connect(list(), &LetterList::rowChosen, this, [&chosen] { ++chosen; });
    list()->setFocus();
    type(keys, pauseMs);
    QCOMPARE(chosen, loads);
    if (selected.isEmpty()) {
        QCOMPARE(list()->selectedItems().size(), 0);
        // With nothing chosen, the image must still have the size of chart A from the start.
        QCOMPARE(image()->image().size(), QSize(694, 243));
    } else {
        QCOMPARE(list()->currentItem()->text(), selected);
        QCOMPARE(image()->image(), loadChart(chartLetters().indexOf(selected) + 1));
    }
}

// Records each announced number together with whether the image already matched it, so a signal
// sent before the new chart is in place fails the test.
void TestMainWindow::chartShownAnnouncesTheChartOnScreen()
{
    QCOMPARE(window->chartPage()->shownChart(), 1);
    QList<int> announced;
    QList<bool> onScreen;
    connect(window->chartPage(), &ChartPage::chartShown, this, [&](int chart) {
        announced.append(chart);
        onScreen.append(image()->image() == loadChart(chart));
    });
    // Z is chart 22, the last; Up then gives Y, 21. selectLetter takes chart numbers from 1, so 5
    // is E, and 0 and 23 lie just outside the range and change nothing.
    choose(QStringLiteral("Z"));
    list()->setFocus();
    QTest::keyClick(list(), Qt::Key_Up);
    window->chartPage()->selectLetter(5);
    window->chartPage()->selectLetter(5); // selected already: nothing loads again
    window->chartPage()->selectLetter(0); // no such chart
    window->chartPage()->selectLetter(23);
    QCOMPARE(announced, QList<int>({22, 21, 5}));
    QCOMPARE(onScreen, QList<bool>({true, true, true}));
    QCOMPARE(window->chartPage()->shownChart(), 5);
    QCOMPARE(list()->currentItem()->text(), QStringLiteral("E"));

    // A letter typed again after the pause loads its chart again, and says so.
    now += 600;
    QTest::keyClick(list(), 'e');
    QCOMPARE(announced, QList<int>({22, 21, 5, 5}));
}

QUILLORY_TEST_MAIN(TestMainWindow)
#include "tst_main_window.moc"
