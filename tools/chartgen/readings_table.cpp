/*
 * Gathers each charted character's readings and related forms and writes them as a UTF-8 table.
 * One scan of the Unihan variants file fills two maps keyed by the charted character. Then each
 * character takes its reviewed list whole or, without one, a merge of both maps with the main form
 * moved to the front. The order of the characters given is kept through to the table.
 */
#include "readings_table.h"

#include "character_set.h"

#include <QFile>
#include <QHash>
#include <QSet>
#include <QTextStream>

#include <algorithm>
#include <functional>
#include <stdexcept>

namespace {

// "U+66F8 U+4E7E<kSource" lists code points, some with a source after '<'.
std::vector<char32_t> codePoints(const QString &value)
{
    std::vector<char32_t> codes;
    for (const QString &item : value.split(u' ', Qt::SkipEmptyParts)) {
        bool ok = false;
        // "U+4E7E<kSource" is cut at '<', loses its "U+" and is read as hexadecimal 4E7E. An item
        // that does not parse is dropped.
        const uint code = item.section(u'<', 0, 0).mid(2).toUInt(&ok, 16);
        if (ok)
            codes.push_back(char32_t(code));
    }
    return codes;
}

} // namespace

std::vector<CharacterReadings> readCharacterReadings(const std::vector<CommonCharacter> &characters,
                                                     const QString &variantsPath,
                                                     const QHash<char32_t, char32_t> &mainForms,
                                                     const QHash<char32_t, FormList> &lists)
{
    std::vector<char32_t> codes;
    for (const CommonCharacter &c : characters)
        codes.push_back(c.code);
    const QSet<char32_t> wanted(codes.begin(), codes.end());
    QHash<char32_t, std::vector<char32_t>> listed;   // kTraditionalVariant, in Unihan's order
    QHash<char32_t, QSet<char32_t>> simplifyingHere; // forms whose kSimplifiedVariant names the character
    scanUnihanFields(
        variantsPath, {QStringLiteral("kSimplifiedVariant"), QStringLiteral("kTraditionalVariant")},
        [&](char32_t code, QStringView field, const QString &value) {
            // The two fields point in opposite directions. kTraditionalVariant is filed under the
            // row's own character, kSimplifiedVariant under the character it names: a row for 辦
            // naming 办 adds 辦 to the forms of 办.
            for (char32_t other : codePoints(value)) {
                if (field == u"kTraditionalVariant" && wanted.contains(code))
                    listed[code].push_back(other);
                else if (field == u"kSimplifiedVariant" && wanted.contains(other) && other != code)
                    simplifyingHere[other].insert(code);
            }
        });

    std::vector<CharacterReadings> result;
    result.reserve(codes.size());
    for (const CommonCharacter &character : characters) {
        const char32_t code = character.code;
        CharacterReadings c{
            code, character.readings.isEmpty() ? QStringList{character.reading} : character.readings, {}, {}};
        const auto list = lists.constFind(code);
        // A reviewed list counts even where its traditional part is empty; nothing from Unihan is
        // then added.
        if (list != lists.constEnd()) {
            c.traditional = list->traditional;
            c.variants = list->variants;
        } else {
            std::vector<char32_t> &forms = c.traditional;
            for (char32_t form : listed.value(code))
                if (std::find(forms.begin(), forms.end(), form) == forms.end())
                    forms.push_back(form);
            std::vector<char32_t> more(simplifyingHere.value(code).begin(),
                                       simplifyingHere.value(code).end());
            // A QSet has no fixed order, so sorting by code point is what makes the table the same
            // on every run.
            std::sort(more.begin(), more.end());
            for (char32_t form : more)
                if (std::find(forms.begin(), forms.end(), form) == forms.end())
                    forms.push_back(form);
            // The character itself counts as one of its forms only where its main sense keeps it (面 beside
            // 麵); Unihan lists many a simplified form (办 beside 辦) that is no traditional form at all.
            if (mainForms.value(code) != code || forms.size() == 1)
                forms.erase(std::remove(forms.begin(), forms.end(), code), forms.end());
            // A character without a main form looks for 0 here, finds nothing and keeps its order.
            // Otherwise the rotation moves only the main form: A B C with main form C becomes C A
            // B.
            const auto main = std::find(forms.begin(), forms.end(), mainForms.value(code));
            if (main != forms.end())
                std::rotate(forms.begin(), main, main + 1);
        }
        result.push_back(std::move(c));
    }
    return result;
}

QByteArray readingsTable(const std::vector<CharacterReadings> &characters)
{
    const auto joined = [](const std::vector<char32_t> &forms) {
        QStringList text;
        for (char32_t f : forms)
            text << QString::fromUcs4(&f, 1);
        return text.join(u' ');
    };
    QByteArray table = "# character\treadings, the chart's first\ttraditional forms, the main sense's first"
                       "\tvariant forms\n";
    // A character without forms gets empty columns but keeps its tabs, so the columns stay in
    // place.
    for (const CharacterReadings &c : characters)
        table += (QString::fromUcs4(&c.code, 1) + u'\t' + c.readings.join(u' ') + u'\t' +
                  joined(c.traditional) + u'\t' + joined(c.variants) + u'\n')
                     .toUtf8();
    return table;
}
