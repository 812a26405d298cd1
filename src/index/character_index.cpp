/*
 * Parses the index and readings tables into one list of entries and answers lookups by character,
 * by other form and by position on a chart. The constructor checks as it reads and throws AppError
 * on the first bad row, so an index that exists is complete. Entries stay in table order, which
 * must go by chart; positions in that list are the numbers the lookups return, with -1 for nothing
 * found. Two hashes and a list of chart starts, built along with the entries, spare most lookups a
 * search of the whole list.
 */
#include "character_index.h"

#include "core/app_error.h"

namespace {

// Hands each row of a table, split into its tab-separated fields, to visit(fields, row number from 0),
// leaving out the header comment; returns the number of rows. Row by row, so that the temporary strings
// of one row are gone before the next: split all at once, they would scatter what is kept over
// megabytes of the heap.
template <typename Visit>
qsizetype forEachRow(const QByteArray &table, const QString &name, int columns, Visit visit)
{
    // The two counters differ: lineNumber counts comments and blank lines too, for the message
    // about columns, while row counts data rows and so matches positions in m_entries.
    qsizetype row = 0, lineNumber = 0;
    for (qsizetype from = 0; from < table.size(); ++lineNumber) {
        qsizetype end = table.indexOf('\n', from);
        if (end < 0)
            end = table.size();
        // This refers to the table's bytes without copying them, so it must not outlive the table.
        // The fields made from it are strings of their own.
        const QByteArray line = QByteArray::fromRawData(table.constData() + from, end - from);
        from = end + 1;
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        const QStringList fields = QString::fromUtf8(line).split(u'\t');
        if (fields.size() != columns)
            throw AppError(QStringLiteral("%1 第 %2 行有 %3 栏，应为 %4 栏")
                               .arg(name)
                               .arg(lineNumber + 1)
                               .arg(fields.size())
                               .arg(columns));
        visit(fields, row++);
    }
    return row;
}

// Must skip exactly the lines forEachRow() skips, since its result is compared with that
// function's row count and guards the access to m_entries.
qsizetype countRows(const QByteArray &table)
{
    qsizetype count = 0;
    for (qsizetype from = 0; from < table.size();) {
        qsizetype end = table.indexOf('\n', from);
        if (end < 0)
            end = table.size();
        if (end > from && table.at(from) != '#')
            ++count;
        from = end + 1;
    }
    return count;
}

// One UTF-16 unit, or two when the first is a high surrogate, as for characters beyond U+FFFF.
// Empty text fails.
bool isOneCharacter(const QString &text)
{
    return text.size() == 1 || (text.size() == 2 && text.at(0).isHighSurrogate());
}

} // namespace

CharacterIndex::CharacterIndex(const QByteArray &indexTable, const QByteArray &readingsTable, Set set)
{
    // Kind 3, a borrowed glyph, is accepted only outside the default set, which is the one
    // borrowed from.
    const int lastKind = set == Set::Default ? 2 : 3;
    const QString indexName = QStringLiteral("index.tsv");
    m_entries.reserve(size_t(countRows(indexTable)));
    const qsizetype indexRows = forEachRow(indexTable, indexName, 13, [&](const QStringList &f, qsizetype i) {
        // n[c] holds field c + 2: the chart in n[0], the print box in n[1] to n[4], the cursive
        // box in n[5] to n[8] and the cell kind in n[9].
        int n[10];
        for (int c = 0; c < 10; ++c) {
            bool ok = false;
            n[c] = f[c + 2].toInt(&ok);
            if (!ok)
                throw AppError(
                    QStringLiteral("%1 第 %2 条：“%3”不是数字").arg(indexName).arg(i + 1).arg(f[c + 2]));
        }
        // Starting from 1 and never falling, chart numbers stay within 1 to 22 and each chart's
        // entries lie side by side. The chart ranges built at the end depend on both. A repeated
        // character is refused because the hash can hold one position for it, and a substitute
        // must name the form it shows.
        const int previousChart = m_entries.empty() ? 1 : m_entries.back().chart;
        if (!isOneCharacter(f[0]) || n[0] < previousChart || n[0] > 22 || m_byCharacter.contains(f[0]) ||
            n[9] < 0 || n[9] > lastKind || (!f[12].isEmpty() && !isOneCharacter(f[12])) ||
            (n[9] == 2 && f[12].isEmpty()))
            throw AppError(QStringLiteral("%1 第 %2 条（“%3”）有误").arg(indexName).arg(i + 1).arg(f[0]));
        CharacterEntry e;
        e.character = f[0];
        e.readings = {f[1]};
        e.chart = n[0];
        e.print = QRect(n[1], n[2], n[3], n[4]);
        e.cursive = QRect(n[5], n[6], n[7], n[8]);
        e.fallback = n[9] == 1;
        e.substitute = n[9] == 2;
        e.borrowed = n[9] == 3;
        e.cursiveForm = f[12];
        m_byCharacter.insert(e.character, int(m_entries.size()));
        m_entries.push_back(std::move(e));
    });

    const QString readingsName = QStringLiteral("readings.tsv");
    // Counted before any row is visited, because the visitor below indexes m_entries by row number
    // and a longer readings table would run past the end.
    const qsizetype readingRows = countRows(readingsTable);
    if (readingRows != indexRows)
        throw AppError(QStringLiteral("%1 有 %2 条，%3 却有 %4 条")
                           .arg(readingsName)
                           .arg(readingRows)
                           .arg(indexName)
                           .arg(indexRows));
    forEachRow(readingsTable, readingsName, 4, [&](const QStringList &f, qsizetype i) {
        CharacterEntry &e = m_entries[size_t(i)];
        const QStringList readings = f[1].split(u' ', Qt::SkipEmptyParts);
        // The tables are joined by row number alone, so the character and its first reading must
        // agree in both. value(0) gives an empty string for a row without readings, where front()
        // would be invalid.
        if (f[0] != e.character || readings.value(0) != e.readings.front())
            throw AppError(
                QStringLiteral("%1 第 %2 条“%3 %4”与索引不符").arg(readingsName).arg(i + 1).arg(f[0], f[1]));
        e.readings = readings;
        e.traditional = f[2].split(u' ', Qt::SkipEmptyParts);
        e.variants = f[3].split(u' ', Qt::SkipEmptyParts);
        // The character itself among its forms (面 beside 麵) is found as itself already.
        for (const QString &form : e.traditional + e.variants)
            if (form != e.character)
                m_byTraditional[form].append(int(i));
    });

    // Slot c - 1 holds the first entry of chart c, and the 23rd slot stays at the entry count as
    // the end of chart 22. Going backwards leaves the lowest position in each slot. With charts 1,
    // 1, 3, 3, 3 the slots begin 0, 5, 2, and the next loop turns the 5 into 2, so chart 2 is the
    // empty range from 2 to 2.
    m_chartStart.fill(int(m_entries.size()), 23);
    for (int i = int(m_entries.size()) - 1; i >= 0; --i)
        m_chartStart[m_entries[size_t(i)].chart - 1] = i;
    for (int chart = 21; chart >= 0; --chart) // a chart without entries starts where the next one does
        m_chartStart[chart] = std::min(m_chartStart[chart], m_chartStart[chart + 1]);
}

int CharacterIndex::find(QStringView character) const
{
    return m_byCharacter.value(character.toString(), -1);
}

QList<int> CharacterIndex::simplifiedFormsOf(QStringView traditional) const
{
    // Variants were entered in the same hash, so a variant form finds its characters too. The
    // positions come in table order.
    return m_byTraditional.value(traditional.toString());
}

int CharacterIndex::entryAt(int chart, QPoint point) const
{
    if (chart < 1 || chart > 22)
        return -1;
    // Pairs lie apart; a few pixels around the ink still count, so that a click beside a thin stroke
    // finds its character.
    for (int i = m_chartStart[chart - 1]; i < m_chartStart[chart]; ++i) {
        // With a margin of 4, a pair whose left edge is at 100 is hit from x = 96. Where two
        // widened boxes overlap, the earlier entry wins.
        if (m_entries[size_t(i)].pair().adjusted(-4, -4, 4, 4).contains(point))
            return i;
    }
    return -1;
}

int CharacterIndex::neighbour(int entry, int step) const
{
    // This also takes the -1 of a failed find() or entryAt(), so results can be passed on
    // unchecked.
    if (entry < 0 || entry >= size())
        return -1;
    const int other = entry + step;
    // Stepping stops at the chart's edge: the last entry of chart 1 has no neighbour at step 1,
    // though chart 2 follows in the list.
    if (other < 0 || other >= size() || m_entries[size_t(other)].chart != m_entries[size_t(entry)].chart)
        return -1;
    return other;
}
