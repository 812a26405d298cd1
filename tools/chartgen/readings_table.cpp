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
        const uint code = item.section(u'<', 0, 0).mid(2).toUInt(&ok, 16);
        if (ok)
            codes.push_back(char32_t(code));
    }
    return codes;
}

} // namespace

std::vector<CharacterReadings> readCharacterReadings(const std::vector<CommonCharacter> &characters,
                                                     const QString &variantsPath)
{
    std::vector<char32_t> codes;
    for (const CommonCharacter &c : characters)
        codes.push_back(c.code);
    const QSet<char32_t> wanted(codes.begin(), codes.end());
    QHash<char32_t, QSet<char32_t>> traditional;
    scanUnihanFields(variantsPath,
                     {QStringLiteral("kSimplifiedVariant"), QStringLiteral("kTraditionalVariant")},
                     [&](char32_t code, QStringView field, const QString &value) {
                         for (char32_t other : codePoints(value)) {
                             if (other == code)
                                 continue;
                             if (field == u"kTraditionalVariant" && wanted.contains(code))
                                 traditional[code].insert(other);
                             else if (field == u"kSimplifiedVariant" && wanted.contains(other))
                                 traditional[other].insert(code);
                         }
                     });

    std::vector<CharacterReadings> result;
    result.reserve(codes.size());
    for (const CommonCharacter &character : characters) {
        const char32_t code = character.code;
        CharacterReadings c{
            code, character.readings.isEmpty() ? QStringList{character.reading} : character.readings, {}};
        const QSet<char32_t> forms = traditional.value(code);
        c.traditional.assign(forms.begin(), forms.end());
        std::sort(c.traditional.begin(), c.traditional.end());
        result.push_back(std::move(c));
    }
    return result;
}

QByteArray readingsTable(const std::vector<CharacterReadings> &characters)
{
    QByteArray table = "# character\treadings, the chart's first\ttraditional forms\n";
    for (const CharacterReadings &c : characters) {
        QStringList forms;
        for (char32_t t : c.traditional)
            forms << QString::fromUcs4(&t, 1);
        table +=
            (QString::fromUcs4(&c.code, 1) + u'\t' + c.readings.join(u' ') + u'\t' + forms.join(u' ') + u'\n')
                .toUtf8();
    }
    return table;
}
