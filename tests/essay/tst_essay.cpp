#include <QFile>
#include <QXmlStreamReader>
#include <QTest>

#include <algorithm>

using namespace Qt::StringLiterals;

// The essay is laid out by hand for a box of fixed width: these checks keep its shape intact when
// the wording is edited.
class TestEssay : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void blocks_data();
    void blocks();
    void blocksAreSeparatedByOneEmptyLine();
    void hardBrokenMidSentence();
    void totalLength();
    void spaces_data();
    void spaces();
    void mixesPunctuation();
    void definitionNamesTheThreeKinds();

private:
    QString m_text;
    QStringList m_lines;
};

namespace {

constexpr qsizetype shortestFullLine = 52;
constexpr qsizetype longestLine = 55;

bool isFullWidthPunctuation(QChar c)
{
    return c.isPunct() && c.unicode() >= 0x3000;
}

bool isAsciiPunctuation(QChar c)
{
    return c.isPunct() && c.unicode() < 0x80;
}

} // namespace

void TestEssay::initTestCase()
{
    // The essay lives in the window definition, as Memo1's initial text.
    QFile file(QStringLiteral(QUILLORY_SOURCE_DIR "/src/ui/main_window.ui"));
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.errorString()));
    QXmlStreamReader xml(&file);
    bool inMemo = false;
    bool found = false;
    while (!found && !xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == u"widget")
            inMemo = xml.attributes().value(QLatin1StringView("name")) == u"Memo1";
        else if (inMemo && xml.name() == u"property" && xml.attributes().value(QLatin1StringView("name")) == u"plainText") {
            xml.readNextStartElement();
            m_text = xml.readElementText();
            found = true;
        }
    }
    QVERIFY2(found, "Memo1 has no plainText in the window definition");
    QVERIFY2(!m_text.contains(u'\r'), "line breaks must be LF only");
    QVERIFY2(!m_text.contains(u'\t'), "tabs do not belong in the essay");

    // No newline after the last line: the text goes into the box as it is, and a final break would
    // show as a thirtieth, empty line.
    m_lines = m_text.split(u'\n');
    QCOMPARE(m_lines.size(), 29);
}

void TestEssay::blocks_data()
{
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("heading");

    // Lines are counted from 0; a heading sits on its own line just above its block.
    QTest::newRow("definition") << 0 << 2 << QString();
    QTest::newRow("origin and kinds") << 3 << 6 << QString();
    QTest::newRow("development") << 11 << 9 << u"发展"_s;
    QTest::newRow("evolution") << 22 << 7 << u"演变"_s;
}

void TestEssay::blocks()
{
    QFETCH(int, first);
    QFETCH(int, count);
    QFETCH(QString, heading);

    if (!heading.isEmpty())
        QCOMPARE(m_lines.at(first - 1), heading);

    for (int i = first; i < first + count; ++i) {
        const QString &line = m_lines.at(i);
        const QByteArray where = "line " + QByteArray::number(i + 1) + ": " + line.toUtf8();
        QVERIFY2(line.size() <= longestLine, where.constData());
        // Every line but a block's last is filled to the break width; the last may be short.
        if (i < first + count - 1)
            QVERIFY2(line.size() >= shortestFullLine, where.constData());
        else
            QVERIFY2(!line.isEmpty(), where.constData());
    }
}

void TestEssay::blocksAreSeparatedByOneEmptyLine()
{
    QList<int> empty;
    for (int i = 0; i < m_lines.size(); ++i) {
        if (m_lines.at(i).trimmed().isEmpty())
            empty << i;
    }
    // An empty line must be truly empty, not blank.
    for (int i : std::as_const(empty))
        QCOMPARE(m_lines.at(i), QString());
    QCOMPARE(empty, QList<int>({2, 9, 20}));
}

void TestEssay::hardBrokenMidSentence()
{
    // Breaking at a fixed width and not at sentence ends leaves some lines starting with punctuation.
    int startsWithPunctuation = 0;
    for (const QString &line : std::as_const(m_lines)) {
        if (!line.isEmpty() && line.front().isPunct())
            ++startsWithPunctuation;
    }
    QVERIFY(startsWithPunctuation > 0);
}

void TestEssay::totalLength()
{
    qsizetype characters = 0;
    for (const QString &line : std::as_const(m_lines))
        characters += line.toUcs4().size();
    QVERIFY2(characters >= 1100 && characters <= 1140, qPrintable(QString::number(characters)));
}

void TestEssay::spaces_data()
{
    QTest::addColumn<QChar>("space");
    QTest::addColumn<int>("expected");

    QTest::newRow("ideographic") << QChar(0x3000) << 1;
    QTest::newRow("ASCII") << QChar(u' ') << 5;
}

void TestEssay::spaces()
{
    QFETCH(QChar, space);
    QFETCH(int, expected);

    QCOMPARE(m_text.count(space), expected);
    // Inside lines only: never leading or trailing.
    for (const QString &line : std::as_const(m_lines)) {
        QVERIFY2(!line.startsWith(space), qPrintable(line));
        QVERIFY2(!line.endsWith(space), qPrintable(line));
    }
}

void TestEssay::mixesPunctuation()
{
    QVERIFY(std::any_of(m_text.cbegin(), m_text.cend(), isFullWidthPunctuation));
    QVERIFY(std::any_of(m_text.cbegin(), m_text.cend(), isAsciiPunctuation));
}

void TestEssay::definitionNamesTheThreeKinds()
{
    const QString definition = m_lines.at(0) + m_lines.at(1);
    for (const QString &kind : {u"章草"_s, u"今草"_s, u"狂草"_s})
        QVERIFY2(definition.contains(kind), qPrintable(kind));
}

QTEST_APPLESS_MAIN(TestEssay)
#include "tst_essay.moc"
