#include "main_window.h"

#include "app/application.h"
#include "core/app_error.h"
#include "core/product.h"
#include "hands/hands.h"
#include "index/character_data.h"
#include "links/url_opener.h"
#include "links/web_links.h"
#include "png/embedded_png.h"
#include "reader/picture_file.h"
#include "recognizer/recognizer.h"
#include "style/style_registry.h"
#include "ui/about_line.h"
#include "ui/chart_page.h"
#include "ui/window_placement.h"
#include "ui_main_window.h"
#include "viewer/wheel_forwarder.h"

#include <QDropEvent>
#include <QLabel>
#include <QMimeData>
#include <QScreen>

namespace {
// A page the desktop cannot open is said, with its address to copy into a browser by hand.
void openPage(const QString &address)
{
    if (!openUrl(address))
        throw AppError(MainWindow::tr("无法打开网页 %1 ，请把这个地址复制到浏览器中打开。").arg(address));
}

// The status line credits the hand the charts are drawn in now.
QString creditsFor(const QString &set)
{
    if (set == classicalHandKey())
        return MainWindow::tr(
            "本程序完全免费。图表草书取自青柳衡山的衡山毛笔草书字体（公有领域），缺字以刘建毛草补足；"
            "常用字与读音取自Unicode字符数据库。");
    return MainWindow::tr(
        "本程序完全免费。图表草书取自刘建毛草字体（SIL OFL 1.1授权），常用字与读音取自Unicode字符数据库。");
}

QFont pixelFont(const QString &family, int pixelSize)
{
    QFont font(family);
    font.setPixelSize(pixelSize);
    return font;
}
} // namespace

MainWindow::MainWindow(QWidget *parent) : MainWindow(std::make_unique<CharacterData>(), nullptr, parent) {}

MainWindow::MainWindow(const CharacterData &characters, QWidget *parent)
    : MainWindow(nullptr, &characters, parent)
{
}

MainWindow::MainWindow(std::unique_ptr<CharacterData> owned, const CharacterData *characters, QWidget *parent)
    : QMainWindow(parent), ui(std::make_unique<Ui::MainWindow>()), m_ownCharacters(std::move(owned))
{
    ui->setupUi(this);
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setFixedSize(879, 693);
    applyFonts();

    auto *panel = new QLabel(creditsFor(chartHandKey()), ui->statusBar);
    panel->setObjectName(QStringLiteral("statusNote"));
    ui->statusBar->addWidget(panel, 1);
    ui->statusBar->setFixedHeight(19);
    ui->handicraftsLink->adjustSize();
    ui->onlineEditionLink->adjustSize();
    ui->chartView->setBackgroundRole(QPalette::Light);
    setTabOrder(ui->letterList, ui->chartView); // the page's stops: the letters, then their chart
    ui->bannerImage->setPixmap(QPixmap::fromImage(embeddedPng(QStringLiteral(":/images/banner.png"))));

    // The About line keeps its width and grows downward when the host name makes it wrap, breaking only
    // between its parts, never inside the motto.
    QLabel *about = ui->aboutLine;
    about->setText(breakAtWidestGaps(about->text().arg(siteHost()), about->fontMetrics(), about->width()));
    about->resize(about->width(), about->heightForWidth(about->width()));

    connect(ui->quitButton, &QPushButton::clicked, this, &MainWindow::quit);
    connect(ui->updateButton, &QPushButton::clicked, this, &MainWindow::openUpdatePage);
    connect(ui->donateButton, &QPushButton::clicked, this, &MainWindow::openDonationPage);
    connect(ui->handicraftsLink, &ClickLabel::clicked, this, &MainWindow::openHandicraftsPage);
    connect(ui->onlineEditionLink, &ClickLabel::clicked, this, &MainWindow::openOnlineEdition);

    ChartPage::Controls controls;
    controls.window = this;
    controls.view = ui->chartView;
    controls.image = ui->chartImage;
    controls.letters = ui->letterList;
    controls.caption = ui->chartHandCaption;
    controls.legend = ui->chartLegend;
    m_chartPage = new ChartPage(controls, m_ownCharacters ? *m_ownCharacters : *characters,
                                &Recognizer::embeddedWeights, this);
    connect(m_chartPage, &ChartPage::pageWanted, this,
            [this] { ui->pages->setCurrentWidget(ui->chartsTab); });
    connect(ui->pages, &QTabWidget::currentChanged, this, &MainWindow::fillEssayWhenShown);
    connect(m_chartPage, &ChartPage::chartSetShown, panel,
            [panel](const QString &set) { panel->setText(creditsFor(set)); });

    setAcceptDrops(true);
    placeOnDesktop();
    ui->quitButton->setFocus();
    runHandler([this] { finishCreation(); });
}

MainWindow::~MainWindow() = default;

void MainWindow::applyFonts()
{
    setFont(pixelFont(QStringLiteral("宋体"), 13));
    ui->letterList->setFont(pixelFont(QStringLiteral("Tahoma"), 19));
    // The status bar keeps the system's own font, whatever the window uses.
    ui->statusBar->setFont(QApplication::font(ui->statusBar));
}

void MainWindow::fillEssayWhenShown()
{
    // Laying the essay out loads its face and measures every glyph in it, more work than the rest of the
    // start-up: it waits for its page. The definition keeps the text on the box; once the page has been
    // shown, the box holds it (and the user's edits).
    QPlainTextEdit *essay = ui->essayText;
    const QVariant text = essay->property("essay");
    if (ui->pages->currentWidget() != ui->essayTab || !text.isValid())
        return;
    essay->setFont(pixelFont(QStringLiteral("宋体"), 14));
    // Quoted characters in a row (“书”“为”) may part between a closing and an opening quote, as Chinese
    // text does; Qt's line breaker keeps the whole run together otherwise.
    essay->setPlainText(text.toString().replace(QStringLiteral("”“"), QStringLiteral("”\u200B“")));
    essay->setProperty("essay", QVariant());
}

void MainWindow::placeOnDesktop()
{
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(centredTopLeft(screen->virtualGeometry(), frameGeometry().size()));
}

void MainWindow::finishCreation()
{
    setWindowTitle(productTitle() + productVersion());
    installWheelForwarding();
    showFirstChart();
}

void MainWindow::installWheelForwarding()
{
    // A notch moves the chart 20 pixels in the window's own style and 10 in the system's look.
    auto notchStep = [] { return applicationStyles().isActive() ? 20 : 10; };
    qApp->installEventFilter(new WheelForwarder(ui->chartView, notchStep, this));
}

void MainWindow::quit()
{
    close();
}

void MainWindow::openUpdatePage()
{
    runHandler([] { openPage(updatePageAddress(productKey(), productVersion())); });
}

void MainWindow::openOnlineEdition()
{
    runHandler([] { openPage(onlineEditionAddress(productKey(), productVersion())); });
}

void MainWindow::openHandicraftsPage()
{
    runHandler([] { openPage(handicraftsAddress()); });
}

void MainWindow::openDonationPage()
{
    runHandler([] { openPage(donationAddress()); });
}

void MainWindow::showFirstChart()
{
    runHandler([this] { m_chartPage->showChart(1); });
}

void MainWindow::dragEnterEvent(QDragEnterEvent *event)
{
    if (mayHoldPicture(event->mimeData()))
        event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent *event)
{
    event->acceptProposedAction();
    m_chartPage->openReaderDropped(event->mimeData());
}
