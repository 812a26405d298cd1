#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

#include <vector>

struct RestartPoint;

// zlib streams for the tests, written and read by zlib itself rather than by the code under test.

QByteArray zlibCompress(QByteArrayView raw, int level = 6);

enum class Flush { Full, Sync };

// A zlib stream of the raw rows (each `rawLine` bytes) with a flush before each of `rows`; `points`
// (if given) gets where each flush ended.
QByteArray zlibCompressWithRestarts(QByteArrayView raw, qsizetype rawLine, const QList<quint32> &rows,
                                    std::vector<RestartPoint> *points, int level = 6,
                                    Flush flush = Flush::Full);

struct Inflated {
    QByteArray out;
    bool ended = false;   // the stream's end was reached
    qsizetype unused = 0; // input bytes after it
};

// Inflates with a fresh state, so nothing inflated before can be referred back to, into at most `limit`
// bytes; stops quietly at damage. `windowBits` as zlib takes it: below zero for raw deflate.
Inflated zlibInflate(QByteArrayView stream, qsizetype limit, int windowBits = 15);
