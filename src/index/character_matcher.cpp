/*
 * Turns a find-box query into a ranked list of chart entries. The constructor builds a table of
 * syllables from the index's readings once; match then cuts the query into single Han characters
 * and runs of pinyin, looks each part up by itself and merges the partial results in query order.
 * The index is held by reference, so it must outlive the matcher.
 */
#include "character_matcher.h"

#include <QCoreApplication>
#include <QSet>

#include <algorithm>
#include <map>
#include <tuple>

namespace {

bool isHan(char32_t c)
{
    return QChar::script(c) == QChar::Script_Han;
}

// Whatever may belong to a typed syllable: letters, tone numbers, the colon of "u:", combining marks.
bool isPinyinPart(char32_t c)
{
    return (c < 0x80 && (QChar::isLetterOrNumber(c) || c == u':')) ||
           QChar::category(c) == QChar::Mark_NonSpacing ||
           (QChar::isLetter(c) && QChar::script(c) == QChar::Script_Latin);
}

// The first way an entry is found fixes both its place and its via; finding it again changes
// nothing.
void add(FinderResult &result, QSet<int> &seen, int entry, const QString &via)
{
    if (!seen.contains(entry)) {
        seen.insert(entry);
        result.matches.append({entry, via});
    }
}

} // namespace

QString notCommonNote(const QString &character)
{
    return QCoreApplication::translate("Finder", "“%1”不在 3500 个常用汉字之中").arg(character);
}

CharacterMatcher::CharacterMatcher(const CharacterIndex &index) : m_index(index)
{
    std::map<QString, std::vector<Posting>> bySyllable;
    for (int i = 0; i < index.size(); ++i) {
        const QStringList &readings = index.at(i).readings;
        for (int rank = 0; rank < readings.size(); ++rank) {
            const Syllable s = readingSyllable(readings[rank]);
            // A reading that does not parse comes back with an empty base and gets no posting.
            if (!s.base.isEmpty())
                bySyllable[s.base].push_back({i, s.tone, rank, readings[rank]});
        }
    }
    for (auto &[base, postings] : bySyllable) {
        // Postings were added in chart order, and the stable sort keeps that order where tone and
        // rank are equal.
        std::stable_sort(postings.begin(), postings.end(), [](const Posting &a, const Posting &b) {
            return std::tie(a.tone, a.rank) < std::tie(b.tone, b.rank);
        });
        // The map yields its bases in ascending order, which the binary search in matchSyllable
        // depends on.
        m_syllables.push_back({base, std::move(postings)});
    }
}

FinderResult CharacterMatcher::match(QStringView query) const
{
    FinderResult result;
    // Whole code points, so that a character outside the BMP is not split into surrogates.
    const QList<uint> text = query.toUcs4();
    QSet<int> seen;
    qsizetype i = 0;
    while (i < text.size()) {
        const char32_t c = text[i];
        if (isHan(c)) {
            const QString character = QString::fromUcs4(&c, 1);
            // Each part gets its own result: one that finds only entries already listed has still
            // found something and must not leave a note.
            FinderResult one;
            matchCharacter(character, one);
            for (const FinderMatch &m : std::as_const(one.matches))
                add(result, seen, m.entry, m.via);
            result.notes += one.notes;
            ++i;
        } else if (isPinyinPart(c)) {
            QString typed;
            // A run ends only at a character that is no pinyin part, so "cao3 shu1" is two
            // syllables, while "cao3shu1" is one run that parseSyllable rejects.
            for (; i < text.size() && isPinyinPart(text[i]); ++i) {
                const char32_t part = text[i];
                typed += QString::fromUcs4(&part, 1);
            }
            FinderResult one;
            matchSyllable(typed, one);
            for (const FinderMatch &m : std::as_const(one.matches))
                add(result, seen, m.entry, m.via);
            result.notes += one.notes;
        } else {
            ++i; // spaces, commas and apostrophes separate the parts
        }
    }
    return result;
}

void CharacterMatcher::matchCharacter(const QString &character, FinderResult &result) const
{
    QSet<int> seen;
    const int own = m_index.find(character);
    if (own >= 0)
        add(result, seen, own, {});
    // A character that is its own traditional form turns up here again; seen keeps the first
    // match, with its empty via.
    const QList<int> simplified = m_index.simplifiedFormsOf(character);
    for (int entry : simplified)
        add(result, seen, entry, character);
    if (result.matches.isEmpty())
        result.notes << notCommonNote(character);
}

void CharacterMatcher::matchSyllable(const QString &typed, FinderResult &result) const
{
    const std::optional<Syllable> syllable = parseSyllable(typed);
    if (!syllable) {
        result.notes << QCoreApplication::translate("Finder", "“%1”不是汉字，也不是拼音").arg(typed);
        return;
    }
    QSet<int> seen;
    const auto first =
        std::lower_bound(m_syllables.begin(), m_syllables.end(), syllable->base,
                         [](const SyllableList &l, const QString &base) { return l.base < base; });
    // The syllable itself first; without a tone, the syllables it begins come after it, so that the list
    // follows the typing.
    for (auto it = first; it != m_syllables.end() && it->base.startsWith(syllable->base); ++it) {
        // An exact base sorts before its extensions, so "cao3" looks at "cao" alone, while "ca"
        // goes on to bases such as "cai" and "cao".
        if (syllable->tone != 0 && it->base != syllable->base)
            break;
        for (const Posting &p : it->postings) {
            if (syllable->tone == 0 || p.tone == syllable->tone)
                add(result, seen, p.entry, p.reading);
        }
    }
    if (result.matches.isEmpty())
        result.notes
            << QCoreApplication::translate("Finder", "没有读作“%1”的常用汉字").arg(markedSyllable(*syllable));
}
