/*
 * Runs the command-line tool as a child process and checks its output, its error text and its exit
 * code. One case passes two golden pictures and a path that does not exist, and works out the
 * expected lines in this process with the embedded recognizer. The other passes no arguments. Both
 * wait for the process to end before reading what it left behind.
 */
#include "recognizer/recognizer.h"
#include "support/program_data.h"

#include <QDir>
#include <QImage>
#include <QProcess>
#include <QTest>

using namespace Qt::StringLiterals;

class TestRecognizeTool : public QObject {
    Q_OBJECT

private slots:
    void picturesAndAMissingFile();
    void usage();
};

void TestRecognizeTool::picturesAndAMissingFile()
{
    const QDir golden(QStringLiteral(QUILLORY_RECOGNIZER_DIR "/golden"));
    const QStringList pictures = golden.entryList({u"*.png"_s}, QDir::Files, QDir::Name);
    // With a single picture, first and last would be the same file; with none, front() would have
    // nothing to return.
    QVERIFY(pictures.size() >= 2);
    const QString first = golden.filePath(pictures.front()), last = golden.filePath(pictures.back());
    const QString missing = QDir::temp().filePath(u"quillory-no-such-picture.png"_s);
    QVERIFY(!QFile::exists(missing));

    QProcess tool;
    // The missing path stands between the readable ones, so a tool that stopped at the first
    // failure would lose the last line.
    tool.start(QStringLiteral(QUILLORY_RECOGNIZE_TOOL), {first, missing, last});
    QVERIFY(tool.waitForFinished(60'000));
    QCOMPARE(tool.exitStatus(), QProcess::NormalExit);
    QCOMPARE(tool.exitCode(), 1);

    // The files that could be read, in order, each with what the pad's paste would show for it.
    const QStringList lines =
        QString::fromUtf8(tool.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 2);
    const QStringList files{first, last};
    for (int i = 0; i < 2; ++i) {
        QStringList expected;
        const QList<Candidate> best = embeddedRecognizer().recognize(inkFromPhoto(QImage(files[i])));
        for (const Candidate &candidate : best)
            expected.append(candidate.character);
        QCOMPARE(expected.size(), 10);
        QCOMPARE(lines[i], files[i] + u'\t' + expected.join(u' '));
    }
    const QString errors = QString::fromUtf8(tool.readAllStandardError());
    QVERIFY2(errors.contains(missing), qPrintable(errors));
    // One newline in all: the readable pictures add nothing to the error text.
    QCOMPARE(errors.count(u'\n'), 1);
}

void TestRecognizeTool::usage()
{
    QProcess tool;
    tool.start(QStringLiteral(QUILLORY_RECOGNIZE_TOOL), {});
    QVERIFY(tool.waitForFinished(60'000));
    QCOMPARE(tool.exitCode(), 2);
    QVERIFY(tool.readAllStandardError().startsWith("usage: quillory-recognize"));
    QVERIFY(tool.readAllStandardOutput().isEmpty());
}

QTEST_APPLESS_MAIN(TestRecognizeTool)
#include "tst_recognize_tool.moc"
