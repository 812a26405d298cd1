/*
 * Opens and closes the window around each test and looks up its controls by object name at every
 * call, so no pointer outlives a window.
 */
#include "window_test.h"

#include "support/program_data.h"

#include "charts/chart_catalogue.h"
#include "viewer/chart_view.h"
#include "viewer/chart_widget.h"
#include "viewer/letter_list.h"

#include <QScrollBar>

LetterList *WindowTest::list() const
{
    return child<LetterList>("letterList");
}

ChartView *WindowTest::view() const
{
    return child<ChartView>("chartView");
}

ChartWidget *WindowTest::image() const
{
    return child<ChartWidget>("chartImage");
}

int WindowTest::offset() const
{
    return view()->verticalScrollBar()->value();
}

void WindowTest::choose(const QString &letter) const
{
    list()->setCurrentRow(chartLetters().indexOf(letter));
}

void WindowTest::openWindow()
{
    // Cleared before the window is built, so an error box from its constructor counts too.
    errors.clear();
    window = std::make_unique<MainWindow>(characters());
    prepareWindow();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
}

void WindowTest::cleanup()
{
    window.reset();
    windowClosed();
    // Checked last: a failure returns at once, and the window must be gone by then.
    QVERIFY2(errors.isEmpty(), qPrintable(errors.join(u'\n')));
}
