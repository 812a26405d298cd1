#include "character_set.h"
#include "chart_plan.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

CommonCharacter character(char32_t code, const QString &reading, int index)
{
    return {code, reading, index};
}

// One character for every letter that has a chart, in reverse dictionary order.
std::vector<CommonCharacter> oneForEachLetter()
{
    const QStringList readings{u"zǔ"_s,  u"yī"_s, u"xī"_s, u"wǒ"_s,  u"tā"_s,  u"shì"_s, u"rén"_s, u"qù"_s,
                               u"pà"_s,  u"nǐ"_s, u"mā"_s, u"lái"_s, u"kàn"_s, u"jiā"_s, u"hǎo"_s, u"gè"_s,
                               u"fēi"_s, u"èr"_s, u"dà"_s, u"chī"_s, u"bù"_s,  u"ài"_s};
    std::vector<CommonCharacter> list;
    for (const QString &r : readings)
        list.push_back(character(char32_t(0x4E00 + list.size()), r, 100 + int(list.size())));
    return list;
}

} // namespace

class TestChartPlan : public QObject {
    Q_OBJECT

private slots:
    void readingKey_data();
    void readingKey();
    void dictionaryOrder_data();
    void dictionaryOrder();
    void initialLetter_data();
    void initialLetter();
    void oGoesToTheEndOfN();
    void refusesLettersWithoutAChart();
    void refusesAChartWithoutCharacters();
    void readsUnihan();
    void refusesACharacterWithoutReading();
};

void TestChartPlan::readingKey_data()
{
    QTest::addColumn<QString>("reading");
    QTest::addColumn<QString>("base");
    QTest::addColumn<int>("tone");

    QTest::newRow("first tone") << u"zhāng"_s << u"zhang"_s << 1;
    QTest::newRow("second tone") << u"ó"_s << u"o"_s << 2;
    QTest::newRow("third tone") << u"nǐ"_s << u"ni"_s << 3;
    QTest::newRow("fourth tone") << u"shì"_s << u"shi"_s << 4;
    QTest::newRow("neutral tone") << u"de"_s << u"de"_s << 5;
    QTest::newRow("ü without tone") << u"lü"_s << u"lv"_s << 5;
    QTest::newRow("ü with tone") << u"nǚ"_s << u"nv"_s << 3;
    QTest::newRow("ü before e") << u"lüè"_s << u"lve"_s << 4;
}

void TestChartPlan::readingKey()
{
    QFETCH(QString, reading);
    QFETCH(QString, base);
    QFETCH(int, tone);
    const ReadingKey key = ::readingKey(reading);
    QCOMPARE(key.base, base);
    QCOMPARE(key.tone, tone);
}

void TestChartPlan::dictionaryOrder_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<int>("firstIndex");
    QTest::addColumn<QString>("second");
    QTest::addColumn<int>("secondIndex");

    QTest::newRow("spelling before tone") << u"mà"_s << 1 << u"mǎi"_s << 2;
    QTest::newRow("shorter spelling first") << u"lù"_s << 9 << u"luán"_s << 1;
    QTest::newRow("u before ü") << u"lù"_s << 9 << u"lǘ"_s << 1;
    QTest::newRow("ü after all u spellings") << u"luò"_s << 9 << u"lüè"_s << 1;
    QTest::newRow("tone 1 before 2") << u"mā"_s << 9 << u"má"_s << 1;
    QTest::newRow("tone 4 before neutral") << u"mà"_s << 9 << u"ma"_s << 1;
    QTest::newRow("same reading by table index") << u"shì"_s << 17 << u"shì"_s << 18;
}

void TestChartPlan::dictionaryOrder()
{
    QFETCH(QString, first);
    QFETCH(int, firstIndex);
    QFETCH(QString, second);
    QFETCH(int, secondIndex);
    const CommonCharacter a = character(U'甲', first, firstIndex);
    const CommonCharacter b = character(U'乙', second, secondIndex);
    QVERIFY(dictionaryLess(a, b));
    QVERIFY(!dictionaryLess(b, a));
}

void TestChartPlan::initialLetter_data()
{
    QTest::addColumn<QString>("reading");
    QTest::addColumn<QChar>("letter");

    QTest::newRow("plain") << u"bù"_s << QChar(u'B');
    QTest::newRow("toned vowel first") << u"ǒu"_s << QChar(u'O');
    QTest::newRow("toned e first") << u"ēn"_s << QChar(u'E');
    QTest::newRow("ü inside") << u"lǚ"_s << QChar(u'L');
}

void TestChartPlan::initialLetter()
{
    QFETCH(QString, reading);
    QFETCH(QChar, letter);
    QCOMPARE(::initialLetter(reading), letter);
}

void TestChartPlan::oGoesToTheEndOfN()
{
    std::vector<CommonCharacter> list = oneForEachLetter();
    list.push_back(character(U'欧', u"ōu"_s, 900));
    list.push_back(character(U'哦', u"ó"_s, 901));
    list.push_back(character(U'那', u"nà"_s, 902));
    const std::vector<ChartPlan> plans = planCharts(list);
    QCOMPARE(plans.size(), size_t(chartCount));

    const ChartPlan &n = plans[12];
    QCOMPARE(n.number, 13);
    QCOMPARE(n.groups.size(), size_t(2));
    QCOMPARE(n.groups[0].letter, QChar(u'N'));
    QCOMPARE(n.groups[0].characters.size(), size_t(2));
    QCOMPARE(n.groups[0].characters[0].reading, u"nà"_s); // nà before nǐ
    QCOMPARE(n.groups[1].letter, QChar(u'O'));
    QCOMPARE(n.groups[1].characters.size(), size_t(2));
    QCOMPARE(n.groups[1].characters[0].reading, u"ó"_s); // o before ou

    size_t total = 0;
    for (const ChartPlan &plan : plans) {
        QCOMPARE(plan.groups.front().letter, QChar(chartLetters[plan.number - 1]));
        for (const ChartGroup &g : plan.groups)
            total += g.characters.size();
    }
    QCOMPARE(total, list.size());
}

void TestChartPlan::refusesLettersWithoutAChart()
{
    std::vector<CommonCharacter> list = oneForEachLetter();
    list.push_back(character(U'兀', u"ùn"_s, 900)); // not a real reading: U has no chart
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, planCharts(list));
}

void TestChartPlan::refusesAChartWithoutCharacters()
{
    std::vector<CommonCharacter> list = oneForEachLetter();
    list.erase(list.begin()); // no Z
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, planCharts(list));
}

namespace {

void writeFile(const QString &path, const QByteArray &text)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text);
}

} // namespace

void TestChartPlan::readsUnihan()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    writeFile(dir.filePath(u"map.txt"_s), "# kTGH comment line\n"
                                          "U+4E00\tkTGH\t2013:1\n"
                                          "U+4E01\tkTGH\t2013:3\n"
                                          "U+4E02\tkTGH\t2013:3501\n" // beyond the common level
                                          "U+4E03\tkGB0\t1234\n"
                                          "U+4E03\tkTGH\t2013:2\n"
                                          "U+20000\tkTGH\t2013:4\n");
    writeFile(dir.filePath(u"read.txt"_s), "U+4E00\tkMandarin\tyī\n"
                                           "U+4E01\tkMandarin\tdīng zhēng\n" // the first reading counts
                                           "U+4E02\tkMandarin\tkǎo\n"
                                           "U+4E03\tkHanyuPinyin\t10001.010:qī\n"
                                           "U+4E03\tkMandarin\tqī\n"
                                           "U+20000\tkMandarin\tkě\n");
    const auto list = readCommonCharacters(dir.filePath(u"map.txt"_s), dir.filePath(u"read.txt"_s), 3500);
    QCOMPARE(list.size(), size_t(4));
    QCOMPARE(list[0].code, U'一');
    QCOMPARE(list[1].code, char32_t(0x4E03));
    QCOMPARE(list[1].reading, u"qī"_s);
    QCOMPARE(list[2].reading, u"dīng"_s);
    QCOMPARE(list[3].code, char32_t(0x20000)); // beyond the basic plane
    QCOMPARE(list[3].tghIndex, 4);
}

void TestChartPlan::refusesACharacterWithoutReading()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    writeFile(dir.filePath(u"map.txt"_s), "U+4E00\tkTGH\t2013:1\nU+4E01\tkTGH\t2013:2\n");
    writeFile(dir.filePath(u"read.txt"_s), "U+4E00\tkMandarin\tyī\n");
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, readCommonCharacters(dir.filePath(u"map.txt"_s),
                                                                      dir.filePath(u"read.txt"_s), 3500));
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, readCommonCharacters(dir.filePath(u"missing.txt"_s),
                                                                      dir.filePath(u"read.txt"_s), 3500));
}

QTEST_APPLESS_MAIN(TestChartPlan)
#include "tst_chart_plan.moc"
