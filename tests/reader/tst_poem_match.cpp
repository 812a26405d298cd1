#include "reader/poem_index_writer.h"

#include "reader/poem_index.h"
#include "reader/poem_match.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// A reading spelt as text: each character its own first candidate; "[看明]" one character read as 看
// with 明 as its second candidate; "?" a character not recognised at all; "/" the next column.
QList<PoemQueryLine> reading(const QString &spelt)
{
    QList<PoemQueryLine> lines(1);
    const QList<uint> codes = spelt.toUcs4();
    for (qsizetype i = 0; i < codes.size(); ++i) {
        const char32_t c = codes[i];
        if (c == U'/') {
            lines.append(PoemQueryLine());
        } else if (c == U'?') {
            lines.last().append(PoemQueryCharacter());
        } else if (c == U'[') {
            PoemQueryCharacter read;
            float p = 0.6f;
            for (++i; codes[i] != U']'; ++i, p /= 2)
                read.candidates.append({char32_t(codes[i]), p});
            lines.last().append(read);
        } else {
            lines.last().append(PoemQueryCharacter{{{c, 0.9f}}});
        }
    }
    return lines;
}

// The alignment as one letter per read character: S same, A an alternative, D differs, E extra, O outside.
QString kinds(const PoemMatch &match)
{
    QString out;
    for (const AlignedCharacter &c : match.characters)
        out += QChar(u"SADEO"[c.kind]);
    return out;
}

QString matchedClauses(const PoemMatch &match)
{
    QString out;
    for (const PoemClause &c : match.clauses)
        out += c.matched ? u'1' : u'0';
    return out;
}

// Quatrains that share characters, a poem held only in its older wording, and a long one.
const PoemIndex &fixture()
{
    static const PoemIndex index(
        PoemIndexWriter()
            .poem(u"月下独酌"_s, u"李白"_s, u"唐"_s, u"花间一壶酒，独酌无相亲。举杯邀明月，对影成三人。"_s)
            .poem(u"静夜思"_s, u"李白"_s, u"唐"_s, u"床前看月光，疑是地上霜。举头望山月，低头思故乡。"_s)
            .poem(u"登鹳雀楼"_s, u"王之涣"_s, u"唐"_s, u"白日依山尽，黄河入海流。欲穷千里目，更上一层楼。"_s)
            .poem(u"春晓"_s, u"孟浩然"_s, u"唐"_s, u"春眠不觉晓，处处闻啼鸟。夜来风雨声，花落知多少。"_s)
            .poem(u"相思"_s, u"王维"_s, u"唐"_s, u"红豆生南国，春来发几枝。愿君多采撷，此物最相思。"_s)
            .poem(u"将进酒"_s, u"李白"_s, u"唐"_s,
                  u"君不见黄河之水天上来，奔流到海不复回。君不见高堂明镜悲白发，朝如青丝暮成雪。"
                  u"人生得意须尽欢，莫使金樽空对月。天生我材必有用，千金散尽还复来。"_s)
            .data());
    return index;
}

} // namespace

class TestPoemMatch : public QObject {
    Q_OBJECT
private slots:
    void alignment_data();
    void alignment();
    void poemCharacters();
    void wholeText();
    void shippedIndex_data();
    void shippedIndex();
    void shippedNames_data();
    void shippedNames();
};

void TestPoemMatch::alignment_data()
{
    QTest::addColumn<QString>("read");
    QTest::addColumn<QString>("title"); // empty: nothing named
    QTest::addColumn<QString>("kinds");
    QTest::addColumn<int>("missing");
    QTest::addColumn<QString>("clauses");

    QTest::newRow("exact") << u"白日依山尽黄河入海流欲穷千里目更上一层楼"_s << u"登鹳雀楼"_s
                           << u"SSSSSSSSSSSSSSSSSSSS"_s << 0 << u"1111"_s;
    QTest::newRow("in columns") << u"白日依山尽黄河/入海流欲穷千里/目更上一层楼"_s << u"登鹳雀楼"_s
                                << u"SSSSSSSSSSSSSSSSSSSS"_s << 0 << u"1111"_s;
    QTest::newRow("one misread") << u"白日依山尽黄河入湖流欲穷千里目更上一层楼"_s << u"登鹳雀楼"_s
                                 << u"SSSSSSSSDSSSSSSSSSSS"_s << 0 << u"1111"_s;
    // A misread at either end of the passage is still set against the poem, not left outside it.
    QTest::newRow("a misread at the end") << u"白日依山尽黄河入海流欲穷千里目更上一层台"_s << u"登鹳雀楼"_s
                                          << u"SSSSSSSSSSSSSSSSSSSD"_s << 0 << u"1111"_s;
    QTest::newRow("a misread at the start") << u"百日依山尽黄河入海流欲穷千里目更上一层楼"_s << u"登鹳雀楼"_s
                                            << u"DSSSSSSSSSSSSSSSSSSS"_s << 0 << u"1111"_s;
    QTest::newRow("right among the alternatives")
        << u"白日依山尽黄河入[湖海]流欲穷千里目更上一层楼"_s << u"登鹳雀楼"_s << u"SSSSSSSSASSSSSSSSSSS"_s
        << 0 << u"1111"_s;
    QTest::newRow("one not recognised") << u"春眠不?晓处处闻啼鸟夜来风雨声花落知多少"_s << u"春晓"_s
                                        << u"SSSDSSSSSSSSSSSSSSSS"_s << 0 << u"1111"_s;
    QTest::newRow("one missing") << u"白日依山尽黄河海流欲穷千里目更上一层楼"_s << u"登鹳雀楼"_s
                                 << u"SSSSSSSSSSSSSSSSSSS"_s << 1 << u"1111"_s;
    QTest::newRow("one extra") << u"白日依山尽黄河之入海流欲穷千里目更上一层楼"_s << u"登鹳雀楼"_s
                               << u"SSSSSSSESSSSSSSSSSSSS"_s << 0 << u"1111"_s;
    QTest::newRow("a single line") << u"欲穷千里目"_s << u"登鹳雀楼"_s << u"SSSSS"_s << 0 << u"0010"_s;
    QTest::newRow("a couplet") << u"欲穷千里目/更上一层楼"_s << u"登鹳雀楼"_s << u"SSSSSSSSSS"_s << 0
                               << u"0011"_s;
    // Columns read the wrong way: each line is matched on its own.
    QTest::newRow("two lines out of order")
        << u"更上一层楼/欲穷千里目"_s << u"登鹳雀楼"_s << u"SSSSSSSSSS"_s << 0 << u"0011"_s;
    QTest::newRow("four columns the wrong way") << u"花落知多少/夜来风雨声/处处闻啼鸟/春眠不觉晓"_s
                                                << u"春晓"_s << u"SSSSSSSSSSSSSSSSSSSS"_s << 0 << u"1111"_s;
    // Lines of three poems: the first is named, the others lie outside it.
    QTest::newRow("lines of three poems")
        << u"欲穷千里目/处处闻啼鸟/红豆生南国"_s << u"登鹳雀楼"_s << u"SSSSSOOOOOOOOOO"_s << 0 << u"0010"_s;
    QTest::newRow("a line of a long poem")
        << u"天生我材必有用千金散尽还复来"_s << u"将进酒"_s << u"SSSSSSSSSSSSSS"_s << 0 << u"00000011"_s;
    // The poem and the writer's inscription after it: what is not the poem lies outside the match.
    QTest::newRow("an inscription") << u"红豆生南国春来发几枝/甲辰年冬某某书"_s << u"相思"_s
                                    << u"SSSSSSSSSSOOOOOOO"_s << 0 << u"1100"_s;
    // The older wording in the index, the school one read: still named, the two characters marked.
    QTest::newRow("another wording") << u"床前明月光疑是地上霜举头望明月低头思故乡"_s << u"静夜思"_s
                                     << u"SSDSSSSSSSSSSDSSSSSS"_s << 0 << u"1111"_s;
    QTest::newRow("another wording, one line")
        << u"举头望明月"_s << u"静夜思"_s << u"SSSDS"_s << 0 << u"0010"_s;
    QTest::newRow("no poem") << u"今天天气很好我们去公园散步"_s << QString() << u"OOOOOOOOOOOOO"_s << 0
                             << QString();
    // Characters of several poems, each too short a run to be a passage of any.
    QTest::newRow("pieces of poems") << u"明月春眠红豆白日花间黄河"_s << QString() << u"OOOOOOOOOOOO"_s << 0
                                     << QString();
    QTest::newRow("too few characters") << u"明月光"_s << QString() << u"OOO"_s << 0 << QString();
    QTest::newRow("nothing recognised") << u"??????"_s << QString() << u"OOOOOO"_s << 0 << QString();
    QTest::newRow("nothing read") << QString() << QString() << QString() << 0 << QString();
}

void TestPoemMatch::alignment()
{
    QFETCH(QString, read);
    QFETCH(QString, title);
    QFETCH(QString, kinds);
    QFETCH(int, missing);
    QFETCH(QString, clauses);
    const PoemMatch match = findPoem(fixture(), reading(read));
    QCOMPARE(match.found, !title.isEmpty());
    QCOMPARE(::kinds(match), kinds);
    if (title.isEmpty())
        return;
    QCOMPARE(match.title, title);
    QCOMPARE(match.missing.size(), missing);
    QCOMPARE(matchedClauses(match), clauses);
}

void TestPoemMatch::poemCharacters()
{
    // Each read character points at its place in the poem; a misread shows the poem's character.
    const PoemMatch match = findPoem(fixture(), reading(u"举头望明月低头思故乡"_s));
    QVERIFY(match.found);
    QCOMPARE(match.author, u"李白"_s);
    QCOMPARE(match.dynasty, u"唐"_s);
    const AlignedCharacter &misread = match.characters[3];
    QCOMPARE(misread.kind, AlignedCharacter::Differs);
    QCOMPARE(misread.poemCharacter, U'山');
    QCOMPARE(misread.clause, 2);
    QCOMPARE(misread.offset, 3);
    QCOMPARE(match.characters[9].poemCharacter, U'乡');
    QCOMPARE(match.characters[9].clause, 3);
    QCOMPARE(match.characters[9].offset, 4);

    const PoemMatch gap = findPoem(fixture(), reading(u"白日依山尽黄河海流"_s));
    QCOMPARE(gap.missing, (QList<QPair<int, int>>{{1, 2}}));
    QCOMPARE(gap.characters[7].poemCharacter, U'海');
    QCOMPARE(gap.characters[7].offset, 3);
}

void TestPoemMatch::wholeText()
{
    const PoemMatch match = findPoem(fixture(), reading(u"处处闻啼鸟"_s));
    QCOMPARE(match.text(), u"春眠不觉晓，处处闻啼鸟。夜来风雨声，花落知多少。"_s);
}

void TestPoemMatch::shippedIndex_data()
{
    QTest::addColumn<QString>("read");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("author");
    QTest::addColumn<QString>("kinds");

    QTest::newRow("静夜思") << u"床前明月光/疑是地上霜/举头望明月/低头思故乡"_s << u"静夜思"_s << u"李白"_s
                            << u"SSSSSSSSSSSSSSSSSSSS"_s;
    QTest::newRow("登鹳雀楼, a misread") << u"白日依山尽黄河入[湖海]流欲穷千里目更上一层楼"_s << u"登鹳雀楼"_s
                                         << u"王之涣"_s << u"SSSSSSSSASSSSSSSSSSS"_s;
    QTest::newRow("春晓, one not recognised") << u"春眠不觉晓处处闻啼?夜来风雨声花落知多少"_s << u"春晓"_s
                                              << u"孟浩然"_s << u"SSSSSSSSSDSSSSSSSSSS"_s;
    QTest::newRow("a line of 将进酒")
        << u"天生我材必有用千金散尽还复来"_s << u"将进酒"_s << u"李白"_s << u"SSSSSSSSSSSSSS"_s;
    // A line whose pairs of characters, and those of its alternatives, stand in thousands of poems: the
    // index gathers too many; found in the poems' text itself.
    QTest::newRow("a line of common pairs")
        << u"[秋曲出无急][草开泪翦钱][向似来鹂池][南唱买碍日][悲不在上镜]"_s << u"哭李别驾"_s << u"顾况"_s
        << u"SSSSS"_s;
    QTest::newRow("no poem") << u"今天天气很好我们去公园散步"_s << QString() << QString()
                             << u"OOOOOOOOOOOOO"_s;
}

void TestPoemMatch::shippedIndex()
{
    QFETCH(QString, read);
    QFETCH(QString, title);
    QFETCH(QString, author);
    QFETCH(QString, kinds);
    static const PoemIndex index(PoemIndex::embeddedIndex());
    const PoemMatch match = findPoem(index, reading(read));
    QVERIFY2(match.found == !title.isEmpty(), qPrintable(match.title + u' ' + match.text()));
    QCOMPARE(::kinds(match), kinds);
    QCOMPARE(match.title, title);
    QCOMPARE(match.author, author);
}

void TestPoemMatch::shippedNames_data()
{
    QTest::addColumn<QString>("read");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("author");
    QTest::addColumn<QString>("dynasty");

    QTest::newRow("a ci") << u"明月几时有把酒问青天"_s << u"水调歌头"_s << u"苏轼"_s << u"宋"_s;
    // 全唐诗 files the rulers of 南唐 under Tang.
    QTest::newRow("李煜") << u"春花秋月何时了往事知多少"_s << u"虞美人 二"_s << u"李煜"_s << u"五代"_s;
    QTest::newRow("诗经") << u"关关雎鸠在河之洲窈窕淑女君子好逑"_s << u"诗经·周南·关雎"_s << QString()
                          << u"先秦"_s;
    // 古文观止 names the dynasty in traditional characters, and files 诸葛亮 under the Han.
    QTest::newRow("兰亭集序") << u"永和九年岁在癸丑暮春之初"_s << u"兰亭集序"_s << u"王羲之"_s << u"魏晋"_s;
    QTest::newRow("出师表") << u"臣本布衣躬耕于南阳"_s << u"前出师表"_s << u"诸葛亮"_s << u"三国"_s;
    QTest::newRow("千字文") << u"天地玄黄宇宙洪荒"_s << u"千字文"_s << u"周兴嗣"_s << u"南朝"_s;
}

void TestPoemMatch::shippedNames()
{
    QFETCH(QString, read);
    QFETCH(QString, title);
    QFETCH(QString, author);
    QFETCH(QString, dynasty);
    static const PoemIndex index(PoemIndex::embeddedIndex());
    const PoemMatch match = findPoem(index, reading(read));
    QVERIFY(match.found);
    QCOMPARE(match.title, title);
    QCOMPARE(match.author, author);
    QCOMPARE(match.dynasty, dynasty);
}

QTEST_APPLESS_MAIN(TestPoemMatch)
#include "tst_poem_match.moc"
