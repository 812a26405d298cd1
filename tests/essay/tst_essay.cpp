#include <QFile>
#include <QRegularExpression>
#include <QTest>
#include <QXmlStreamReader>

#include <algorithm>

using namespace Qt::StringLiterals;

// The essay as written in the window definition: each paragraph is one line that the box wraps, so no
// line can begin with punctuation or cut a name in two; these checks keep that shape and the edited
// wording intact.
class TestEssay : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void lines_data();
    void lines();
    void paragraphsAreWholeLines();
    void noLineStartsWith_data();
    void noLineStartsWith();
    void absent_data();
    void absent();
    void pairsAreBalanced_data();
    void pairsAreBalanced();
    void punctuationIsFullWidth();
    void asciiSpacesOnlyBetweenLatinLetters();
    void spaces_data();
    void spaces();
    void noRunOnSentences();
    void facts_data();
    void facts();
    void totalLength();
    void definitionNamesTheThreeKinds();

private:
    QString m_text;
    QStringList m_lines;
};

namespace {

// Indexes of the lines: the definition, the origin and the kinds, then two blocks under their headings.
const QList<qsizetype> paragraphLines = {0, 2, 5, 8};
const QList<qsizetype> emptyLines = {1, 3, 6};

// A clause, up to 。；：？ or ！, longer than this reads as a run-on sentence.
constexpr qsizetype longestClause = 60;

bool isAsciiPunctuation(QChar c)
{
    return c.isPunct() && c.unicode() < 0x80;
}

bool isLatinLetter(QChar c)
{
    return c.unicode() < 0x80 && c.isLetter();
}

} // namespace

void TestEssay::initTestCase()
{
    // The essay lives in the window definition, kept on essayText until its page is first shown.
    QFile file(QStringLiteral(QUILLORY_SOURCE_DIR "/src/ui/main_window.ui"));
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.errorString()));
    QXmlStreamReader xml(&file);
    bool inMemo = false;
    bool found = false;
    while (!found && !xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == u"widget")
            inMemo = xml.attributes().value(QLatin1StringView("name")) == u"essayText";
        else if (inMemo && xml.name() == u"property" &&
                 xml.attributes().value(QLatin1StringView("name")) == u"essay") {
            xml.readNextStartElement();
            m_text = xml.readElementText();
            found = true;
        }
    }
    QVERIFY2(found, "essayText has no essay in the window definition");
    QVERIFY2(!m_text.contains(u'\r'), "line breaks must be LF only");
    QVERIFY2(!m_text.contains(u'\t'), "tabs do not belong in the essay");

    // Four paragraphs, two headings and three empty lines between the blocks. No newline after the last
    // line: the text goes into the box as it is, and a final break would show as an empty line.
    m_lines = m_text.split(u'\n');
    QCOMPARE(m_lines.size(), 9);
}

void TestEssay::lines_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("expected");

    // Empty lines must be truly empty, not blank; a heading sits on its own line just above its block.
    QTest::newRow("after the definition") << 1 << QString();
    QTest::newRow("after the origin and kinds") << 3 << QString();
    QTest::newRow("heading of the development") << 4 << u"发展"_s;
    QTest::newRow("after the development") << 6 << QString();
    QTest::newRow("heading of the evolution") << 7 << u"演变"_s;
}

void TestEssay::lines()
{
    QFETCH(int, index);
    QFETCH(QString, expected);
    QCOMPARE(m_lines.at(index), expected);
}

void TestEssay::paragraphsAreWholeLines()
{
    for (qsizetype i : paragraphLines) {
        const QString &line = m_lines.at(i);
        const QByteArray where = "line " + QByteArray::number(i + 1) + ": " + line.left(20).toUtf8();
        // A paragraph broken by hand would leave a line that stops mid-sentence.
        QVERIFY2(line.endsWith(u'。'), where.constData());
        QVERIFY2(line.size() > 60, where.constData());
        QCOMPARE(line.trimmed(), line);
    }
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        if (!paragraphLines.contains(i) && !emptyLines.contains(i))
            QVERIFY2(m_lines.at(i).size() <= 4, qPrintable(m_lines.at(i)));
    }
}

void TestEssay::noLineStartsWith_data()
{
    QTest::addColumn<QChar>("mark");

    // Marks that close or follow what stands before them.
    for (QChar mark : u"，。、；：？！）》」』”’…"_s)
        QTest::newRow(QString(mark).toUtf8().constData()) << mark;
    for (QChar mark : u",.;:?!)]"_s)
        QTest::newRow(("ASCII " + QString(mark)).toUtf8().constData()) << mark;
}

void TestEssay::noLineStartsWith()
{
    QFETCH(QChar, mark);
    for (const QString &line : std::as_const(m_lines))
        QVERIFY2(!line.startsWith(mark), qPrintable(line.left(20)));
}

void TestEssay::absent_data()
{
    QTest::addColumn<QString>("text");

    QTest::newRow("ASCII opening bracket") << u"("_s;
    QTest::newRow("ASCII closing bracket") << u")"_s;
    QTest::newRow("space after an opening bracket") << u"（ "_s;
    QTest::newRow("space before a closing bracket") << u" ）"_s;
    QTest::newRow("ideographic space after an opening bracket") << u"（　"_s;
    QTest::newRow("ideographic space before a closing bracket") << u"　）"_s;
    QTest::newRow("straight double quote") << u"\""_s;
    QTest::newRow("straight single quote") << u"'"_s;
    // The Songjiang text of the Jijiu zhang is an engraving of the Ming, not the hand of Huang Xiang.
    QTest::newRow("Huang Xiang's hand stated as fact") << u"吴皇象的《急就章》"_s;
    QTest::newRow("Songjiang text without its age") << u"松江本"_s;
}

void TestEssay::absent()
{
    QFETCH(QString, text);
    const qsizetype at = m_text.indexOf(text);
    QVERIFY2(at < 0, qPrintable(m_text.mid(std::max<qsizetype>(0, at - 10), 30)));
}

void TestEssay::pairsAreBalanced_data()
{
    QTest::addColumn<QChar>("open");
    QTest::addColumn<QChar>("close");

    QTest::newRow("brackets") << QChar(u'（') << QChar(u'）');
    QTest::newRow("title marks") << QChar(u'《') << QChar(u'》');
    QTest::newRow("double quotes") << QChar(u'“') << QChar(u'”');
}

void TestEssay::pairsAreBalanced()
{
    QFETCH(QChar, open);
    QFETCH(QChar, close);

    int pairs = 0;
    for (const QString &line : std::as_const(m_lines)) {
        // Never nested, never left open at the end of a line.
        bool inside = false;
        for (QChar c : line) {
            if (c == open) {
                QVERIFY2(!inside, qPrintable(line.left(20)));
                inside = true;
            } else if (c == close) {
                QVERIFY2(inside, qPrintable(line.left(20)));
                inside = false;
                ++pairs;
            }
        }
        QVERIFY2(!inside, qPrintable(line.left(20)));
    }
    QVERIFY(pairs > 0);
}

void TestEssay::punctuationIsFullWidth()
{
    for (qsizetype i = 0; i < m_text.size(); ++i)
        QVERIFY2(!isAsciiPunctuation(m_text.at(i)),
                 qPrintable(m_text.mid(std::max<qsizetype>(0, i - 10), 20)));
    QVERIFY(m_text.contains(u'，') && m_text.contains(u'。'));
}

void TestEssay::asciiSpacesOnlyBetweenLatinLetters()
{
    // A space belongs only inside a Latin phrase, never beside a Chinese character or a number.
    for (qsizetype i = 0; i < m_text.size(); ++i) {
        if (m_text.at(i) != u' ')
            continue;
        const bool between = i > 0 && i + 1 < m_text.size() && isLatinLetter(m_text.at(i - 1)) &&
                             isLatinLetter(m_text.at(i + 1));
        QVERIFY2(between, qPrintable(m_text.mid(std::max<qsizetype>(0, i - 8), 16)));
    }
}

void TestEssay::spaces_data()
{
    QTest::addColumn<QChar>("space");
    QTest::addColumn<int>("expected");

    QTest::newRow("ideographic, after the headword") << QChar(0x3000) << 1;
    QTest::newRow("ASCII, in “cursive script”") << QChar(u' ') << 1;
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

void TestEssay::noRunOnSentences()
{
    static const QRegularExpression clauseEnd(u"(?<=[。；：？！])"_s);
    for (const QString &line : std::as_const(m_lines)) {
        for (const QString &clause : line.split(clauseEnd))
            QVERIFY2(clause.size() <= longestClause, qPrintable(clause));
    }
}

void TestEssay::facts_data()
{
    QTest::addColumn<QString>("phrase");

    // The dates, and the attributions that tradition alone makes, in the words that say so.
    QTest::newRow("Shu pu, 687") << u"孙过庭的《书谱》写成于垂拱三年（687年）"_s;
    QTest::newRow("Autobiography, 777") << u"《自叙帖》作于大历十二年（777年）"_s;
    QTest::newRow("Jijiu zhang, Songjiang engraving")
        << u"传为三国吴皇象所书的《急就章》（以明代松江刻本最为著名）"_s;
    QTest::newRow("Yueyi tie") << u"传为西晋索靖所书的《月仪帖》"_s;
    QTest::newRow("Four Ancient Poems") << u"传为张旭所书的《古诗四帖》"_s;
    QTest::newRow("Mid-Autumn, a Song copy")
        << u"传为他所书的《中秋帖》气脉不断，但今存的墨迹一般认为是宋人临本"_s;
    QTest::newRow("Zhang Zhi's cursive, by tradition") << u"相传今草就是他变革章草而成的"_s;
    QTest::newRow("naming of zhangcao disputed") << u"“章草”的得名说法不一"_s;
    QTest::newRow("Zhiyong") << u"陈隋之际的僧人智永是王羲之的七世孙"_s;
    QTest::newRow("Du Fu on Zhang Xu") << u"杜甫在《观公孙大娘弟子舞剑器行》的序中说"_s;
}

void TestEssay::facts()
{
    QFETCH(QString, phrase);
    QVERIFY2(m_text.contains(phrase), qPrintable(phrase));
}

void TestEssay::totalLength()
{
    qsizetype characters = 0;
    for (const QString &line : std::as_const(m_lines))
        characters += line.toUcs4().size();
    QVERIFY2(characters >= 1200 && characters <= 1240, qPrintable(QString::number(characters)));
}

void TestEssay::definitionNamesTheThreeKinds()
{
    for (const QString &kind : {u"章草"_s, u"今草"_s, u"狂草"_s})
        QVERIFY2(m_lines.at(0).contains(kind), qPrintable(kind));
}

QTEST_APPLESS_MAIN(TestEssay)
#include "tst_essay.moc"
