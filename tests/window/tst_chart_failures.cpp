#include "support/test_app.h"
#include "ui/main_window.h"
#include "viewer/chart_catalogue.h"
#include "viewer/chart_widget.h"
#include "viewer/letter_list.h"

#include <QScrollBar>
#include <QScrollArea>

// Runs against a build whose embedded charts lack chart 5 (E) and hold a damaged chart 6 (F).
class TestChartFailures : public QObject {
    Q_OBJECT
public:
    QStringList errors;

private slots:
    void failureKeepsThePreviousChart_data();
    void failureKeepsThePreviousChart();
    void lookupIgnoresCase();
};

void TestChartFailures::failureKeepsThePreviousChart_data()
{
    QTest::addColumn<QString>("letter");
    QTest::addColumn<QString>("error");
    QTest::newRow("missing chart") << "E" << "Resource PngImage_5 not found.";
    QTest::newRow("damaged chart") << "F" << "";
}

void TestChartFailures::failureKeepsThePreviousChart()
{
    QFETCH(QString, letter);
    QFETCH(QString, error);
    errors.clear();
    TForm1 window;
    window.show();
    auto *list = window.findChild<LetterList *>(QStringLiteral("ListBox1"));
    auto *image = window.findChild<ChartWidget *>(QStringLiteral("Image1"));
    auto *view = window.findChild<QScrollArea *>(QStringLiteral("ScrollBox1"));
    QVERIFY(list && image && view);

    list->setCurrentRow(chartLetters().indexOf(QStringLiteral("D")));
    view->verticalScrollBar()->setValue(400);
    const QImage before = image->image();
    QCOMPARE(before.size(), QSize(692, 1196));

    list->setCurrentRow(chartLetters().indexOf(letter));
    QCOMPARE(errors.size(), 1);
    if (!error.isEmpty())
        QCOMPARE(errors.first(), error);
    else
        QVERIFY2(errors.first().contains(u"CRC", Qt::CaseInsensitive), qPrintable(errors.first()));
    QVERIFY(errors.first().endsWith(u'.'));
    QCOMPARE(image->image(), before);
    QCOMPARE(view->verticalScrollBar()->value(), 400);

    // The program goes on: the next letter loads as usual.
    errors.clear();
    list->setCurrentRow(chartLetters().indexOf(QStringLiteral("Z")));
    QCOMPARE(errors, QStringList());
    QCOMPARE(image->image().size(), QSize(692, 2015));
}

void TestChartFailures::lookupIgnoresCase()
{
    QCOMPARE(chartResourceBytes(QStringLiteral("pngimage_1")), chartResourceBytes(QStringLiteral("PNGIMAGE_1")));
    QVERIFY_THROWS_EXCEPTION(AppError, chartResourceBytes(QStringLiteral("PngImage_5")));
    QVERIFY_THROWS_EXCEPTION(AppError, chartResourceBytes(QStringLiteral("PngImage_23")));
}

QUILLORY_TEST_MAIN(TestChartFailures)
#include "tst_chart_failures.moc"
