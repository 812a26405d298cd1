#include "app/fonts.h"
#include "core/product.h"
#include "hands/hands.h"
#include "links/url_opener.h"
#include "links/web_links.h"
#include "support/window_test.h"
#include "ui/about_line.h"
#include "ui/chart_page.h"

#include <QAbstractTextDocumentLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextLayout>

using namespace Qt::StringLiterals;

// The link controls and the two information pages of the real window; addresses are caught at the opener.
class TestLinksPages : public WindowTest {
    Q_OBJECT
private:
    QStringList opened;
    bool browserWorks = true;

    void prepareWindow() override
    {
        opened.clear();
        browserWorks = true;
        setUrlOpener([this](const QString &address) {
            opened.append(address);
            return browserWorks;
        });
    }
    void windowClosed() override { setUrlOpener({}); }
    void click(const char *name) { QTest::mouseClick(child<QWidget>(name), Qt::LeftButton); }

private slots:
    void initTestCase();
    void links_data();
    void links();
    void everyClickOpensAgain();
    void pageThatCannotOpenIsSaid();
    void linkLabelsByKeyboard();
    void linkLabelsLookLikeText();
    void essayBox();
    void essayWrapsInTheBox_data();
    void essayWrapsInTheBox();
    void tabLeavesTheEssay();
    void aboutLine();
    void aboutLineBreaks_data();
    void aboutLineBreaks();
    void statusLineSays_data();
    void statusLineSays();
};

namespace {

// The About line as the window definition has it, before the host is put in.
const QString aboutTemplate = u"Velmora %1      我为人人　人人为我"_s;

// Qt's own wrapping of a label's text at the label's width, compared with the lines the text holds: equal
// heights mean the label draws the text on exactly the lines it was given.
bool drawnAsGiven(const QLabel *label)
{
    const QFontMetrics metrics = label->fontMetrics();
    const QRect box = label->contentsRect();
    return metrics.boundingRect(box, Qt::TextWordWrap, label->text()).height() ==
           metrics.boundingRect(box, 0, label->text()).height();
}

} // namespace

void TestLinksPages::initTestCase()
{
    // The faces the program itself uses, so that widths are measured as users see them.
    installFonts();
}

void TestLinksPages::links_data()
{
    QTest::addColumn<QByteArray>("control");
    QTest::addColumn<QString>("address");
    // Composing with other versions and sites is tst_web_links's; here each control leads where it should.
    const QString site = siteBase();
    QTest::newRow("update") << QByteArray("updateButton") << site + "/?qq=quillory" QUILLORY_VERSION;
    QTest::newRow("online edition") << QByteArray("onlineEditionLink")
                                    << site + "/Data/Quillory/?qq=quillory" QUILLORY_VERSION;
    QTest::newRow("handicrafts") << QByteArray("handicraftsLink") << site + "/Links/Go.asp?ID=MjE";
    QTest::newRow("donate") << QByteArray("donateButton") << donationPage();
}

void TestLinksPages::links()
{
    QFETCH(QByteArray, control);
    QFETCH(QString, address);
    click(control.constData());
    QCOMPARE(opened, QStringList{address});
}

void TestLinksPages::everyClickOpensAgain()
{
    click("donateButton");
    click("donateButton");
    click("handicraftsLink");
    QCOMPARE(opened.size(), 3);
    QCOMPARE(opened.at(0), opened.at(1));
}

// Without a browser each link says so, with the whole address to copy, and the window carries on.
void TestLinksPages::pageThatCannotOpenIsSaid()
{
    browserWorks = false;
    for (const char *name : {"updateButton", "onlineEditionLink", "handicraftsLink", "donateButton"}) {
        click(name);
        QCOMPARE(errors.size(), 1);
        QVERIFY2(errors.front().contains(opened.back() + u' '), qPrintable(errors.front()));
        QVERIFY2(errors.front().endsWith(u"。"_s), qPrintable(errors.front())); // no Latin stop after it
        errors.clear();
    }
    QCOMPARE(opened.size(), 4);
    QVERIFY(window->isVisible());
}

// The two link labels are tab stops after 向TA捐助: focused they are underlined, and Enter or Space opens
// their page.
void TestLinksPages::linkLabelsByKeyboard()
{
    window->activateWindow();
    child<QWidget>("donateButton")->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), child<QWidget>("donateButton"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    auto *online = child<QLabel>("onlineEditionLink");
    QCOMPARE(QApplication::focusWidget(), online);
    QVERIFY(online->font().underline());
    QTest::keyClick(online, Qt::Key_Return);
    QCOMPARE(opened, QStringList{onlineEditionAddress(productKey(), productVersion())});

    QTest::keyClick(online, Qt::Key_Tab);
    auto *crafts = child<QLabel>("handicraftsLink");
    QCOMPARE(QApplication::focusWidget(), crafts);
    QVERIFY(!online->font().underline());
    QTest::keyClick(crafts, Qt::Key_Space);
    QCOMPARE(opened.back(), handicraftsAddress());
    QCOMPARE(opened.size(), 2);
}

void TestLinksPages::linkLabelsLookLikeText()
{
    auto *online = child<QLabel>("onlineEditionLink");
    auto *crafts = child<QLabel>("handicraftsLink");
    QCOMPARE(online->cursor().shape(), Qt::WhatsThisCursor);
    QCOMPARE(crafts->cursor().shape(), Qt::PointingHandCursor);
    for (const QLabel *label : {online, crafts}) {
        QVERIFY(!label->font().underline());
        QCOMPARE(label->font(), window->font());
        QCOMPARE(label->textFormat() == Qt::RichText, false);
        // Sized to the caption, with its left and top where they belong.
        QCOMPARE(label->size(), label->sizeHint());
    }
    QCOMPARE(online->pos(), QPoint(328, 652));
    QCOMPARE(crafts->pos(), QPoint(181, 652));
}

void TestLinksPages::essayBox()
{
    child<QTabWidget>("pages")->setCurrentIndex(1);
    auto *essay = child<QPlainTextEdit>("essayText");
    const QString shipped = essay->toPlainText();
    QCOMPARE(shipped.split(u'\n').size(), 9);
    QVERIFY(!essay->isReadOnly());
    QCOMPARE(essay->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    QCOMPARE(essay->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QCOMPARE(essay->textCursor().position(), 0);

    essay->setFocus();
    QVERIFY(!essay->textCursor().hasSelection());
    QTest::keyClicks(essay, QStringLiteral("abc"));
    QCOMPARE(essay->toPlainText(), QStringLiteral("abc") + shipped);

    // Another page and back keeps the change.
    child<QTabWidget>("pages")->setCurrentIndex(2);
    child<QTabWidget>("pages")->setCurrentIndex(1);
    QCOMPARE(essay->toPlainText(), QStringLiteral("abc") + shipped);

    // A new window (as after a restart) has the essay as shipped.
    MainWindow fresh;
    fresh.findChild<QTabWidget *>(QStringLiteral("pages"))->setCurrentIndex(1);
    QCOMPARE(fresh.findChild<QPlainTextEdit *>(QStringLiteral("essayText"))->toPlainText(), shipped);
}

void TestLinksPages::essayWrapsInTheBox_data()
{
    QTest::addColumn<int>("width");

    QTest::newRow("as shipped") << 0;
    QTest::newRow("narrower") << 700;
    QTest::newRow("narrow, odd width") << 433;
}

void TestLinksPages::essayWrapsInTheBox()
{
    QFETCH(int, width);
    child<QTabWidget>("pages")->setCurrentIndex(1);
    auto *essay = child<QPlainTextEdit>("essayText");
    if (width > 0)
        essay->resize(width, essay->height());

    // Marks that must not begin a line of the box, and those that must not end one.
    const QString closing = u"，。、；：？！）》」』”’…,.;:?!)"_s;
    const QString opening = u"（《「『“‘("_s;
    QTextDocument *document = essay->document();
    int wrapped = 0;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        document->documentLayout()->blockBoundingRect(block); // lays the block out at the box's width
        const QTextLayout *layout = block.layout();
        for (int i = 0; i < layout->lineCount(); ++i) {
            const QTextLine line = layout->lineAt(i);
            const QString text = block.text().mid(line.textStart(), line.textLength()).trimmed();
            if (text.isEmpty())
                continue;
            QVERIFY2(!closing.contains(text.front()), qPrintable(text));
            QVERIFY2(!opening.contains(text.back()), qPrintable(text));
            QVERIFY2(line.naturalTextWidth() <= line.width(), qPrintable(text));
            // A wrapped line fills the box but for a mark or two held back from its start or end: no run
            // of quoted characters pushes whole characters onto the next line.
            if (i + 1 < layout->lineCount())
                QVERIFY2(line.width() - line.naturalTextWidth() < 2.5 * essay->font().pixelSize(),
                         qPrintable(text));
        }
        if (layout->lineCount() > 1)
            ++wrapped;
    }
    // Each of the four paragraphs is one line of text that the box wraps.
    QCOMPARE(wrapped, 4);
}

void TestLinksPages::tabLeavesTheEssay()
{
    child<QTabWidget>("pages")->setCurrentIndex(1);
    auto *essay = child<QPlainTextEdit>("essayText");
    const QString before = essay->toPlainText();
    window->activateWindow();
    essay->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), essay);
    QTest::keyClick(essay, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), child<QWidget>("donateButton"));
    QCOMPARE(essay->toPlainText(), before);
}

void TestLinksPages::aboutLine()
{
    auto *about = child<QLabel>("aboutLine");
    const QString whole = aboutTemplate.arg(siteHost());
    QCOMPARE(about->text(), breakAtWidestGaps(whole, about->fontMetrics(), about->width()));
    QCOMPARE(QString(about->text()).replace(u'\n', u' ').simplified(), whole.simplified());
    QVERIFY(about->wordWrap());
    QCOMPARE(about->pos(), QPoint(240, 280));
    QCOMPARE(about->width(), 400);
    // Every line of the caption is visible, however long the host name, and no line is broken again.
    QCOMPARE(about->height(), about->heightForWidth(400));
    QVERIFY(about->height() >= about->fontMetrics().height());
    QVERIFY(drawnAsGiven(about));
    QVERIFY(about->parentWidget()->rect().contains(about->geometry()));
    QVERIFY(!about->testAttribute(Qt::WA_SetCursor));
}

void TestLinksPages::aboutLineBreaks_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("width");
    QTest::addColumn<QStringList>("expected");

    const QString motto = u"我为人人　人人为我"_s;
    const QString built = u"www.velmora.example"_s;
    QTest::newRow("built-in host, one line") << built << 400 << QStringList{aboutTemplate.arg(built)};
    QTest::newRow("host with a port, one line")
        << u"www.velmora.example:8080"_s << 400
        << QStringList{aboutTemplate.arg(u"www.velmora.example:8080"_s)};
    // The old width wrapped the last character of the motto onto a line of its own.
    QTest::newRow("built-in host, the old width")
        << built << 309 << QStringList{u"Velmora "_s + built, motto};
    const QString longHost = u"www.calligraphy-and-cursive-script.example"_s;
    QTest::newRow("long host") << longHost << 400 << QStringList{u"Velmora "_s + longHost, motto};
    const QString longerHost = u"www.society-for-the-study-of-cursive-script.example.org.cn"_s;
    QTest::newRow("host as wide as the label")
        << longerHost << 400 << QStringList{u"Velmora"_s, longerHost, motto};
    QTest::newRow("label narrower than the motto")
        << u"v.example"_s << 90 << QStringList{u"Velmora"_s, u"v.example"_s, u"我为人人"_s, u"人人为我"_s};
}

void TestLinksPages::aboutLineBreaks()
{
    QFETCH(QString, host);
    QFETCH(int, width);
    QFETCH(QStringList, expected);

    // Laid out in the real label, with the window's font.
    auto *about = child<QLabel>("aboutLine");
    const QString text = breakAtWidestGaps(aboutTemplate.arg(host), about->fontMetrics(), width);
    QCOMPARE(text.split(u'\n'), expected);
    // Whatever the width, each half of the motto stays whole on one line.
    const QStringList lines = text.split(u'\n');
    for (const QString &half : {u"我为人人"_s, u"人人为我"_s})
        QVERIFY2(lines.filter(half).size() == 1, qPrintable(half));

    about->setText(text);
    about->resize(width, about->heightForWidth(width));
    QVERIFY(drawnAsGiven(about));
    QCOMPARE(about->height(), about->fontMetrics().boundingRect(about->contentsRect(), 0, text).height());
}

// The status line credits the hand the charts are drawn in, and follows a switch of hands.
void TestLinksPages::statusLineSays_data()
{
    QTest::addColumn<QString>("set");
    QTest::addColumn<QStringList>("phrases");
    QTest::addColumn<QStringList>("absent");

    const QString free = u"本程序完全免费"_s, unicode = u"Unicode字符数据库"_s;
    QTest::newRow("the charts' own hand")
        << chartHandKey() << QStringList{free, u"刘建毛草字体"_s, u"SIL OFL 1.1"_s, unicode}
        << QStringList{u"衡山"_s};
    QTest::newRow("the classical hand")
        << classicalHandKey() << QStringList{free,          u"衡山毛笔草书字体"_s, u"青柳衡山"_s,
                                             u"公有领域"_s, u"以刘建毛草补足"_s,   unicode}
        << QStringList{u"SIL OFL"_s};
}

void TestLinksPages::statusLineSays()
{
    QFETCH(QString, set);
    QFETCH(QStringList, phrases);
    QFETCH(QStringList, absent);
    window->chartPage()->showChartSet(set);
    const QString text = child<QLabel>("statusNote")->text();
    for (const QString &phrase : phrases)
        QVERIFY2(text.contains(phrase), qPrintable(phrase + u" not in "_s + text));
    for (const QString &phrase : absent)
        QVERIFY2(!text.contains(phrase), qPrintable(phrase + u" in "_s + text));
    // Each credit fits the bar whole, on one line.
    auto *status = child<QLabel>("statusNote");
    QVERIFY(text.endsWith(u"。"_s));
    QVERIFY(!text.contains(u'\n'));
    // Nothing of the program's material is collected from the internet.
    QVERIFY(!text.contains(u"互联网"_s));
    // Not clipped: the whole sentence lies inside the label, and the label inside the status bar.
    const QFontMetrics metrics = status->fontMetrics();
    QVERIFY2(status->contentsRect().width() >= metrics.horizontalAdvance(text),
             qPrintable(QString::number(metrics.horizontalAdvance(text))));
    QVERIFY(status->contentsRect().height() >= metrics.height());
    QVERIFY(child<QStatusBar>("statusBar")->rect().contains(status->geometry()));
    window->chartPage()->showChartSet(chartHandKey());
}

QUILLORY_TEST_MAIN(TestLinksPages)
#include "tst_links_pages.moc"
