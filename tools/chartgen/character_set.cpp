#include "character_set.h"

#include <QFile>
#include <QHash>
#include <QTextStream>

#include <algorithm>
#include <stdexcept>
#include <tuple>

void scanUnihanFields(const QString &path, const QStringList &fields, const UnihanHandler &onValue)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        throw std::runtime_error("cannot read " + path.toStdString());
    QTextStream in(&file);
    in.setEncoding(QStringConverter::Utf8);
    QString line;
    while (in.readLineInto(&line)) {
        if (!line.startsWith(u"U+"))
            continue;
        const QStringList parts = line.split(u'\t');
        if (parts.size() != 3 || !fields.contains(parts[1]))
            continue;
        bool ok = false;
        const uint code = parts[0].mid(2).toUInt(&ok, 16);
        if (!ok)
            throw std::runtime_error("bad code point in " + path.toStdString() + ": " + line.toStdString());
        onValue(char32_t(code), parts[1], parts[2]);
    }
}

namespace {

// The single-field form: onValue(codePoint, value).
template <typename F> void scanUnihan(const QString &path, const QString &field, F onValue)
{
    scanUnihanFields(path, {field}, [&](char32_t code, QStringView, const QString &value) { onValue(code, value); });
}

} // namespace

std::vector<CommonCharacter> readCommonCharacters(const QString &otherMappingsPath,
                                                  const QString &readingsPath, int maxIndex)
{
    std::vector<CommonCharacter> result;
    scanUnihan(otherMappingsPath, QStringLiteral("kTGH"), [&](char32_t code, const QString &value) {
        // A value may list several "year:index" entries; the first within range counts.
        for (const QString &entry : value.split(u' ', Qt::SkipEmptyParts)) {
            const int index = entry.section(u':', 1).toInt();
            if (index >= 1 && index <= maxIndex) {
                result.push_back({code, {}, index});
                break;
            }
        }
    });
    QHash<char32_t, QString> readings;
    scanUnihan(readingsPath, QStringLiteral("kMandarin"), [&](char32_t code, const QString &value) {
        readings.insert(code, value.section(u' ', 0, 0));
    });
    for (CommonCharacter &c : result) {
        c.reading = readings.value(c.code);
        if (c.reading.isEmpty())
            throw std::runtime_error("no kMandarin reading for U+" +
                                     QString::number(c.code, 16).toStdString());
    }
    std::sort(result.begin(), result.end(),
              [](const CommonCharacter &a, const CommonCharacter &b) { return a.tghIndex < b.tghIndex; });
    return result;
}

ReadingKey readingKey(const QString &reading)
{
    ReadingKey key;
    for (QChar c : reading.normalized(QString::NormalizationForm_D)) {
        switch (c.unicode()) {
        case 0x0304: // macron
            key.tone = 1;
            break;
        case 0x0301: // acute
            key.tone = 2;
            break;
        case 0x030C: // caron
            key.tone = 3;
            break;
        case 0x0300: // grave
            key.tone = 4;
            break;
        case 0x0308: // diaeresis: u becomes ü
            if (!key.base.isEmpty())
                key.base.back() = u'v';
            break;
        default:
            if (c.category() != QChar::Mark_NonSpacing)
                key.base.append(c.toLower());
        }
    }
    return key;
}

bool dictionaryLess(const CommonCharacter &a, const CommonCharacter &b)
{
    const ReadingKey ka = readingKey(a.reading);
    const ReadingKey kb = readingKey(b.reading);
    return std::tie(ka.base, ka.tone, a.tghIndex) < std::tie(kb.base, kb.tone, b.tghIndex);
}

QChar initialLetter(const QString &reading)
{
    const QString base = readingKey(reading).base;
    if (base.isEmpty())
        return {};
    return base.front() == u'v' ? QChar(u'U') : base.front().toUpper();
}
