#pragma once

#include <QString>
#include <QStringList>
#include <functional>

// Incremental search of a list by typed characters: the search text starts afresh when the pause since
// the previous key reaches the delay, and Backspace takes back the last character.
class TypeAhead {
public:
    using Clock = std::function<qint64()>; // milliseconds, monotonic

    explicit TypeAhead(Clock clock, qint64 delayMs = 500);

    // Both return the search text after the key.
    QString typeText(const QString &text);
    QString backspace();

private:
    void startKey();

    Clock m_clock;
    qint64 m_delayMs;
    qint64 m_lastKeyMs = 0;
    bool m_hadKey = false;
    QString m_search;
};

// Row the list selects for a search text: the first entry that begins with it, compared without regard to
// case; the first row for an empty text; -1 when no entry matches.
int typeAheadRow(const QStringList &entries, const QString &search);
