#include "main_window.h"

#include "app/application.h"
#include "app/product.h"
#include "app/version.h"
#include "finder/finder.h"
#include "finder/finder_controller.h"
#include "hands/hands.h"
#include "links/url_opener.h"
#include "links/web_links.h"
#include "style/style_registry.h"
#include "ui/about_line.h"
#include "ui/window_placement.h"
#include "ui_main_window.h"
#include "viewer/chart_catalogue.h"
#include "viewer/wheel_forwarder.h"

#include <QActionGroup>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QScrollBar>

namespace {
QFont pixelFont(const QString &family, int pixelSize)
{
    QFont font(family);
    font.setPixelSize(pixelSize);
    return font;
}
} // namespace

MainWindow::MainWindow(QWidget *parent)
    : QMainWindow(parent), ui(std::make_unique<Ui::MainWindow>()), m_chartSet(defaultChartSet())
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("Form1"));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setFixedSize(879, 693);
    applyFonts();
    ui->Edit_SoftVer->setText(QStringLiteral(QUILLORY_VERSION));

    auto *panel = new QLabel(
        tr("本程序完全免费，草书字形取自刘建毛草字体（SIL OFL 1.1授权），字表与读音取自Unicode字符数据库。"),
        ui->StatusBar1);
    panel->setObjectName(QStringLiteral("StatusBar1Panel"));
    ui->StatusBar1->addWidget(panel, 1);
    ui->StatusBar1->setFixedHeight(19);
    ui->Label2->adjustSize();
    ui->Label3->adjustSize();
    ui->ScrollBox1->setBackgroundRole(QPalette::Light);
    createChartSetMenu();

    // The About line keeps its width and grows downward when the host name makes it wrap, breaking only
    // between its parts, never inside the motto.
    QLabel *about = ui->Label1;
    about->setText(breakAtWidestGaps(about->text().arg(siteHost()), about->fontMetrics(), about->width()));
    about->resize(about->width(), about->heightForWidth(about->width()));

    connect(ui->Button1, &QPushButton::clicked, this, &MainWindow::quit);
    connect(ui->Button2, &QPushButton::clicked, this, &MainWindow::openUpdatePage);
    connect(ui->Button3, &QPushButton::clicked, this, &MainWindow::openDonationPage);
    connect(ui->Label2, &ClickLabel::clicked, this, &MainWindow::openHandicraftsPage);
    connect(ui->Label3, &ClickLabel::clicked, this, &MainWindow::openOnlineEdition);
    connect(ui->Button4, &QPushButton::clicked, this, &MainWindow::showFirstChart);
    connect(ui->ListBox1, &LetterList::rowChosen, this, &MainWindow::showChosenLetter);

    placeOnDesktop();
    ui->Button1->setFocus();
    runHandler([this] { finishCreation(); });

    if (FinderController *finder = attachFinder(this, [this](int chart) { selectLetter(chart); })) {
        finder->setShownChart(m_shownChart);
        finder->setShownChartSet(m_chartSet);
        finder->setChartSetMenu(m_chartSetMenu);
        connect(this, &MainWindow::chartShown, finder, &FinderController::setShownChart);
        connect(this, &MainWindow::chartSetShown, finder, &FinderController::setShownChartSet);
    }
}

MainWindow::~MainWindow() = default;

void MainWindow::applyFonts()
{
    setFont(pixelFont(QStringLiteral("宋体"), 13));
    ui->Memo1->setFont(pixelFont(QStringLiteral("宋体"), 14));
    ui->ListBox1->setFont(pixelFont(QStringLiteral("Tahoma"), 19));
    // The status bar keeps the system's own font, whatever the window uses.
    ui->StatusBar1->setFont(QApplication::font(ui->StatusBar1));
}

void MainWindow::placeOnDesktop()
{
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(centredTopLeft(screen->virtualGeometry(), frameGeometry().size()));
}

QString MainWindow::versionText() const
{
    return ui->Edit_SoftVer->text();
}

void MainWindow::finishCreation()
{
    setWindowTitle(productTitle() + versionText());
    installWheelForwarding();
    ui->Button4->click();
}

void MainWindow::installWheelForwarding()
{
    // A notch moves the chart 20 pixels in the window's own style and 10 in the system's look.
    auto notchStep = [] { return applicationStyles().isActive() ? 20 : 10; };
    qApp->installEventFilter(new WheelForwarder(ui->ScrollBox1, notchStep, this));
}

void MainWindow::quit()
{
    close();
}

void MainWindow::openUpdatePage()
{
    runHandler([this] { openUrl(updatePageAddress(productKey(), versionText())); });
}

void MainWindow::openOnlineEdition()
{
    runHandler([this] { openUrl(onlineEditionAddress(productKey(), versionText())); });
}

void MainWindow::openHandicraftsPage()
{
    runHandler([] { openUrl(handicraftsAddress()); });
}

void MainWindow::openDonationPage()
{
    runHandler([] { openUrl(donationAddress()); });
}

void MainWindow::showFirstChart()
{
    runHandler([this] { showChart(1); });
}

void MainWindow::showChosenLetter()
{
    runHandler([this] {
        const int row = ui->ListBox1->currentRow();
        if (row >= 0)
            showChart(row + 1);
    });
}

void MainWindow::selectLetter(int chart)
{
    LetterList *list = ui->ListBox1;
    const int row = chart - 1;
    if (row < 0 || row >= list->count())
        return;
    if (list->currentRow() != row || !list->currentItem() || !list->currentItem()->isSelected())
        list->setCurrentRow(row); // the list reports the choice, which shows the chart
    list->scrollToItem(list->item(row));
}

void MainWindow::showChart(int chart)
{
    // Decoding completes before the widget lets go of the chart it shows, so a failure leaves it intact.
    ui->Image1->setImage(loadChart(m_chartSet, chart));
    m_shownChart = chart;
    emit chartShown(chart);
}

void MainWindow::createChartSetMenu()
{
    m_chartSetMenu = new QMenu(tr("草书字体"), this);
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
        addAction(action);
        connect(action, &QAction::triggered, this, [this, set] { showChartSet(set); });
    }
    showChartSetState();
}

void MainWindow::showChartSet(const QString &set)
{
    runHandler([this, &set] { switchChartSet(set); });
    // A failed switch leaves the old set checked, however the entry was triggered.
    showChartSetState();
}

void MainWindow::switchChartSet(const QString &set)
{
    if (set == m_chartSet || !chartSets().contains(set))
        return;
    if (m_shownChart > 0) {
        // Sets share sizes and cells, so the same place on the chart shows the same pairs.
        QScrollBar *vertical = ui->ScrollBox1->verticalScrollBar();
        QScrollBar *horizontal = ui->ScrollBox1->horizontalScrollBar();
        const QPoint offset(horizontal->value(), vertical->value());
        ui->Image1->setImage(loadChart(set, m_shownChart));
        horizontal->setValue(offset.x());
        vertical->setValue(offset.y());
    }
    m_chartSet = set;
    showChartSetState();
    ui->PageControl1->setCurrentWidget(ui->TabSheet1);
    emit chartSetShown(set);
}

void MainWindow::showChartSetState()
{
    ui->ChartHandCaption->setText(tr("草书：%1").arg(handName(m_chartSet)));
    // Ctrl+H always leads to the next set, so it sits on that set's entry and the menu shows where it goes.
    const QStringList sets = chartSets();
    const QString next = sets.value((sets.indexOf(m_chartSet) + 1) % sets.size());
    const QList<QAction *> actions = m_chartSetActions->actions();
    for (QAction *action : actions) {
        const QString set = action->data().toString();
        action->setChecked(set == m_chartSet);
        action->setShortcut(set == next && next != m_chartSet ? QKeySequence(Qt::CTRL | Qt::Key_H)
                                                              : QKeySequence());
    }
}
