#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>

#include <vector>

// One charted character: where its pair sits on which chart, and what it is called.
struct CharacterEntry {
    QString character;    // one code point
    QStringList readings; // the chart's reading first
    // The traditional forms, the main sense's first (may hold the character itself, as 面 beside 麵),
    // and the lesser variants (异体).
    QStringList traditional;
    QStringList variants;
    int chart = 0; // 1 to 22
    QRect print;   // ink bounds in chart pixels
    QRect cursive;
    // The chart shows a regular-script stand-in: the cursive font lacks the character, or its glyph
    // shows a form that does not suit it (cursiveForm then names that form).
    bool fallback = false;
    // The chart shows the font's glyph of cursiveForm, the form the main sense needs, not the glyph the
    // font has for the character itself.
    bool substitute = false;
    // Only in a set other than the default: this set's hand lacks the character, so its cell shows the
    // default hand's cursive form in grey (the cursive box bounds that grey form).
    bool borrowed = false;
    QString
        cursiveForm; // the form the cursive glyph shows (a traditional one, or the character); may be empty

    QRect pair() const { return print.united(cursive); }
    // A form a glyph shows that is neither the character nor one of its traditional forms: a variant,
    // which a label must call one.
    bool isVariant(const QString &form) const
    {
        return !form.isEmpty() && form != character && !traditional.contains(form);
    }
};

// The charted characters in chart order, from the index and readings tables made with the charts.
class CharacterIndex {
public:
    // Which chart set the index is of: only a set other than the default may borrow the default hand's
    // form for a cell (kind 3).
    enum class Set { Default, Other };

    // An index of no characters: what a window works with when the program carries no tables.
    CharacterIndex() = default;
    // Throws AppError naming the table and line when either text is malformed or they disagree.
    CharacterIndex(const QByteArray &indexTable, const QByteArray &readingsTable, Set set = Set::Default);

    const std::vector<CharacterEntry> &entries() const { return m_entries; }
    const CharacterEntry &at(int entry) const { return m_entries[size_t(entry)]; }
    int size() const { return int(m_entries.size()); }

    // The entry of a charted character, or -1.
    int find(QStringView character) const;
    // Entries of the charted characters a traditional form or variant simplifies to, in chart order.
    QList<int> simplifiedFormsOf(QStringView traditional) const;
    // The entry whose pair on the chart lies under the point (chart pixels), or -1.
    int entryAt(int chart, QPoint point) const;
    // The entry step places before (negative) or after it on the same chart, or -1.
    int neighbour(int entry, int step) const;

private:
    std::vector<CharacterEntry> m_entries;
    QHash<QString, int> m_byCharacter;
    QHash<QString, QList<int>> m_byTraditional;
    QList<int> m_chartStart; // first entry of chart n at n - 1, one past the last at the end
};
