#include "chart_page.h"

#include "app/application.h"
#include "charts/chart_catalogue.h"
#include "charts/sharp_chart.h"
#include "core/app_error.h"
#include "finder/enlarged_view.h"
#include "finder/find_box.h"
#include "finder/pair_frame.h"
#include "finder/pair_tooltip.h"
#include "hands/hands.h"
#include "index/character_data.h"
#include "index/character_index.h"
#include "pad/drawing_pad.h"
#include "reader/language_model.h"
#include "reader/picture_file.h"
#include "reader/poem_index.h"
#include "reader/reading_poem.h"
#include "reader/work_reader.h"
#include "recognizer/recognizer.h"
#include "ui/sheet_dialog.h"
#include "viewer/chart_view.h"
#include "viewer/chart_widget.h"
#include "viewer/letter_list.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QToolTip>
#include <QUrl>

namespace {
// An action whose shortcut works anywhere in the window, also offered in the chart's menu.
QAction *windowAction(QWidget *window, const QString &text, const QString &name, QKeyCombination key)
{
    auto *action = new QAction(text, window);
    action->setObjectName(name);
    action->setShortcut(QKeySequence(key));
    action->setShortcutContext(Qt::WindowShortcut);
    window->addAction(action);
    return action;
}
} // namespace

ChartPage::ChartPage(const Controls &controls, const CharacterData &characters, WeightsSource weights,
                     QObject *parent)
    : QObject(parent), m_controls(controls), m_characters(characters), m_weights(std::move(weights)),
      m_noIndex(std::make_unique<CharacterIndex>()), m_sheetChoices(std::make_unique<SheetChoices>()),
      m_chartSet(defaultChartSet()), m_viewport(controls.view->viewport())
{
    setObjectName(QStringLiteral("ChartPage"));
    QWidget *window = m_controls.window;
    connect(m_controls.letters, &LetterList::rowChosen, this, &ChartPage::showChosenLetter);
    createChartSetMenu();

    m_findBox = new FindBox(m_controls.view, m_characters);
    m_frame = new PairFrame(m_controls.image->parentWidget());
    m_findAction =
        windowAction(window, tr("查找汉字…"), QStringLiteral("FinderAction"), Qt::CTRL | Qt::Key_F);
    connect(m_findAction, &QAction::triggered, this, &ChartPage::openFinder);
    connect(m_findBox, &FindBox::chosen, this, &ChartPage::take);
    connect(m_findBox, &FindBox::drawRequested, this, &ChartPage::openDrawingPad);

    m_padAction =
        windowAction(window, tr("手写识别…"), QStringLiteral("DrawingPadAction"), Qt::CTRL | Qt::Key_D);
    connect(m_padAction, &QAction::triggered, this, &ChartPage::openDrawingPad);

    m_readerAction =
        windowAction(window, tr("识读作品…"), QStringLiteral("ReaderAction"), Qt::CTRL | Qt::Key_O);
    connect(m_readerAction, &QAction::triggered, this, &ChartPage::openReader);

    m_controls.view->setToolTip(tr("按 Ctrl+F 可用汉字或拼音查找；双击一个字可放大查看"));
    m_viewport->installEventFilter(this);
    m_controls.image->installEventFilter(this);
    m_controls.view->installEventFilter(this);
}

ChartPage::~ChartPage()
{
    // Its reading thread works with the recognizer and the model this page owns.
    delete m_readerWindow;
}

const CharacterIndex &ChartPage::index() const
{
    const CharacterIndex *loaded = m_characters.index();
    return loaded ? *loaded : *m_noIndex;
}

const CharacterIndex *ChartPage::shownIndex() const
{
    return m_characters.index(m_chartSet);
}

void ChartPage::showChart(int chart)
{
    // Decoding completes before the widget lets go of the chart it shows, so a failure leaves it intact.
    showOnWidget(m_chartSet, chart);
    m_shownChart = chart;
    showLegend();
    m_frame->hide(); // it framed a pair of the chart before
    m_foundEntry = -1;
    emit chartShown(chart);
}

void ChartPage::showOnWidget(const QString &set, int chart)
{
    m_controls.image->setImage(loadChart(set, chart), QStringLiteral("%1/%2").arg(set).arg(chart),
                               [set, chart](double scale) { return paintSharpChart(set, chart, scale); });
}

void ChartPage::showChosenLetter(int row)
{
    runHandler([this, row] {
        if (row >= 0)
            showChart(row + 1);
    });
}

void ChartPage::selectLetter(int chart)
{
    LetterList *list = m_controls.letters;
    const int row = chart - 1;
    if (row < 0 || row >= list->count())
        return;
    if (list->currentRow() != row || !list->currentItem() || !list->currentItem()->isSelected())
        list->setCurrentRow(row); // the list reports the choice, which shows the chart
    list->scrollToItem(list->item(row));
}

void ChartPage::createChartSetMenu()
{
    m_chartSetMenu = new QMenu(tr("草书字体"), m_controls.window);
    m_chartSetMenu->setObjectName(QStringLiteral("ChartSetMenu"));
    m_chartSetActions = new QActionGroup(this);
    m_chartSetActions->setExclusive(true);
    for (const QString &set : chartSets()) {
        QAction *action = m_chartSetMenu->addAction(handName(set));
        action->setObjectName(QStringLiteral("ChartSet-%1").arg(set));
        action->setData(set);
        action->setCheckable(true);
        action->setShortcutContext(Qt::WindowShortcut);
        m_chartSetActions->addAction(action);
        // Added to the window as well, so that the shortcut works without the menu open.
        m_controls.window->addAction(action);
        connect(action, &QAction::triggered, this, [this, set] { showChartSet(set); });
    }
    showChartSetState();
}

void ChartPage::showChartSet(const QString &set)
{
    runHandler([this, &set] { switchChartSet(set); });
    // A failed switch leaves the old set checked, however the entry was triggered.
    showChartSetState();
}

QString ChartPage::nextChartSet() const
{
    const QStringList sets = chartSets();
    return sets.value((sets.indexOf(m_chartSet) + 1) % sets.size());
}

void ChartPage::showNextChartSet()
{
    showChartSet(nextChartSet());
}

void ChartPage::switchChartSet(const QString &set)
{
    if (set == m_chartSet || !chartSets().contains(set))
        return;
    if (m_shownChart > 0) {
        // Sets share sizes and cells, so the same place on the chart shows the same pairs.
        QScrollBar *vertical = m_controls.view->verticalScrollBar();
        QScrollBar *horizontal = m_controls.view->horizontalScrollBar();
        const QPoint offset(horizontal->value(), vertical->value());
        showOnWidget(set, m_shownChart);
        horizontal->setValue(offset.x());
        vertical->setValue(offset.y());
    }
    m_chartSet = set;
    showLegend();
    m_frame->hide(); // the boxes differ from set to set
    m_foundEntry = -1;
    showChartSetState();
    if (m_enlarged)
        m_enlarged->setChartSet(set);
    emit pageWanted();
    emit chartSetShown(set);
}

void ChartPage::showChartSetState()
{
    m_controls.caption->setText(tr("草书：%1").arg(handName(m_chartSet)));
    // Ctrl+H always leads to the next set, so it sits on that set's entry and the menu shows where it goes.
    const QString next = nextChartSet();
    const QList<QAction *> actions = m_chartSetActions->actions();
    for (QAction *action : actions) {
        const QString set = action->data().toString();
        action->setChecked(set == m_chartSet);
        action->setShortcut(set == next && next != m_chartSet ? QKeySequence(Qt::CTRL | Qt::Key_H)
                                                              : QKeySequence());
    }
}

void ChartPage::showLegend()
{
    QLabel *legend = m_controls.legend;
    if (!legend)
        return;
    // Without building the index: the first chart is shown before anything else needs the tables.
    const auto [standIn, substitute, borrowed] = m_characters.chartMarks(m_chartSet, m_shownChart);
    // The marks in the colours the chart draws them in, so the words are read beside what they explain;
    // the words themselves in the window's own text colour, readable at any scale. The chart's own legend
    // may have had no room: this one always has.
    const auto item = [](const char *colour, const QString &mark, const QString &words) {
        return QStringLiteral("<span style='color:%1'>%2</span>&nbsp;%3")
            .arg(QLatin1String(colour), mark, words);
    };
    QStringList items;
    if (standIn)
        items << item("#969696", QStringLiteral("◥"), tr("灰色：楷体代用字"));
    if (substitute)
        items << item("#969696", QStringLiteral("◹"), tr("取此义应写的繁体字"));
    if (borrowed)
        items << item("#7088a8", QStringLiteral("●"),
                      tr("蓝灰色：%1缺字，取%2").arg(handName(m_chartSet), handName(defaultChartSet())));
    legend->setText(items.join(QStringLiteral("&nbsp;&nbsp;&nbsp;")));
}

bool ChartPage::reveal(int entry)
{
    const CharacterIndex &charted = index();
    if (entry < 0 || entry >= charted.size())
        return false;
    const int chart = charted.at(entry).chart;
    emit pageWanted();
    if (m_shownChart != chart)
        runHandler([this, chart] { showChart(chart); });
    if (m_shownChart != chart)
        return false;
    {
        // The letter follows the chart on screen; the chart is shown already.
        const QSignalBlocker quiet(m_controls.letters);
        m_controls.letters->setCurrentRow(chart - 1);
    }
    m_controls.letters->scrollToItem(m_controls.letters->item(chart - 1));
    // Every set numbers the same characters alike and puts them on the same charts, but the cursive boxes
    // are the set's own. Without its index the letter shows and nothing is framed.
    const CharacterIndex *shown = shownIndex();
    if (!shown)
        return true;

    const QRect pair = shown->at(entry).pair().translated(m_controls.image->pos());
    ChartView *view = m_controls.view;
    view->verticalScrollBar()->setValue(pair.center().y() - view->viewport()->height() / 2);
    view->horizontalScrollBar()->setValue(pair.center().x() - view->viewport()->width() / 2);
    m_frame->flash(pair);
    m_foundEntry = entry;
    return true;
}

void ChartPage::take(int entry, bool enlargeIt)
{
    if (reveal(entry) && enlargeIt)
        enlarge(entry);
}

EnlargedView *ChartPage::enlarge(int entry)
{
    if (!m_enlarged) {
        m_enlarged = new EnlargedView(m_characters, m_controls.window);
        connect(m_enlarged, &EnlargedView::nextChartSetRequested, this, &ChartPage::showNextChartSet);
        connect(m_enlarged, &EnlargedView::sheetsRequested, this,
                [this](int shown) { openSheets(m_enlarged, shown, 0, m_enlarged->shownHand()); });
    }
    m_enlarged->setChartSet(m_chartSet);
    m_enlarged->showEntry(entry);
    m_enlarged->show();
    m_enlarged->raise();
    m_enlarged->activateWindow();
    return m_enlarged;
}

void ChartPage::openFinder()
{
    emit pageWanted();
    // Both sit in the same corner.
    if (m_pad && m_pad->isVisible())
        m_pad->dismiss();
    m_findBox->open();
}

void ChartPage::openDrawingPad()
{
    emit pageWanted();
    if (!m_pad) {
        const Recognizer *read = recognizer();
        m_pad = new DrawingPad(m_controls.view, index(), read, m_recognizerProblem);
        connect(m_pad, &DrawingPad::chosen, this, &ChartPage::take);
        connect(m_pad, &DrawingPad::workGiven, this, &ChartPage::openReaderWith);
    }
    if (m_findBox->isVisible())
        m_findBox->dismiss();
    m_pad->open();
}

const Recognizer *ChartPage::recognizer()
{
    // Read now and not at start, so that the program carries the weights untouched until they are needed.
    if (!m_recognizerRead) {
        m_recognizerRead = true;
        try {
            m_recognizer = std::make_unique<Recognizer>(m_weights());
        } catch (const AppError &error) {
            m_recognizerProblem = error.message();
        }
    }
    return m_recognizer.get();
}

ReaderWindow *ChartPage::showReaderWindow()
{
    if (!m_readerWindow) {
        if (!m_workReader && recognizer()) {
            // Without its language model the reader still reads, by the characters' shapes alone.
            if (!m_languageModel) {
                try {
                    m_languageModel = std::make_unique<LanguageModel>(LanguageModel::embeddedModel());
                } catch (const AppError &error) {
                    m_workReaderProblem = tr("%1只凭字形识读。").arg(error.message());
                }
            }
            m_workReader = std::make_unique<WorkReader>(*m_recognizer, m_languageModel.get());
        }
        if (!m_poemFinder && !m_poemIndex) {
            // Without its poem index the window reads all the same; it names no poem.
            try {
                m_poemIndex = std::make_unique<PoemIndex>(PoemIndex::embeddedIndex());
                const PoemIndex *poems = m_poemIndex.get();
                m_poemFinder = [poems](const Reading &reading) {
                    return findPoem(*poems, poemQuery(reading));
                };
            } catch (const AppError &) {
            }
        }
        m_readerWindow =
            new ReaderWindow(index(), m_workReader.get(),
                             m_workReader ? m_workReaderProblem : m_recognizerProblem, m_controls.window);
        m_readerWindow->setPoemFinder(m_poemFinder);
        connect(m_readerWindow, &ReaderWindow::revealRequested, this, [this](int entry) {
            m_controls.window->activateWindow();
            reveal(entry);
        });
        connect(m_readerWindow, &ReaderWindow::enlargeRequested, this, &ChartPage::enlarge);
    }
    m_readerWindow->show();
    m_readerWindow->raise();
    m_readerWindow->activateWindow();
    return m_readerWindow;
}

void ChartPage::openReader()
{
    ReaderWindow::askForPicture(m_controls.window, [this](const QString &path) { openReaderFile(path); });
}

ReaderWindow *ChartPage::openReaderWith(const QImage &picture)
{
    ReaderWindow *window = showReaderWindow();
    window->readPicture(picture);
    return window;
}

ReaderWindow *ChartPage::openReaderFile(const QString &path)
{
    ReaderWindow *window = showReaderWindow();
    window->readFile(path);
    return window;
}

ReaderWindow *ChartPage::openReaderDropped(const QMimeData *data)
{
    for (const QUrl &url : data->urls()) {
        // A file keeps its name in the window's title.
        if (url.isLocalFile())
            return openReaderFile(url.toLocalFile());
    }
    QString problem;
    const QImage picture =
        pictureFromMimeData(data, tr("拖来的不是图片：请把字帖的图片拖到这里。"), &problem);
    if (picture.isNull()) {
        ReaderWindow *window = showReaderWindow();
        window->showUnreadable(problem);
        return window;
    }
    return openReaderWith(picture);
}

void ChartPage::setPoemFinder(ReaderWindow::PoemFinder finder)
{
    m_poemFinder = std::move(finder);
    if (m_readerWindow)
        m_readerWindow->setPoemFinder(m_poemFinder);
}

void ChartPage::openSheets(QWidget *over, int entry, int chart, const QString &hand)
{
    // The hand on screen leads; the text and the layout are as the user left them.
    openSheetDialog(over, index(), entry, chart, hand, m_sheetChoices.get());
}

int ChartPage::entryAtGlobal(const QPoint &globalPos) const
{
    const CharacterIndex *shown = shownIndex();
    if (!shown)
        return -1;
    return shown->entryAt(m_shownChart, m_controls.image->mapFromGlobal(globalPos));
}

void ChartPage::showContextMenu(const QPoint &globalPos)
{
    auto *menu = new QMenu(m_controls.view);
    menu->setObjectName(QStringLiteral("FinderChartMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const int entry = entryAtGlobal(globalPos);
    if (entry >= 0) {
        const QString character = shownIndex()->at(entry).character;
        QAction *enlargeIt = menu->addAction(tr("放大查看“%1”").arg(character));
        connect(enlargeIt, &QAction::triggered, this, [this, entry] { enlarge(entry); });
    }
    QAction *sheets = menu->addAction(tr("打印练习纸…"));
    sheets->setObjectName(QStringLiteral("FinderSheetsAction"));
    connect(sheets, &QAction::triggered, this,
            [this, entry] { openSheets(m_controls.window, entry, m_shownChart, m_chartSet); });
    menu->addAction(m_findAction);
    menu->addAction(m_padAction);
    menu->addAction(m_readerAction);
    menu->addSeparator();
    menu->addMenu(m_chartSetMenu);
    menu->popup(globalPos);
}

void ChartPage::showKeyboardMenu()
{
    if (QApplication::activePopupWidget())
        return;
    const CharacterIndex *shown = shownIndex();
    const QPoint at = shown && m_foundEntry >= 0
                          ? m_controls.image->mapToGlobal(shown->at(m_foundEntry).pair().center())
                          : m_viewport->mapToGlobal(m_viewport->rect().center());
    showContextMenu(at);
}

bool ChartPage::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_controls.image && event->type() == QEvent::MouseButtonDblClick) {
        // Only looks: the chart and its offset stay as they are.
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton) {
            const int entry = entryAtGlobal(mouse->globalPosition().toPoint());
            if (entry >= 0)
                enlarge(entry);
        }
        return true;
    }
    // Over a pair the tip names the character; elsewhere the view's own hint shows.
    if (watched == m_controls.image && event->type() == QEvent::ToolTip) {
        const auto *help = static_cast<QHelpEvent *>(event);
        const int entry = entryAtGlobal(help->globalPos());
        if (entry < 0)
            return false;
        const CharacterEntry &e = shownIndex()->at(entry);
        QToolTip::showText(help->globalPos(), pairToolTip(e, m_chartSet), m_controls.image, e.pair());
        return true;
    }
    // Compared with the pointer kept at the start: while the window is destroyed the viewport still sends
    // events here after the view has stopped being a scroll area.
    if (watched == m_viewport && event->type() == QEvent::ContextMenu) {
        showContextMenu(static_cast<QContextMenuEvent *>(event)->globalPos());
        return true;
    }
    // By keyboard alone: the Menu key or Shift+F10 opens the menu at the pair found (or mid-view), and
    // Enter or Space opens the pair found large. Some platforms turn the Menu key into a context-menu
    // event of their own as well; the menu then shows once.
    if (watched == m_controls.view && event->type() == QEvent::ContextMenu) {
        showKeyboardMenu();
        return true;
    }
    if (watched == m_controls.view && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
        if ((key->key() == Qt::Key_Menu && mods == Qt::NoModifier) ||
            (key->key() == Qt::Key_F10 && mods == Qt::ShiftModifier)) {
            showKeyboardMenu();
            return true;
        }
        const bool opens =
            key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter || key->key() == Qt::Key_Space;
        if (opens && mods == Qt::NoModifier && m_foundEntry >= 0) {
            enlarge(m_foundEntry);
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}
