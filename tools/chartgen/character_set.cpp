/*
 * Reads Unihan data files and a table of exceptions into a list of characters, each with one chart
 * reading, and defines the dictionary order of readings. readCommonCharacters drives the loading:
 * one scan picks the characters by table index, a second gathers readings for primaryReading to
 * choose from, and overrides are applied last. The ordering functions all rest on readingKey,
 * which splits a reading into bare letters and a tone. Unreadable files and inconsistent overrides
 * throw, while the scanner skips lines of another shape.
 */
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
        // A line of another shape or field is dropped before its code point is parsed, so a bad
        // code point throws only on a requested field.
        if (parts.size() != 3 || !fields.contains(parts[1]))
            continue;
        bool ok = false;
        const uint code = parts[0].mid(2).toUInt(&ok, 16);
        if (!ok)
            throw std::runtime_error("bad code point in " + path.toStdString() + ": " + line.toStdString());
        // The field reaches the handler as a view into parts, which dies with this iteration; a
        // handler that needs it later must copy it.
        onValue(char32_t(code), parts[1], parts[2]);
    }
}

namespace {

std::string hexCode(char32_t code)
{
    // Pads to four digits but never cuts, so 0x3A gives U+003A and 0x20000 gives U+20000.
    return QStringLiteral("U+%1").arg(uint(code), 4, 16, QLatin1Char('0')).toUpper().toStdString();
}

// The single-field form: onValue(codePoint, value).
template <typename F> void scanUnihan(const QString &path, const QString &field, F onValue)
{
    scanUnihanFields(path, {field},
                     [&](char32_t code, QStringView, const QString &value) { onValue(code, value); });
}

} // namespace

namespace {

// "zhǎng(1879) cháng(1179)": readings with their counts in a corpus of modern texts.
QList<std::pair<QString, int>> frequencies(const QString &value)
{
    QList<std::pair<QString, int>> result;
    for (const QString &item : value.split(u' ', Qt::SkipEmptyParts)) {
        const qsizetype open = item.indexOf(u'(');
        // For "zhǎng(1879)" open is 5 and the size 11, so the count is the 4 characters from
        // position 6. A count that is not a number becomes 0, which primaryReading never picks.
        if (open > 0 && item.endsWith(u')'))
            result.append({item.left(open), item.mid(open + 1, item.size() - open - 2).toInt()});
    }
    return result;
}

} // namespace

QString primaryReading(const ReadingSources &sources)
{
    if (sources.standard.isEmpty())
        return {};
    QString best;
    int bestCount = 0;
    for (const QString &reading : sources.standard) { // the standard's order breaks ties
        for (const auto &[counted, count] : sources.frequencies) {
            // With cháng at 1179 and zhǎng at 1879, cháng leads until zhǎng exceeds it. Counts for
            // readings outside the standard match nothing here and have no effect.
            if (counted == reading && count > bestCount) {
                best = reading;
                bestCount = count;
            }
        }
    }
    if (!best.isEmpty())
        return best;
    if (!sources.mandarin.isEmpty() && sources.standard.contains(sources.mandarin.front()))
        return sources.mandarin.front();
    return sources.standard.front();
}

std::vector<ReadingOverride> readReadingOverrides(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        throw std::runtime_error("cannot read " + path.toStdString());
    std::vector<ReadingOverride> result;
    const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines[i].isEmpty() || lines[i].startsWith(u'#'))
            continue;
        const QStringList f = lines[i].split(u'\t');
        // Counting in UCS-4 lets a character that takes two UTF-16 units pass as one.
        const QList<uint> codes = f.value(0).toUcs4();
        // The size test comes first, so f[1] and f[2] are not touched on a short row.
        if (f.size() != 3 || codes.size() != 1 || f[1].isEmpty() || f[2].trimmed().isEmpty())
            throw std::runtime_error(path.toStdString() + ", line " + std::to_string(i + 1) +
                                     ": want a character, a reading and a reason");
        result.push_back({char32_t(codes.front()), f[1], f[2]});
    }
    return result;
}

std::vector<CommonCharacter> readCommonCharacters(const QString &otherMappingsPath,
                                                  const QString &readingsPath, int maxIndex,
                                                  const std::vector<ReadingOverride> &overrides)
{
    std::vector<CommonCharacter> result;
    scanUnihan(otherMappingsPath, QStringLiteral("kTGH"), [&](char32_t code, const QString &value) {
        // A value may list several "year:index" entries; the first within range counts.
        for (const QString &entry : value.split(u' ', Qt::SkipEmptyParts)) {
            // "2013:105" gives 105; an entry without a colon gives 0 and fails the range test.
            const int index = entry.section(u':', 1).toInt();
            if (index >= 1 && index <= maxIndex) {
                result.push_back({code, {}, index, {}});
                break;
            }
        }
    });
    // Collects readings for all characters in the file, charted or not; the fields of one
    // character arrive on separate lines and meet in the same entry.
    QHash<char32_t, ReadingSources> sources;
    scanUnihanFields(
        readingsPath,
        {QStringLiteral("kMandarin"), QStringLiteral("kTGHZ2013"), QStringLiteral("kHanyuPinlu")},
        [&](char32_t code, QStringView field, const QString &value) {
            ReadingSources &s = sources[code];
            if (field == u"kMandarin") {
                s.mandarin = value.split(u' ', Qt::SkipEmptyParts);
            } else if (field == u"kHanyuPinlu") {
                s.frequencies = frequencies(value);
            } else {
                // "038.110:cháng 466.110:zhǎng": locations, a colon, one reading.
                for (const QString &entry : value.split(u' ', Qt::SkipEmptyParts)) {
                    const QString reading = entry.section(u':', 1);
                    if (!reading.isEmpty() && !s.standard.contains(reading))
                        s.standard << reading;
                }
            }
        });
    // Holds pointers into the caller's vector, which must stay unchanged until the function
    // returns.
    QHash<char32_t, const ReadingOverride *> overridden;
    for (const ReadingOverride &o : overrides) {
        if (overridden.contains(o.code))
            throw std::runtime_error("two reading overrides for " + hexCode(o.code));
        overridden.insert(o.code, &o);
    }
    for (CommonCharacter &c : result) {
        // A character absent from the readings file gets empty sources here, hence an empty
        // reading and the throw below.
        const ReadingSources s = sources.value(c.code);
        c.reading = primaryReading(s);
        if (c.reading.isEmpty())
            throw std::runtime_error("no kTGHZ2013 reading for " + hexCode(c.code));
        // Taking the entry out, rather than looking it up, leaves behind just the overrides that
        // matched no charted character, which the check after the loop reports.
        if (const ReadingOverride *o = overridden.take(c.code)) {
            // A row must name a standard reading and change something, or it no longer says why.
            if (!s.standard.contains(o->reading))
                throw std::runtime_error("override " + o->reading.toStdString() + " for " + hexCode(c.code) +
                                         " is not one of its kTGHZ2013 readings");
            if (o->reading == c.reading)
                throw std::runtime_error("override for " + hexCode(c.code) + " repeats the rule's reading");
            c.reading = o->reading;
        }
        // The chart's reading goes in first, and the containment test then keeps it from appearing
        // again at its place in the standard's list.
        c.readings << c.reading;
        for (const QString &r : s.standard + s.mandarin) {
            if (!c.readings.contains(r))
                c.readings << r;
        }
    }
    if (!overridden.isEmpty())
        throw std::runtime_error("reading override for an uncharted character " +
                                 hexCode(overridden.begin().key()));
    std::sort(result.begin(), result.end(),
              [](const CommonCharacter &a, const CommonCharacter &b) { return a.tghIndex < b.tghIndex; });
    return result;
}

ReadingKey readingKey(const QString &reading)
{
    // Decomposition puts each mark after its letter: zhǎng becomes base "zhang" with tone 3, and
    // lǜ becomes "lv" with tone 4. A reading without a tone mark keeps the default 5.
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
            // Other combining marks are dropped, so ê is filed as e.
            if (c.category() != QChar::Mark_NonSpacing)
                key.base.append(c.toLower());
        }
    }
    return key;
}

int compareReadings(const QString &a, const QString &b)
{
    const ReadingKey ka = readingKey(a);
    const ReadingKey kb = readingKey(b);
    // Dictionaries file ü under u: lu, lü, luan, lüe, lun. So the spelling with ü read as u decides
    // first, and only between equal spellings does u come before ü.
    QString ua = ka.base;
    QString ub = kb.base;
    ua.replace(u'v', u'u');
    ub.replace(u'v', u'u');
    if (const int c = ua.compare(ub))
        return c;
    // Reached when lu meets lü: the keys "lu" and "lv" differ in the last letter, and u sorts
    // before v.
    if (const int c = ka.base.compare(kb.base))
        return c;
    // Tones lie between 1 and 5, so the difference has the right sign and the neutral tone comes
    // last.
    return ka.tone - kb.tone;
}

bool dictionaryLess(const CommonCharacter &a, const CommonCharacter &b)
{
    const int c = compareReadings(a.reading, b.reading);
    // Characters read alike, tone included, fall back to the table index.
    return c != 0 ? c < 0 : a.tghIndex < b.tghIndex;
}

QChar initialLetter(const QString &reading)
{
    const QString base = readingKey(reading).base;
    if (base.isEmpty())
        return {};
    // The v is internal to the key, so a reading that starts with ü is filed under U.
    return base.front() == u'v' ? QChar(u'U') : base.front().toUpper();
}
