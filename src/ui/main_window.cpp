#include "main_window.h"

#include "app/application.h"
#include "ui/window_placement.h"
#include "ui_main_window.h"
#include "app/style_registry.h"
#include "finder/finder.h"
#include "links/url_opener.h"
#include "links/web_links.h"
#include "viewer/chart_catalogue.h"
#include "viewer/wheel_forwarder.h"

#include <QLabel>
#include <QScreen>

QString TForm1::ProductTitle;
QString TForm1::ProductKey;

namespace {
QFont pixelFont(const QString &family, int pixelSize)
{
    QFont font(family);
    font.setPixelSize(pixelSize);
    return font;
}
} // namespace

TForm1::TForm1(QWidget *parent) : QMainWindow(parent), ui(std::make_unique<Ui::TForm1>())
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("Form1"));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setFixedSize(879, 693);
    applyFonts();

    auto *panel = new QLabel(tr("本程序完全免费，所有素材收集互联网版权归其作者所有."), ui->StatusBar1);
    panel->setObjectName(QStringLiteral("StatusBar1Panel"));
    ui->StatusBar1->addWidget(panel, 1);
    ui->StatusBar1->setFixedHeight(19);
    ui->Label2->adjustSize();
    ui->Label3->adjustSize();
    ui->ScrollBox1->setBackgroundRole(QPalette::Light);

    ui->Label1->setText(ui->Label1->text().arg(siteHost()));
    // The About line keeps its width and grows downward when the host name makes it wrap.
    ui->Label1->resize(ui->Label1->width(), ui->Label1->heightForWidth(ui->Label1->width()));

    connect(ui->Button1, &QPushButton::clicked, this, &TForm1::Button1Click);
    connect(ui->Button2, &QPushButton::clicked, this, &TForm1::Button2Click);
    connect(ui->Button3, &QPushButton::clicked, this, &TForm1::Button3Click);
    connect(ui->Label2, &ClickLabel::clicked, this, &TForm1::Label2Click);
    connect(ui->Label3, &ClickLabel::clicked, this, &TForm1::Label3Click);
    connect(ui->Button4, &QPushButton::clicked, this, &TForm1::Button4Click);
    connect(ui->ListBox1, &LetterList::rowChosen, this, &TForm1::ListBox1Click);

    placeOnDesktop();
    ui->Button1->setFocus();
    runHandler([this] { FormCreate(); });
    attachFinder(this);
}

TForm1::~TForm1() = default;

void TForm1::applyFonts()
{
    setFont(pixelFont(QStringLiteral("宋体"), 13));
    ui->Memo1->setFont(pixelFont(QStringLiteral("宋体"), 14));
    ui->ListBox1->setFont(pixelFont(QStringLiteral("Tahoma"), 19));
    // The status bar keeps the system's own font, whatever the window uses.
    ui->StatusBar1->setFont(QApplication::font(ui->StatusBar1));
}

void TForm1::placeOnDesktop()
{
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(centredTopLeft(screen->virtualGeometry(), frameGeometry().size()));
}

QString TForm1::versionText() const
{
    return ui->Edit_SoftVer->text();
}

void TForm1::FormCreate()
{
    ProductKey = QStringLiteral("quillory");
    ProductTitle = QStringLiteral("Quillory");
    setWindowTitle(ProductTitle + versionText());
    installWheelHooks();
    ui->Button4->click();
}

void TForm1::installWheelHooks()
{
    // A notch moves the chart 20 pixels in the window's own style and 10 in the system's look.
    auto notchStep = [] {
        const Application *app = Application::instance();
        return app && app->styles().isActive() ? 20 : 10;
    };
    qApp->installEventFilter(new WheelForwarder(ui->ScrollBox1, notchStep, this));
}

void TForm1::Button1Click()
{
    close();
}

void TForm1::Button2Click()
{
    runHandler([this] { openUrl(updatePageAddress(ProductKey, versionText())); });
}

void TForm1::Label3Click()
{
    runHandler([this] { openUrl(onlineEditionAddress(ProductKey, versionText())); });
}

void TForm1::Label2Click()
{
    runHandler([] { openUrl(handicraftsAddress()); });
}

void TForm1::Button3Click()
{
    runHandler([] { openUrl(donationAddress()); });
}

void TForm1::Button4Click()
{
    runHandler([this] { showChart(1); });
}

void TForm1::ListBox1Click()
{
    runHandler([this] {
        const int row = ui->ListBox1->currentRow();
        if (row >= 0)
            showChart(row + 1);
    });
}

void TForm1::showChart(int chart)
{
    // Decoding completes before the widget lets go of the chart it shows, so a failure leaves it intact.
    ui->Image1->setImage(loadChart(chart));
}
