#include "charts/chart_catalogue.h"
#include "finder/enlarged_view.h"
#include "hands/cursive_glyph.h"
#include "hands/hands.h"
#include "index/character_index.h"
#include "png/pixel_buffers.h"
#include "support/program_data.h"
#include "support/window_test.h"
#include "ui/chart_page.h"
#include "viewer/chart_view.h"
#include "viewer/chart_widget.h"
#include "viewer/letter_list.h"

#include <QAbstractButton>
#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <QTabWidget>
#include <QTextDocumentFragment>
#include <QToolTip>

using namespace Qt::StringLiterals;

namespace {
const QString Liu = u"liu-jian-mao-cao"_s;
const QString Kouzan = u"kouzan-sousyo"_s;
} // namespace

// The two chart sets in the real window: the switch by the context menu and by Ctrl+H, and the finder
// following the set on screen.
class TestChartSets : public WindowTest {
    Q_OBJECT
private:
    QLabel *caption() const { return child<QLabel>("chartHandCaption"); }
    QWidget *frame() const { return child<QWidget>("FinderPairFrame"); }
    EnlargedView *enlarged() const { return window->findChild<EnlargedView *>(); }
    QPoint offsets() const
    {
        return {view()->horizontalScrollBar()->value(), view()->verticalScrollBar()->value()};
    }

    // The chart's context menu, opened at a point of the chart as a right click there would.
    QMenu *contextMenu(QPoint at = QPoint(5, 5))
    {
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, image()->mapToGlobal(at));
        QApplication::sendEvent(image(), &event);
        return view()->findChild<QMenu *>(u"FinderChartMenu"_s);
    }
    // Switches as the user does: through the context menu's 草书字体 entry, or with Ctrl+H.
    void switchTo(const QString &set, const QString &how)
    {
        if (how == u"shortcut") {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_H, Qt::ControlModifier);
            return;
        }
        QMenu *menu = contextMenu();
        QVERIFY(menu);
        QMenu *hands = nullptr;
        for (QAction *action : menu->actions()) {
            if (action->menu() && action->text() == u"草书字体")
                hands = action->menu();
        }
        QVERIFY(hands);
        QAction *entry = nullptr;
        for (QAction *action : hands->actions()) {
            if (action->text() == handName(set))
                entry = action;
        }
        QVERIFY(entry && entry->isCheckable() && !entry->isChecked());
        entry->trigger();
        menu->close();
        // The menu deletes itself; gone now, the next right click cannot find it again.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    static const CharacterIndex &indexOf(const QString &set) { return *characters().index(set); }
    // A character whose pair on the classical chart reaches well past its pair on the default chart, and a
    // point there (chart pixels) that the classical pair covers and no default pair does.
    static std::pair<int, QPoint> entryWithMovedBox()
    {
        const CharacterIndex &liu = indexOf(Liu);
        const CharacterIndex &kouzan = indexOf(Kouzan);
        for (int i = 0; i < liu.size(); ++i) {
            const QRect k = kouzan.at(i).pair();
            const QRect l = liu.at(i).pair();
            const QPoint c = k.center();
            const QList<std::pair<int, QPoint>> sides = {
                {l.top() - k.top(), QPoint(c.x(), k.top() + 1)},
                {k.bottom() - l.bottom(), QPoint(c.x(), k.bottom() - 1)},
                {l.left() - k.left(), QPoint(k.left() + 1, c.y())},
                {k.right() - l.right(), QPoint(k.right() - 1, c.y())}};
            for (const auto &[overhang, probe] : sides) {
                if (overhang >= 10 && liu.entryAt(liu.at(i).chart, probe) < 0 &&
                    kouzan.entryAt(kouzan.at(i).chart, probe) == i)
                    return {i, probe};
            }
        }
        return {-1, QPoint()};
    }
    // Scrolls the chart so that the rectangle (chart pixels) shows.
    void scrollTo(const QRect &r) { view()->verticalScrollBar()->setValue(r.top() - 40); }

private slots:
    void init();
    void startsWithTheDefaultSet();
    void switchKeepsLetterAndOffset_data();
    void switchKeepsLetterAndOffset();
    void shortcutIsTheWindowsOnly();
    void switchFromAnotherPageShowsTheCharts();
    void finderUsesTheShownSetsBoxes_data();
    void finderUsesTheShownSetsBoxes();
    void enlargedStartsWithTheShownHand();
    void ctrlHInTheEnlargedViewSwitchesTheCharts();
    void borrowedFormSaysWhose();
    void legendSaysWhatTheMarksAre_data();
    void legendSaysWhatTheMarksAre();
    void switchingHoldsTwoDecodedChartsAtMost();
};

void TestChartSets::init()
{
    openWindow();
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    QTRY_COMPARE(QApplication::focusWidget(), child<QWidget>("quitButton"));
}

void TestChartSets::startsWithTheDefaultSet()
{
    QCOMPARE(window->chartPage()->shownChartSet(), Liu);
    QCOMPARE(caption()->text(), u"草书：刘建毛草"_s);
    QCOMPARE(image()->image(), loadChart(1));
    // The caption sits on the chart page's title line, right of the title, clear of the view.
    QVERIFY(caption()->isVisible());
    const QRect placed(caption()->mapTo(window.get(), QPoint()), caption()->size());
    const QRect viewRect(view()->mapTo(window.get(), QPoint()), view()->size());
    QVERIFY(!placed.intersects(viewRect));
    QVERIFY(caption()->width() >= caption()->sizeHint().width());
}

void TestChartSets::switchKeepsLetterAndOffset_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("letter");
    QTest::addColumn<int>("scrolled");
    // clang-format off
    QTest::newRow("menu, Z mid chart")     << "menu"     << "Z" << 700;
    QTest::newRow("menu, Z at its end")    << "menu"     << "Z" << 1530;
    QTest::newRow("shortcut, B mid chart") << "shortcut" << "B" << 300;
    QTest::newRow("shortcut, A unscrolled") << "shortcut" << "A" << 0;
    // clang-format on
}

void TestChartSets::switchKeepsLetterAndOffset()
{
    QFETCH(QString, how);
    QFETCH(QString, letter);
    QFETCH(int, scrolled);
    choose(letter);
    view()->verticalScrollBar()->setValue(scrolled);
    QCOMPARE(offset(), scrolled);
    const int chart = chartLetters().indexOf(letter) + 1;
    const QPoint before = offsets();
    const QImage liuChart = image()->image();
    QSignalSpy setShown(window->chartPage(), &ChartPage::chartSetShown);
    QSignalSpy chartShown(window->chartPage(), &ChartPage::chartShown);

    // There and back again, each way announced once, the letter and the offset kept.
    for (const QString &set : {Kouzan, Liu}) {
        setShown.clear();
        switchTo(set, how);
        QCOMPARE(window->chartPage()->shownChartSet(), set);
        QCOMPARE(setShown.count(), 1);
        QCOMPARE(setShown.first().first().toString(), set);
        QCOMPARE(chartShown.count(), 0);
        QCOMPARE(caption()->text(), u"草书："_s + handName(set));
        QCOMPARE(window->chartPage()->shownChart(), chart);
        QCOMPARE(list()->currentItem()->text(), letter);
        QCOMPARE(offsets(), before);
        QCOMPARE(image()->image(), loadChart(set, chart));
        QCOMPARE(image()->image().size(), liuChart.size());
        QCOMPARE(image()->image() == liuChart, set == Liu);
        QCOMPARE(window->findChild<QAction *>(u"ChartSet-"_s + set)->isChecked(), true);
    }
}

// Ctrl+H belongs to the next set's entry alone: no other action of the window or its finder takes it.
void TestChartSets::shortcutIsTheWindowsOnly()
{
    for (const QString &set : {Liu, Kouzan}) {
        QStringList holders;
        for (const QAction *action : window->findChildren<QAction *>()) {
            if (action->shortcuts().contains(QKeySequence(u"Ctrl+H"_s)))
                holders << action->objectName();
        }
        const QString next = set == Liu ? Kouzan : Liu;
        QCOMPARE(holders, QStringList{u"ChartSet-"_s + next});
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_H, Qt::ControlModifier);
        QCOMPARE(window->chartPage()->shownChartSet(), next);
    }
}

void TestChartSets::switchFromAnotherPageShowsTheCharts()
{
    auto *pages = child<QTabWidget>("pages");
    pages->setCurrentIndex(1);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_H, Qt::ControlModifier);
    QCOMPARE(pages->currentWidget(), child<QWidget>("chartsTab"));
    QCOMPARE(window->chartPage()->shownChartSet(), Kouzan);
    QCOMPARE(image()->image(), loadChart(Kouzan, 1));
}

void TestChartSets::finderUsesTheShownSetsBoxes_data()
{
    QTest::addColumn<QString>("set");
    QTest::newRow("刘建毛草") << Liu;
    QTest::newRow("衡山毛笔草书") << Kouzan;
}

// Framing, the hit test behind the tooltip and the double-click, and the enlarged view all go by the
// boxes of the set on screen.
void TestChartSets::finderUsesTheShownSetsBoxes()
{
    QFETCH(QString, set);
    const auto [entry, inMoved] = entryWithMovedBox();
    QVERIFY2(entry >= 0, "no character whose pair moved between the sets");
    const CharacterEntry &shown = indexOf(set).at(entry);
    const QRect classicalPair = indexOf(Kouzan).at(entry).pair();
    if (set != window->chartPage()->shownChartSet())
        switchTo(set, u"shortcut"_s);

    // Found and framed: the frame holds this set's pair, and the classical pair only in the classical set.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F, Qt::ControlModifier);
    auto *edit = child<QLineEdit>("FinderEdit");
    QInputMethodEvent commit;
    commit.setCommitString(shown.character);
    QApplication::sendEvent(edit, &commit);
    QTest::keyClick(edit, Qt::Key_Return);
    QCOMPARE(window->chartPage()->shownChart(), shown.chart);
    QVERIFY(frame()->isVisible());
    const QRect framed = frame()->geometry().translated(-image()->pos());
    QVERIFY(framed.contains(shown.pair()));
    QCOMPARE(framed.contains(classicalPair), set == Kouzan);

    // The tooltip names the character only where this set's pair lies.
    scrollTo(classicalPair);
    QHelpEvent help(QEvent::ToolTip, inMoved, image()->mapToGlobal(inMoved));
    QApplication::sendEvent(image(), &help);
    if (set == Kouzan)
        QTRY_VERIFY(QToolTip::isVisible());
    const bool named =
        QToolTip::isVisible() &&
        QTextDocumentFragment::fromHtml(QToolTip::text()).toPlainText().startsWith(shown.character);
    QToolTip::hideText();
    QCOMPARE(named, set == Kouzan);

    QTest::mouseDClick(image(), Qt::LeftButton, {}, inMoved);
    QCOMPARE(enlarged() != nullptr, set == Kouzan);
    if (enlarged())
        QCOMPARE(enlarged()->entry(), entry);
}

void TestChartSets::enlargedStartsWithTheShownHand()
{
    const int entry = indexOf(Liu).find(u"书"_s);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_H, Qt::ControlModifier);
    const QRect cell = indexOf(Kouzan).at(entry).cursive;
    choose(u"S"_s);
    scrollTo(cell);
    QTest::mouseDClick(image(), Qt::LeftButton, {}, cell.center());
    QVERIFY(enlarged());
    QCOMPARE(enlarged()->pickedHand(), Kouzan);
    QVERIFY(enlarged()->findChild<QAbstractButton *>(u"EnlargedHand-kouzan-sousyo"_s)->isChecked());
    QCOMPARE(enlarged()->formImage(),
             outlineImage(handOutline(Kouzan, handDrawnForm(Kouzan, u"书"_s)), false));

    // Switching back while it is open moves the paper along; a hand the user picked stays.
    window->chartPage()->showChartSet(Liu);
    QCOMPARE(enlarged()->pickedHand(), Liu);
    enlarged()->pickHand(u"long-cang"_s);
    window->chartPage()->showChartSet(Kouzan);
    QCOMPARE(enlarged()->pickedHand(), u"long-cang"_s);
}

// Ctrl+H works in the enlarged view as in the window: the charts go to the next hand, and the view with
// them.
void TestChartSets::ctrlHInTheEnlargedViewSwitchesTheCharts()
{
    EnlargedView *view = window->chartPage()->enlarge(indexOf(Liu).find(u"书"_s));
    QVERIFY(QTest::qWaitForWindowExposed(view));
    view->activateWindow();
    QTRY_VERIFY(view->isActiveWindow());
    for (const QString &expected : {Kouzan, Liu}) {
        QTest::keyClick(view, Qt::Key_H, Qt::ControlModifier);
        QCOMPARE(window->chartPage()->shownChartSet(), expected);
        QCOMPARE(view->chartSet(), expected);
        QCOMPARE(view->pickedHand(), expected);
    }
}

// A cell of the classical set that shows 刘建毛草's form in slate: the tooltip and the enlarged view say so
// in one line.
void TestChartSets::borrowedFormSaysWhose()
{
    const CharacterIndex &kouzan = indexOf(Kouzan);
    int entry = -1;
    for (int i = 0; i < kouzan.size() && entry < 0; ++i) {
        if (kouzan.at(i).borrowed)
            entry = i;
    }
    QVERIFY2(entry >= 0, "the classical index has no borrowed cell");
    const CharacterEntry &e = kouzan.at(entry);
    QVERIFY(handHasGlyph(Liu, handDrawnForm(Liu, e.character)));
    const QString line = u"衡山毛笔草书无此字，蓝灰色的是刘建毛草的写法"_s;
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_H, Qt::ControlModifier);
    list()->setCurrentRow(e.chart - 1);
    scrollTo(e.cursive);

    const QPoint at = e.cursive.center();
    QHelpEvent help(QEvent::ToolTip, at, image()->mapToGlobal(at));
    QApplication::sendEvent(image(), &help);
    QTRY_VERIFY(QToolTip::isVisible());
    const QStringList lines = QTextDocumentFragment::fromHtml(QToolTip::text()).toPlainText().split(u'\n');
    QToolTip::hideText();
    QVERIFY(lines.first().startsWith(e.character));
    QCOMPARE(lines.last(), line);

    QTest::mouseDClick(image(), Qt::LeftButton, {}, at);
    QVERIFY(enlarged());
    QCOMPARE(enlarged()->entry(), entry);
    QCOMPARE(enlarged()->pickedHand(), Kouzan);
    QCOMPARE(enlarged()->findChild<QLabel *>(u"EnlargedNote"_s)->text(), line);
    // The paper shows the first hand that has the character, not an empty sheet.
    QVERIFY(enlarged()->shownHand() != Kouzan);
    QVERIFY(!enlarged()->formImage().isNull());
    // In the default set the same character is an ordinary cell.
    window->chartPage()->showChartSet(Liu);
    QVERIFY(!enlarged()->findChild<QLabel *>(u"EnlargedNote"_s)->text().contains(line));
    QVERIFY(!enlarged()->formImage().isNull());
}

void TestChartSets::legendSaysWhatTheMarksAre_data()
{
    QTest::addColumn<QString>("set");
    QTest::addColumn<QString>("letter");
    QTest::addColumn<bool>("standIn");
    QTest::addColumn<bool>("borrowed");
    QTest::newRow("A, nothing marked") << Liu << u"A"_s << false << false;
    QTest::newRow("L, a stand-in") << Liu << u"L"_s << true << false;
    // E and P of the classical set have no room for a legend of their own on the chart.
    QTest::newRow("classical E") << Kouzan << u"E"_s << false << true;
    QTest::newRow("classical P") << Kouzan << u"P"_s << false << true;
    QTest::newRow("classical L, both") << Kouzan << u"L"_s << true << true;
}

// Beside the caption, the marks of the chart on screen, each with its words, in a size that reads at any
// scale; it follows the letter and the set.
void TestChartSets::legendSaysWhatTheMarksAre()
{
    QFETCH(QString, set);
    QFETCH(QString, letter);
    QFETCH(bool, standIn);
    QFETCH(bool, borrowed);
    auto *legend = child<QLabel>("chartLegend");
    window->chartPage()->showChartSet(set);
    choose(letter);
    const QString text =
        QTextDocumentFragment::fromHtml(legend->text()).toPlainText().replace(QChar(0xa0), u' ');
    QCOMPARE(text.contains(u"◥ 灰色：楷体代用字"_s), standIn);
    QCOMPARE(text.contains(u"● 蓝灰色：衡山毛笔草书缺字，取刘建毛草"_s), borrowed);
    QCOMPARE(text.trimmed().isEmpty(), !standIn && !borrowed);
    QVERIFY(legend->isVisible());
    QVERIFY2(legend->width() >= legend->sizeHint().width(),
             qPrintable(u"%1: %2 of %3"_s.arg(text).arg(legend->sizeHint().width()).arg(legend->width())));
    QVERIFY(legend->font().pixelSize() >= 12 || legend->font().pointSizeF() >= 9);
    const QRect placed(legend->mapTo(window.get(), QPoint()), legend->size());
    const QRect captionRect(caption()->mapTo(window.get(), QPoint()), caption()->size());
    const QRect viewRect(view()->mapTo(window.get(), QPoint()), view()->size());
    QVERIFY(!placed.intersects(viewRect) && !placed.intersects(captionRect));
}

// The chart on screen and the one decoding are all the decoded charts there are, however often the set
// and the letter change.
void TestChartSets::switchingHoldsTwoDecodedChartsAtMost()
{
    PixelBuffers::resetPeak();
    for (const QString &letter : {u"Z"_s, u"Y"_s, u"A"_s, u"Z"_s}) {
        choose(letter);
        for (int i = 0; i < 3; ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_H, Qt::ControlModifier);
    }
    QCOMPARE(window->chartPage()->shownChartSet(), Liu); // twelve switches: back where it started
    QVERIFY2(PixelBuffers::peakMappedBlocks() <= 2,
             qPrintable(QString::number(PixelBuffers::peakMappedBlocks())));
    QVERIFY(PixelBuffers::mappedBlocks() >= 1);
}

QUILLORY_TEST_MAIN(TestChartSets)
#include "tst_chart_sets.moc"
