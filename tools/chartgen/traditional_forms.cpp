/*
 * Reads the reviewed tables of character forms and turns a review into the choice for a
 * character's cursive cell. The two reviewed files are parsed strictly: the first bad row throws
 * with the path and line number, so a result holds only rows that passed the checks. The Unihan
 * reader is lenient and leaves out codes it cannot parse. chooseCursive reads no file and relies
 * on the consistency that readTraditionalForms has enforced.
 */
#include "traditional_forms.h"

#include "character_set.h"

#include <QFile>
#include <QSet>

#include <algorithm>
#include <stdexcept>

namespace {

// Counts code points rather than UTF-16 units, so a character stored as a surrogate pair is still
// one. 0 stands for an empty field or one with several characters.
char32_t oneCharacter(const QString &field)
{
    const QList<uint> codes = field.toUcs4();
    return codes.size() == 1 ? char32_t(codes.front()) : 0;
}

} // namespace

QHash<char32_t, TraditionalFormReview> readTraditionalForms(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        throw std::runtime_error("cannot read " + path.toStdString());
    QHash<char32_t, TraditionalFormReview> result;
    // Empty lines stay in the list, so that i + 1 is the line number in the file.
    const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines[i].isEmpty() || lines[i].startsWith(u'#'))
            continue;
        // It throws each time it is called, so the code after a check may rely on what was
        // checked, such as the five fields read below.
        const auto fail = [&](const char *why) {
            throw std::runtime_error(path.toStdString() + ", line " + std::to_string(i + 1) + ": " + why);
        };
        const QStringList f = lines[i].split(u'\t');
        if (f.size() != 5 || f[4].trimmed().isEmpty())
            fail("want a character, two forms, a verdict and a reason");
        TraditionalFormReview r;
        r.code = oneCharacter(f[0]);
        r.drawn = f[1] == u"-" ? 0 : oneCharacter(f[1]);
        r.needed = oneCharacter(f[2]);
        r.reason = f[4];
        // drawn is 0 both for "-" and for a field that is not one character, so the text is looked
        // at again to tell them apart.
        if (r.code == 0 || r.needed == 0 || (r.drawn == 0 && f[1] != u"-"))
            fail("a form is not one character");
        if (f[3] == u"kept")
            r.verdict = TraditionalFormReview::Verdict::Kept;
        else if (f[3] == u"variant")
            r.verdict = TraditionalFormReview::Verdict::Variant;
        else if (f[3] == u"substituted")
            r.verdict = TraditionalFormReview::Verdict::Substituted;
        else if (f[3] == u"fallback")
            r.verdict = TraditionalFormReview::Verdict::Fallback;
        else
            fail("the verdict is kept, variant, substituted or fallback");
        // Compares two truth values, so it rejects a mismatch either way. Drawn 面 and needed 麵
        // fail as kept but pass as substituted; two equal forms pass only as kept.
        if ((r.verdict == TraditionalFormReview::Verdict::Kept) != (r.drawn == r.needed))
            fail("kept means the font draws the needed form, and only then");
        // Substituted and fallback rows may lack a glyph. A kept row cannot, since its drawn form
        // equals a needed form that is not 0.
        if (r.verdict == TraditionalFormReview::Verdict::Variant && r.drawn == 0)
            fail("a variant is a glyph the font has");
        // Inserting into a QHash replaces the value of an existing key, so without this check a
        // later row would silently win.
        if (result.contains(r.code))
            fail("a second row for the character");
        result.insert(r.code, r);
    }
    return result;
}

QHash<char32_t, FormList> readFormLists(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        throw std::runtime_error("cannot read " + path.toStdString());
    QHash<char32_t, FormList> result;
    const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines[i].isEmpty() || lines[i].startsWith(u'#'))
            continue;
        const auto fail = [&](const char *why) {
            throw std::runtime_error(path.toStdString() + ", line " + std::to_string(i + 1) + ": " + why);
        };
        const QStringList f = lines[i].split(u'\t');
        if (f.size() != 4 || f[3].trimmed().isEmpty())
            fail("want a character, its traditional forms, its variants and a reason");
        const char32_t code = oneCharacter(f[0]);
        if (code == 0)
            fail("the first field is not one character");
        FormList list;
        for (int column : {1, 2}) {
            std::vector<char32_t> &forms = column == 1 ? list.traditional : list.variants;
            if (f[column] == u"-")
                continue;
            // Empty parts are kept on purpose of the check below: a doubled or trailing space
            // gives an empty item, which is rejected as not one character.
            for (const QString &item : f[column].split(u' ')) {
                const char32_t form = oneCharacter(item);
                if (form == 0 || std::find(forms.begin(), forms.end(), form) != forms.end())
                    fail("a form is not one character, or comes twice");
                forms.push_back(form);
            }
        }
        if (list.traditional.empty() && list.variants.empty())
            fail("a row with no form");
        // The character itself may stand among its traditional forms but not among its variants.
        // The loop above finds repeats within one column only, so a form in both columns is caught
        // here.
        for (char32_t v : list.variants)
            if (v == code ||
                std::find(list.traditional.begin(), list.traditional.end(), v) != list.traditional.end())
                fail("a variant is the character or one of its traditional forms");
        if (result.contains(code))
            fail("a second row for the character");
        result.insert(code, list);
    }
    return result;
}

QHash<char32_t, std::vector<char32_t>> readTraditionalVariants(const QString &variantsPath,
                                                               const std::vector<char32_t> &codes)
{
    const QSet<char32_t> wanted(codes.begin(), codes.end());
    QHash<char32_t, std::vector<char32_t>> result;
    scanUnihanFields(variantsPath, {QStringLiteral("kTraditionalVariant")},
                     [&](char32_t code, QStringView, const QString &value) {
                         if (!wanted.contains(code))
                             return;
                         // The entry is made before the values are parsed. A wanted character
                         // whose row has no readable code gets an empty list; one without a row
                         // gets no entry.
                         std::vector<char32_t> &forms = result[code];
                         for (const QString &item : value.split(u' ', Qt::SkipEmptyParts)) {
                             bool ok = false;
                             const uint form = item.section(u'<', 0, 0).mid(2).toUInt(&ok, 16);
                             if (ok)
                                 forms.push_back(char32_t(form));
                         }
                     });
    return result;
}

CursiveChoice chooseCursive(char32_t code, const TraditionalFormReview *review, bool fontHasIt)
{
    using Kind = CursiveChoice::Kind;
    // fontHasIt matters only without a review; a review decides by its verdict alone. With no
    // glyph the last value is 0, like the drawn form of a review that has none.
    if (!review)
        return fontHasIt ? CursiveChoice{Kind::Own, code, code} : CursiveChoice{Kind::Fallback, code, 0};
    switch (review->verdict) {
    case TraditionalFormReview::Verdict::Kept:
    case TraditionalFormReview::Verdict::Variant:
        // Kept and variant differ only in the drawn form: for kept it is the needed one, for
        // variant another that the font has.
        return {Kind::Own, code, review->drawn};
    case TraditionalFormReview::Verdict::Substituted:
        return {Kind::Substitute, review->needed, review->needed};
    case TraditionalFormReview::Verdict::Fallback:
        // Leaves the switch for the return below, where drawn may be 0.
        break;
    }
    return {Kind::Fallback, code, review->drawn};
}
