#include "app/fonts.h"
#include "style/style_registry.h"
#include "support/window_test.h"

#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QStyleOption>
#include <QTabBar>
#include <QTabWidget>

// The real window drawn by the shipped style: its pages, captions, texts and the chart view. Run once at
// 96 DPI and once at a scale factor of 2 (the same logical layout on twice the pixels).
class TestStyleLook : public WindowTest {
    Q_OBJECT
private:
    const StyleLook &look() const { return applicationStyles().find(u"Ruby Graphite"_qs)->look; }

    // The widget alone, without its children, in device pixels.
    static QImage paintAlone(QWidget *widget, qreal *dpr)
    {
        *dpr = widget->devicePixelRatioF();
        QImage image(widget->size() * *dpr, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(*dpr);
        image.fill(Qt::transparent);
        widget->render(&image, QPoint(), QRegion(), QWidget::DrawWindowBackground);
        return image;
    }

private slots:
    void initTestCase();

    void pagesKeepTheirClientSize();
    void pageTabsFitTheirCaptions();
    void groupCaptionStaysAboveTheControls();
    void textsFitTheirControls();
    void chartViewShowsPanelAndStyledScrollBar();
    void noControlCarriesItsOwnStyleSheet();
};

void TestStyleLook::initTestCase()
{
    installFonts();
    StyleRegistry &styles = applicationStyles();
    styles.registerResources();
    QVERIFY(styles.apply(u"Ruby Graphite"_qs));
    QVERIFY(isStyleActive());
}

void TestStyleLook::pagesKeepTheirClientSize()
{
    auto *pages = child<QTabWidget>("pages");
    for (int i = 0; i < pages->count(); ++i) {
        pages->setCurrentIndex(i);
        QWidget *page = pages->widget(i);
        QCOMPARE(page->size(), QSize(871, 609));
        // The page lies inside the page control below the row of tabs, clear of the tabs.
        const QRect inControl(page->mapTo(pages, QPoint()), page->size());
        QVERIFY(pages->rect().contains(inControl));
        QVERIFY(inControl.top() > pages->tabBar()->geometry().bottom());
    }
}

void TestStyleLook::pageTabsFitTheirCaptions()
{
    QTabBar *tabs = child<QTabWidget>("pages")->tabBar();
    const QFontMetrics metrics(tabs->font());
    for (int i = 0; i < tabs->count(); ++i) {
        const QRect tab = tabs->tabRect(i);
        const QRect ink = metrics.boundingRect(tabs->tabText(i));
        QVERIFY2(tab.width() > ink.width() + 8, qPrintable(tabs->tabText(i)));
        QVERIFY2(tab.height() >= metrics.height(), qPrintable(tabs->tabText(i)));
        // Tabs stand side by side, never overlapping.
        if (i > 0)
            QVERIFY(tabs->tabRect(i - 1).right() < tab.left());
    }
}

void TestStyleLook::groupCaptionStaysAboveTheControls()
{
    auto *box = child<QGroupBox>("chartGroup");
    // The letter list and the chart view start right under the caption band.
    const int firstChildRow = child<QWidget>("letterList")->y();
    QCOMPARE(child<QWidget>("chartView")->y(), firstChildRow);

    qreal dpr = 1;
    const QImage image = paintAlone(box, &dpr);
    const QColor background = box->palette().color(QPalette::Window);

    // Rows of device pixels that carry caption ink, looked for over the caption's columns and well
    // below the band.
    const int textWidth = box->fontMetrics().horizontalAdvance(box->title());
    int first = -1, last = -1;
    for (int y = 0; y < int(40 * dpr); ++y) {
        for (int x = int(8 * dpr); x < int((8 + textWidth) * dpr); ++x) {
            if (QColor(image.pixel(x, y)) != background) {
                if (first < 0)
                    first = y;
                last = y;
                break;
            }
        }
    }
    QVERIFY2(first >= 0, "the caption was not drawn");
    QVERIFY2(first > 0, "the caption touches the top edge and may be cut");
    QVERIFY2(
        last < int(firstChildRow * dpr),
        qPrintable(QStringLiteral("caption ink reaches row %1 of %2").arg(last).arg(firstChildRow * dpr)));
}

void TestStyleLook::textsFitTheirControls()
{
    QStyle *style = window->style();
    for (const char *name : {"quitButton", "updateButton", "donateButton"}) {
        auto *button = child<QPushButton>(name);
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        const QRect contents = style->subElementRect(QStyle::SE_PushButtonContents, &option, button);
        const QRect ink = button->fontMetrics().boundingRect(contents, Qt::AlignCenter, button->text());
        QVERIFY2(contents.contains(ink), name);
        QVERIFY2(button->rect().contains(contents), name);
    }
    for (const char *name : {"handicraftsLink", "onlineEditionLink"}) {
        auto *label = child<QLabel>(name);
        QVERIFY2(label->width() >= label->fontMetrics().horizontalAdvance(label->text()), name);
        QVERIFY2(label->height() >= label->fontMetrics().height(), name);
    }
    const QList<QLabel *> status = child<QStatusBar>("statusBar")->findChildren<QLabel *>();
    QVERIFY(!status.isEmpty());
    for (const QLabel *label : status) {
        QVERIFY(label->height() >= label->fontMetrics().height());
        QVERIFY(label->contentsRect().width() >= label->fontMetrics().horizontalAdvance(label->text()));
    }
    auto *list = child<QListWidget>("letterList");
    for (int row = 0; row < list->count(); ++row)
        QVERIFY(list->visualItemRect(list->item(row)).height() >= list->fontMetrics().height());
}

void TestStyleLook::chartViewShowsPanelAndStyledScrollBar()
{
    // The tallest chart gives the view a scroll bar.
    child<QListWidget>("letterList")->setCurrentRow(21);
    auto *view = child<QScrollArea>("chartView");
    QScrollBar *bar = view->verticalScrollBar();
    QTRY_VERIFY(bar->isVisible());

    // Beside the chart the view shows the panel colour.
    const QImage viewport = view->viewport()->grab().toImage();
    const QPoint besideChart(viewport.width() - 10, viewport.height() / 2);
    QCOMPARE(QColor(viewport.pixel(besideChart)), look().panel);

    // The scroll bar is the style's own: its groove, below the handle, is the track colour.
    bar->setValue(0);
    const QImage groove = bar->grab().toImage();
    const QPoint belowHandle(groove.width() / 2, groove.height() * 3 / 4);
    QCOMPARE(QColor(groove.pixel(belowHandle)), look().scrollTrack);
}

void TestStyleLook::noControlCarriesItsOwnStyleSheet()
{
    // The whole look comes from the style file; a sheet on one control would drift from it.
    const QList<QWidget *> widgets = window->findChildren<QWidget *>();
    for (const QWidget *widget : widgets)
        QVERIFY2(widget->styleSheet().isEmpty(), qPrintable(widget->objectName()));
    QVERIFY(window->styleSheet().isEmpty());
}

QUILLORY_TEST_MAIN(TestStyleLook)
#include "tst_style_look.moc"
