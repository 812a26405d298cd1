#include "traditional_forms.h"

#include "character_set.h"

#include <QFile>
#include <QSet>

#include <stdexcept>

namespace {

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
    const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines[i].isEmpty() || lines[i].startsWith(u'#'))
            continue;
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
        if (r.code == 0 || r.needed == 0 || (r.drawn == 0 && f[1] != u"-"))
            fail("a form is not one character");
        if (f[3] == u"kept")
            r.verdict = TraditionalFormReview::Verdict::Kept;
        else if (f[3] == u"substituted")
            r.verdict = TraditionalFormReview::Verdict::Substituted;
        else if (f[3] == u"fallback")
            r.verdict = TraditionalFormReview::Verdict::Fallback;
        else
            fail("the verdict is kept, substituted or fallback");
        if ((r.verdict == TraditionalFormReview::Verdict::Kept) != (r.drawn == r.needed))
            fail("kept means the font draws the needed form, and only then");
        if (result.contains(r.code))
            fail("a second row for the character");
        result.insert(r.code, r);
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
    if (!review)
        return fontHasIt ? CursiveChoice{Kind::Own, code, code} : CursiveChoice{Kind::Fallback, code, 0};
    switch (review->verdict) {
    case TraditionalFormReview::Verdict::Kept:
        return {Kind::Own, code, review->drawn};
    case TraditionalFormReview::Verdict::Substituted:
        return {Kind::Substitute, review->needed, review->needed};
    case TraditionalFormReview::Verdict::Fallback:
        break;
    }
    return {Kind::Fallback, code, review->drawn};
}
