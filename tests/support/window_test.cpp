#include "window_test.h"

#include "viewer/chart_catalogue.h"
#include "viewer/chart_view.h"
#include "viewer/chart_widget.h"
#include "viewer/letter_list.h"

#include <QScrollBar>

LetterList *WindowTest::list() const
{
    return child<LetterList>("ListBox1");
}

ChartView *WindowTest::view() const
{
    return child<ChartView>("ScrollBox1");
}

ChartWidget *WindowTest::image() const
{
    return child<ChartWidget>("Image1");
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
    errors.clear();
    window = std::make_unique<MainWindow>();
    prepareWindow();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
}

void WindowTest::cleanup()
{
    window.reset();
    windowClosed();
    QVERIFY2(errors.isEmpty(), qPrintable(errors.join(u'\n')));
}
