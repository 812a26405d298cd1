#include "links/url_opener.h"
#include "links/web_links.h"
#include "support/window_test.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>

// The link controls and the two information pages of the real window; addresses are caught at the opener.
class TestLinksPages : public WindowTest {
    Q_OBJECT
private:
    QStringList opened;

    void prepareWindow() override
    {
        opened.clear();
        setUrlOpener([this](const QString &address) { opened.append(address); });
    }
    void windowClosed() override { setUrlOpener({}); }
    void click(const char *name) { QTest::mouseClick(child<QWidget>(name), Qt::LeftButton); }

private slots:
    void links_data();
    void links();
    void everyClickOpensAgain();
    void linkLabelsLookLikeText();
    void essayBox();
    void tabLeavesTheEssay();
    void aboutLine();
};

void TestLinksPages::links_data()
{
    QTest::addColumn<QByteArray>("control");
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("address");
    const QString site = siteBase();
    QTest::newRow("update") << QByteArray("Button2") << "" << site + "/?qq=quillory" QUILLORY_VERSION;
    QTest::newRow("online edition") << QByteArray("Label3") << "" << site + "/Data/Quillory/?qq=quillory" QUILLORY_VERSION;
    QTest::newRow("handicrafts") << QByteArray("Label2") << "" << site + "/Links/Go.asp?ID=MjE";
    QTest::newRow("donate") << QByteArray("Button3") << "" << donationPage();
    QTest::newRow("update, another version text") << QByteArray("Button2") << "2.5.2026121" << site + "/?qq=quillory2.5.2026121";
    QTest::newRow("online edition, another version text")
        << QByteArray("Label3") << "2.5.2026121" << site + "/Data/Quillory/?qq=quillory2.5.2026121";
    QTest::newRow("handicrafts ignores the version") << QByteArray("Label2") << "9" << site + "/Links/Go.asp?ID=MjE";
}

void TestLinksPages::links()
{
    QFETCH(QByteArray, control);
    QFETCH(QString, version);
    QFETCH(QString, address);
    // The version is read from the hidden field at each click.
    if (!version.isEmpty())
        child<QLineEdit>("Edit_SoftVer")->setText(version);
    click(control.constData());
    QCOMPARE(opened, QStringList{address});
}

void TestLinksPages::everyClickOpensAgain()
{
    click("Button3");
    click("Button3");
    click("Label2");
    QCOMPARE(opened.size(), 3);
    QCOMPARE(opened.at(0), opened.at(1));
}

void TestLinksPages::linkLabelsLookLikeText()
{
    auto *online = child<QLabel>("Label3");
    auto *crafts = child<QLabel>("Label2");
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
    child<QTabWidget>("PageControl1")->setCurrentIndex(1);
    auto *essay = child<QPlainTextEdit>("Memo1");
    const QString shipped = essay->toPlainText();
    QCOMPARE(shipped.split(u'\n').size(), 29);
    QVERIFY(!essay->isReadOnly());
    QCOMPARE(essay->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    QCOMPARE(essay->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QCOMPARE(essay->textCursor().position(), 0);

    essay->setFocus();
    QVERIFY(!essay->textCursor().hasSelection());
    QTest::keyClicks(essay, QStringLiteral("abc"));
    QCOMPARE(essay->toPlainText(), QStringLiteral("abc") + shipped);

    // Another page and back keeps the change.
    child<QTabWidget>("PageControl1")->setCurrentIndex(2);
    child<QTabWidget>("PageControl1")->setCurrentIndex(1);
    QCOMPARE(essay->toPlainText(), QStringLiteral("abc") + shipped);

    // A new window (as after a restart) has the essay as shipped.
    MainWindow fresh;
    QCOMPARE(fresh.findChild<QPlainTextEdit *>(QStringLiteral("Memo1"))->toPlainText(), shipped);
}

void TestLinksPages::tabLeavesTheEssay()
{
    child<QTabWidget>("PageControl1")->setCurrentIndex(1);
    auto *essay = child<QPlainTextEdit>("Memo1");
    const QString before = essay->toPlainText();
    window->activateWindow();
    essay->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), essay);
    QTest::keyClick(essay, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), child<QWidget>("Button3"));
    QCOMPARE(essay->toPlainText(), before);
}

void TestLinksPages::aboutLine()
{
    auto *about = child<QLabel>("Label1");
    QCOMPARE(about->text(), QStringLiteral("Velmora ") + siteHost() + QStringLiteral("      我为人人 人人为我"));
    QVERIFY(about->wordWrap());
    QCOMPARE(about->pos(), QPoint(240, 280));
    QCOMPARE(about->width(), 309);
    // Every line of the caption is visible, however long the host name.
    QCOMPARE(about->height(), about->heightForWidth(309));
    QVERIFY(about->height() >= about->fontMetrics().height());
    QVERIFY(!about->testAttribute(Qt::WA_SetCursor));
}

QUILLORY_TEST_MAIN(TestLinksPages)
#include "tst_links_pages.moc"
