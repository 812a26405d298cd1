/*
 * Runs the command-line recognizer as a separate process and checks its exit code, standard output
 * and error output. runTool starts it and gathers the three into a Run; goldenPictures supplies
 * real pictures to read. Expected results come from calling the recognizer directly in the test,
 * or from small weights files written to a temporary directory. The exit codes expected are 0 when
 * all was read, 1 when a picture or the weights could not be, and 2 for a wrong command line.
 */
#include "recognizer/recognizer.h"
#include "support/program_data.h"
#include "support/weights_writer.h"

#include <QDir>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

struct Run {
    // Stays -1 when the tool didn't start, crashed or ran out of time, which matches none of the
    // codes the tests expect.
    int exitCode = -1;
    QStringList lines; // of the standard output
    QString errors;
};

Run runTool(const QStringList &arguments)
{
    QProcess tool;
    tool.start(QStringLiteral(QUILLORY_RECOGNIZE_TOOL), arguments);
    Run run;
    // A failed start also makes waitForFinished() return false. After a timeout the QProcess
    // destructor kills the tool, so no process is left behind.
    if (!tool.waitForFinished(60'000) || tool.exitStatus() != QProcess::NormalExit)
        return run;
    run.exitCode = tool.exitCode();
    // The newline ending the last line would otherwise add an empty entry and upset the line
    // counts.
    run.lines = QString::fromUtf8(tool.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    run.errors = QString::fromUtf8(tool.readAllStandardError());
    return run;
}

QStringList goldenPictures()
{
    const QDir golden(QStringLiteral(QUILLORY_RECOGNIZER_DIR "/golden"));
    QStringList paths;
    // Sorted by name, so front() and back() are the same pictures on every run.
    for (const QString &name : golden.entryList({u"*.png"_s}, QDir::Files, QDir::Name))
        paths.append(golden.filePath(name));
    return paths;
}

} // namespace

class TestRecognizeTool : public QObject {
    Q_OBJECT

private slots:
    void picturesAndAMissingFile_data();
    void picturesAndAMissingFile();
    void formsReadAsAnotherCharacter();
    void damagedWeightsFile();
    void usage_data();
    void usage();
};

void TestRecognizeTool::picturesAndAMissingFile_data()
{
    QTest::addColumn<bool>("forms");
    QTest::newRow("characters") << false;
    QTest::newRow("--forms") << true;
}

void TestRecognizeTool::picturesAndAMissingFile()
{
    QFETCH(bool, forms);
    const QStringList pictures = goldenPictures();
    QVERIFY(pictures.size() >= 2);
    const QString first = pictures.front(), last = pictures.back();
    const QString missing = QDir::temp().filePath(u"quillory-no-such-picture.png"_s);
    QVERIFY(!QFile::exists(missing));

    // The missing file stands in the middle, to show that a failure doesn't stop the tool from
    // reading what follows.
    QStringList arguments{first, missing, last};
    if (forms)
        arguments.prepend(u"--forms"_s);
    const Run run = runTool(arguments);
    // One unreadable file is enough for 1, even though the other two are printed.
    QCOMPARE(run.exitCode, 1);

    // The files that could be read, in order, each with what the pad's paste would show for it.
    QCOMPARE(run.lines.size(), 2);
    const QStringList files{first, last};
    for (int i = 0; i < 2; ++i) {
        QStringList expected;
        const QList<Candidate> best = embeddedRecognizer().recognize(inkFromPhoto(QImage(files[i])));
        for (const Candidate &c : best) {
            // The form is added in brackets only where it differs from the character.
            const QString form = c.form == c.character ? QString() : u'(' + c.form + u')';
            expected.append(forms ? c.character + form + u' ' + QString::number(c.probability, 'f', 4)
                                  : c.character);
        }
        QCOMPARE(expected.size(), 10);
        // With --forms each entry holds a space before its probability, so entries are separated
        // by tabs; plain characters need only spaces.
        QCOMPARE(run.lines[i], files[i] + u'\t' + expected.join(forms ? u'\t' : u' '));
    }
    QVERIFY2(run.errors.contains(missing), qPrintable(run.errors));
    // One newline means a single message, for the missing file alone.
    QCOMPARE(run.errors.count(u'\n'), 1);
}

void TestRecognizeTool::formsReadAsAnotherCharacter()
{
    // Weights that see 干 as 乾 six times in ten, 从 as 從 four in ten, and 乾 as itself (the same 乾).
    QTemporaryDir dir;
    const QString weights = dir.filePath(u"forms.bin"_s);
    QFile file(weights);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // 0.1 + 0.3 + 0.35 + 0.25 is 1, so a softmax over these logarithms gives the same four numbers
    // back as probabilities.
    const QList<float> logits{float(std::log(0.1)), float(std::log(0.3)), float(std::log(0.35)),
                              float(std::log(0.25))};
    file.write(fixedNet(quint32(embeddedRecognizer().inputSize()), gatheredForms(), logits));
    // Closing flushes the data to disk before the tool, another process, opens the file.
    file.close();
    const QString picture = goldenPictures().front();

    Run run = runTool({u"--forms"_s, u"--weights"_s, weights, picture});
    QCOMPARE(run.exitCode, 0);
    // 0.6 is 0.35 + 0.25 and 0.4 is 0.1 + 0.3. The 0.35 counts for 干 and again for 乾 itself, so
    // the printed values add up to 1.35, not 1. Four decimals hide float rounding.
    QCOMPARE(run.lines, QStringList{picture + u"\t干(乾) 0.6000\t从(從) 0.4000\t乾 0.3500"_s});
    QVERIFY2(run.errors.isEmpty(), qPrintable(run.errors));

    // The same weights without --forms print bare characters in the same order. The "--" ends the
    // options, and the picture after it must still be read.
    run = runTool({u"--weights"_s, weights, u"--"_s, picture});
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.lines, QStringList{picture + u"\t干 从 乾"_s});
}

void TestRecognizeTool::damagedWeightsFile()
{
    QTemporaryDir dir;
    const QString weights = dir.filePath(u"cut.bin"_s);
    QFile file(weights);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Only the last byte is missing, so the tool has to notice a file that is right up to its very
    // end. The logits don't matter, as no picture should get read.
    file.write(fixedNet(48, gatheredForms(), {0, 0, 0, 0}).chopped(1));
    file.close();
    for (const QString &given : {weights, dir.filePath(u"missing.bin"_s)}) {
        const Run run = runTool({u"--weights"_s, given, goldenPictures().front()});
        QCOMPARE(run.exitCode, 1);
        QVERIFY(run.lines.isEmpty());
        QVERIFY2(run.errors.startsWith(u"quillory-recognize: "_s), qPrintable(run.errors));
        // A damaged file is reported with the recognizer's own message, a missing one by its path.
        if (given == weights)
            QVERIFY2(run.errors.contains(u"识字模型的数据无法读取"_s), qPrintable(run.errors));
        else
            QVERIFY2(run.errors.contains(given), qPrintable(run.errors));
    }
}

void TestRecognizeTool::usage_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("no files") << QStringList();
    QTest::newRow("only --forms") << QStringList{u"--forms"_s};
    // A prefix of --forms must not pass as an abbreviation. The picture is a real one, so the
    // option is the only thing wrong.
    QTest::newRow("an unknown option") << QStringList{u"--form"_s, goldenPictures().value(0)};
    // The option comes last, leaving nothing to be taken as its value.
    QTest::newRow("--weights without a file") << QStringList{goldenPictures().value(0), u"--weights"_s};
}

void TestRecognizeTool::usage()
{
    QFETCH(QStringList, arguments);
    const Run run = runTool(arguments);
    // Kept apart from 1, so a caller can tell a wrong command line from a file that couldn't be
    // read.
    QCOMPARE(run.exitCode, 2);
    QVERIFY2(run.errors.startsWith(u"usage: quillory-recognize"_s), qPrintable(run.errors));
    QVERIFY(run.lines.isEmpty());
}

QTEST_APPLESS_MAIN(TestRecognizeTool)
#include "tst_recognize_tool.moc"
