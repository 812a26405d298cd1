/*
 * Sends wheel events to the window and checks how far the chart moves, whichever control lies
 * under the pointer. Each event goes in at window level, so Qt itself finds the control beneath
 * it, and a filter on the letter list's viewport counts those that arrive there. The expected
 * distances are multiples of WHEEL_NOTCH, which the build sets to match the style. Offsets grow
 * downwards, while a forward turn has a positive delta, so the two carry opposite signs.
 */
#include "charts/chart_catalogue.h"
#include "style/style_registry.h"
#include "support/window_test.h"
#include "viewer/chart_view.h"
#include "viewer/letter_list.h"

#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTabWidget>
#include <QWheelEvent>

// Built twice: with the shipped style applied (a notch moves 20 pixels) and without any style (10).
class TestWheel : public WindowTest {
    Q_OBJECT
private:
    // Wheel events seen by the list's viewport since the window was prepared; reset there so that
    // each count starts from zero.
    int listWheels = 0;

    void prepareWindow() override
    {
        // The filter sits on the viewport because a scroll area receives its wheel events there,
        // not on the outer widget.
        listWheels = 0;
        child<QWidget>("letterList")
            ->findChild<QWidget *>(QStringLiteral("qt_scrollarea_viewport"))
            ->installEventFilter(this);
    }

    // Delivers a wheel turn as the platform does: to the window, at the centre of the named control.
    void turn(const char *over, QPoint delta, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // The position is given in the window's coordinates, and the target's page must be the
        // current one, or the event lands on whatever is shown there instead. The pixel delta
        // stays empty, so only the angle delta counts, with 120 to a notch.
        QWidget *target = child<QWidget>(over);
        const QPointF pos = target->mapTo(window.get(), target->rect().center());
        QWheelEvent event(pos, window->mapToGlobal(pos), QPoint(), delta, Qt::NoButton, modifiers,
                          Qt::NoScrollPhase, false);
        QGuiApplication::sendEvent(window->windowHandle(), &event);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Wheel &&
            watched ==
                child<QWidget>("letterList")->findChild<QWidget *>(QStringLiteral("qt_scrollarea_viewport")))
            ++listWheels;
        // Returning false lets the event go on to the viewport; the filter only counts.
        return false;
    }

private slots:
    void initTestCase();
    void notches_data();
    void notches();
    void essayPageScrollsBoth();
    void fractionsAddUp_data();
    void fractionsAddUp();
};

void TestWheel::initTestCase()
{
    auto &styles = applicationStyles();
    styles.registerResources();
    const bool applied = styles.apply(QStringLiteral("Ruby Graphite"));
    // Checks both builds: the style must apply when the notch is 20 and must fail to apply
    // otherwise, or the distances below would be measured against the wrong step.
    QCOMPARE(applied, WHEEL_NOTCH == 20);
}

void TestWheel::notches_data()
{
    // Offsets in notches of WHEEL_NOTCH pixels, except where a column says "px".
    QTest::addColumn<QString>("letter");
    // Rows with -1 in endPx expect startPx plus the move: one notch forward from 300 ends at 280
    // with the style and at 290 without. Rows that stop at an end, or do not move, give the end
    // offset outright, as for 5 pixels down, where a whole notch would pass the top.
    QTest::addColumn<int>("startPx");
    QTest::addColumn<QByteArray>("over");
    QTest::addColumn<QPoint>("delta");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("movedNotches"); // positive is down
    QTest::addColumn<int>("endPx");        // -1: start plus the move
    const QPoint forward(0, 120), backward(0, -120);
    const int none = Qt::NoModifier;
    // clang-format off
    QTest::newRow("forward over the focused list moves up") << "Z" << 300 << QByteArray("letterList") << forward << none << -1 << -1;
    QTest::newRow("backward over the list moves down") << "Z" << 300 << QByteArray("letterList") << backward << none << 1 << -1;
    // The chart view could also scroll by itself, so these two rows make sure that one turn is not
    // applied twice.
    QTest::newRow("forward over the chart itself moves once") << "Z" << 300 << QByteArray("chartView") << forward << none << -1 << -1;
    QTest::newRow("backward over the chart itself moves once") << "Z" << 300 << QByteArray("chartView") << backward << none << 1 << -1;
    QTest::newRow("over a button") << "Z" << 300 << QByteArray("quitButton") << backward << none << 1 << -1;
    QTest::newRow("two notches in one event") << "Z" << 300 << QByteArray("letterList") << QPoint(0, 240) << none << -2 << -1;
    QTest::newRow("at the top, forward stays") << "Z" << 0 << QByteArray("letterList") << forward << none << 0 << 0;
    QTest::newRow("five pixels down, forward reaches the top") << "Z" << 5 << QByteArray("letterList") << forward << none << 0 << 0;
    QTest::newRow("at the end, backward stays") << "Z" << 1530 << QByteArray("letterList") << backward << none << 0 << 1530;
    QTest::newRow("E is shorter than the view") << "E" << 0 << QByteArray("chartView") << backward << none << 0 << 0;
    QTest::newRow("Ctrl makes no difference") << "Z" << 300 << QByteArray("letterList") << backward << int(Qt::ControlModifier) << 1 << -1;
    QTest::newRow("Shift makes no difference") << "Z" << 300 << QByteArray("chartView") << forward << int(Qt::ShiftModifier) << -1 << -1;
    QTest::newRow("horizontal wheel moves nothing") << "Z" << 300 << QByteArray("chartView") << QPoint(-120, 0) << none << 0 << 300;
    QTest::newRow("zero delta moves nothing") << "Z" << 300 << QByteArray("letterList") << QPoint(0, 0) << none << 0 << 300;
    // clang-format on
}

void TestWheel::notches()
{
    QFETCH(QString, letter);
    QFETCH(int, startPx);
    QFETCH(QByteArray, over);
    QFETCH(QPoint, delta);
    QFETCH(int, modifiers);
    QFETCH(int, movedNotches);
    QFETCH(int, endPx);
    auto *list = child<LetterList>("letterList");
    list->setCurrentRow(chartLetters().indexOf(letter));
    list->setFocus();
    view()->verticalScrollBar()->setValue(startPx);
    // Confirms that the start was reached; an offset beyond the chart's range would be clamped and
    // spoil the sum below.
    QCOMPARE(offset(), startPx);

    turn(over.constData(), delta, Qt::KeyboardModifiers(modifiers));
    QCOMPARE(offset(), endPx >= 0 ? endPx : startPx + movedNotches * WHEEL_NOTCH);
    // The turn still reaches its own target.
    if (over == "letterList")
        QCOMPARE(listWheels, 1);
}

// One turn over the essay scrolls the essay and also the chart on the hidden page: two notches
// take it from 100 to 140 with the style, or 120 without, and switching back must keep that.
void TestWheel::essayPageScrollsBoth()
{
    auto *list = child<LetterList>("letterList");
    list->setCurrentRow(chartLetters().indexOf(QStringLiteral("Y")));
    view()->verticalScrollBar()->setValue(100);
    auto *pages = child<QTabWidget>("pages");
    pages->setCurrentIndex(1);
    auto *essay = child<QPlainTextEdit>("essayText");
    // A box lower than the essay, so that it scrolls whatever the fonts make of the text's length.
    essay->resize(essay->width(), essay->height() / 2);
    QVERIFY(essay->verticalScrollBar()->maximum() > 0);
    essay->setFocus();
    // Only the direction is checked for the essay, since its step is its own and not WHEEL_NOTCH.
    const int essayBefore = essay->verticalScrollBar()->value();

    turn("essayText", QPoint(0, -120));
    turn("essayText", QPoint(0, -120));
    QVERIFY(essay->verticalScrollBar()->value() > essayBefore);
    QCOMPARE(offset(), 100 + 2 * WHEEL_NOTCH);

    pages->setCurrentIndex(0);
    QCOMPARE(offset(), 100 + 2 * WHEEL_NOTCH);
    QVERIFY(view()->isVisible());
}

// Small deltas must add up without loss. With a notch of 20, a delta of 15 is worth 2.5 pixels and
// a delta of 1 only a sixth, so rounding each event by itself would miss the total.
void TestWheel::fractionsAddUp_data()
{
    QTest::addColumn<QList<int>>("deltas");
    QTest::addColumn<int>("movedPx");
    // clang-format off
    QTest::newRow("eight eighths make a notch") << QList<int>{15, 15, 15, 15, 15, 15, 15, 15} << -WHEEL_NOTCH;
    QTest::newRow("eight eighths backward") << QList<int>{-15, -15, -15, -15, -15, -15, -15, -15} << WHEEL_NOTCH;
    QTest::newRow("touchpad dribble of ones") << QList<int>(120, -1) << WHEEL_NOTCH;
    // The first 50 backward give 20 * 50 / 120 = 8 whole pixels down, and the third of a pixel
    // left over is dropped when the wheel turns. The two 60s then make a full notch up, so the sum
    // is 8 - 20 = -12, or 4 - 10 = -6 without the style.
    QTest::newRow("a reversal drops the other way's fraction")
        << QList<int>{-50, 60, 60} << WHEEL_NOTCH * 50 / 120 - WHEEL_NOTCH;
    // clang-format on
}

void TestWheel::fractionsAddUp()
{
    QFETCH(QList<int>, deltas);
    QFETCH(int, movedPx);
    child<LetterList>("letterList")->setCurrentRow(chartLetters().indexOf(QStringLiteral("Z")));
    // Far enough from both ends of Z, 0 and 1530, that no row is cut short by clamping.
    view()->verticalScrollBar()->setValue(600);
    for (const int delta : deltas)
        turn("chartView", QPoint(0, delta));
    QCOMPARE(offset(), 600 + movedPx);
}

QUILLORY_TEST_MAIN(TestWheel)
#include "tst_wheel.moc"
