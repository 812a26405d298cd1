/*
 * Three window or lookup cases where a chart cannot be had. Two tests build a MainWindow and pick
 * rows of its letter list, then check the error raised and what is left on screen; the third asks
 * the chart catalogue for bytes directly. Captured messages gather in the shared errors list, so a
 * test clears it before the step whose messages it counts. The last test takes the capture away
 * for a while and has to put it back.
 */
#include "charts/chart_catalogue.h"
#include "support/test_app.h"
#include "ui/chart_page.h"
#include "ui/main_window.h"
#include "viewer/chart_widget.h"
#include "viewer/letter_list.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

// Runs against a build whose embedded charts lack chart 5 (E) and hold a damaged chart 6 (F).
class TestChartFailures : public QObject {
    Q_OBJECT
public:
    QStringList errors;

private slots:
    void failureKeepsThePreviousChart_data();
    void failureKeepsThePreviousChart();
    void lookupIgnoresCase();
    void realErrorBox();
};

void TestChartFailures::failureKeepsThePreviousChart_data()
{
    QTest::addColumn<QString>("letter");
    QTest::addColumn<QString>("error");
    // clang-format off
    QTest::newRow("missing chart") << "E" << "Resource PngImage_5 not found.";
    // An empty error text makes the test look only for "CRC" in the message, in either case,
    // without fixing the rest of the decoder's wording.
    QTest::newRow("damaged chart") << "F" << "";
    // clang-format on
}

void TestChartFailures::failureKeepsThePreviousChart()
{
    QFETCH(QString, letter);
    QFETCH(QString, error);
    errors.clear();
    MainWindow window;
    window.show();
    auto *list = window.findChild<LetterList *>(QStringLiteral("letterList"));
    auto *image = window.findChild<ChartWidget *>(QStringLiteral("chartImage"));
    auto *view = window.findChild<QScrollArea *>(QStringLiteral("chartView"));
    QVERIFY(list && image && view);

    list->setCurrentRow(chartLetters().indexOf(QStringLiteral("D")));
    // A non-zero offset, so that a jump back to the top after the failure would show.
    view->verticalScrollBar()->setValue(400);
    const QImage before = image->image();
    QCOMPARE(before.size(), QSize(692, 1196));
    // Set up only after D is on screen; otherwise D's own announcement would be counted.
    QSignalSpy announced(window.chartPage(), &ChartPage::chartShown);

    list->setCurrentRow(chartLetters().indexOf(letter));
    // The count comes first: a mismatch leaves the test here, so errors.first() is not reached on
    // an empty list.
    QCOMPARE(errors.size(), 1);
    if (!error.isEmpty())
        QCOMPARE(errors.first(), error);
    else
        QVERIFY2(errors.first().contains(u"CRC", Qt::CaseInsensitive), qPrintable(errors.first()));
    QVERIFY(errors.first().endsWith(u'.'));
    QCOMPARE(image->image(), before);
    QCOMPARE(view->verticalScrollBar()->value(), 400);
    QCOMPARE(announced.count(), 0);
    // D is row 3 of the list and chart numbers start at 1, hence 4.
    QCOMPARE(window.chartPage()->shownChart(), 4);

    // The program goes on: the next letter loads as usual.
    errors.clear();
    list->setCurrentRow(chartLetters().indexOf(QStringLiteral("Z")));
    QCOMPARE(errors, QStringList());
    // Z's chart is 2015 pixels high against 1196 for D, so the size alone shows that the picture
    // changed.
    QCOMPARE(image->image().size(), QSize(692, 2015));
}

void TestChartFailures::lookupIgnoresCase()
{
    QCOMPARE(chartResourceBytes(QStringLiteral("pngimage_1")),
             chartResourceBytes(QStringLiteral("PNGIMAGE_1")));
    QVERIFY_THROWS_EXCEPTION(AppError, chartResourceBytes(QStringLiteral("PngImage_5")));
    QVERIFY_THROWS_EXCEPTION(AppError, chartResourceBytes(QStringLiteral("PngImage_23")));
}

void TestChartFailures::realErrorBox()
{
    // Without the capture the program's own box opens: error icon, one OK button, the application title.
    Application *app = Application::instance();
    app->setErrorSink({});
    MainWindow window;
    window.show();
    QString seen;
    // Queued before the row changes, because the modal box holds up setCurrentRow() until it
    // closes. The timer fires inside the box's own event loop, reads it and closes it.
    QTimer::singleShot(0, this, [&seen] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        QStringList buttons;
        const QList<QAbstractButton *> all = box->buttons();
        for (const QAbstractButton *button : all)
            buttons.append(button->text().remove(u'&'));
        seen = QStringList{box->windowTitle(), box->text(), buttons.join(u','),
                           box->icon() == QMessageBox::Critical ? u"critical"_qs : u"other"_qs}
                   .join(u'|');
        box->accept();
    });
    window.findChild<LetterList *>(QStringLiteral("letterList"))
        ->setCurrentRow(chartLetters().indexOf(u"E"_qs));
    // Put back before the checks, since a failing QCOMPARE returns at once and would leave later
    // tests without the capture.
    app->setErrorSink([this](const QString &text) { errors.append(text); });
    QCOMPARE(seen, u"Quillory|Resource PngImage_5 not found.|OK|critical"_qs);
    QVERIFY(window.isVisible());
}

QUILLORY_TEST_MAIN(TestChartFailures)
#include "tst_chart_failures.moc"
