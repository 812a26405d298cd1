/*
 * Failures in the classical set, met from two sides: switching to it while the default chart of a
 * letter is up, and choosing a letter when it is already shown. Each test starts with a fresh,
 * active window from init(), records the picture before the failing step, and then expects one
 * error with picture, chart number and set unchanged. The switching test goes on to a whole chart
 * to show that the failure does not block later switches.
 */
#include "charts/chart_catalogue.h"
#include "hands/hands.h"
#include "support/window_test.h"
#include "ui/chart_page.h"
#include "viewer/chart_view.h"
#include "viewer/chart_widget.h"
#include "viewer/letter_list.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QScrollBar>

using namespace Qt::StringLiterals;

namespace {
const QString Liu = u"liu-jian-mao-cao"_s;
const QString Kouzan = u"kouzan-sousyo"_s;
} // namespace

// Runs against a build whose default charts are whole and whose classical set lacks chart 5 (E) and
// holds a damaged chart 6 (F).
class TestChartSetFailures : public WindowTest {
    Q_OBJECT
private:
    QLabel *caption() const { return child<QLabel>("chartHandCaption"); }
    QAction *setAction(const QString &set) const { return child<QAction>(("ChartSet-" + set).toLatin1()); }
    // Takes no target: it asks for whichever set is not on screen. After a failed switch the
    // default set is still shown, so a second call aims at the classical set again.
    void switchSet(const QString &how)
    {
        if (how == u"shortcut")
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_H, Qt::ControlModifier);
        else
            setAction(window->chartPage()->shownChartSet() == Liu ? Kouzan : Liu)->trigger();
    }

private slots:
    void init();
    void failedSwitchKeepsChartAndSet_data();
    void failedSwitchKeepsChartAndSet();
    void failedLetterKeepsTheClassicalChart();
};

void TestChartSetFailures::init()
{
    openWindow();
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    // The shortcut is sent to the focus widget, which is null until the window is active and focus
    // has settled.
    QTRY_COMPARE(QApplication::focusWidget(), child<QWidget>("quitButton"));
}

void TestChartSetFailures::failedSwitchKeepsChartAndSet_data()
{
    QTest::addColumn<QString>("letter");
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("error"); // empty: the decoder's message, which names the CRC
    // clang-format off
    QTest::newRow("missing chart, by Ctrl+H")  << "E" << "shortcut" << "Resource kouzan-sousyo/PngImage_5 not found.";
    QTest::newRow("damaged chart, by the menu") << "F" << "menu"     << "";
    // clang-format on
}

void TestChartSetFailures::failedSwitchKeepsChartAndSet()
{
    QFETCH(QString, letter);
    QFETCH(QString, how);
    QFETCH(QString, error);
    choose(letter);
    // Charts count from 1 and list rows from 0: E is row 4, chart 5.
    const int chart = chartLetters().indexOf(letter) + 1;
    QCOMPARE(window->chartPage()->shownChart(), chart);
    // Scrolled to the very end, where both a reset to the top and a clamp to a shorter picture
    // would change the offset.
    view()->verticalScrollBar()->setValue(view()->largestOffset());
    const int scrolled = offset();
    const QImage before = image()->image();
    QSignalSpy setShown(window->chartPage(), &ChartPage::chartSetShown);

    switchSet(how);
    QCOMPARE(errors.size(), 1);
    if (!error.isEmpty())
        QCOMPARE(errors.first(), error);
    else
        QVERIFY2(errors.first().contains(u"CRC", Qt::CaseInsensitive), qPrintable(errors.first()));
    // Emptied so that the later successful switch can be checked against an empty list.
    errors.clear();
    QCOMPARE(window->chartPage()->shownChartSet(), Liu);
    QCOMPARE(image()->image(), before);
    QCOMPARE(offset(), scrolled);
    QCOMPARE(window->chartPage()->shownChart(), chart);
    QCOMPARE(caption()->text(), u"草书：刘建毛草"_s);
    // Triggering a checkable action changes its mark before its handlers run, so after a failure
    // the mark has to return to the set still shown.
    QVERIFY(setAction(Liu)->isChecked());
    QVERIFY(!setAction(Kouzan)->isChecked());
    QCOMPARE(setShown.count(), 0);

    // The program goes on: on another letter the classical set loads as usual.
    choose(u"Z"_s);
    switchSet(how);
    QCOMPARE(errors, QStringList());
    QCOMPARE(window->chartPage()->shownChartSet(), Kouzan);
    QCOMPARE(image()->image(), loadChart(Kouzan, 22));
    // The same spy covers both attempts: 0 after the failure and 1 now, so only the successful
    // switch is announced.
    QCOMPARE(setShown.count(), 1);
}

// In the classical set a letter whose chart is missing keeps the chart on screen, and the set.
void TestChartSetFailures::failedLetterKeepsTheClassicalChart()
{
    choose(u"Z"_s);
    window->chartPage()->showChartSet(Kouzan);
    const QImage before = image()->image();
    // Makes sure the classical chart is really up; otherwise the comparison after the failure
    // would prove nothing about this set.
    QCOMPARE(before, loadChart(Kouzan, 22));
    QSignalSpy chartShown(window->chartPage(), &ChartPage::chartShown);
    choose(u"E"_s);
    // Comparing the whole list checks the text and that there is just one message.
    QCOMPARE(errors, QStringList{u"Resource kouzan-sousyo/PngImage_5 not found."_s});
    errors.clear();
    QCOMPARE(image()->image(), before);
    QCOMPARE(window->chartPage()->shownChart(), 22);
    QCOMPARE(window->chartPage()->shownChartSet(), Kouzan);
    QCOMPARE(chartShown.count(), 0);
}

QUILLORY_TEST_MAIN(TestChartSetFailures)
#include "tst_chart_set_failures.moc"
