/*
 * Checks rules of the viewer that need no window: chart names and letters, the ending of error
 * texts, the type-ahead search and the centring of a window. Each test takes its cases from the
 * table of the same name with `_data`, and the expected values pin down the edges of each rule.
 * Time is simulated, so the type-ahead cases run without waiting.
 */
#include "app/application.h"
#include "charts/chart_catalogue.h"
#include "ui/window_placement.h"
#include "viewer/type_ahead.h"

#include <QtTest>

class TestViewerRules : public QObject {
    Q_OBJECT
private slots:
    void resourceNames_data();
    void resourceNames();
    void errorBoxText_data();
    void errorBoxText();
    void typeAheadRow_data();
    void typeAheadRow();
    void typeAheadSequence_data();
    void typeAheadSequence();
    void centring_data();
    void centring();
};

void TestViewerRules::resourceNames_data()
{
    QTest::addColumn<int>("chart");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("letter");
    // clang-format off
    QTest::newRow("first") << 1 << "PngImage_1" << "A";
    QTest::newRow("E, fifth entry") << 5 << "PngImage_5" << "E";
    // K is the 11th letter but chart 10, so one letter before it has no chart. By Z, the 26th
    // letter and chart 22, four are left out.
    QTest::newRow("no leading zero") << 10 << "PngImage_10" << "K";
    QTest::newRow("N, before the gap of O") << 13 << "PngImage_13" << "N";
    QTest::newRow("last") << 22 << "PngImage_22" << "Z";
    // clang-format on
}

void TestViewerRules::resourceNames()
{
    QFETCH(int, chart);
    QFETCH(QString, name);
    QCOMPARE(chartResourceName(chart), name);
    QFETCH(QString, letter);
    // Charts count from 1 and the list from 0: chart 5 is entry 4, E.
    QCOMPARE(chartLetters().value(chart - 1), letter);
    QCOMPARE(chartLetters().size(), ChartCount);
}

void TestViewerRules::errorBoxText_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("shown");
    // clang-format off
    QTest::newRow("letter gets a stop") << "Resource PngImage_5 not found" << "Resource PngImage_5 not found.";
    QTest::newRow("digit gets a stop") << "Error 42" << "Error 42.";
    QTest::newRow("stop stays single") << "Bad data." << "Bad data.";
    // The cases around the stop follow character codes: comma 2C and hyphen 2D lie below the
    // stop's 2E and get nothing, slash 2F lies above and gets one. The Chinese closing marks lie
    // far above it too, yet must stay as they are, so they need a rule of their own.
    QTest::newRow("comma is below the stop") << "Bad data," << "Bad data,";
    QTest::newRow("slash is above the stop") << "a/" << "a/.";
    QTest::newRow("hyphen is below the stop") << "a-" << "a-";
    QTest::newRow("Chinese ends get a stop") << "无法读取" << "无法读取.";
    QTest::newRow("Chinese full stop stays single") << "无法读取。" << "无法读取。";
    QTest::newRow("Chinese exclamation ends it") << "无法读取！" << "无法读取！";
    QTest::newRow("Chinese question ends it") << "无法读取？" << "无法读取？";
    QTest::newRow("empty stays empty") << "" << "";
    // clang-format on
}

void TestViewerRules::errorBoxText()
{
    QFETCH(QString, message);
    QFETCH(QString, shown);
    // The `::` is needed: inside the class the plain name means this test slot, not the function
    // under test.
    QCOMPARE(::errorBoxText(message), shown);
}

void TestViewerRules::typeAheadRow_data()
{
    QTest::addColumn<QString>("search");
    QTest::addColumn<int>("row");
    // clang-format off
    QTest::newRow("lower case finds upper") << "e" << 4;
    QTest::newRow("upper case") << "Z" << 21;
    QTest::newRow("empty picks the first") << "" << 0;
    QTest::newRow("letter without entry") << "o" << -1;
    QTest::newRow("two letters match nothing") << "sh" << -1;
    QTest::newRow("digit") << "1" << -1;
    // clang-format on
}

void TestViewerRules::typeAheadRow()
{
    QFETCH(QString, search);
    QFETCH(int, row);
    QCOMPARE(::typeAheadRow(chartLetters(), search), row);
}

void TestViewerRules::typeAheadSequence_data()
{
    // Keys as "<ms>:<key>", key "BS" for Backspace; the search text after each key.
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QStringList>("texts");
    // clang-format off
    QTest::newRow("quick keys add up") << QStringList{"0:s", "100:h"} << QStringList{"s", "sh"};
    QTest::newRow("a pause of 500 ms starts afresh")
        << QStringList{"0:e", "500:e"} << QStringList{"e", "e"};
    QTest::newRow("499 ms is still the same search")
        << QStringList{"0:e", "499:e"} << QStringList{"e", "ee"};
    QTest::newRow("backspace takes back one")
        << QStringList{"0:s", "100:h", "200:BS"} << QStringList{"s", "sh", "s"};
    // 600 ms after the last key the search has lapsed, so Backspace leaves nothing rather than
    // "s".
    QTest::newRow("late backspace empties")
        << QStringList{"0:s", "100:h", "700:BS"} << QStringList{"s", "sh", ""};
    // "c" comes 800 ms after "a" but only 400 ms after "b", so the search goes on.
    QTest::newRow("pause counts from the last key, not the first")
        << QStringList{"0:a", "400:b", "800:c"} << QStringList{"a", "ab", "abc"};
    // clang-format on
}

void TestViewerRules::typeAheadSequence()
{
    QFETCH(QStringList, keys);
    QFETCH(QStringList, texts);
    qint64 now = 0;
    // The clock reads `now` by reference, so setting it before each key is all it takes to move
    // time on.
    TypeAhead typeAhead([&now] { return now; });
    for (int i = 0; i < keys.size(); ++i) {
        const QStringList parts = keys.at(i).split(u':');
        now = parts.at(0).toLongLong();
        const QString text = parts.at(1) == u"BS" ? typeAhead.backspace() : typeAhead.typeText(parts.at(1));
        QCOMPARE(text, texts.at(i));
    }
}

void TestViewerRules::centring_data()
{
    QTest::addColumn<QRect>("desktop");
    QTest::addColumn<QSize>("outer");
    QTest::addColumn<QPoint>("topLeft");
    // clang-format off
    QTest::newRow("one screen") << QRect(0, 0, 1920, 1080) << QSize(895, 732) << QPoint(512, 174);
    QTest::newRow("odd halves round toward zero") << QRect(0, 0, 1921, 1081) << QSize(890, 730) << QPoint(515, 175);
    QTest::newRow("two screens side by side straddle the seam")
        << QRect(0, 0, 3840, 1080) << QSize(895, 732) << QPoint(1472, 174);
    // The desktop's own origin is added: -1920 + (3840 - 900) / 2 = -450.
    QTest::newRow("desktop left of the origin") << QRect(-1920, 0, 3840, 1080) << QSize(900, 700)
                                                << QPoint(-450, 190);
    // Here the space left over is negative, 800 - 895 = -95, and the corner is held at the
    // desktop's edge instead of moving to -47.
    QTest::newRow("window larger than the desktop stays at its edges")
        << QRect(0, 0, 800, 600) << QSize(895, 732) << QPoint(0, 0);
    // Each axis is held by itself: x is still centred, 100 + 512 = 612, while y stays at the top
    // edge, 50.
    QTest::newRow("too tall only") << QRect(100, 50, 1920, 600) << QSize(895, 732) << QPoint(612, 50);
    // clang-format on
}

void TestViewerRules::centring()
{
    QFETCH(QRect, desktop);
    QFETCH(QSize, outer);
    QFETCH(QPoint, topLeft);
    QCOMPARE(centredTopLeft(desktop, outer), topLeft);
}

QTEST_APPLESS_MAIN(TestViewerRules)
#include "tst_viewer_rules.moc"
