// quillory-read on the reader's fixtures: the texts in reading order and the poem they write, the
// direction option, files it cannot read or that are no works, and the correct rate against a table of
// texts.
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

const QString fixtures = QStringLiteral(QUILLORY_READER_FIXTURES);

struct Run {
    int exitCode = -1;
    QString out;
    QString err;
};

Run run(const QStringList &arguments)
{
    QProcess tool;
    tool.start(QStringLiteral(QUILLORY_READ_TOOL), arguments);
    if (!tool.waitForFinished(120'000))
        qFatal("quillory-read did not finish");
    return {tool.exitCode(), QString::fromUtf8(tool.readAllStandardOutput()),
            QString::fromUtf8(tool.readAllStandardError())};
}

} // namespace

class TestReadTool : public QObject {
    Q_OBJECT

private slots:
    void picturesInOrderAndFailures();
    void direction_data();
    void direction();
    void correctRate();
};

void TestReadTool::picturesInOrderAndFailures()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QImage blank(200, 200, QImage::Format_RGB32);
    blank.fill(Qt::white);
    const QString paper = dir.filePath(u"paper.png"_s), missing = dir.filePath(u"missing.png"_s);
    QVERIFY(blank.save(paper));
    const QString columns = fixtures + u"/two-columns.png"_s, row = fixtures + u"/touching-row.png"_s;
    const Run r = run({columns, missing, paper, row});
    QCOMPARE(r.exitCode, 1);
    // Two lines of 登鹳雀楼 name their poem; 明月 alone is too short to name one.
    QCOMPARE(r.out,
             columns + u"\n白日依山尽\n黄河入海流\n# 诗：登鹳雀楼 · 唐 · 王之涣\n"_s + row + u"\n明月\n"_s);
    const QStringList errors = r.err.split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(errors.size(), 2);
    QVERIFY(errors[0].startsWith(u"quillory-read: "_s + missing));
    QVERIFY(errors[1].startsWith(u"quillory-read: "_s + paper));
    QVERIFY2(errors[1].contains(u"墨迹"_s), qPrintable(errors[1]));
}

void TestReadTool::direction_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("out");
    const QString row = fixtures + u"/touching-row.png"_s;
    QTest::newRow("guessed") << QStringList{row} << 0 << u"明月\n"_s;
    QTest::newRow("rows") << QStringList{u"-d"_s, u"rows"_s, row} << 0 << u"明月\n"_s;
    QTest::newRow("a plaque, right to left")
        << QStringList{u"--direction"_s, u"rows-rtl"_s, row} << 0 << u"月明\n"_s;
    QTest::newRow("unknown") << QStringList{u"-d"_s, u"diagonal"_s, row} << 2 << QString();
    QTest::newRow("no files") << QStringList{} << 2 << QString();
    // Weights to measure with: a file that is missing, or that is no weights file, reads nothing.
    QTest::newRow("weights missing") << QStringList{u"--weights"_s, fixtures + u"/none.bin"_s, row} << 1
                                     << QString();
    QTest::newRow("weights damaged") << QStringList{u"--weights"_s, row, row} << 1 << QString();
}

void TestReadTool::direction()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, out);
    const Run r = run(arguments);
    QCOMPARE(r.exitCode, exitCode);
    QCOMPARE(r.out, out);
}

void TestReadTool::correctRate()
{
    // One character misread against the first text (a substitution), one missing from the second's
    // reading (a deletion): 9 of 10 and 2 of 3, 11 of 13 in all.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QFile truth(dir.filePath(u"truth.tsv"_s));
    QVERIFY(truth.open(QIODevice::WriteOnly));
    truth.write("# file\ttext\n"
                "two-columns.png\t白日依山尽/黄河入江流\n"
                "touching-row.png\t明月夜\n");
    truth.close();
    const Run r = run({u"--truth"_s, truth.fileName(), fixtures + u"/two-columns.png"_s,
                       fixtures + u"/touching-row.png"_s});
    QCOMPARE(r.exitCode, 0);
    const QStringList lines = r.out.split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 9);
    QVERIFY2(lines[3].startsWith(u"# 诗：登鹳雀楼"_s), qPrintable(lines[3]));
    QVERIFY2(lines[4].startsWith(u"# CR 90.0 %, without the language model"_s), qPrintable(lines[4]));
    QVERIFY2(lines[7].startsWith(u"# CR 66.7 %, without the language model"_s), qPrintable(lines[7]));
    QVERIFY2(lines[8].startsWith(u"# 13 characters: CR 84.6 % (AR 84.6 %) with the language model"_s),
             qPrintable(lines[8]));
}

QTEST_GUILESS_MAIN(TestReadTool)
#include "tst_read_tool.moc"
