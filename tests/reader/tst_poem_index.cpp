/*
 * Builds a three-poem index in memory with the writer and checks what PoemIndex answers from it,
 * then how it refuses bytes that are not a sound index. The damage rows overwrite single fields of
 * a good file at offsets the writer reports, so each has one known fault and one expected message.
 * Two broader tests cut the file at every length and scatter seeded random bytes over it. The last
 * compares the index embedded in the program with the file it came from.
 */
#include "reader/poem_index_writer.h"

#include "core/app_error.h"
#include "reader/poem_index.h"

#include <QFile>
#include <QTest>
#include <QtEndian>

#include <random>

using namespace Qt::StringLiterals;

namespace {

// The counts below rest on this text: 4 + 4 + 2 = 10 clauses and 20 + 20 + 8 = 48 characters,
// marks not counted. The third poem has no author and no closing mark, which gives the tests their
// empty cases. A change here shifts the expected numbers in readsPoems() and in the damage rows.
PoemIndexWriter smallIndex()
{
    PoemIndexWriter w;
    w.poem(u"登鹳雀楼"_s, u"王之涣"_s, u"唐"_s, u"白日依山尽，黄河入海流。欲穷千里目，更上一层楼。"_s)
        .poem(u"春晓"_s, u"孟浩然"_s, u"唐"_s, u"春眠不觉晓，处处闻啼鸟。夜来风雨声，花落知多少。"_s)
        .poem(u"诗经·周南·关雎"_s, QString(), u"先秦"_s, u"关关雎鸠，在河之洲"_s);
    return w;
}

// Four bytes in the file's little-endian order whatever the machine's own, so a patched field
// reads back as the number given.
QByteArray u32(quint32 v)
{
    QByteArray b(4, '\0');
    qToLittleEndian(v, b.data());
    return b;
}

// The two-byte form, for the text, where each character is stored as a 16-bit word number.
QByteArray u16(quint16 v)
{
    QByteArray b(2, '\0');
    qToLittleEndian(v, b.data());
    return b;
}

// Looks the pair up by the word numbers of its two characters and goes through all the poems
// reported. A true answer means the poem is in the pair's bucket, which other pairs may share, so
// it does not prove that the poem holds the pair.
bool holds(const PoemIndex &index, QChar a, QChar b, int poem)
{
    bool found = false;
    index.postings(index.word(a.unicode()), index.word(b.unicode())).forEach([&](int p) {
        found |= p == poem;
    });
    return found;
}

} // namespace

class TestPoemIndex : public QObject {
    Q_OBJECT
private slots:
    void readsPoems();
    void damagedFiles_data();
    void damagedFiles();
    void everyTruncationRefused();
    void garbledBytesNeverCrash();
    void shippedIndex();
};

void TestPoemIndex::readsPoems()
{
    const PoemIndex index(smallIndex().data());
    QCOMPARE(index.poemCount(), 3);
    QCOMPARE(index.clauseCount(), 10);
    QCOMPARE(index.title(1), u"春晓"_s);
    QCOMPARE(index.author(1), u"孟浩然"_s);
    QCOMPARE(index.dynasty(2), u"先秦"_s);
    QCOMPARE(index.author(2), QString());
    QCOMPARE(index.firstClause(1), 4);
    // One past the last poem is a valid argument and gives the clause count, so a poem's clauses
    // run from firstClause(p) up to firstClause(p + 1): 4 to 7 for poem 1.
    QCOMPARE(index.firstClause(3), 10);
    QCOMPARE(index.poemOfClause(0), 0);
    QCOMPARE(index.poemOfClause(7), 1);
    QCOMPARE(index.poemOfClause(9), 2);
    QCOMPARE(index.clauseText(5), u"处处闻啼鸟"_s);
    QCOMPARE(index.clauseMark(5), u"。"_s);
    QCOMPARE(index.clauseMark(8), u"，"_s);
    // The last clause of a text without a closing mark.
    QCOMPARE(index.clauseMark(9), QString());
    QCOMPARE(index.poemLength(2), 8);
    QCOMPARE(index.character(index.poemWord(1, 5)), U'处');
    QCOMPARE(index.word(U'猫'), PoemIndex::noWord);
    QCOMPARE(index.character(PoemIndex::noWord), char32_t(0));
    // A pair is found in its poem, across a clause's end too; a pair no poem holds finds none of them
    // unless its bucket is shared.
    QVERIFY(holds(index, u'海', u'流', 0));
    QVERIFY(holds(index, u'流', u'欲', 0));
    QVERIFY(holds(index, u'关', u'关', 2));
    // Poem 0 does hold the pair. If sharing brings in both of the others, the count must be
    // exactly 3, each poem reported once.
    QVERIFY(!holds(index, u'海', u'流', 1) || !holds(index, u'海', u'流', 2) ||
            index.postings(index.word(U'海'), index.word(U'流')).count() == 3);
    QCOMPARE(index.postings(PoemIndex::noWord, index.word(U'海')).count(), 0);
}

void TestPoemIndex::damagedFiles_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("message");

    const PoemIndexWriter::Written w = smallIndex().write();
    const QByteArray &good = w.data;
    // Works on a copy and replaces as many bytes as it is given, so the file keeps its length and
    // every later section its place.
    auto patched = [&](qsizetype at, QByteArray bytes) {
        return QByteArray(good).replace(at, bytes.size(), bytes);
    };

    QTest::newRow("empty") << QByteArray() << u"文件开头不是“QPMI”"_s;
    QTest::newRow("language model") << patched(0, "QLMD") << u"文件开头不是“QPMI”"_s;
    QTest::newRow("version 2") << patched(4, u32(2)) << u"文件版本为 2，本程序只读第 1 版"_s;
    QTest::newRow("cut in the header") << good.left(20) << u"文件在第 20 字节处就结束了，文件头不全"_s;
    QTest::newRow("no vocabulary") << patched(8, u32(0)) << u"字表有 0 项"_s;
    QTest::newRow("vocabulary too large") << patched(8, u32(0xFFFF)) << u"字表有 65535 项"_s;
    QTest::newRow("no poems") << patched(12, u32(0)) << u"诗有 0 首"_s;
    QTest::newRow("fewer clauses than poems") << patched(16, u32(2)) << u"有 2 句，少于诗的首数"_s;
    QTest::newRow("absurd character count") << patched(20, u32(0xFFFFFFFF)) << u"正文有 4294967295 字"_s;
    QTest::newRow("buckets not a power of two") << patched(32, u32(6)) << u"索引的桶数 6 不是"_s;
    QTest::newRow("absurd string count") << patched(24, u32(0x7FFFFFFF)) << u"字符串的起点不全"_s;
    QTest::newRow("trailing bytes") << QByteArray(good + "ab") << u"索引之后还多出 2 字节"_s;
    QTest::newRow("one poem fewer") << patched(12, u32(2)) << u"多出"_s;
    // Entries take four bytes, so this is the second. 一 is U+4E00, the lowest of the poems'
    // characters and therefore the first entry already: a repeated character counts as out of
    // order too.
    QTest::newRow("characters out of order")
        << patched(w.vocabulary + 4, u32(0x4E00)) << u"字表第 2 项 U+4E00 没有按码位排序"_s;
    QTest::newRow("surrogate") << patched(w.vocabulary, u32(0xDC00))
                               << u"字表第 1 项 U+DC00 不是可用的字符"_s;
    QTest::newRow("string starts falling")
        << patched(w.stringStarts + 4, u32(99)) << u"字符串的第 2 个起点 99"_s;
    QTest::newRow("string not UTF-8") << patched(w.strings, "\xff") << u"第 1 个字符串不是 UTF-8"_s;
    QTest::newRow("author out of range")
        << patched(w.poems + 4, u32(40)) << u"第 1 首诗的作者不在字符串之内"_s;
    QTest::newRow("first clause not 0")
        << patched(w.poemClauses, u32(1)) << u"每首诗的第一句的第 1 个起点 1"_s;
    // Every poem has a clause: two poems may not start at the same one.
    QTest::newRow("poem without clauses")
        << patched(w.poemClauses + 4, u32(0)) << u"每首诗的第一句的第 2 个起点 0"_s;
    // The fourth start, one past the three poems, closes the table and must equal the 48
    // characters of the text.
    QTest::newRow("poem starts short of the end")
        << patched(w.poemStarts + 12, u32(45)) << u"每首诗的第一个字的最后一个起点是 45，应为 48"_s;
    // A clause is one byte, its length in the low five bits and its mark in the three above. 4 <<
    // 5 keeps a mark but leaves the length 0.
    QTest::newRow("clause of no characters")
        << patched(w.clauses, QByteArray(1, char(4 << 5))) << u"第 1 句的长度 0"_s;
    // Length 4 in place of 5 is valid by itself; only the sum over the poem, 4 + 5 + 5 + 5 = 19
    // against 20, shows the damage.
    QTest::newRow("clauses disagree with the text") << patched(w.clauses, QByteArray(1, char(1 << 5 | 4)))
                                                    << u"第 1 首诗的句子共 19 字，正文却有 20 字"_s;
    QTest::newRow("word out of range")
        << patched(w.text + 6, u16(500)) << u"正文第 4 字的字号 500 不在字表之内"_s;
    QTest::newRow("bucket beyond the postings")
        << patched(w.bucketStarts + 4, u32(5000)) << u"索引的第 2 个起点 5000 不在顺序或范围之内"_s;
    {
        // The first bucket of two poems: its count, then its poems. A count above the poems, one short of
        // the bucket or past it, a poem out of range, a varint that never ends.
        int bucket = 0;
        qsizetype at = 0;
        // The search has no other end, so smallIndex() must keep at least one bucket whose count
        // is 2. Here the count and both poems take one byte each, at, at + 1 and at + 2, which the
        // rows below rely on.
        for (;; ++bucket) {
            at = w.postings + qFromLittleEndian<quint32>(good.constData() + w.bucketStarts + 4 * bucket);
            if (good[at] == 2)
                break;
        }
        const QString name = u"索引第 %1 桶"_s.arg(bucket + 1);
        QTest::newRow("count above the poems")
            << patched(at, QByteArray(1, char(9))) << name + u"的首数不可用"_s;
        QTest::newRow("count short of the bucket")
            << patched(at, QByteArray(1, char(1))) << name + u"之后多出"_s;
        QTest::newRow("count past the bucket")
            << patched(at, QByteArray(1, char(3))) << name + u"在第 3 首处断了"_s;
        QTest::newRow("poem out of range") << patched(at + 1, QByteArray(1, char(7))) << name + u"的诗号 7"_s;
        QTest::newRow("poems not ascending")
            << patched(at + 2, QByteArray(1, char(0))) << name + u"的诗没有按序号排列"_s;
        // 0x80 says that another byte follows, but this is the last byte of the bucket. The reader
        // has to stop there and not run on into the next bucket.
        QTest::newRow("varint without an end")
            << patched(at + 2, QByteArray(1, char(0x80))) << name + u"在第 2 首处断了"_s;
    }
}

void TestPoemIndex::damagedFiles()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, message);
    try {
        const PoemIndex index(file);
        QFAIL("a damaged index was read");
    } catch (const AppError &error) {
        // The row gives only the part of the message that tells its fault apart. The two checks
        // after it hold every refusal to the same opening and a closing full stop.
        QVERIFY2(error.message().contains(message), qPrintable(error.message()));
        QVERIFY2(error.message().startsWith(u"诗词索引无法读取："_s), qPrintable(error.message()));
        QVERIFY2(error.message().endsWith(u"。"_s), qPrintable(error.message()));
    }
}

void TestPoemIndex::everyTruncationRefused()
{
    const QByteArray good = smallIndex().data();
    for (qsizetype size = 0; size < good.size(); ++size)
        QVERIFY_THROWS_EXCEPTION(AppError, PoemIndex(good.left(size)));
    // The whole file still reads, so the refusals above come from the cut and not from the file
    // itself.
    QCOMPARE(PoemIndex(good).poemCount(), 3);
}

void TestPoemIndex::garbledBytesNeverCrash()
{
    // Bytes changed after the header: read or refused with AppError, and an index that was read answers
    // for every poem, clause and pair.
    const QByteArray good = smallIndex().data();
    // A fixed seed repeats the same damage on each run, so a failing round can be found again.
    std::mt19937 random(2800);
    int refused = 0;
    for (int round = 0; round < 3000; ++round) {
        QByteArray file = good;
        // One, two or three bytes change in a round. The first 40 are spared, as a damaged header
        // would be refused before the sections behind it were looked at.
        for (int n = 0; n < 1 + round % 3; ++n)
            file[40 + random() % (file.size() - 40)] = char(random());
        try {
            const PoemIndex index(file);
            for (int p = 0; p < index.poemCount(); ++p) {
                QVERIFY(index.poemLength(p) > 0);
                for (int i = 0; i < index.poemLength(p); ++i)
                    QVERIFY(index.character(index.poemWord(p, i)) != 0);
                QVERIFY(!index.title(p).isNull() || index.title(p).isEmpty());
            }
            // Counted in code points, because a character outside the basic plane takes two QChars
            // but is one character of the clause.
            for (int c = 0; c < index.clauseCount(); ++c)
                QCOMPARE(index.clauseText(c).toUcs4().size(), index.clauseLength(c));
            for (int w = 0; w < 50; ++w)
                index.postings(PoemIndex::Word(random() % 40), PoemIndex::Word(random() % 40))
                    .forEach([&](int p) { QVERIFY(p >= 0 && p < index.poemCount()); });
        } catch (const AppError &) {
            ++refused;
        }
    }
    // Of 3000 rounds more than a third must be refused; otherwise the checks on loading would have
    // stopped noticing damage, even with nothing crashing.
    QVERIFY(refused > 1000);
}

void TestPoemIndex::shippedIndex()
{
    const QByteArray embedded = PoemIndex::embeddedIndex();
    // Read in place: the program's own bytes, not a copy.
    QCOMPARE(PoemIndex::embeddedIndex().constData(), embedded.constData());
    QFile file(QStringLiteral(QUILLORY_POEM_INDEX));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(embedded, file.readAll());
    const PoemIndex index(embedded);
    QVERIFY(index.poemCount() > 50000);
    QVERIFY(index.vocabularySize() > 5000);
    // Simplified, as the language model: 鹳 and 涣, not 鸛 and 渙.
    QVERIFY(index.word(U'鹳') != PoemIndex::noWord);
    QCOMPARE(index.word(U'鸛'), PoemIndex::noWord);
}

QTEST_APPLESS_MAIN(TestPoemIndex)
#include "tst_poem_index.moc"
