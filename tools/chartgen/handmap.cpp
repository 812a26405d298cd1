// handmap: for each of the 3,500 characters, the code point each hand's font draws (the rule in
// src/hands/hand_mapping.h), as the table the program embeds; prints what each hand covers.
#include "character_set.h"
#include "charts/glyph_source.h"
#include "hands/hand_mapping.h"
#include "traditional_forms.h"

#include <QCommandLineParser>
#include <QDir>
#include <QGuiApplication>
#include <QSaveFile>

#include <algorithm>
#include <array>
#include <cstdio>
#include <exception>

namespace {

struct HandFont {
    QString key;
    GlyphSource font;
};

OwnGlyphReview ownReview(const TraditionalFormReview *review)
{
    if (!review)
        return OwnGlyphReview::None;
    switch (review->verdict) {
    case TraditionalFormReview::Verdict::Kept:
    case TraditionalFormReview::Verdict::Variant:
        return OwnGlyphReview::Kept;
    case TraditionalFormReview::Verdict::Substituted:
        return OwnGlyphReview::Substituted;
    case TraditionalFormReview::Verdict::Fallback:
        break;
    }
    return OwnGlyphReview::Unfit;
}

int run(const QCommandLineParser &args)
{
    const QDir unihan(args.value("unihan"));
    const QDir data(args.value("data"));
    const auto characters = readCommonCharacters(
        unihan.filePath("Unihan_OtherMappings.txt"), unihan.filePath("Unihan_Readings.txt"), 3500,
        readReadingOverrides(data.filePath("reading_overrides.tsv")));
    std::vector<char32_t> codes;
    for (const CommonCharacter &c : characters)
        codes.push_back(c.code);
    const auto variants = readTraditionalVariants(unihan.filePath("Unihan_Variants.txt"), codes);
    const auto reviews = readTraditionalForms(data.filePath("traditional_forms.tsv"));
    const auto lists = readFormLists(data.filePath("form_lists.tsv"));

    // "key=file,file,…": a hand's font, maybe in slices; the first hand is the charts' own.
    std::vector<HandFont> hands;
    for (const QString &option : args.values("hand")) {
        const QString key = option.section(u'=', 0, 0);
        hands.push_back({key, GlyphSource(option.section(u'=', 1).split(u',', Qt::SkipEmptyParts))});
    }
    QByteArray table = "# character";
    for (const HandFont &h : hands)
        table += "\t" + h.key.toUtf8();
    table += "\n";
    // Per hand: the glyph shows the character, a traditional form, a lesser variant, or it is missing.
    std::vector<std::array<int, 4>> counts(hands.size(), {0, 0, 0, 0});
    for (const CommonCharacter &c : characters) {
        const auto review = reviews.constFind(c.code);
        const TraditionalFormReview *r = review == reviews.constEnd() ? nullptr : &*review;
        // A dictionary's list names the main sense's form first, also where the charts' glyph is the
        // character itself (鳄 beside 鱷).
        const FormList list = lists.value(c.code);
        const char32_t needed = !list.traditional.empty() ? list.traditional.front() : r ? r->needed : 0;
        const HandMappingInput input{c.code, variants.value(c.code), needed, list.variants};
        table += QString::fromUcs4(&c.code, 1).toUtf8();
        for (size_t i = 0; i < hands.size(); ++i) {
            const GlyphSource &font = hands[i].font;
            const char32_t drawn = drawnCodePoint(
                input, [&](char32_t code) { return font.has(code); },
                i == 0 ? ownReview(r) : OwnGlyphReview::None);
            table += "\t";
            if (drawn)
                table += QString::fromUcs4(&drawn, 1).toUtf8();
            // The charts' own font keeps the simplified code points, its glyphs often showing another form.
            const char32_t shows = i == 0 && r && drawn == c.code ? r->drawn : drawn;
            const std::vector<char32_t> lesser = lists.value(c.code).variants;
            const bool variant = std::find(lesser.begin(), lesser.end(), shows) != lesser.end();
            ++counts[i][shows == 0 ? 3 : shows == c.code ? 0 : variant ? 2 : 1];
        }
        table += "\n";
    }
    QSaveFile file(args.value("out"));
    if (!file.open(QIODevice::WriteOnly) || file.write(table) != table.size() || !file.commit())
        throw std::runtime_error("cannot write " + args.value("out").toStdString());
    for (size_t i = 0; i < hands.size(); ++i)
        std::printf("handmap: %-22s itself %4d, a traditional form %4d, a variant %4d, missing %4d\n",
                    qPrintable(hands[i].key), counts[i][0], counts[i][1], counts[i][2], counts[i][3]);
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    // QRawFont needs a platform, never a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCommandLineParser args;
    args.addHelpOption();
    args.addOptions({
        {"unihan", "Folder of the unpacked Unihan files.", "dir"},
        {"data", "Folder of the reviewed tables.", "dir"},
        {"hand", "A hand as key=font files separated by commas; the charts' own first.", "hand"},
        {"out", "The table to write.", "file"},
    });
    args.process(app);
    try {
        return run(args);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "handmap: %s\n", e.what());
        return 1;
    }
}
