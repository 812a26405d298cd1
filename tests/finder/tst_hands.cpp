/*
 * Checks which code point a handwriting font draws for a character, first as a rule and then as a
 * recorded table. The rule, drawnCodePoint, is run on tiny made-up fonts whose outcome is written
 * out in each row. The table, read through handDrawnForm, is then held against the embedded fonts,
 * against the rule worked out afresh from real font files, and against the chart entries. The
 * traditional forms are loaded once before the tests run, and the table tests share them along
 * with the character index. An empty string means throughout that nothing is drawn.
 */
#include "hands/hand_mapping.h"
#include "hands/hands.h"
#include "index/character_index.h"
#include "support/program_data.h"

#include <QFile>
#include <QProcess>
#include <QRawFont>
#include <QTest>

#include <array>

using namespace Qt::StringLiterals;

namespace {

// Works in UTF-32, so a character beyond U+FFFF is one element rather than a surrogate pair. Empty
// text gives an empty vector, so callers check for it before taking front() wherever the text may
// be empty.
std::vector<char32_t> codes(const QString &text)
{
    const QList<uint> ucs4 = text.toUcs4();
    return {ucs4.begin(), ucs4.end()};
}

QString text(char32_t code)
{
    // Code 0 is the rule's answer for "no glyph". As an empty string it compares equal to an empty
    // table entry or an empty expected column.
    return code ? QString::fromUcs4(&code, 1) : QString();
}

// A glyph without ink (the Japanese fonts map some characters to one) is no glyph.
bool fontHas(const QRawFont &font, char32_t code)
{
    // Glyph index 0 is the font's missing-glyph box, so it does not count. The size test has to
    // come before front(), which needs a non-empty list.
    const QList<quint32> glyphs = font.glyphIndexesForString(text(code));
    return font.supportsCharacter(code) && glyphs.size() == 1 && glyphs.front() != 0 &&
           !font.pathForGlyph(glyphs.front()).isEmpty();
}

// Unihan's kTraditionalVariant from Debian's unicode-data, by character.
QHash<QString, QString> traditionalVariants()
{
    QProcess bzcat;
    bzcat.start(u"bzcat"_s, {u"/usr/share/unicode/Unihan_Variants.txt.bz2"_s});
    QHash<QString, QString> forms;
    // Also false when bzcat cannot be started. The empty result then fails initTestCase with a
    // message naming the package.
    if (!bzcat.waitForFinished(60'000) || bzcat.exitCode() != 0)
        return forms;
    for (const QByteArray &line : bzcat.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> f = line.split('\t');
        // Comments, blank lines and the other variant properties drop out here.
        if (f.size() != 3 || f[1] != "kTraditionalVariant")
            continue;
        QString values;
        // Values look like "U+767C<source", so the tag after "<" and the leading "U+" are cut
        // before the hex is read. The line for U+53D1 with "U+767C U+9AEE" stores 发 with 發髮.
        for (const QByteArray &item : f[2].split(' '))
            values += text(char32_t(item.split('<').front().mid(2).toUInt(nullptr, 16)));
        forms.insert(text(char32_t(f[0].mid(2).toUInt(nullptr, 16))), values);
    }
    return forms;
}

// The reviewed form of the main sense, by character: the first of a dictionary's list where there is one,
// else the form the review of the charts' glyph names.
QHash<QString, QString> reviewedNeeded()
{
    QHash<QString, QString> needed;
    // The order matters: insert() replaces an earlier value, so a form from form_lists.tsv wins
    // over one from traditional_forms.tsv. A "-" in the later table inserts nothing and leaves the
    // earlier form standing.
    for (const char *table : {"traditional_forms.tsv", "form_lists.tsv"}) {
        QFile file(QStringLiteral(QUILLORY_SOURCE_DIR "/tools/chartgen/data/") + QLatin1String(table));
        // One unreadable table empties the whole result, so that the caller stops instead of
        // comparing with half the data.
        if (!file.open(QIODevice::ReadOnly))
            return {};
        const bool list = QLatin1String(table) == QLatin1String("form_lists.tsv");
        for (const QString &line : QString::fromUtf8(file.readAll()).split(u'\n')) {
            const QStringList f = line.split(u'\t');
            if (line.startsWith(u'#') || f.size() < 3)
                continue;
            // The list table keeps its forms in the second column, separated by spaces with the
            // main one first; the other table has a single form in the third.
            const QString form = list ? f[1].section(u' ', 0, 0) : f[2];
            if (form != u"-")
                needed.insert(f[0], form);
        }
    }
    return needed;
}

// The reviewed lesser variants (异体) of a character's main form, by character.
QHash<QString, QString> reviewedVariants()
{
    QFile file(QStringLiteral(QUILLORY_SOURCE_DIR "/tools/chartgen/data/form_lists.tsv"));
    QHash<QString, QString> variants;
    if (!file.open(QIODevice::ReadOnly))
        return variants;
    for (const QString &line : QString::fromUtf8(file.readAll()).split(u'\n')) {
        const QStringList f = line.split(u'\t');
        // The forms are joined without spaces, since codes() would otherwise turn each space into
        // a variant of its own.
        if (!line.startsWith(u'#') && f.size() == 4 && f[2] != u"-")
            variants.insert(f[0], QString(f[2]).remove(u' '));
    }
    return variants;
}

} // namespace

class TestHands : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void rule_data();
    void rule();
    void order();
    void tableAgainstEmbeddedFonts();
    void tableFollowsTheRule_data();
    void tableFollowsTheRule();
    void chartHandAsTheCharts();

private:
    // Filled by initTestCase. A character with no entry yields an empty string, which means it has
    // no traditional form.
    QHash<QString, QString> m_traditional;
};

void TestHands::initTestCase()
{
    // Later tests dereference the index without checking it. A failure here keeps Qt Test from
    // running them.
    QVERIFY(characters().index());
    m_traditional = traditionalVariants();
    QVERIFY2(!m_traditional.isEmpty(), "Unihan from Debian's unicode-data is not installed");
}

// A small font of the code points given, and a character's traditional forms and reviewed main sense.
void TestHands::rule_data()
{
    QTest::addColumn<QString>("character");
    QTest::addColumn<QString>("traditional");
    QTest::addColumn<QString>("needed");
    QTest::addColumn<int>("review");
    // The made-up font is simply the text of the characters it has glyphs for.
    QTest::addColumn<QString>("font");
    QTest::addColumn<QString>("drawn");
    QTest::addColumn<QString>("variants"); // reviewed lesser variants; none unless a row says so
    const int none = int(OwnGlyphReview::None);

    QTest::newRow("the character itself")
        << u"明"_s << QString() << QString() << none << u"明"_s << u"明"_s << QString();
    QTest::newRow("itself before its traditional form")
        << u"书"_s << u"書"_s << QString() << none << u"书書"_s << u"书"_s << QString();
    QTest::newRow("its traditional form")
        << u"书"_s << u"書"_s << QString() << none << u"書"_s << u"書"_s << QString();
    QTest::newRow("several forms, the reviewed one")
        << u"发"_s << u"發髮"_s << u"發"_s << none << u"發髮"_s << u"發"_s << QString();
    // 髮 is a listed form, yet the review names 發 and the font lacks it, so nothing is drawn rather
    // than a form with another meaning.
    QTest::newRow("several forms, only the lesser sense's")
        << u"发"_s << u"發髮"_s << u"發"_s << none << u"髮"_s << QString() << QString();
    // A single form needs no review, but between two the rule does not guess, even with both
    // glyphs present.
    QTest::newRow("several forms, no review")
        << u"发"_s << u"發髮"_s << QString() << none << u"發髮"_s << QString() << QString();
    QTest::newRow("main sense is itself, lesser form only")
        << u"表"_s << u"表錶"_s << u"表"_s << none << u"錶"_s << QString() << QString();
    QTest::newRow("a Japanese-only variant, never")
        << u"圆"_s << u"圓"_s << QString() << none << u"円"_s << QString() << QString();
    QTest::newRow("another Japanese-only variant, never")
        << u"图"_s << u"圖"_s << QString() << none << u"図"_s << QString() << QString();
    QTest::newRow("missing") << u"啰"_s << u"囉"_s << QString() << none << u"明"_s << QString() << QString();
    QTest::newRow("chart hand, kept")
        << u"发"_s << u"發髮"_s << u"發"_s << int(OwnGlyphReview::Kept) << u"发"_s << u"发"_s << QString();
    // The font has 系 as well, but this review overrides the usual preference for the character
    // itself.
    QTest::newRow("chart hand, substituted")
        << u"系"_s << u"係繫"_s << u"係"_s << int(OwnGlyphReview::Substituted) << u"系係"_s << u"係"_s
        << QString();
    QTest::newRow("chart hand, unfit") << u"面"_s << u"面麵"_s << u"面"_s << int(OwnGlyphReview::Unfit)
                                       << u"面麵"_s << QString() << QString();
    // A reviewed main form Unihan does not list comes first; a lesser variant only without it.
    QTest::newRow("the reviewed form Unihan lacks")
        << u"勋"_s << u"勛"_s << u"勳"_s << none << u"勛勳"_s << u"勳"_s << u"勛"_s;
    // 鰐 is accepted because it is a reviewed variant; being one of several traditional forms would
    // not be enough, as the 钟 row below shows.
    QTest::newRow("a lesser variant without the standard form")
        << u"鳄"_s << u"鰐鱷"_s << u"鱷"_s << none << u"鰐"_s << u"鰐"_s << u"鰐"_s;
    QTest::newRow("the standard form before the variant")
        << u"鳄"_s << u"鰐鱷"_s << u"鱷"_s << none << u"鰐鱷"_s << u"鱷"_s << u"鰐"_s;
    QTest::newRow("a variant of a character with no traditional form")
        << u"升"_s << QString() << u"升"_s << none << u"昇"_s << u"昇"_s << u"昇"_s;
    QTest::newRow("the lesser sense's form is no variant")
        << u"钟"_s << u"鍾鐘"_s << u"鐘"_s << none << u"鍾"_s << QString() << QString();
}

void TestHands::rule()
{
    QFETCH(QString, character);
    QFETCH(QString, traditional);
    QFETCH(QString, needed);
    QFETCH(int, review);
    QFETCH(QString, font);
    QFETCH(QString, drawn);
    QFETCH(QString, variants);
    const std::vector<char32_t> has = codes(font);
    // The fields are filled by position: character, traditional forms, needed form, variants. A
    // needed form of 0 stands for no review.
    const HandMappingInput input{codes(character).front(), codes(traditional),
                                 needed.isEmpty() ? 0 : codes(needed).front(), codes(variants)};
    const char32_t got = drawnCodePoint(
        input, [&](char32_t c) { return std::find(has.begin(), has.end(), c) != has.end(); },
        OwnGlyphReview(review));
    QCOMPARE(text(got), drawn);
}

// The classical cursive hand first; every hand carried, with a name and glyphs.
void TestHands::order()
{
    const QList<CursiveHand> &hands = cursiveHands();
    QCOMPARE(hands.front().key, u"kouzan-sousyo"_s);
    // Duplicate names collapse in the set, so equal sizes at the end prove that the names are
    // distinct.
    QSet<QString> names;
    for (const CursiveHand &hand : hands) {
        names.insert(hand.name);
        QVERIFY2(handFontData(hand.key).size() > 100'000, qPrintable(hand.key));
        QVERIFY2(!handDrawnForm(hand.key, u"一"_s).isEmpty(), qPrintable(hand.key));
    }
    QCOMPARE(names.size(), hands.size());
    QVERIFY(std::any_of(hands.begin(), hands.end(),
                        [](const CursiveHand &h) { return h.key == chartHandKey(); }));
}

// Every code point the table records is the character, one of its Chinese traditional forms or a
// reviewed variant of it, and the embedded font of that hand has a glyph for it.
void TestHands::tableAgainstEmbeddedFonts()
{
    const CharacterIndex &index = *characters().index();
    for (const CursiveHand &hand : cursiveHands()) {
        int drawn = 0;
        for (int i = 0; i < index.size(); ++i) {
            const QString character = index.at(i).character;
            const QString form = handDrawnForm(hand.key, character);
            // Gaps are passed over here; only the count below limits them. Whether a gap is
            // justified is checked in tableFollowsTheRule.
            if (form.isEmpty())
                continue;
            ++drawn;
            const CharacterEntry &e = index.at(i);
            const QString allowed = character + m_traditional.value(character) +
                                    e.traditional.join(QString()) + e.variants.join(QString());
            // The size is in UTF-16 units, so a single character beyond U+FFFF has size 2.
            QVERIFY2(form.size() <= 2 && allowed.contains(form),
                     qPrintable(u"%1 draws %2 for %3"_s.arg(hand.key, form, character)));
            QVERIFY2(!handOutline(hand.key, form).isEmpty(),
                     qPrintable(u"%1 has no glyph of %2"_s.arg(hand.key, form)));
        }
        QVERIFY2(drawn > index.size() / 2, qPrintable(hand.key));
    }
}

// The hands from Debian's packages, whole: the table records exactly what the rule gives for every
// character, so that an empty entry really has no glyph allowed. scripts/make-assets unpacks the
// packages into build-chartgen/ rather than installing them; an installed copy serves as well.
void TestHands::tableFollowsTheRule_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("path");
    const QString unpacked =
        QStringLiteral(QUILLORY_SOURCE_DIR "/build-chartgen/debian/usr/share/fonts/truetype/");
    // The one folder decides for both packages, so all three fonts are looked for in the same
    // tree.
    const QString fonts =
        QFile::exists(unpacked + u"kouzan-mouhitsu"_s) ? unpacked : u"/usr/share/fonts/truetype/"_s;
    QTest::newRow("Kouzan brush cursive")
        << u"kouzan-sousyo"_s << fonts + u"kouzan-mouhitsu/KouzanBrushFontSousyo.ttf"_s;
    QTest::newRow("Kouzan brush running script")
        << u"kouzan-gyosho"_s << fonts + u"kouzan-mouhitsu/kouzan-mouhitsu-gyosho.ttf"_s;
    QTest::newRow("Aoyagi Soseki") << u"aoyagi-soseki"_s << fonts + u"aoyagi-soseki/aoyagi-soseki.ttf"_s;
}

void TestHands::tableFollowsTheRule()
{
    QFETCH(QString, key);
    QFETCH(QString, path);
    QFile file(path);
    // Skips only the current row; the other hands are still checked.
    if (!file.open(QIODevice::ReadOnly))
        QSKIP("the font's Debian package is neither unpacked by scripts/make-assets nor installed");
    const QRawFont font(file.readAll(), 64);
    QVERIFY(font.isValid());
    const QHash<QString, QString> needed = reviewedNeeded();
    const QHash<QString, QString> variants = reviewedVariants();
    QVERIFY(!needed.isEmpty() && !variants.isEmpty());
    const CharacterIndex &index = *characters().index();
    for (int i = 0; i < index.size(); ++i) {
        const QString character = index.at(i).character;
        const QString neededForm = needed.value(character);
        const HandMappingInput input{codes(character).front(), codes(m_traditional.value(character)),
                                     neededForm.isEmpty() ? 0 : codes(neededForm).front(),
                                     codes(variants.value(character))};
        // No glyph review is passed, so the default applies; fontHas answers from the real font.
        const QString expected = text(drawnCodePoint(input, [&](char32_t c) { return fontHas(font, c); }));
        // Equality works both ways: a form missing from the table fails, and so does one the rule
        // would not give.
        QVERIFY2(handDrawnForm(key, character) == expected,
                 qPrintable(u"%1: %2 should be drawn as \"%3\""_s.arg(key, character, expected)));
    }
}

// The charts' own hand draws what the chart cell shows: the character, the glyph of its needed form,
// or nothing for a stand-in.
void TestHands::chartHandAsTheCharts()
{
    const CharacterIndex &index = *characters().index();
    for (int i = 0; i < index.size(); ++i) {
        const CharacterEntry &e = index.at(i);
        // The fallback flag is tested first, so an entry with both flags set is expected to draw
        // nothing.
        const QString expected = e.fallback ? QString() : e.substitute ? e.cursiveForm : e.character;
        QCOMPARE(handDrawnForm(chartHandKey(), e.character), expected);
    }
}

// Supplies the application object that QRawFont needs. The moc file is included below because the
// test class is declared in this source file.
QTEST_MAIN(TestHands)
#include "tst_hands.moc"
