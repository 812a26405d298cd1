/*
 * Joins the find box, the chart, the pair frame and the enlarged view. A match chosen in the box
 * goes to reveal, which has the window show the chart and then scrolls to the pair and frames it.
 * Double-clicks, tooltips and context menus on the chart come in through eventFilter, and
 * entryAtGlobal turns their position into an entry. The window must report each change through
 * setShownChart and setShownChartSet, since lookups rest on the chart and set last reported.
 */
#include "finder_controller.h"

#include "finder/character_index.h"
#include "finder/enlarged_view.h"
#include "finder/find_box.h"
#include "finder/finder_data.h"
#include "finder/pair_frame.h"
#include "finder/pair_tooltip.h"
#include "sheets/sheet_dialog.h"
#include "viewer/chart_catalogue.h"
#include "viewer/chart_view.h"
#include "viewer/chart_widget.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QMainWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTabWidget>
#include <QToolTip>

FinderController::FinderController(const Controls &controls)
    : QObject(controls.window), m_controls(controls), m_findBox(new FindBox(controls.view)),
      m_frame(new PairFrame(controls.image->parentWidget())),
      m_findAction(new QAction(tr("查找汉字…"), controls.window)), m_viewport(controls.view->viewport()),
      m_shownSet(defaultChartSet())
{
    setObjectName(QStringLiteral("FinderController"));
    m_findAction->setObjectName(QStringLiteral("FinderAction"));
    m_findAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    m_findAction->setShortcutContext(Qt::WindowShortcut);
    // A shortcut works only once its action belongs to a widget; adding it to the window lets
    // Ctrl+F work wherever the focus is in that window.
    m_controls.window->addAction(m_findAction);
    connect(m_findAction, &QAction::triggered, this, &FinderController::openFinder);

    m_controls.view->setToolTip(tr("按 Ctrl+F 按汉字或拼音查找；双击一个字可放大查看"));
    m_viewport->installEventFilter(this);
    m_controls.image->installEventFilter(this);
    // The enlarged view opens only if the chart could be shown, so a failed reveal ends the whole
    // request.
    connect(m_findBox, &FindBox::chosen, this, [this](int entry, bool enlargeIt) {
        if (reveal(entry) && enlargeIt)
            enlarge(entry);
    });
}

void FinderController::setShownChart(int chart)
{
    m_shownChart = chart;
    if (!m_revealing)
        m_frame->hide();
}

// An enlarged view that exists follows the change of set at once, even while a find is under way.
void FinderController::setShownChartSet(const QString &set)
{
    m_shownSet = set;
    if (!m_revealing)
        m_frame->hide();
    if (m_enlarged)
        m_enlarged->setChartSet(set);
}

void FinderController::setChartSetMenu(QMenu *menu)
{
    m_chartSetMenu = menu;
}

void FinderController::setDrawingPadAction(QAction *action)
{
    m_padAction = action;
}

const CharacterIndex *FinderController::shownIndex() const
{
    return finderIndex(m_shownSet);
}

void FinderController::openFinder()
{
    m_controls.pages->setCurrentWidget(m_controls.chartPage);
    m_findBox->open();
}

bool FinderController::reveal(int entry)
{
    // The default set's index checks the range and gives the chart. The set on screen may have no
    // index of its own, and the entry numbers are shared.
    const CharacterIndex *index = finderIndex();
    if (!index || entry < 0 || entry >= index->size())
        return false;
    const int chart = index->at(entry).chart;
    m_controls.pages->setCurrentWidget(m_controls.chartPage);
    // While selectLetter runs, the window may report the chart through setShownChart. The flag
    // keeps that report from hiding the frame as it would for a change made by the user.
    m_revealing = true;
    m_controls.selectLetter(chart);
    m_revealing = false;
    // The chart counts as shown only if the window has reported it by now, so selectLetter must
    // lead to setShownChart before it returns.
    if (m_shownChart != chart)
        return false;
    // Every set numbers the same characters alike and puts them on the same charts, but the cursive boxes
    // are the set's own. Without its index the letter shows and nothing is framed.
    const CharacterIndex *shown = shownIndex();
    if (!shown)
        return true;

    // The index gives boxes in the image's own coordinates; adding the image's position turns them
    // into those of its parent, where the frame lives. A centre at y 900 in a viewport 600 high
    // scrolls to 600. The scroll bars limit the value to their range, so a pair near an edge ends
    // up off centre.
    const QRect pair = shown->at(entry).pair().translated(m_controls.image->pos());
    ChartView *view = m_controls.view;
    view->verticalScrollBar()->setValue(pair.center().y() - view->viewport()->height() / 2);
    view->horizontalScrollBar()->setValue(pair.center().x() - view->viewport()->width() / 2);
    m_frame->flash(pair);
    return true;
}

EnlargedView *FinderController::enlarge(int entry)
{
    // The view is made on first use and then reused. The guarded pointer turns null if the view is
    // destroyed, and the next call makes a new one.
    if (!m_enlarged)
        m_enlarged = new EnlargedView(m_controls.window);
    m_enlarged->setChartSet(m_shownSet);
    m_enlarged->showEntry(entry);
    m_enlarged->show();
    m_enlarged->raise();
    m_enlarged->activateWindow();
    return m_enlarged;
}

// Returns -1 when the set on screen has no index. A result of 0 or more therefore tells callers
// that shownIndex() is not null, and they use it without a further test.
int FinderController::entryAtGlobal(const QPoint &globalPos) const
{
    const CharacterIndex *index = shownIndex();
    if (!index)
        return -1;
    return index->entryAt(m_shownChart, m_controls.image->mapFromGlobal(globalPos));
}

void FinderController::showContextMenu(const QPoint &globalPos)
{
    auto *menu = new QMenu(m_controls.view);
    menu->setObjectName(QStringLiteral("FinderChartMenu"));
    // popup returns while the menu is still open, so the menu lives on the heap and deletes itself
    // on closing. The find action belongs to the window and outlives it.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const int entry = entryAtGlobal(globalPos);
    if (entry >= 0) {
        const QString character = shownIndex()->at(entry).character;
        QAction *enlargeIt = menu->addAction(tr("放大查看“%1”").arg(character));
        connect(enlargeIt, &QAction::triggered, this, [this, entry] { enlarge(entry); });
    }
    QAction *sheets = menu->addAction(tr("打印练习纸…"));
    sheets->setObjectName(QStringLiteral("FinderSheetsAction"));
    // Off any pair the entry is -1, and the sheet dialog is still offered, with the chart on
    // screen passed along.
    connect(sheets, &QAction::triggered, this,
            [this, entry] { openSheetDialog(m_controls.window, entry, m_shownChart); });
    menu->addAction(m_findAction);
    if (m_padAction)
        menu->addAction(m_padAction);
    if (m_chartSetMenu) {
        menu->addSeparator();
        menu->addMenu(m_chartSetMenu);
    }
    menu->popup(globalPos);
}

bool FinderController::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_controls.image && event->type() == QEvent::MouseButtonDblClick) {
        // Only looks: the chart and its offset stay as they are.
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton) {
            const int entry = entryAtGlobal(mouse->globalPosition().toPoint());
            if (entry >= 0)
                enlarge(entry);
        }
        // A double-click with another button ends here too and does not reach the image.
        return true;
    }
    // Over a pair the tip names the character; elsewhere the view's own hint shows as before.
    if (watched == m_controls.image && event->type() == QEvent::ToolTip) {
        const auto *help = static_cast<QHelpEvent *>(event);
        const int entry = entryAtGlobal(help->globalPos());
        if (entry < 0)
            return false;
        const CharacterEntry &e = shownIndex()->at(entry);
        QToolTip::showText(help->globalPos(), pairToolTip(e, m_shownSet), m_controls.image, e.pair());
        return true;
    }
    // Compared with the pointer kept at the start: while the window is destroyed the viewport still sends
    // events here after the view has stopped being a scroll area.
    if (watched == m_viewport && event->type() == QEvent::ContextMenu) {
        showContextMenu(static_cast<QContextMenuEvent *>(event)->globalPos());
        return true;
    }
    return QObject::eventFilter(watched, event);
}
