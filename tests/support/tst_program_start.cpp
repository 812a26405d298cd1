/*
 * Runs each program as a child process on Qt's offscreen platform and reads the report it leaves
 * on standard error. Each data row gives the program, its exit code and the exact BOX and WINDOW
 * lines expected, in order. A line too many fails the test just as a missing one does.
 */
#include <QProcess>
#include <QtTest>

// Starts builds of the real program that differ only in their embedded style and reads what they showed.
class TestProgramStart : public QObject {
    Q_OBJECT
private slots:
    void start_data();
    void start();
};

void TestProgramStart::start_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QStringList>("shown");
    QTest::newRow("with the style: no box, styled window")
        << WATCHED_PROGRAM << 0
        << QStringList{"WINDOW|Quillory" QUILLORY_VERSION "|styled|icon 128,64,48,32,16"};
    QTest::newRow("style missing: one box, then the window unstyled")
        << PROGRAM_WITHOUT_STYLE << 0
        << QStringList{"BOX|Error|Style 'Ruby Graphite' not found|&Close|critical",
                       "WINDOW|Quillory" QUILLORY_VERSION "|unstyled|icon 128,64,48,32,16"};
    // With no WINDOW line in the list, a window reported after the box fails this row.
    QTest::newRow("style damaged: fatal before any window")
        << PROGRAM_WITH_DAMAGED_STYLE << 1
        << QStringList{"BOX|Application Error|Unable to load style 'RUBYGRAPHITE'|OK|critical"};
}

void TestProgramStart::start()
{
    QFETCH(QString, program);
    QFETCH(int, exitCode);
    QFETCH(QStringList, shown);
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(env);
    process.start(program, {});
    QVERIFY(process.waitForFinished(60'000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);

    QStringList reported;
    const QStringList lines = QString::fromUtf8(process.readAllStandardError()).split(u'\n');
    for (const QString &line : lines) {
        // Other output, such as Qt's own warnings, is left out of the comparison.
        if (line.startsWith(u"BOX|") || line.startsWith(u"WINDOW|"))
            reported.append(line);
    }
    // Compared before the exit code because a failed QCOMPARE leaves the function: the differing
    // lines tell more than a number.
    QCOMPARE(reported, shown);
    QCOMPARE(process.exitCode(), exitCode);
}

QTEST_GUILESS_MAIN(TestProgramStart)
#include "tst_program_start.moc"
