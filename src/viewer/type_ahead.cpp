/*
 * Both key handlers go through startKey first, so a pause that has run out empties the search text
 * before the key changes it.
 */
#include "type_ahead.h"

TypeAhead::TypeAhead(Clock clock, qint64 delayMs) : m_clock(std::move(clock)), m_delayMs(delayMs) {}

void TypeAhead::startKey()
{
    const qint64 now = m_clock();
    // The delay itself counts as over: with 500, keys at 1000 and 1500 belong to separate
    // searches.
    if (!m_hadKey || now - m_lastKeyMs >= m_delayMs)
        m_search.clear();
    m_lastKeyMs = now;
    m_hadKey = true;
}

QString TypeAhead::typeText(const QString &text)
{
    startKey();
    m_search += text;
    return m_search;
}

QString TypeAhead::backspace()
{
    startKey();
    m_search.chop(1);
    return m_search;
}

int typeAheadRow(const QStringList &entries, const QString &search)
{
    if (search.isEmpty())
        return entries.isEmpty() ? -1 : 0;
    for (int row = 0; row < entries.size(); ++row) {
        if (entries.at(row).startsWith(search, Qt::CaseInsensitive))
            return row;
    }
    return -1;
}
