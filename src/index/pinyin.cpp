/*
 * Converts between written pinyin and the base-and-tone form the finder compares. Parsing
 * decomposes the text, so that letters, diaeresis and tone marks arrive as separate characters and
 * one loop handles typed and charted spellings alike; markedSyllable goes the other way and
 * composes the result again.
 */
#include "pinyin.h"

namespace {

int toneOfMark(char16_t mark)
{
    switch (mark) {
    case 0x0304: // macron
        return 1;
    case 0x0301: // acute
        return 2;
    case 0x030C: // caron
        return 3;
    case 0x0300: // grave
        return 4;
    default:
        return 0;
    }
}

// Indexed by tone - 1; must stay the inverse of toneOfMark.
constexpr char16_t toneMarks[] = {0x0304, 0x0301, 0x030C, 0x0300};

} // namespace

std::optional<Syllable> parseSyllable(QStringView text)
{
    Syllable s;
    // "lǜ" becomes l, u, diaeresis, grave: the diaeresis turns the u into v, then the grave sets
    // the tone, giving "lv" and 4.
    const QString decomposed = text.trimmed().toString().normalized(QString::NormalizationForm_D);
    for (qsizetype i = 0; i < decomposed.size(); ++i) {
        const char16_t c = decomposed.at(i).toLower().unicode();
        if (c >= u'a' && c <= u'z') {
            s.base += QChar(c);
        } else if (c == 0x0308 || c == u':') { // diaeresis, or the "u:" spelling of ü
            if (s.base.isEmpty() || s.base.back() != u'u')
                return std::nullopt;
            s.base.back() = u'v';
        } else if (const int tone = toneOfMark(c); tone != 0) {
            if (s.base.isEmpty() || s.tone != 0)
                return std::nullopt;
            s.tone = tone;
        } else if (c >= u'0' && c <= u'5') {
            // A tone number ends the syllable.
            if (s.base.isEmpty() || s.tone != 0 || i != decomposed.size() - 1)
                return std::nullopt;
            // A typed 0 is stored as 5, because 0 in Syllable means that no tone was given.
            s.tone = c == u'0' ? 5 : c - u'0';
        } else if (c == 0x0302) { // ê: compared as plain e
            continue;
        } else {
            return std::nullopt;
        }
    }
    if (s.base.isEmpty())
        return std::nullopt;
    return s;
}

Syllable readingSyllable(QStringView reading)
{
    // An unreadable reading ends up with an empty base and tone 5, so callers test the base.
    Syllable s = parseSyllable(reading).value_or(Syllable{});
    if (s.tone == 0)
        s.tone = 5;
    return s;
}

QString markedSyllable(const Syllable &syllable)
{
    QString text = syllable.base;
    text.replace(u'v', u'ü');
    if (syllable.tone < 1 || syllable.tone > 4)
        return text;
    qsizetype at = text.indexOf(u'a');
    if (at < 0)
        at = text.indexOf(u'e');
    if (at < 0)
        at = text.indexOf(QStringLiteral("ou"));
    if (at < 0) {
        for (qsizetype i = text.size() - 1; i >= 0 && at < 0; --i) {
            if (QStringLiteral("aeiouü").contains(text.at(i)))
                at = i;
        }
    }
    if (at < 0) // a syllable without a vowel ("ng", "m") carries the mark on its first letter
        at = 0;
    // The combining mark goes right after its vowel, and normalizing merges the two: "gui" with
    // tone 3 has its last vowel at 2 and gives "guǐ".
    text.insert(at + 1, QChar(toneMarks[syllable.tone - 1]));
    return text.normalized(QString::NormalizationForm_C);
}
