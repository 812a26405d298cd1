/*
 * Exercises how characters get a reading, a sort position and a chart, and how the tables of
 * overrides and forms are read or refused. A slot whose name ends in _data fills rows that Qt Test
 * feeds one by one to the slot of the same name, which fetches the columns by name and type, so
 * both must agree. The tests share no state: those that read files write them into their own
 * QTemporaryDir, which is deleted with its scope. Bad input has to surface as a
 * std::runtime_error, and most such cases sit in the same data table as the good ones.
 */
#include "character_set.h"
#include "chart_plan.h"
#include "traditional_forms.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Fills the fields by position, so the argument order has to follow that of CommonCharacter. The
// last one stays empty because planning and ordering are tested here on the single chosen reading.
CommonCharacter character(char32_t code, const QString &reading, int index)
{
    return {code, reading, index, {}};
}

// One character for every letter that has a chart, in reverse dictionary order.
std::vector<CommonCharacter> oneForEachLetter()
{
    // The 22 readings run from Z to A and leave out I, O, U and V. Tests rely on Z standing first,
    // and the reverse order means planCharts cannot pass by keeping the input order.
    const QStringList readings{u"zǔ"_s,  u"yī"_s, u"xī"_s, u"wǒ"_s,  u"tā"_s,  u"shì"_s, u"rén"_s, u"qù"_s,
                               u"pà"_s,  u"nǐ"_s, u"mā"_s, u"lái"_s, u"kàn"_s, u"jiā"_s, u"hǎo"_s, u"gè"_s,
                               u"fēi"_s, u"èr"_s, u"dà"_s, u"chī"_s, u"bù"_s,  u"ài"_s};
    std::vector<CommonCharacter> list;
    // The size is read before the push, so zǔ gets U+4E00 and index 100, and ài, the last of 22,
    // gets U+4E15 and index 121. Codes and indices are therefore distinct.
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
    void primaryReading_data();
    void primaryReading();
    void oGoesToTheEndOfN();
    void refusesLettersWithoutAChart();
    void refusesAChartWithoutCharacters();
    void readsUnihan();
    void refusesACharacterWithoutReading();
    void overrides_data();
    void overrides();
    void malformedOverrides_data();
    void malformedOverrides();
    void traditionalFormTable_data();
    void traditionalFormTable();
    void cursiveChoice_data();
    void cursiveChoice();
    void formLists_data();
    void formLists();
};

// A key is the spelling without its tone mark, with ü written as v, plus a tone from 1 to 5 where
// 5 means no mark. For example lüè becomes base lve and tone 4.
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
    // One letter carries both the dots of ü and a tone mark. Only the tone may be taken off: nǚ
    // has to give nv and 3, not nu and 3.
    QTest::newRow("ü with tone") << u"nǚ"_s << u"nv"_s << 3;
    QTest::newRow("ü before e") << u"lüè"_s << u"lve"_s << 4;
}

void TestChartPlan::readingKey()
{
    QFETCH(QString, reading);
    QFETCH(QString, base);
    QFETCH(int, tone);
    // The leading :: is needed because the test slot of the same name hides the free function
    // inside the class. The tests for initialLetter and primaryReading call theirs the same way.
    const ReadingKey key = ::readingKey(reading);
    QCOMPARE(key.base, base);
    QCOMPARE(key.tone, tone);
}

// Each row names the character that must come first. Where the indices are 9 and 1, that character
// has the larger one, so an order that let the table index outrank spelling or tone would fail.
void TestChartPlan::dictionaryOrder_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<int>("firstIndex");
    QTest::addColumn<QString>("second");
    QTest::addColumn<int>("secondIndex");

    // The whole spelling is compared before the tone: ma sorts before mai although mà has tone 4
    // and mǎi tone 3.
    QTest::newRow("spelling before tone") << u"mà"_s << 1 << u"mǎi"_s << 2;
    QTest::newRow("shorter spelling first") << u"lù"_s << 9 << u"luán"_s << 1;
    // When two spellings differ only in u against ü, that difference decides before the tone does:
    // lù with tone 4 precedes lǘ with tone 2.
    QTest::newRow("u before ü, whatever the tones") << u"lù"_s << 9 << u"lǘ"_s << 1;
    // Comparing the keys lv and luan as plain strings would put luan first, because u sorts before
    // v. For this row and the next three to hold, ü has to rank as u at first and be told apart
    // only on a tie: lue falls after luan and before lun.
    QTest::newRow("lü before luan") << u"lǘ"_s << 9 << u"luán"_s << 1;
    QTest::newRow("lüe after luan") << u"luǎn"_s << 9 << u"lüè"_s << 1;
    QTest::newRow("lüe before lun") << u"lüè"_s << 9 << u"lún"_s << 1;
    QTest::newRow("nü right after nu") << u"nù"_s << 9 << u"nǚ"_s << 1;
    QTest::newRow("nüe before nuo") << u"nüè"_s << 9 << u"nuó"_s << 1;
    QTest::newRow("tone 1 before 2") << u"mā"_s << 9 << u"má"_s << 1;
    QTest::newRow("tone 4 before neutral") << u"mà"_s << 9 << u"ma"_s << 1;
    // With spelling and tone equal, the index is the last tie-break, so 17 comes before 18 and the
    // order stays definite for characters that sound alike.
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
    // Both directions are checked because sorting needs a strict order. A comparison that answered
    // true both ways would satisfy the first check alone.
    QVERIFY(dictionaryLess(a, b));
    QVERIFY(!dictionaryLess(b, a));
}

// The letter is a capital without its tone mark, so ǒu gives O and ēn gives E. Without the
// stripping, a reading that opens with a toned vowel would match no chart letter.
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

// The rows trace a ladder: the most frequent reading among the standard's, then on equal counts
// the standard's order, then without usable counts the kMandarin reading if the standard has it,
// and failing that the standard's own.
void TestChartPlan::primaryReading_data()
{
    QTest::addColumn<QStringList>("standard");
    QTest::addColumn<QStringList>("mandarin");
    QTest::addColumn<QStringList>("counted"); // "reading:count"
    QTest::addColumn<QString>("reading");

    QTest::newRow("most frequent standard reading")
        << QStringList{u"cháng"_s, u"zhǎng"_s} << QStringList{u"zhǎng"_s}
        << QStringList{u"zhǎng:1879"_s, u"cháng:1179"_s} << u"zhǎng"_s;
    // The count of 10643 belongs to zhe, which the standard does not list, so it is ignored. Of
    // the standard readings only zhuó has a count, and its 125 beats zhù, which has none.
    QTest::newRow("counts of other readings do not count")
        << QStringList{u"zhù"_s, u"zhuó"_s} << QStringList{u"zhe"_s}
        << QStringList{u"zhe:10643"_s, u"zhuó:125"_s} << u"zhuó"_s;
    // Both readings count 20. The counted list and kMandarin both favour dài, yet dǎi is expected,
    // so neither of them may break the tie.
    QTest::newRow("a tie goes to the standard's order")
        << QStringList{u"dǎi"_s, u"dài"_s} << QStringList{u"dài"_s} << QStringList{u"dài:20"_s, u"dǎi:20"_s}
        << u"dǎi"_s;
    QTest::newRow("no count: kMandarin if standard")
        << QStringList{u"chuáng"_s, u"zhuàng"_s} << QStringList{u"zhuàng"_s} << QStringList{} << u"zhuàng"_s;
    QTest::newRow("no count, kMandarin not standard")
        << QStringList{u"lèi"_s} << QStringList{u"lē"_s} << QStringList{} << u"lèi"_s;
    QTest::newRow("only non-standard counts")
        << QStringList{u"xùn"_s} << QStringList{u"xún"_s} << QStringList{u"xún:12"_s} << u"xùn"_s;
    // Without a standard reading the result is empty, even though kMandarin and a count of 3 both
    // offer kǎo. Readers of the Unihan files turn this case into a refusal.
    QTest::newRow("no standard reading")
        << QStringList{} << QStringList{u"kǎo"_s} << QStringList{u"kǎo:3"_s} << QString();
}

void TestChartPlan::primaryReading()
{
    QFETCH(QStringList, standard);
    QFETCH(QStringList, mandarin);
    QFETCH(QStringList, counted);
    QFETCH(QString, reading);
    ReadingSources sources{standard, mandarin, {}};
    // Each packed item is split at the colon, so zhǎng:1879 becomes the reading zhǎng with the
    // number 1879.
    for (const QString &c : counted)
        sources.frequencies.append({c.section(u':', 0, 0), c.section(u':', 1).toInt()});
    QCOMPARE(::primaryReading(sources), reading);
}

// O has no chart of its own, so its characters form a second group on chart 13, after those of N.
// The list holds the 22 basic characters plus three, which makes 25.
void TestChartPlan::oGoesToTheEndOfN()
{
    std::vector<CommonCharacter> list = oneForEachLetter();
    list.push_back(character(U'欧', u"ōu"_s, 900));
    list.push_back(character(U'哦', u"ó"_s, 901));
    list.push_back(character(U'那', u"nà"_s, 902));
    const std::vector<ChartPlan> plans = planCharts(list);
    QCOMPARE(plans.size(), size_t(chartCount));

    // Plans are stored from 0 while chart numbers start at 1, so chart 13 is plans[12].
    const ChartPlan &n = plans[12];
    QCOMPARE(n.number, 13);
    QCOMPARE(n.groups.size(), size_t(2));
    QCOMPARE(n.groups[0].letter, QChar(u'N'));
    QCOMPARE(n.groups[0].characters.size(), size_t(2));
    QCOMPARE(n.groups[0].characters[0].reading, u"nà"_s); // nà before nǐ
    QCOMPARE(n.groups[1].letter, QChar(u'O'));
    QCOMPARE(n.groups[1].characters.size(), size_t(2));
    // ó has tone 2 and ōu tone 1, yet ó comes first, because the shorter spelling decides before
    // the tone is looked at.
    QCOMPARE(n.groups[1].characters[0].reading, u"ó"_s); // o before ou

    // The group sizes of all charts have to add up to the 25 characters put in, so a character
    // dropped during planning shows up here.
    size_t total = 0;
    for (const ChartPlan &plan : plans) {
        // The first group on each chart must carry the chart's own letter. On chart 13 this keeps
        // O from coming before N.
        QCOMPARE(plan.groups.front().letter, QChar(chartLetters[plan.number - 1]));
        for (const ChartGroup &g : plan.groups)
            total += g.characters.size();
    }
    QCOMPARE(total, list.size());
}

void TestChartPlan::refusesLettersWithoutAChart()
{
    // Starting from a list that fills every chart leaves the added character as the sole reason
    // for the exception.
    std::vector<CommonCharacter> list = oneForEachLetter();
    list.push_back(character(U'兀', u"ùn"_s, 900)); // not a real reading: U has no chart
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, planCharts(list));
}

void TestChartPlan::refusesAChartWithoutCharacters()
{
    // The list opens with zǔ, its one Z reading. Erasing it leaves chart 22 without characters
    // while the other 21 stay filled.
    std::vector<CommonCharacter> list = oneForEachLetter();
    list.erase(list.begin()); // no Z
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, planCharts(list));
}

namespace {

// A failed QVERIFY returns from this helper only; the failure is recorded, but the calling test
// runs on. The file is flushed and closed when it goes out of scope, so the text is complete on
// disk before a reader opens it.
void writeFile(const QString &path, const QByteArray &text)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text);
}

} // namespace

// The mapping lists characters by code point, but the result is expected in the order of the index
// after 2013: in the kTGH field. U+4E03 has index 2 and therefore comes before U+4E01 with index
// 3. With a limit of 3500, index 3501 is left out, and lines of other fields such as kGB0 are
// passed over.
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
                                           "U+4E00\tkTGHZ2013\t001.010:yī\n"
                                           "U+4E01\tkHanyuPinlu\tzhēng(30) dīng(2)\n"
                                           "U+4E01\tkMandarin\tdīng\n"
                                           "U+4E01\tkTGHZ2013\t002.020:dīng 003.030:zhēng\n"
                                           "U+4E02\tkMandarin\tkǎo\n"
                                           "U+4E03\tkHanyuPinyin\t10001.010:qī\n"
                                           "U+4E03\tkMandarin\tqí\n" // not standard: neither chart nor lost
                                           "U+4E03\tkTGHZ2013\t004.040:qī\n"
                                           "U+20000\tkMandarin\tkě\n"
                                           "U+20000\tkTGHZ2013\t005.050:kě\n");
    const auto list = readCommonCharacters(dir.filePath(u"map.txt"_s), dir.filePath(u"read.txt"_s), 3500);
    QCOMPARE(list.size(), size_t(4));
    QCOMPARE(list[0].code, U'一');
    QCOMPARE(list[1].code, char32_t(0x4E03));
    QCOMPARE(list[1].reading, u"qī"_s);
    // The chosen reading leads the list, and a kMandarin reading outside the standard is kept
    // behind it. So qí stays findable although it may not become the chart reading.
    QCOMPARE(list[1].readings, (QStringList{u"qī"_s, u"qí"_s}));
    QCOMPARE(list[2].reading, u"zhēng"_s); // the more frequent, not the first
    // The counts are 30 for zhēng and 2 for dīng, so zhēng moves to the front although the
    // standard names dīng first.
    QCOMPARE(list[2].readings, (QStringList{u"zhēng"_s, u"dīng"_s}));
    QCOMPARE(list[3].code, char32_t(0x20000)); // beyond the basic plane
    QCOMPARE(list[3].tghIndex, 4);
}

void TestChartPlan::refusesACharacterWithoutReading()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    writeFile(dir.filePath(u"map.txt"_s), "U+4E00\tkTGH\t2013:1\nU+4E01\tkTGH\t2013:2\n");
    // 丁 has a reading, but none of the standard's.
    writeFile(dir.filePath(u"read.txt"_s), "U+4E00\tkTGHZ2013\t001.010:yī\nU+4E01\tkMandarin\tdīng\n");
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, readCommonCharacters(dir.filePath(u"map.txt"_s),
                                                                      dir.filePath(u"read.txt"_s), 3500));
    // A mapping file that does not exist has to raise the error as well, not pass for an empty
    // list of characters.
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, readCommonCharacters(dir.filePath(u"missing.txt"_s),
                                                                      dir.filePath(u"read.txt"_s), 3500));
}

// All rows concern 茄, for which the rule gives jiā by its count of 10 while the standard also
// lists qié. An override is accepted only if it picks another standard reading of a charted
// character, once.
void TestChartPlan::overrides_data()
{
    QTest::addColumn<QByteArray>("table");
    QTest::addColumn<QString>("reading"); // of 茄; empty when the table is refused

    const QByteArray header = "# character\treading\treason\n";
    QTest::newRow("no rows: the rule") << header << u"jiā"_s;
    QTest::newRow("a standard reading replaces the rule's")
        << header + "茄\tqié\t茄子 is the sense a learner knows\n"
        << u"qié"_s;
    QTest::newRow("a reading the standard lacks") << header + "茄\tqiē\twrong tone\n" << QString();
    // An override that agrees with the rule is refused, so the table holds only rows that change
    // something.
    QTest::newRow("the rule's own reading") << header + "茄\tjiā\tsays nothing\n" << QString();
    QTest::newRow("an uncharted character") << header + "茄\tqié\tfine\n草\tcǎo\tnot charted\n" << QString();
    QTest::newRow("two rows for one character") << header + "茄\tqié\tone\n茄\tqié\ttwo\n" << QString();
}

void TestChartPlan::overrides()
{
    QFETCH(QByteArray, table);
    QFETCH(QString, reading);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    writeFile(dir.filePath(u"map.txt"_s), "U+8304\tkTGH\t2013:1013\n");
    writeFile(dir.filePath(u"read.txt"_s), "U+8304\tkHanyuPinlu\tjiā(10)\n"
                                           "U+8304\tkMandarin\tjiā\n"
                                           "U+8304\tkTGHZ2013\t608.040:jiā 1043.030:qié\n");
    writeFile(dir.filePath(u"overrides.tsv"_s), table);
    // The override file is read inside the lambda, so an exception from either reader counts as
    // the refusal. The test does not tell which of the two raised it.
    const auto read = [&] {
        return readCommonCharacters(dir.filePath(u"map.txt"_s), dir.filePath(u"read.txt"_s), 3500,
                                    readReadingOverrides(dir.filePath(u"overrides.tsv"_s)));
    };
    // An empty expected reading marks a table that must be refused, and there is then no list to
    // look at.
    if (reading.isEmpty()) {
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, read());
        return;
    }
    const auto list = read();
    QCOMPARE(list.size(), size_t(1));
    QCOMPARE(list[0].reading, reading);
    QCOMPARE(list[0].readings.size(), 2); // the other reading stays
    // The overriding reading also has to lead the full list, with the rule's reading kept behind
    // it.
    QCOMPARE(list[0].readings.front(), reading);
}

// These rows break the form of a row itself, so the override reader has to refuse them alone,
// without any character data. A row needs one character, a reading and a reason, and spaces do not
// count as a reason.
void TestChartPlan::malformedOverrides_data()
{
    QTest::addColumn<QByteArray>("table");
    QTest::newRow("no reason") << QByteArray("茄\tqié\t\n");
    QTest::newRow("blank reason") << QByteArray("茄\tqié\t  \n");
    QTest::newRow("two characters") << QByteArray("茄子\tqié\tword\n");
    QTest::newRow("no reading") << QByteArray("茄\t\tnone\n");
    QTest::newRow("a field too many") << QByteArray("茄\tqié\tone\ttwo\n");
}

void TestChartPlan::malformedOverrides()
{
    QFETCH(QByteArray, table);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    writeFile(dir.filePath(u"overrides.tsv"_s), table);
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, readReadingOverrides(dir.filePath(u"overrides.tsv"_s)));
}

// The columns are the character, the form the font draws, the form needed, a verdict and a reason,
// with a dash where nothing is drawn. Kept requires the drawn and the needed form to be equal; the
// other three verdicts require them to differ, and variant also requires that something is drawn.
void TestChartPlan::traditionalFormTable_data()
{
    QTest::addColumn<QByteArray>("row");
    QTest::addColumn<bool>("accepted");

    QTest::newRow("kept: the font draws the needed form") << QByteArray("发\t發\t發\tkept\tsend\n") << true;
    QTest::newRow("kept: the character itself") << QByteArray("斗\t斗\t斗\tkept\titself\n") << true;
    QTest::newRow("fallback: another character drawn")
        << QByteArray("面\t麵\t面\tfallback\tnoodles\n") << true;
    QTest::newRow("fallback: nothing drawn") << QByteArray("啰\t-\t囉\tfallback\tno glyph\n") << true;
    QTest::newRow("substituted") << QByteArray("钟\t鍾\t鐘\tsubstituted\tbell\n") << true;
    QTest::newRow("variant: another form kept") << QByteArray("只\t衹\t只\tvariant\tonly\n") << true;
    QTest::newRow("variant, yet the needed form drawn") << QByteArray("发\t發\t發\tvariant\tx\n") << false;
    QTest::newRow("variant of nothing drawn") << QByteArray("啰\t-\t囉\tvariant\tx\n") << false;
    QTest::newRow("kept, but another form drawn") << QByteArray("面\t麵\t面\tkept\tnoodles\n") << false;
    QTest::newRow("fallback, yet the needed form drawn") << QByteArray("发\t發\t發\tfallback\tx\n") << false;
    QTest::newRow("substituted with nothing to replace")
        << QByteArray("发\t發\t發\tsubstituted\tx\n") << false;
    QTest::newRow("unknown verdict") << QByteArray("发\t發\t發\tfine\tsend\n") << false;
    QTest::newRow("no reason") << QByteArray("发\t發\t發\tkept\t\n") << false;
    // A form field holds exactly one character, so 發髮 is refused even though it differs from the
    // needed form, as a fallback should.
    QTest::newRow("two characters as a form") << QByteArray("发\t發髮\t發\tfallback\tx\n") << false;
    QTest::newRow("a second row") << QByteArray("发\t發\t發\tkept\tsend\n发\t發\t發\tkept\tagain\n") << false;
}

void TestChartPlan::traditionalFormTable()
{
    QFETCH(QByteArray, row);
    QFETCH(bool, accepted);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    writeFile(dir.filePath(u"forms.tsv"_s), "# header\n" + row);
    if (!accepted) {
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, readTraditionalForms(dir.filePath(u"forms.tsv"_s)));
        return;
    }
    const auto table = readTraditionalForms(dir.filePath(u"forms.tsv"_s));
    QCOMPARE(table.size(), 1);
    const TraditionalFormReview &r = table.begin().value();
    // The expected values are cut from the row that was written, so accepted rows need no further
    // columns. For 啰 the drawn field is a dash, which has to be read as code point 0.
    const QStringList f = QString::fromUtf8(row).trimmed().split(u'\t');
    QCOMPARE(QString::fromUcs4(&r.code, 1), f[0]);
    QCOMPARE(r.drawn == 0, f[1] == u"-");
    QCOMPARE(QString::fromUcs4(&r.needed, 1), f[2]);
}

// Without a verdict the font decides between its own glyph and a fallback. With one the verdict
// decides: the fallback row expects a fallback although the font has the glyph.
void TestChartPlan::cursiveChoice_data()
{
    using Kind = CursiveChoice::Kind;
    using Verdict = TraditionalFormReview::Verdict;
    QTest::addColumn<int>("verdict"); // -1: no review
    QTest::addColumn<bool>("fontHasIt");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("glyph");
    QTest::addColumn<QString>("shows");

    QTest::newRow("unreviewed, in the font") << -1 << true << int(Kind::Own) << u"书"_s << u"书"_s;
    QTest::newRow("unreviewed, not in the font")
        << -1 << false << int(Kind::Fallback) << u"书"_s << QString();
    QTest::newRow("kept") << int(Verdict::Kept) << true << int(Kind::Own) << u"书"_s << u"書"_s;
    QTest::newRow("substituted") << int(Verdict::Substituted) << true << int(Kind::Substitute) << u"書"_s
                                 << u"書"_s;
    // Kept and variant both leave the glyph code at 书 while reporting 書 as the form shown.
    // Substituted differs in that the glyph itself becomes 書.
    QTest::newRow("variant, kept and named")
        << int(Verdict::Variant) << true << int(Kind::Own) << u"书"_s << u"書"_s;
    QTest::newRow("fallback") << int(Verdict::Fallback) << true << int(Kind::Fallback) << u"书"_s << u"書"_s;
}

// A row gives the character, its traditional forms and its variants, each separated by spaces or a
// dash for none, and a reason. At least one form is required, no form may occur twice or in both
// lists, and each character may have one row.
void TestChartPlan::formLists_data()
{
    QTest::addColumn<QByteArray>("row");
    QTest::addColumn<QString>("traditional"); // as read; unread when the row is refused
    QTest::addColumn<QString>("variants");
    QTest::addColumn<bool>("accepted");

    // 只 may stand among its own traditional forms, as here, whereas a character listed as its own
    // variant is refused further down.
    QTest::newRow("forms and a variant")
        << QByteArray("只\t只 隻\t衹\tonly\n") << u"只隻"_s << u"衹"_s << true;
    QTest::newRow("no traditional form, a variant")
        << QByteArray("升\t-\t昇\trise\n") << QString() << u"昇"_s << true;
    QTest::newRow("order kept") << QByteArray("饥\t飢 饑\t-\thunger\n") << u"飢饑"_s << QString() << true;
    QTest::newRow("no form at all") << QByteArray("升\t-\t-\tx\n") << QString() << QString() << false;
    QTest::newRow("a variant among the forms")
        << QByteArray("只\t只 衹\t衹\tx\n") << QString() << QString() << false;
    QTest::newRow("the character its own variant")
        << QByteArray("升\t-\t升\tx\n") << QString() << QString() << false;
    QTest::newRow("a form twice") << QByteArray("只\t只 只\t-\tx\n") << QString() << QString() << false;
    QTest::newRow("no reason") << QByteArray("只\t只\t衹\t\n") << QString() << QString() << false;
    QTest::newRow("a second row") << QByteArray("升\t-\t昇\tx\n升\t-\t昇\ty\n") << QString() << QString()
                                  << false;
}

void TestChartPlan::formLists()
{
    QFETCH(QByteArray, row);
    QFETCH(QString, traditional);
    QFETCH(QString, variants);
    QFETCH(bool, accepted);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    writeFile(dir.filePath(u"lists.tsv"_s), "# header\n" + row);
    if (!accepted) {
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, readFormLists(dir.filePath(u"lists.tsv"_s)));
        return;
    }
    const auto lists = readFormLists(dir.filePath(u"lists.tsv"_s));
    QCOMPARE(lists.size(), 1);
    // Joins the code points into a string that can be compared with the column. A list without
    // forms becomes an empty string, which compares equal to the null QString() in the rows.
    const auto text = [](const std::vector<char32_t> &forms) {
        return QString::fromUcs4(forms.data(), qsizetype(forms.size()));
    };
    QCOMPARE(text(lists.begin()->traditional), traditional);
    QCOMPARE(text(lists.begin()->variants), variants);
}

void TestChartPlan::cursiveChoice()
{
    QFETCH(int, verdict);
    QFETCH(bool, fontHasIt);
    QFETCH(int, kind);
    QFETCH(QString, glyph);
    QFETCH(QString, shows);
    // A made-up review of 书: the font draws 書 (or has nothing else), 書 is needed.
    TraditionalFormReview review{U'书', U'書', U'書', TraditionalFormReview::Verdict(std::max(verdict, 0)),
                                 u"r"_s};
    // With 书 as the needed form, the drawn 書 differs from it, as the fallback verdict demands. The
    // expected 書 can then come only from the drawn form.
    if (verdict == int(TraditionalFormReview::Verdict::Fallback))
        review.needed = U'书';
    // For a verdict of -1 a null pointer is passed, so the value built with max(-1, 0) is never
    // seen by the function.
    const CursiveChoice c = chooseCursive(U'书', verdict < 0 ? nullptr : &review, fontHasIt);
    QCOMPARE(int(c.kind), kind);
    QCOMPARE(QString::fromUcs4(&c.glyph, 1), glyph);
    // A shows of 0 means that the form is not known, and it is matched with the empty string of
    // the table.
    QCOMPARE(c.shows ? QString::fromUcs4(&c.shows, 1) : QString(), shows);
}

// No application object is created, which is enough for tests that touch only values and files.
// The moc include below is needed because the Q_OBJECT class is declared in this source file.
QTEST_APPLESS_MAIN(TestChartPlan)
#include "tst_chart_plan.moc"
