/*
 * Checks looking up Chinese characters by hanzi, by traditional form and by pinyin, and locating
 * them on numbered charts. Syllable parsing and writing are tested first, then CharacterIndex and
 * CharacterMatcher over a small made-up pair of tables, then the tables the program carries.
 * fixtureTables() writes fixtureRows out as two tab-separated tables, which the tests pass to
 * CharacterIndex whole or with one row damaged. CharacterMatcher works over that index and returns
 * entry numbers, which characters() turns back into text for comparison. CharacterData sits above
 * both, and its tests record the paths it asks for to show when tables are read and that they are
 * kept.
 */
#include "core/app_error.h"
#include "core/embedded_resource.h"
#include "hands/hands.h"
#include "index/character_data.h"
#include "index/character_index.h"
#include "index/character_matcher.h"
#include "index/pinyin.h"
#include "support/program_data.h"

#include <QTest>

// Lets a Syllable travel through QTest's data table as a column, which parseSyllable_data() relies
// on. The macro belongs at global scope, outside the unnamed namespace below.
Q_DECLARE_METATYPE(Syllable)

using namespace Qt::StringLiterals;

namespace {

// One character of the made-up tables, as UTF-8 text. Readings, traditional forms and variants are
// lists separated by spaces, and an empty string means there are none. The order of readings
// matters: the first one is also written to the index table, and the matcher ranks it above the
// others.
struct Row {
    const char *character;
    const char *readings;
    const char *traditional;
    int chart;
    const char *variants = "";
};

// A few characters in chart order, each pair 60 pixels right of the one before.
const Row fixtureRows[] = {
    {"草", "cǎo", "", 3},
    {"槽", "cáo", "", 3},
    {"操", "cāo", "", 3},
    {"曹", "cáo", "", 3},
    {"查", "chá", "", 3},
    {"超", "chāo", "", 3},
    {"鳄", "è", "鱷", 5, "鰐"},
    {"干", "gàn gān", "幹 干 乾", 7},
    {"航", "háng", "", 8},
    {"绿", "lǜ lù", "綠", 11},
    {"律", "lǜ", "", 11},
    {"路", "lù", "", 11},
    {"略", "lüè", "", 11},
    {"了", "le liǎo", "瞭", 11},
    {"吗", "ma má mǎ", "嗎", 12},
    {"面", "miàn", "面 麵", 12},
    {"乾", "qián gān", "", 15},
    {"书", "shū", "書", 17},
    {"行", "xíng háng héng", "", 20},
    {"鹰", "yīng", "鷹", 21},
};

// With 60 pixels per column, column 1 has its print form at x 70 to 85 and its cursive form at x
// 90 to 119. The gaps around them are what the hit tests probe, so changing these numbers means
// recalculating the points in hitTestAndNeighbours_data().
QRect printRect(int column)
{
    return {10 + 60 * column, 10, 16, 16};
}

QRect cursiveRect(int column)
{
    return {30 + 60 * column, 8, 30, 40};
}

struct Tables {
    QByteArray index = "# header\n";
    QByteArray readings = "# header\n";
};

// Builds both tables in one pass, so their rows agree in number, order and first reading.
// CharacterIndex refuses tables that differ in these, as damagedTables_data() shows.
Tables fixtureTables()
{
    Tables t;
    int column = 0;
    int chart = 0;
    for (const Row &r : fixtureRows) {
        // The column restarts at 0 whenever the chart number changes, so rows of one chart must
        // stand together in fixtureRows. Chart starts at 0, which no row uses, so the first row
        // also gets column 0.
        column = r.chart == chart ? column + 1 : 0;
        chart = r.chart;
        const QRect p = printRect(column);
        const QRect c = cursiveRect(column);
        // The index table carries the first reading alone: for 干 with "gàn gān" it gets "gàn",
        // while the readings table keeps both.
        const QString reading = QString::fromUtf8(r.readings).section(u' ', 0, 0);
        // Thirteen columns: character, reading, chart, four numbers for each rectangle, the kind
        // of cell (0, an own glyph) and the form shown. The two-argument arg() fills %1 in both
        // places and %2 together; each later arg() then fills the lowest marker left, so the calls
        // must stay in column order.
        t.index += QStringLiteral("%1\t%2\t%3\t%4\t%5\t%6\t%7\t%8\t%9\t%10\t%11\t0\t%1\n")
                       .arg(QString::fromUtf8(r.character), reading)
                       .arg(r.chart)
                       .arg(p.x())
                       .arg(p.y())
                       .arg(p.width())
                       .arg(p.height())
                       .arg(c.x())
                       .arg(c.y())
                       .arg(c.width())
                       .arg(c.height())
                       .toUtf8();
        // Four columns, with the tab before the variants written even when there are none. A row
        // without that column is refused as damaged.
        t.readings +=
            QByteArray(r.character) + '\t' + r.readings + '\t' + r.traditional + '\t' + r.variants + '\n';
    }
    return t;
}

// Joins the matched characters in the order found, so comparing the result with a string checks
// the ranking and the absence of repeats as well as the set of matches.
QString characters(const CharacterIndex &index, const QList<FinderMatch> &matches)
{
    QString text;
    for (const FinderMatch &m : matches)
        text += index.at(m.entry).character;
    return text;
}

} // namespace

// QTest runs the private slots in the order declared. A slot with a partner ending in _data runs
// once for each row that partner adds, and the others run once.
class TestFinderMatching : public QObject {
    Q_OBJECT

private slots:
    void parseSyllable_data();
    void parseSyllable();
    void markedSyllable_data();
    void markedSyllable();
    void matcher_data();
    void matcher();
    void hitTestAndNeighbours_data();
    void hitTestAndNeighbours();
    void damagedTables_data();
    void damagedTables();
    void cellKindsBySet_data();
    void cellKindsBySet();
    void characterDataReadsOnDemand_data();
    void characterDataReadsOnDemand();
    void carriedTables();
    void chartMarksWithoutTheIndex();
    void everyCharacterFoundByItselfAndEachReading();
    void traditionalFormsOfCarriedTables_data();
    void traditionalFormsOfCarriedTables();
};

// In these rows tone 0 means that no tone was typed and 5 is the neutral tone, so "ma0" and "ma5"
// both give 5 while "cao" gives 0. The base is in lower case with ü written as v, which keeps "lv"
// apart from "lu".
void TestFinderMatching::parseSyllable_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<Syllable>("expected");
    QTest::newRow("no tone") << "cao" << true << Syllable{"cao", 0};
    QTest::newRow("tone number") << "cao3" << true << Syllable{"cao", 3};
    QTest::newRow("tone mark") << "cǎo" << true << Syllable{"cao", 3};
    QTest::newRow("upper case") << "CǍO" << true << Syllable{"cao", 3};
    // The caron here is a character of its own after the a, as some input methods and file systems
    // deliver it. It has to give the same result as the single character ǎ.
    QTest::newRow("mark as combining character") << QStringLiteral("ca\u030Co") << true << Syllable{"cao", 3};
    QTest::newRow("neutral as 5") << "ma5" << true << Syllable{"ma", 5};
    QTest::newRow("neutral as 0") << "ma0" << true << Syllable{"ma", 5};
    QTest::newRow("spaces around") << " yīng " << true << Syllable{"ying", 1};
    QTest::newRow("ü as v") << "lv" << true << Syllable{"lv", 0};
    QTest::newRow("ü as ü") << "lü" << true << Syllable{"lv", 0};
    QTest::newRow("ü as u:") << "lu:4" << true << Syllable{"lv", 4};
    QTest::newRow("ü with tone mark") << "lǜ" << true << Syllable{"lv", 4};
    QTest::newRow("upper-case Ü") << "NǙ" << true << Syllable{"nv", 3};
    QTest::newRow("üe with mark on e") << "lüè" << true << Syllable{"lve", 4};
    QTest::newRow("v and number") << "lve4" << true << Syllable{"lve", 4};
    QTest::newRow("u stays u") << "lu" << true << Syllable{"lu", 0};
    QTest::newRow("no vowel") << "ńg" << true << Syllable{"ng", 2};
    // From here on the input is refused. A syllable needs letters and takes its tone once, as a
    // mark or as a final digit from 0 to 5, so "cǎo3" fails even though mark and number agree.
    QTest::newRow("empty") << "" << false << Syllable{};
    QTest::newRow("only a number") << "3" << false << Syllable{};
    QTest::newRow("two numbers") << "cao33" << false << Syllable{};
    QTest::newRow("number inside") << "ca3o" << false << Syllable{};
    QTest::newRow("mark and number") << "cǎo3" << false << Syllable{};
    QTest::newRow("two marks") << "cǎò" << false << Syllable{};
    QTest::newRow("tone 6") << "cao6" << false << Syllable{};
    // The colon counts as part of ü after a u, as in "lu:4" above, and not after other letters.
    QTest::newRow("colon after a consonant") << "l:" << false << Syllable{};
    QTest::newRow("a hyphen") << "ca-o" << false << Syllable{};
    QTest::newRow("a character") << "草" << false << Syllable{};
}

void TestFinderMatching::parseSyllable()
{
    QFETCH(QString, typed);
    QFETCH(bool, valid);
    QFETCH(Syllable, expected);
    // The leading :: is needed because the slot of the same name hides the free function inside
    // this class. The same goes for markedSyllable() below.
    const std::optional<Syllable> got = ::parseSyllable(typed);
    QCOMPARE(got.has_value(), valid);
    // A refused input has no syllable to read, so the expected one is compared for valid rows
    // alone.
    if (valid) {
        QCOMPARE(got->base, expected.base);
        QCOMPARE(got->tone, expected.tone);
    }
}

// Covers where the mark goes: on a or e when there is one, on the o of ou and iong, and on the
// last vowel of ui and iu. "gui4" thus gives "guì" and "liu2" gives "liú".
void TestFinderMatching::markedSyllable_data()
{
    QTest::addColumn<QString>("numbered");
    QTest::addColumn<QString>("marked");
    QTest::newRow("on a") << "cao3"
                          << "cǎo";
    QTest::newRow("on e") << "xie2"
                          << "xié";
    QTest::newRow("on the o of ou") << "dou1"
                                    << "dōu";
    QTest::newRow("last vowel of ui") << "gui4"
                                      << "guì";
    QTest::newRow("last vowel of iu") << "liu2"
                                      << "liú";
    QTest::newRow("o of iong") << "xiong2"
                               << "xióng";
    QTest::newRow("ü") << "lv4"
                       << "lǜ";
    QTest::newRow("e of üe") << "lve4"
                             << "lüè";
    QTest::newRow("no vowel") << "ng2"
                              << "ńg";
    QTest::newRow("neutral") << "ma5"
                             << "ma";
    // The v of the base is turned back into ü even when there is no tone to mark.
    QTest::newRow("no tone, ü still written") << "nv"
                                              << "nü";
}

void TestFinderMatching::markedSyllable()
{
    QFETCH(QString, numbered);
    QFETCH(QString, marked);
    // value() throws on an empty result, so the numbered column must hold syllables that
    // parseSyllable() accepts.
    const Syllable s = ::parseSyllable(numbered).value();
    QCOMPARE(::markedSyllable(s), marked);
    // What is written with marks reads back as the same syllable.
    const Syllable back = ::parseSyllable(marked).value();
    QCOMPARE(back.base, s.base);
    // The neutral tone has no mark, so it is lost on the way back: "ma5" is written "ma", which
    // reads as tone 0.
    QCOMPARE(back.tone, s.tone == 5 ? 0 : s.tone);
}

// The found column gives the matches in their expected order, and notes holds the exact messages
// shown to the user. An empty found with no notes means there was nothing to look up.
void TestFinderMatching::matcher_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("found");
    QTest::addColumn<QStringList>("notes");
    const QStringList none;
    QTest::newRow("hanzi") << "鹰"
                           << "鹰" << none;
    QTest::newRow("traditional") << "鷹"
                                 << "鹰" << none;
    QTest::newRow("traditional in a word") << "草書"
                                           << "草书" << none;
    QTest::newRow("traditional of two") << "幹"
                                        << "干" << none;
    // 乾 has a row of its own on chart 15 and is also a traditional form of 干 on chart 7. The
    // character itself comes first, although its chart is later.
    QTest::newRow("charted and traditional of another") << "乾"
                                                        << "乾干" << none;
    // Tone decides first: 操 has tone 1, 槽 and 曹 have tone 2, 草 has tone 3. 槽 stands before 曹
    // because it comes first on the chart.
    QTest::newRow("no tone: by tone, then chart order") << "cao"
                                                        << "操槽曹草" << none;
    QTest::newRow("tone number") << "cao3"
                                 << "草" << none;
    QTest::newRow("tone mark") << "cǎo"
                               << "草" << none;
    QTest::newRow("tone 2 of two characters") << "cao2"
                                              << "槽曹" << none;
    QTest::newRow("beginning of syllables") << "ch"
                                            << "查超" << none;
    // An exact syllable goes before longer ones that begin with it, whatever their tones: 查 (chá)
    // precedes 超 (chāo), although tone 1 would otherwise come before tone 2.
    QTest::newRow("the syllable, then longer ones") << "cha"
                                                    << "查超" << none;
    QTest::newRow("v then longer syllables") << "lv"
                                             << "绿律略" << none;
    QTest::newRow("ü with number") << "lü4"
                                   << "绿律" << none;
    QTest::newRow("u: spelling") << "lu:4"
                                 << "绿律" << none;
    QTest::newRow("üe") << "lüè"
                        << "略" << none;
    // 路 has lù as its first reading and 绿 as its second, so 路 comes first although 绿 stands
    // earlier on the chart. 律 is left out, as its one reading is lǜ.
    QTest::newRow("lu is not lü") << "lu"
                                  << "路绿" << none;
    QTest::newRow("first readings before further ones") << "hang2"
                                                        << "航行" << none;
    QTest::newRow("third reading") << "heng"
                                   << "行" << none;
    QTest::newRow("neutral tone") << "ma5"
                                  << "吗" << none;
    QTest::newRow("several readings, listed once") << "ma"
                                                   << "吗" << none;
    // Gān is the second reading of both characters, so neither has the better claim and chart
    // order decides: chart 7 before chart 15.
    QTest::newRow("second reading in two charts") << "gan1"
                                                  << "干乾" << none;
    QTest::newRow("pinyin and hanzi") << "ying1 草"
                                      << "鹰草" << none;
    QTest::newRow("pinyin right after hanzi") << "草shu"
                                              << "草书" << none;
    // The simplified and the traditional form lead to the same entry, which is listed once.
    QTest::newRow("same character twice") << "鹰鷹"
                                          << "鹰" << none;
    QTest::newRow("not among the common characters") << "龘"
                                                     << "" << QStringList{"“龘”不在 3500 个常用汉字之中"};
    QTest::newRow("one of two not common") << "鹰龘"
                                           << "鹰" << QStringList{"“龘”不在 3500 个常用汉字之中"};
    QTest::newRow("unknown syllable") << "xyz"
                                      << "" << QStringList{"没有读作“xyz”的常用汉字"};
    // 绿 and 律 have lǜ, but nothing here has lǚ. The note shows the syllable with its mark, not as
    // it was typed.
    QTest::newRow("known syllable, other tone") << "lv3"
                                                << "" << QStringList{"没有读作“lǚ”的常用汉字"};
    // Tone 6 makes this no syllable at all, so it gets a different note from "xyz", which is well
    // formed but unknown.
    QTest::newRow("neither hanzi nor pinyin") << "cao6"
                                              << "" << QStringList{"“cao6”不是汉字，也不是拼音"};
    QTest::newRow("only separators") << " ,' "
                                     << "" << none;
}

void TestFinderMatching::matcher()
{
    QFETCH(QString, query);
    QFETCH(QString, found);
    QFETCH(QStringList, notes);
    const Tables tables = fixtureTables();
    const CharacterIndex index(tables.index, tables.readings);
    const CharacterMatcher matcher(index);
    const FinderResult result = matcher.match(query);
    QCOMPARE(characters(index, result.matches), found);
    QCOMPARE(result.notes, notes);
}

// An empty string in hit, before or after stands for no entry. Neighbours stay on the chart: 超 has
// none after it, although the next row of the table is 鳄 on chart 5.
void TestFinderMatching::hitTestAndNeighbours_data()
{
    QTest::addColumn<int>("chart");
    QTest::addColumn<QPoint>("point");
    QTest::addColumn<QString>("hit");
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    // Chart 3: 草 槽 操 曹 查 超, pairs at 10 + 60 n.
    QTest::newRow("print form of the first") << 3 << QPoint(12, 12) << "草"
                                             << ""
                                             << "槽";
    QTest::newRow("cursive form of the second") << 3 << QPoint(100, 40) << "槽"
                                                << "草"
                                                << "操";
    // The cursive form of 草 ends at x 59 and the print form of 槽 starts at x 70. A point at 62
    // lies on neither and still has to find 草, the nearer of the two.
    QTest::newRow("just beside the ink") << 3 << QPoint(62, 20) << "草"
                                         << ""
                                         << "槽";
    QTest::newRow("last of its chart") << 3 << QPoint(330, 20) << "超"
                                       << "查"
                                       << "";
    QTest::newRow("below every pair") << 3 << QPoint(40, 200) << ""
                                      << ""
                                      << "";
    // The same point that finds 槽 on chart 3. Chart 7 has one pair, whose cursive form ends at x
    // 59, so nothing is found there.
    QTest::newRow("another chart's pair") << 7 << QPoint(100, 40) << ""
                                          << ""
                                          << "";
    QTest::newRow("alone on its chart") << 21 << QPoint(12, 12) << "鹰"
                                        << ""
                                        << "";
    QTest::newRow("no such chart") << 0 << QPoint(12, 12) << ""
                                   << ""
                                   << "";
}

void TestFinderMatching::hitTestAndNeighbours()
{
    QFETCH(int, chart);
    QFETCH(QPoint, point);
    QFETCH(QString, hit);
    QFETCH(QString, before);
    QFETCH(QString, after);
    const Tables tables = fixtureTables();
    const CharacterIndex index(tables.index, tables.readings);
    const int entry = index.entryAt(chart, point);
    // Missing entries are negative numbers, which must not reach at(). A miss is also passed on to
    // neighbour() below, which has to answer it with another negative number.
    const auto name = [&](int e) { return e < 0 ? QString() : index.at(e).character; };
    QCOMPARE(name(entry), hit);
    QCOMPARE(name(index.neighbour(entry, -1)), before);
    QCOMPARE(name(index.neighbour(entry, 1)), after);
}

// Each row changes one place in good tables and names a part of the message that must result. The
// replaced text has to match the output of fixtureTables() exactly, otherwise the table stays good
// and the test fails as accepted.
void TestFinderMatching::damagedTables_data()
{
    QTest::addColumn<QByteArray>("index");
    QTest::addColumn<QByteArray>("readings");
    QTest::addColumn<QString>("message");
    const Tables good = fixtureTables();
    // The last two columns of the first row are the kind of cell and its form. Dropping the form
    // leaves 12 columns of 13.
    QByteArray shortLine = good.index;
    shortLine.replace("\t0\t草\n", "\t0\n");
    QTest::newRow("missing column") << shortLine << good.readings << "index.tsv 第 2 行有 12 栏";
    QByteArray unknownCell = good.index;
    unknownCell.replace("\t0\t草\n", "\t3\t草\n");
    QTest::newRow("unknown kind of cell") << unknownCell << good.readings << "（“草”）有误";
    // The tab before the empty form is kept, so the row still has 13 columns and counting them
    // does not reveal the damage.
    QByteArray substituteOfNothing = good.index;
    substituteOfNothing.replace("\t0\t草\n", "\t2\t\n");
    QTest::newRow("substitute without its form") << substituteOfNothing << good.readings << "（“草”）有误";
    QByteArray twoForms = good.index;
    twoForms.replace("\t0\t草\n", "\t0\t草書\n");
    QTest::newRow("two characters as the form") << twoForms << good.readings << "（“草”）有误";
    QByteArray notNumber = good.index;
    notNumber.replace("草\tcǎo\t3\t", "草\tcǎo\tC\t");
    QTest::newRow("chart not a number") << notNumber << good.readings << "“C”不是数字";
    // 鹰 is the last row and follows 行 on chart 20, so giving it chart 2 makes the chart numbers
    // fall.
    QByteArray backwards = good.index;
    backwards.replace("鹰\tyīng\t21\t", "鹰\tyīng\t2\t");
    QTest::newRow("chart order broken") << backwards << good.readings << "（“鹰”）有误";
    QByteArray otherReading = good.readings;
    otherReading.replace("书\tshū", "书\tshù");
    QTest::newRow("first reading differs") << good.index << otherReading << "与索引不符";
    // Cuts from the start of the last row to the end, leaving 19 readings for 20 index rows.
    QByteArray fewer = good.readings;
    fewer.chop(fewer.size() - fewer.lastIndexOf("鹰"));
    QTest::newRow("a row short") << good.index << fewer << "有 19 条";
    QByteArray noVariants = good.readings;
    noVariants.replace("鳄\tè\t鱷\t鰐\n", "鳄\tè\t鱷\n");
    QTest::newRow("a row without its variants") << good.index << noVariants << "有 3 栏，应为 4 栏";
}

void TestFinderMatching::damagedTables()
{
    QFETCH(QByteArray, index);
    QFETCH(QByteArray, readings);
    QFETCH(QString, message);
    // The constructor has to throw. If it returns, QFAIL ends the test, and an exception of
    // another type than AppError is not caught here.
    try {
        CharacterIndex damaged(index, readings);
        QFAIL("accepted");
    } catch (const AppError &e) {
        QVERIFY2(e.message().contains(message), qPrintable(e.message()));
    }
}

void TestFinderMatching::cellKindsBySet_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("otherSet");
    QTest::addColumn<QString>(
        "flags"); // fallback, substitute, borrowed as "fsb", "-" where unset; empty: refused
    // clang-format off
    QTest::newRow("own glyph, default set")        << 0 << false << "---";
    QTest::newRow("stand-in, other set")           << 1 << true  << "f--";
    QTest::newRow("needed form, other set")        << 2 << true  << "-s-";
    QTest::newRow("borrowed form, other set")      << 3 << true  << "--b";
    QTest::newRow("borrowed form, default set")    << 3 << false << "";
    QTest::newRow("no such kind, other set")       << 4 << true  << "";
    // clang-format on
}

// Only a set other than the default may show the default hand's form in a cell; its index reads it as such.
void TestFinderMatching::cellKindsBySet()
{
    QFETCH(int, kind);
    QFETCH(bool, otherSet);
    QFETCH(QString, flags);
    Tables tables = fixtureTables();
    // Changes the kind of cell in the row of 草 alone, because the form at the end of each row is
    // that row's own character.
    tables.index.replace("\t0\t草\n", QByteArray("\t") + QByteArray::number(kind) + "\t草\n");
    const auto set = otherSet ? CharacterIndex::Set::Other : CharacterIndex::Set::Default;
    try {
        const CharacterIndex index(tables.index, tables.readings, set);
        const CharacterEntry &e = index.at(index.find(QStringLiteral("草")));
        // The three flags become a fixed three-letter text, so one comparison checks that the
        // right flag is set and the others are not. A table accepted where flags is empty fails
        // here too, as this text is never empty.
        const QString read =
            QString(e.fallback ? u'f' : u'-') + (e.substitute ? u's' : u'-') + (e.borrowed ? u'b' : u'-');
        QCOMPARE(read, flags);
        QCOMPARE(e.cursiveForm, QStringLiteral("草"));
    } catch (const AppError &error) {
        // A refusal is right only for rows with empty flags. For the others the error message is
        // printed as the reason for the failure.
        QVERIFY2(flags.isEmpty(), qPrintable(error.message()));
        QVERIFY2(error.message().contains(QStringLiteral("（“草”）有误")), qPrintable(error.message()));
    }
}

// The tables come from the source given, each read when first asked for and once only; a set's index
// pairs its own table with the default readings; damage and absence are told in the user's words.
void TestFinderMatching::characterDataReadsOnDemand_data()
{
    QTest::addColumn<QString>("set");
    QTest::addColumn<QByteArray>("indexTable"); // empty: not carried
    QTest::addColumn<QString>("error");         // empty: read
    const Tables good = fixtureTables();
    QTest::newRow("default set") << u"liu-jian-mao-cao"_s << good.index << QString();
    QTest::newRow("other set") << u"kouzan-sousyo"_s << good.index << QString();
    QTest::newRow("damaged") << u"liu-jian-mao-cao"_s << QByteArray("# header\n草\tcǎo\n")
                             << u"查字数据损坏："_s;
    QTest::newRow("not carried") << u"kouzan-sousyo"_s << QByteArray() << u"本程序未带查字数据"_s;
}

void TestFinderMatching::characterDataReadsOnDemand()
{
    QFETCH(QString, set);
    QFETCH(QByteArray, indexTable);
    QFETCH(QString, error);
    const bool isDefault = set == u"liu-jian-mao-cao";
    // The default set's table lies in the charts folder beside the shared readings, while another
    // set's table lies in a folder named after the set.
    const QString indexPath =
        isDefault ? u":/finder/charts/index.tsv"_s : u":/finder/%1/index.tsv"_s.arg(set);
    QStringList asked;
    // Stands in for the program's resources and notes each path requested. An empty result plays
    // the part of a table that is not there.
    const CharacterData data([&](const QString &path) {
        asked << path;
        if (path == indexPath)
            return indexTable;
        return path == u":/finder/charts/readings.tsv" ? fixtureTables().readings : QByteArray();
    });
    QVERIFY(asked.isEmpty()); // nothing is read before it is needed

    QString said;
    const CharacterIndex *index = data.index(set, &said);
    QCOMPARE(!index, !error.isEmpty());
    QVERIFY2(error.isEmpty() ? said.isEmpty() : said.startsWith(error), qPrintable(said));
    if (index) {
        QCOMPARE(index->size(), int(std::size(fixtureRows)));
        QCOMPARE(index->at(index->find(u"书"_s)).readings, QStringList{u"shū"_s});
    }
    QVERIFY(asked.contains(indexPath));
    const qsizetype reads = asked.size();
    // This holds for the failing rows as well: a second request gives null again without another
    // read, so a failure is remembered like a success.
    QCOMPARE(data.index(set), index);
    QCOMPARE(asked.size(), reads); // kept, not read again

    // One matcher, over the default set, finds for every set.
    if (isDefault) {
        // Without a default index there can be no matcher, so both are null together. The order of
        // the checks matters, as match() must not be called on null.
        QCOMPARE(!data.matcher(), !index);
        if (index)
            QCOMPARE(characters(*index, data.matcher()->match(u"shu"_s).matches), u"书"_s);
    }
}

// The kinds of marked cell a chart has are told from the table alone, without building the index (no
// readings read, nothing kept), each table read once, and agree with the index once it is built, for
// every chart of both sets, whichever chart is asked for first.
void TestFinderMatching::chartMarksWithoutTheIndex()
{
    QStringList asked;
    const CharacterData scanned([&](const QString &path) {
        asked << path;
        return embeddedResource(path);
    });
    // Three independent objects, because each keeps what it has read: scanned is asked chart by
    // chart from 1 up, backwards from 22 down, and built has its index made before it is asked for
    // marks.
    const CharacterData backwards;
    const CharacterData built;
    const auto same = [](CharacterData::ChartMarks a, CharacterData::ChartMarks b) {
        return a.standIn == b.standIn && a.substitute == b.substitute && a.borrowed == b.borrowed;
    };
    int marked[3] = {};
    for (const QString &set : {u"liu-jian-mao-cao"_s, u"kouzan-sousyo"_s}) {
        QVERIFY(built.index(set));
        for (int chart = 1; chart <= 22; ++chart) {
            // The names are bound by position, so they must follow the order of the members of
            // ChartMarks.
            const auto [standIn, substitute, borrowed] = scanned.chartMarks(set, chart);
            const auto fromIndex = built.chartMarks(set, chart);
            const QString what = set + u" chart "_s + QString::number(chart);
            QVERIFY2(same({standIn, substitute, borrowed}, fromIndex), qPrintable(what));
            QVERIFY2(same(backwards.chartMarks(set, 23 - chart), built.chartMarks(set, 23 - chart)),
                     qPrintable(what));
            // Adding a bool counts charts, not cells: each chart gives at most 1 for a kind, and
            // the counts run over both sets together.
            marked[0] += standIn;
            marked[1] += substitute;
            marked[2] += borrowed;
        }
        // Asked again, from the marks kept.
        QVERIFY(same(scanned.chartMarks(set, 7), built.chartMarks(set, 7)));
    }
    // The list must match exactly, so a second read of either table or a read of the readings
    // would fail. By now scanned has been asked for marks 46 times, 23 for each set.
    QCOMPARE(asked, QStringList({u":/finder/charts/index.tsv"_s, u":/finder/kouzan-sousyo/index.tsv"_s}));
    // Charts with stand-ins in both sets, and the classical set's borrowed forms on most of its charts.
    QVERIFY(marked[0] >= 4);
    QVERIFY(marked[2] >= 10);
    // Nothing was kept: the index is built when first asked for, as before.
    asked.clear();
    QVERIFY(scanned.index());
    QVERIFY(asked.contains(u":/finder/charts/readings.tsv"_s));
    // A damaged or missing table has no marks and no error to throw.
    const CharacterData damaged([](const QString &) { return QByteArray("# header\n草\tcǎo\tX\n"); });
    const auto none = damaged.chartMarks(u"liu-jian-mao-cao"_s, 1);
    QVERIFY(!none.standIn && !none.substitute && !none.borrowed);
    // Nor has a table whose index could not be built, whatever its rows told before.
    const CharacterData unreadable([](const QString &path) {
        return path.endsWith(u"readings.tsv"_s) ? QByteArray() : embeddedResource(path);
    });
    int before = 0;
    for (int chart = 1; chart <= 22; ++chart)
        before += unreadable.chartMarks(u"liu-jian-mao-cao"_s, chart).standIn;
    QVERIFY(before > 0);
    QVERIFY(!unreadable.index());
    for (int chart = 1; chart <= 22; ++chart)
        QVERIFY(!unreadable.chartMarks(u"liu-jian-mao-cao"_s, chart).standIn);
    // Charts run from 1 to 22. The numbers just outside give no marks, here from an object whose
    // default index has already been built.
    QVERIFY(!scanned.chartMarks(u"liu-jian-mao-cao"_s, 0).standIn);
    QVERIFY(!scanned.chartMarks(u"liu-jian-mao-cao"_s, 23).standIn);
}

void TestFinderMatching::carriedTables()
{
    QString error;
    // With no arguments, characters() is not the helper above but the program's own data. The two
    // are told apart by their arguments.
    const CharacterIndex *index = characters().index(&error);
    QVERIFY2(index, qPrintable(error));
    QCOMPARE(index->size(), 3500);
    QVERIFY(characters().matcher());
    QVERIFY(handFontData(chartHandKey()).size() > 100'000);
}

// Goes through the whole carried index, so a character that cannot be reached by itself or by one
// of its readings is named in the failure.
void TestFinderMatching::everyCharacterFoundByItselfAndEachReading()
{
    const CharacterIndex &index = *characters().index();
    const CharacterMatcher &matcher = *characters().matcher();
    for (int i = 0; i < index.size(); ++i) {
        const CharacterEntry &e = index.at(i);
        // The character itself must come first, even when it is also a traditional form of
        // another, as 乾 is of 干.
        QCOMPARE(matcher.match(e.character).matches.value(0).entry, i);
        for (const QString &reading : e.readings) {
            const Syllable s = readingSyllable(reading);
            // Three ways to type one reading: for lǜ these are "lǜ", "lv4" and "lv". Characters
            // with the same syllable are found too, so the entry has to be in the list but need
            // not come first.
            for (const QString &typed : {reading, s.base + QString::number(s.tone), s.base}) {
                const QList<FinderMatch> found = matcher.match(typed).matches;
                const bool listed = std::any_of(found.begin(), found.end(),
                                                [i](const FinderMatch &m) { return m.entry == i; });
                QVERIFY2(listed, qPrintable(e.character + u' ' + typed));
            }
        }
    }
}

// Repeats some fixture queries against the carried tables, where far more characters compete. The
// expected texts are complete lists in order, so a change to the carried tables can alter them.
void TestFinderMatching::traditionalFormsOfCarriedTables_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("found");
    QTest::newRow("書") << "書"
                        << "书";
    QTest::newRow("鷹") << "鷹"
                        << "鹰";
    QTest::newRow("草書") << "草書"
                          << "草书";
    QTest::newRow("幹") << "幹"
                        << "干";
    QTest::newRow("乾, charted itself") << "乾"
                                        << "乾干";
    QTest::newRow("a lesser variant") << "鰐"
                                      << "鳄";
    QTest::newRow("its own traditional form, found once") << "面"
                                                          << "面";
    // 恒, 横 and 衡 have héng as their first reading and so come before 行, which has it third.
    QTest::newRow("行 by its third reading, after first readings") << "heng2"
                                                                   << "恒横衡行";
}

void TestFinderMatching::traditionalFormsOfCarriedTables()
{
    QFETCH(QString, query);
    QFETCH(QString, found);
    QCOMPARE(characters(*characters().index(), characters().matcher()->match(query).matches), found);
}

// Runs the tests without creating an application object, so code that needs one cannot be tested
// here. The moc file has to be included below because the class with Q_OBJECT is defined in a
// source file.
QTEST_APPLESS_MAIN(TestFinderMatching)
#include "tst_finder_matching.moc"
