/*
 * Collects the chart page's controls from the window by object name and, when all are there,
 * builds the controller and then the drawing pad on top of it.
 */
#include "finder.h"

#include "finder/finder_controller.h"
#include "recognizer/drawing_pad.h"
#include "viewer/chart_view.h"
#include "viewer/chart_widget.h"

#include <QMainWindow>
#include <QTabWidget>

FinderController *attachFinder(QMainWindow *window, std::function<void(int chart)> selectLetter)
{
    // The controller makes itself a child of the window, so finding one there shows that the
    // finder is attached.
    if (window->findChild<FinderController *>(QString(), Qt::FindDirectChildrenOnly))
        return nullptr; // attached already; a second Ctrl+F would make the shortcut ambiguous
    FinderController::Controls c;
    c.window = window;
    c.selectLetter = std::move(selectLetter);
    c.view = window->findChild<ChartView *>(QStringLiteral("ScrollBox1"));
    c.image = window->findChild<ChartWidget *>(QStringLiteral("Image1"));
    c.pages = window->findChild<QTabWidget *>(QStringLiteral("PageControl1"));
    c.chartPage = window->findChild<QWidget *>(QStringLiteral("TabSheet1"));
    // The image's parent is required too, because the controller creates the pair frame inside it.
    if (!c.selectLetter || !c.view || !c.image || !c.image->parentWidget() || !c.pages || !c.chartPage) {
        qWarning("attachFinder: the window lacks the chart page's controls");
        return nullptr;
    }
    auto *finder = new FinderController(c);
    attachDrawingPad(finder, c);
    return finder;
}
