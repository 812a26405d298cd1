// chartgen: draws the character charts, their index and readings table, the banner and the icon from
// Unihan and fonts given by path. Equal inputs give byte-identical files.
#include "artwork.h"
#include "character_set.h"
#include "chart_plan.h"
#include "charts/chart_painter.h"
#include "charts/glyph_source.h"
#include "ico_file.h"
#include "png_writer.h"
#include "readings_table.h"
#include "traditional_forms.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QSaveFile>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <memory>
#include <optional>

namespace {

// run asks readCommonCharacters for this many and stops unless it gets exactly that number.
constexpr int commonCount = 3500;

// Width and height of each chart, fixed by the program's viewer.
constexpr QSize chartSizes[chartCount] = {
    {694, 243},  {700, 1245}, {690, 1464}, {692, 1196}, {682, 154},  {690, 822},  {687, 988}, {690, 1158},
    {692, 1813}, {689, 696},  {690, 1629}, {689, 902},  {689, 563},  {691, 702},  {689, 941}, {689, 364},
    {688, 1805}, {691, 978},  {690, 785},  {691, 1498}, {690, 1913}, {692, 2015},
};

// Rows between the points where the charts' deflate streams start afresh, so the program can inflate a
// chart's parts on several threads. Closer points cost more bytes.
constexpr int chartRestartInterval = 128;

// Goes into every PNG written here, charts, banner and icons alike. It has to stay constant text,
// without a time or a path, or equal inputs would no longer give equal files.
const QByteArray software = "Quillory chartgen";
const QByteArray sources =
    "Unihan (kTGH, kTGHZ2013, kHanyuPinlu, kMandarin, kTraditionalVariant); Liu Jian Mao Cao (SIL OFL 1.1); "
    "Noto Serif CJK SC (SIL OFL 1.1); LXGW WenKai (SIL OFL 1.1)";

// QSaveFile writes to a temporary file and commit() puts it in place, so a failed or short write
// leaves an older file at the path as it was. The order of the tests matters: commit() is reached
// only after all bytes were taken. The folder must exist already.
void save(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw std::runtime_error("cannot write " + path.toStdString());
}

// At least four digits, padded with zeros: 0x4E00 gives U+4E00 and 0x20000 gives U+20000.
QString hexCode(char32_t code)
{
    return QStringLiteral("U+%1").arg(uint(code), 4, 16, QLatin1Char('0')).toUpper();
}

// One line of index.tsv in 13 fields, each rectangle taking four of them. The order must match the
// header lines in run and writeHandCharts, which both use this function.
QByteArray indexLine(const IndexEntry &e)
{
    const auto rect = [](const QRect &r) {
        return QStringLiteral("%1\t%2\t%3\t%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
    };
    // 0 leaves the last field empty, but its tab is still written, so the number of fields stays
    // the same.
    const char32_t shows = e.cursiveForm.shows;
    return QStringLiteral("%1\t%2\t%3\t%4\t%5\t%6\t%7\n")
        .arg(QString::fromUcs4(&e.code, 1), e.reading)
        .arg(e.chart)
        .arg(rect(e.print), rect(e.cursive))
        .arg(int(e.cursiveForm.kind))
        .arg(shows ? QString::fromUcs4(&shows, 1) : QString())
        .toUtf8();
}

// Describes how a chart was laid out: first the style asked for, then what the painter made of it.
// The result is Latin-1, so describe() must keep to characters that exist there.
QByteArray layoutChunk(const LayoutStyle &s, const ChartLayout &l)
{
    // Each arg call fills the lowest marker still left, so the calls must follow the markers'
    // numbers; a value added in the middle means renumbering those after it.
    return QStringLiteral("columns=%1 cell=%2x%3 printBox=%4 printPx=%5 cursivePx=%6 gap=%7 marginX=%8 "
                          "topClear=%9 bottomMargin=%10 minGap=%11x%12 minScale=%13; %14")
        .arg(s.columns)
        .arg(s.cellWidth)
        .arg(s.cellHeight)
        .arg(s.printBox)
        .arg(s.printFontPx)
        .arg(s.cursiveFontPx)
        .arg(s.gap)
        .arg(s.marginX)
        .arg(s.topClear)
        .arg(s.bottomMargin)
        .arg(s.minGapX)
        .arg(s.minGapY)
        .arg(s.minScale, 0, 'f', 2)
        .arg(l.describe())
        .toLatin1();
}

// The reviewed forms, held against Unihan, the fonts and the reviewed form lists, as the cells they make.
CursiveChoices reviewedChoices(const std::vector<CommonCharacter> &characters, const QString &tablePath,
                               const QString &variantsPath, const QHash<char32_t, FormList> &lists,
                               const GlyphSource &cursive, const GlyphSource &fallback)
{
    // Serves twice: it tells readTraditionalVariants which characters matter and, at the end,
    // shows which form lists belong to no chart.
    std::vector<char32_t> codes;
    for (const CommonCharacter &c : characters)
        codes.push_back(c.code);
    const auto variants = readTraditionalVariants(variantsPath, codes);
    // Not const, because each row that finds its character is removed below. What is left after
    // the loop is a row for a character without a chart.
    auto reviews = readTraditionalForms(tablePath);
    // Throws, so the first mismatch ends the run. run calls this before it creates its folders, so
    // nothing has been written by then.
    const auto fail = [&](char32_t code, const std::string &why) {
        throw std::runtime_error(tablePath.toStdString() + ": " + hexCode(code).toStdString() + " " + why);
    };
    const auto contains = [](const std::vector<char32_t> &forms, char32_t form) {
        return std::find(forms.begin(), forms.end(), form) != forms.end();
    };
    CursiveChoices choices;
    for (const CommonCharacter &c : characters) {
        const std::vector<char32_t> forms = variants.value(c.code);
        const FormList list = lists.value(c.code);
        // Every character with a traditional form other than itself needs a decision on what its glyph
        // shows; any other may have one (升, drawn as 昇).
        const bool needsReview =
            std::any_of(forms.begin(), forms.end(), [&](char32_t f) { return f != c.code; });
        const auto review = reviews.constFind(c.code);
        if (review == reviews.constEnd()) {
            // A character with neither a review nor another traditional form gets no entry in
            // choices; run fills in its plain choice.
            if (needsReview)
                fail(c.code, "has a traditional form and no review");
            continue;
        }
        // Refers into reviews, so it may be used only until the remove() that ends this pass.
        const TraditionalFormReview &r = *review;
        // A kept row records what the font shows, which may be a form Unihan does not list (勳 for 勋);
        // the others decide what is drawn and must name the character or one of its traditional forms.
        if (r.verdict != TraditionalFormReview::Verdict::Kept && r.needed != c.code &&
            !contains(forms, r.needed) && !contains(list.traditional, r.needed))
            fail(c.code, "needs a form that is not one of its traditional forms");
        // The labels tell a variant from a traditional form by the character's list, so it must be there.
        if (r.verdict == TraditionalFormReview::Verdict::Variant && !contains(forms, r.drawn) &&
            !contains(list.traditional, r.drawn) && !contains(list.variants, r.drawn))
            fail(c.code, "is drawn as a variant its form list does not name");
        // Keeps the two reviewed tables in step: where the list names traditional forms, the
        // review must need the first of them. A review that needs the character itself passes
        // whatever the list says.
        if (!list.traditional.empty() && r.needed != c.code && list.traditional.front() != r.needed)
            fail(c.code, "needs another form than its form list names first");
        // drawn must be 0 exactly when the cursive font lacks the character. Equal truth values
        // are therefore the error: 0 although there is a glyph, or a form although there is none.
        if ((r.drawn == 0) == cursive.has(c.code))
            fail(c.code, "is said to be drawn, or not, against the font");
        // True when the font has a glyph of a needed form other than the character. Substituted
        // requires this and Fallback rules it out, so a row goes out of date when a new font
        // version gains or loses that glyph. Kept and Variant pass either way.
        const bool hasNeeded = r.needed != c.code && cursive.has(r.needed);
        if ((r.verdict == TraditionalFormReview::Verdict::Substituted) != hasNeeded &&
            r.verdict != TraditionalFormReview::Verdict::Kept &&
            r.verdict != TraditionalFormReview::Verdict::Variant)
            fail(c.code,
                 hasNeeded ? "could take the font's glyph of the needed form" : "has no glyph to take");
        // run has checked only that one of the two fonts has the character. That is not enough
        // here, as the tests above let a Fallback row stand for a character the cursive font does
        // have.
        if (r.verdict == TraditionalFormReview::Verdict::Fallback && !fallback.has(c.code))
            fail(c.code, "is missing from the fallback font");
        choices.insert(c.code, chooseCursive(c.code, &r, cursive.has(c.code)));
        reviews.remove(c.code);
    }
    // The hash has no order, so with several rows left over any one of them may be named.
    if (!reviews.isEmpty())
        fail(reviews.begin().key(), "is not charted");
    for (auto it = lists.begin(); it != lists.end(); ++it)
        if (!contains(codes, it.key()))
            fail(it.key(), "has a form list and is not charted");
    return choices;
}

// The hands a second chart set can be drawn in: the key of the hands table, the legend's name and the
// chart files' English title.
struct HandName {
    // Must equal the part before = in --hand-chart and the heading of the hand's column in the
    // hands table. It also names the folder of the charts.
    const char *key;
    // Read with fromUtf8, so the source has to stay UTF-8.
    const char *chinese;
    const char *english;
};
// readSecondHand refuses a key without a row here. writeHandCharts adds "(public domain)" to the
// source note of whichever hand it draws, so that has to hold for each row.
constexpr HandName handNames[] = {
    {"kouzan-sousyo", "衡山毛笔草书", "Kouzan Brush Font Sousyo"},
};

// One column of the hands table: the code point the hand draws per character, no entry where it
// lacks one.
QHash<char32_t, char32_t> handColumn(const QString &path, const QString &key)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + path.toStdString());
    // split gives at least one line, so front() is valid even for an empty file, which then fails
    // the test for the leading #.
    const QList<QByteArray> lines = file.readAll().split('\n');
    const QStringList header = QString::fromUtf8(lines.front()).split(u'\t');
    // Column 0 holds the characters, so an index below 1 means the key was not found (-1) or names
    // no hand.
    const qsizetype column = header.indexOf(key);
    if (!lines.front().startsWith('#') || column < 1)
        throw std::runtime_error(path.toStdString() + ": no column " + key.toStdString());
    QHash<char32_t, char32_t> drawn;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        // The newline at the end of the file leaves one empty item behind it.
        if (lines[i].isEmpty())
            continue;
        const QStringList f = QString::fromUtf8(lines[i]).split(u'\t');
        // Counted in code points, since a character beyond U+FFFF takes two UTF-16 units but is
        // still one character.
        const QList<uint> character = f.value(0).toUcs4();
        const QList<uint> form = f.value(column).toUcs4();
        // A line needs as many fields as the header even where a hand draws nothing: its field is
        // then empty, and the character gets no entry. value() returns an empty string for a field
        // that is not there, so short lines reach this test without harm.
        if (f.size() != header.size() || character.size() != 1 || form.size() > 1)
            throw std::runtime_error(path.toStdString() + ": malformed line " + std::to_string(i + 1));
        if (!form.isEmpty())
            drawn.insert(character.front(), form.front());
    }
    return drawn;
}

// The middle of the long sides of the glyphs' ink at one size: what "as large" means between hands.
double medianInk(const GlyphSource &font, const std::vector<char32_t> &codes)
{
    std::vector<double> sides;
    for (char32_t code : codes) {
        // Only the ratio of two medians is used, so the size does not matter as long as both fonts
        // are measured at the same one.
        const QRectF ink = font.outline(code, 1000).boundingRect();
        // Glyphs without ink are left out, or they would pull the median down.
        if (!ink.isEmpty())
            sides.push_back(std::max(ink.width(), ink.height()));
    }
    if (sides.empty())
        throw std::runtime_error("no glyphs to measure");
    // Sorts only as far as needed to put the middle value in its place. With an even count that is
    // the upper of the two: 700, 800, 900 and 950 give 900.
    std::nth_element(sides.begin(), sides.begin() + sides.size() / 2, sides.end());
    return sides[sides.size() / 2];
}

// The characters of a plan as the painter takes them.
ChartSheet sheetOf(const ChartPlan &plan)
{
    ChartSheet sheet{plan.number, {}};
    for (const ChartGroup &g : plan.groups) {
        ChartSheet::Group group{g.letter, {}};
        for (const CommonCharacter &c : g.characters)
            group.pairs.push_back({c.code, c.reading});
        sheet.groups.push_back(std::move(group));
    }
    return sheet;
}

// True when at least one cell holds something other than the hand's own glyph. writeHandCharts
// asks it about both sets of cells: the charts' own and the second hand's.
bool anyMarked(const ChartPlan &plan, const CursiveChoices &cells)
{
    for (const ChartGroup &g : plan.groups) {
        for (const CommonCharacter &c : g.characters) {
            if (cells.value(c.code).kind != CursiveChoice::Kind::Own)
                return true;
        }
    }
    return false;
}

// The second set's hand: its font, the key and names of its charts, and what each of its cells shows.
struct SecondHand {
    const HandName *name = nullptr;
    QString key;
    // Held by pointer, so the font stays at one address when the SecondHand is moved.
    // writeHandCharts hands that address to the painter.
    std::unique_ptr<GlyphSource> font;
    // Medians of 900 for the charts' hand and 800 for this one give 1.125, rounded to 1.13: the
    // hand with the smaller ink is drawn larger.
    double relativeSize = 1.0; // its pixel size over the charts' own hand's, so their ink matches
    CursiveChoices cells;
};

// The same charts, cell for cell, in another hand: its glyph of the code point its table names for a
// character; where it has none, the charts' own cursive form, marked; where neither has one, the same
// regular-script stand-in.
SecondHand readSecondHand(const QCommandLineParser &args, const std::vector<CommonCharacter> &characters,
                          const GlyphSource &cursive, const CursiveChoices &own)
{
    SecondHand hand;
    hand.key = args.value("hand-chart").section(u'=', 0, 0);
    const auto name = std::find_if(std::begin(handNames), std::end(handNames),
                                   [&](const HandName &n) { return hand.key == QLatin1String(n.key); });
    if (name == std::end(handNames))
        throw std::runtime_error("no chart set is known for the hand " + hand.key.toStdString());
    if (!args.isSet("hands"))
        throw std::runtime_error("--hand-chart needs --hands");
    // Points into handNames, which lasts as long as the program.
    hand.name = name;
    // Everything after the first = is the list of files, so a path may contain another = but no
    // comma.
    hand.font = std::make_unique<GlyphSource>(
        args.value("hand-chart").section(u'=', 1).split(u',', Qt::SkipEmptyParts));
    const QHash<char32_t, char32_t> drawn = handColumn(args.value("hands"), hand.key);

    // The table's column of the charts' own hand must say what the charts draw, or the stand-in forms
    // would not be theirs.
    const QHash<char32_t, char32_t> ownColumn =
        handColumn(args.value("hands"), QStringLiteral("liu-jian-mao-cao"));
    std::vector<char32_t> ownGlyphs;
    std::vector<char32_t> handGlyphs;
    using Kind = CursiveChoice::Kind;
    for (const CommonCharacter &c : characters) {
        const CursiveChoice choice = own.value(c.code);
        const char32_t expected = choice.kind == Kind::Fallback ? 0 : choice.glyph;
        if (ownColumn.value(c.code) != expected)
            throw std::runtime_error(args.value("hands").toStdString() + ": the charts' hand draws " +
                                     hexCode(c.code).toStdString() + " otherwise than its chart");
        if (expected)
            ownGlyphs.push_back(expected);
        if (const char32_t form = drawn.value(c.code)) {
            // Catches a table made from other font files than the ones given now, before a cell is
            // painted from a missing glyph.
            if (!hand.font->has(form))
                throw std::runtime_error("the font of " + hand.key.toStdString() + " lacks " +
                                         hexCode(form).toStdString());
            handGlyphs.push_back(form);
            // Own even where form differs from the character: the table's pick counts as the
            // hand's glyph, and the cell is not marked.
            hand.cells.insert(c.code, CursiveChoice{Kind::Own, form, form});
        } else {
            hand.cells.insert(c.code, choice.kind == Kind::Fallback
                                          ? choice
                                          : CursiveChoice{Kind::HandLacks, choice.glyph, choice.glyph});
        }
    }
    // Two decimals keep the size a plain number in the chart's layout chunk.
    hand.relativeSize =
        std::round(100 * medianInk(cursive, ownGlyphs) / medianInk(*hand.font, handGlyphs)) / 100;
    return hand;
}

// The second set, with an index of its own.
void writeHandCharts(const QString &out, const std::vector<CommonCharacter> &characters, ChartFonts fonts,
                     const SecondHand &hand, const CursiveChoices &own, const LayoutStyle &style)
{
    // fonts is a copy, so run's own set stays without a second hand. The pointer only borrows the
    // font: hand must outlive the painting.
    fonts.hand = hand.font.get();
    fonts.handSize = hand.relativeSize;
    fonts.handName = QString::fromUtf8(hand.name->chinese);
    const QString &key = hand.key;
    const QString dir = out + "/charts/" + key;
    QDir().mkpath(dir);
    QByteArray index =
        "# character\treading\tchart\tprint x\tprint y\tprint width\tprint height"
        "\tcursive x\tcursive y\tcursive width\tcursive height"
        "\tcursive cell (0 the hand's glyph, 1 regular-script stand-in, 2 glyph of the needed form, "
        "3 the default hand's cursive form, marked (this hand lacks the character))"
        "\tform the glyph shows\n";
    const QByteArray title = QByteArray("Cursive script chart in ") + hand.name->english + ", initial ";
    const QByteArray handSources = sources + "; " + hand.name->english + " (public domain)";
    // Indexed by the number of a CursiveChoice::Kind, so a new kind needs a slot here and a
    // meaning in the header line above.
    int kinds[4] = {};
    qint64 totalBytes = 0;
    for (const ChartPlan &plan : planCharts(characters)) {
        const QSize size = chartSizes[plan.number - 1];
        ChartPaint paint;
        // Asked of the charts' own choices and not of hand.cells, so what this hand lacks has no
        // say in it.
        paint.legendLine = anyMarked(plan, own);
        const PaintedChart chart = paintChart(sheetOf(plan), size, fonts, hand.cells, paint, style);
        const QRect &l = chart.legend;
        const QByteArray layout =
            layoutChunk(style, chart.layout) + QStringLiteral("; hand=%1 size=%2 legendAt=%3,%4,%5x%6")
                                                   .arg(key)
                                                   .arg(hand.relativeSize, 0, 'f', 2)
                                                   .arg(l.x())
                                                   .arg(l.y())
                                                   .arg(l.width())
                                                   .arg(l.height())
                                                   .toLatin1();
        const QByteArray png = encodePng(chart.image,
                                         {{"Title", title + char(chartLetters[plan.number - 1])},
                                          {"Software", software},
                                          {"Source", handSources}},
                                         {{"qlYt", layout}}, chartRestartInterval);
        save(QStringLiteral("%1/PNGIMAGE_%2.png").arg(dir).arg(plan.number), png);
        // Only reported: the chart is already saved and the run goes on.
        if (chart.legend.isEmpty() && anyMarked(plan, hand.cells))
            std::printf("%s chart %d: marked cells, and no free cell for the legend\n", qPrintable(key),
                        plan.number);
        totalBytes += png.size();
        for (const IndexEntry &e : chart.entries) {
            index += indexLine(e);
            ++kinds[int(e.cursiveForm.kind)];
        }
    }
    // Written after all the charts, so if one of them fails an earlier index stays in place.
    save(dir + "/index.tsv", index);
    // The counts follow the words of the message, not the order of the kinds: kind 3 is printed
    // second.
    std::printf("%s charts: %lld bytes in all; size %.2f of the charts' hand; cells: %d its glyph, "
                "%d the charts' hand standing in, %d stand-in, %d needed form\n",
                qPrintable(key), static_cast<long long>(totalBytes), hand.relativeSize, kinds[0], kinds[3],
                kinds[1], kinds[2]);
}

// Loads the fonts and tables and holds them against each other first, then writes the charts with
// index and readings, the banner, the icons, the second set and the print text. The fonts are
// locals that the painter reaches through pointers, so they must live until the last chart is
// drawn.
int run(const QCommandLineParser &args)
{
    const QString out = args.value("out");
    const QDir unihan(args.value("unihan"));
    const GlyphSource cursive(args.values("cursive"));
    const GlyphSource print(QStringList{args.value("print")});
    const GlyphSource fallback(QStringList{args.value("fallback")});

    const QDir data(args.value("data"));
    const auto characters = readCommonCharacters(
        unihan.filePath("Unihan_OtherMappings.txt"), unihan.filePath("Unihan_Readings.txt"), commonCount,
        readReadingOverrides(data.filePath("reading_overrides.tsv")));
    if (characters.size() != size_t(commonCount))
        throw std::runtime_error("expected " + std::to_string(commonCount) + " characters, found " +
                                 std::to_string(characters.size()));
    for (const CommonCharacter &c : characters) {
        // Each pair shows the character in print, so that font may have no gaps, while the cursive
        // side can turn to the fallback font.
        if (!print.has(c.code))
            throw std::runtime_error("the print font lacks " + hexCode(c.code).toStdString());
        if (!cursive.has(c.code) && !fallback.has(c.code))
            throw std::runtime_error("neither the cursive nor the fallback font has " +
                                     hexCode(c.code).toStdString());
    }
    const auto lists = readFormLists(data.filePath("form_lists.tsv"));
    const CursiveChoices reviewed =
        reviewedChoices(characters, data.filePath("traditional_forms.tsv"),
                        unihan.filePath("Unihan_Variants.txt"), lists, cursive, fallback);
    // Gives every character an entry, the reviewed one where there is one. Later lookups use
    // value(), which would quietly return a default for a missing character.
    CursiveChoices choices;
    for (const CommonCharacter &c : characters)
        choices.insert(c.code, reviewed.value(c.code, chooseCursive(c.code, nullptr, cursive.has(c.code))));
    // The reviews are read again because reviewedChoices emptied its own copy. A needed form may
    // be the character itself.
    QHash<char32_t, char32_t> mainForms;
    for (const TraditionalFormReview &r : readTraditionalForms(data.filePath("traditional_forms.tsv")))
        mainForms.insert(r.code, r.needed);
    // Read now although it is drawn near the end, so a wrong table or font stops the run before
    // any file is written.
    std::optional<SecondHand> hand;
    if (args.isSet("hand-chart"))
        hand = readSecondHand(args, characters, cursive, choices);

    // save does not create folders, so they must exist before the first chart.
    QDir().mkpath(out + "/charts");
    QDir().mkpath(out + "/icon");
    ChartFonts fonts;
    fonts.cursive = &cursive;
    fonts.print = &print;
    fonts.fallback = &fallback;
    const LayoutStyle style;
    QByteArray index =
        "# character\treading\tchart\tprint x\tprint y\tprint width\tprint height"
        "\tcursive x\tcursive y\tcursive width\tcursive height"
        "\tcursive cell (0 the font's glyph, 1 regular-script stand-in, 2 glyph of the needed form)"
        "\tform the font's glyph shows\n";
    qint64 totalBytes = 0;
    QStringList fallbacks;
    // Filled in step with the index lines, so the readings are gathered in the order of index.tsv.
    std::vector<CommonCharacter> inIndexOrder;
    for (const ChartPlan &plan : planCharts(characters)) {
        // Charts count from 1 and the arrays from 0: chart 10 takes chartSizes[9], 689 by 696, and
        // chartLetters[9], the K.
        const QSize size = chartSizes[plan.number - 1];
        const PaintedChart chart = paintChart(sheetOf(plan), size, fonts, choices, {}, style);
        const QByteArray letter(1, char(chartLetters[plan.number - 1]));
        const QByteArray png = encodePng(chart.image,
                                         {{"Title", "Cursive script chart, initial " + letter},
                                          {"Software", software},
                                          {"Source", sources}},
                                         {{"qlYt", layoutChunk(style, chart.layout)}}, chartRestartInterval);
        save(QStringLiteral("%1/charts/PNGIMAGE_%2.png").arg(out).arg(plan.number), png);
        totalBytes += png.size();
        QString groups;
        // A chart can list more than one letter, as O goes into the chart of N.
        for (const ChartGroup &g : plan.groups)
            groups += QStringLiteral(" %1:%2").arg(g.letter).arg(g.characters.size());
        std::printf("chart %2d %dx%d%s  %s  %lld bytes\n", plan.number, size.width(), size.height(),
                    qPrintable(groups), qPrintable(chart.layout.describe()),
                    static_cast<long long>(png.size()));
        for (const IndexEntry &e : chart.entries) {
            index += indexLine(e);
            // Relies on each entry's code being in characters, as the result is dereferenced
            // without a test for end().
            inIndexOrder.push_back(*std::find_if(characters.begin(), characters.end(),
                                                 [&](const CommonCharacter &c) { return c.code == e.code; }));
            // Collected here and printed after the loop, so the list does not break up the lines
            // per chart. A kind other than Fallback is reported as a substitute.
            if (e.cursiveForm.kind != CursiveChoice::Kind::Own)
                fallbacks << QString::fromUcs4(&e.code, 1) + " " + hexCode(e.code) + " " + e.reading +
                                 (e.cursiveForm.kind == CursiveChoice::Kind::Fallback ? " stand-in"
                                                                                      : " substitute");
        }
    }
    save(out + "/charts/index.tsv", index);
    save(out + "/charts/readings.tsv",
         readingsTable(
             readCharacterReadings(inIndexOrder, unihan.filePath("Unihan_Variants.txt"), mainForms, lists)));
    std::printf("charts: %lld bytes in all\n", static_cast<long long>(totalBytes));
    for (const QString &f : fallbacks)
        std::printf("marked cell: %s\n", qPrintable(f));

    const QImage banner = paintBanner(cursive, QStringLiteral("常用汉字草书写法"), {871, 105});
    save(out + "/banner.png", encodePng(banner, {{"Software", software}}));
    std::vector<QImage> icons;
    // Each size is painted afresh rather than scaled from a larger one. The images are kept,
    // largest first, so that the icon file holds the same pictures as the PNGs; all are within the
    // 256 pixels encodeIco accepts.
    for (int size : {128, 64, 48, 32, 16}) {
        icons.push_back(paintIcon(cursive, U'草', size));
        save(QStringLiteral("%1/icon/quillory_%2.png").arg(out).arg(size),
             encodePng(icons.back(), {{"Software", software}}));
    }
    save(out + "/icon/quillory.ico", encodeIco(icons));

    if (hand)
        writeHandCharts(out, characters, fonts, *hand, choices, style);
    // chartLetters has no O, yet O can head a group, so it is added separately. Characters may
    // occur more than once in the text.
    if (args.isSet("print-text")) {
        // Whatever the charts write in print, for the program's cut of the print face.
        QString text = QString::fromUtf16(chartLetters) + u'O';
        for (const CommonCharacter &c : characters)
            text += QString::fromUcs4(&c.code, 1);
        // Without a second hand the name is empty, and the legend texts of all three kinds still
        // go in.
        const QString handName = hand ? QString::fromUtf8(hand->name->chinese) : QString();
        for (auto kind :
             {CursiveChoice::Kind::Fallback, CursiveChoice::Kind::Substitute, CursiveChoice::Kind::HandLacks})
            text += legendText(kind, handName) + legendBrief(kind, handName);
        // This path is taken as given and not put under the output folder, so its folder must
        // exist.
        save(args.value("print-text"), text.toUtf8());
    }
    return 0;
}

} // namespace

// Returns 0 on success, 1 when run throws and 2 when a required option is missing.
int main(int argc, char *argv[])
{
    // Only fonts given by path are used, so no display and no system font set-up is needed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Reads QT_QPA_PLATFORM while it is constructed, so the variable must be set before this line.
    QGuiApplication app(argc, argv);
    QCommandLineParser args;
    args.setApplicationDescription("Draws the cursive charts, their index, the banner and the icon.");
    args.addHelpOption();
    args.addOptions({
        {"unihan", "Folder with the unpacked Unihan_OtherMappings.txt, _Readings.txt, _Variants.txt.", "dir"},
        {"cursive", "Cursive font file; repeat for the slices of one family.", "file"},
        {"print", "Print (regular) font file.", "file"},
        {"fallback", "Regular-script font for characters the cursive font lacks.", "file"},
        {"data", "Folder with the reviewed reading_overrides.tsv, traditional_forms.tsv and form_lists.tsv.",
         "dir"},
        {"out", "Output folder (receives charts/, icon/ and banner.png).", "dir"},
        {"hand-chart", "A second chart set as key=font files separated by commas, into charts/<key>/.",
         "hand"},
        {"hands", "The hands table (key per column) that says what the second set's hand draws.", "file"},
        {"print-text", "Writes every character the charts draw in print into this file.", "file"},
    });
    // Ends the program by itself on --help or an unknown option.
    args.process(app);
    // The other options may be left out, but --hand-chart needs --hands, which readSecondHand
    // checks.
    for (const char *required : {"unihan", "cursive", "print", "fallback", "data", "out"}) {
        if (!args.isSet(required)) {
            std::fprintf(stderr, "chartgen: --%s is required\n", required);
            return 2;
        }
    }
    // Files saved before an exception stay in the output folder, so after exit code 1 it may hold
    // a mix of new and older files.
    try {
        return run(args);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "chartgen: %s\n", e.what());
        return 1;
    }
}
