#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// Writes small poem index files in the program's format, for tests. Every pair of neighbouring
// characters is indexed (the builder indexes only some; a reader must take either), into few buckets so
// that pairs share them as in the shipped file.
class PoemIndexWriter {
public:
    explicit PoemIndexWriter(int bucketBits = 3) : m_bucketBits(bucketBits) {}

    // text: the clauses, each followed by one of ，。、；：？！ or by nothing at the end.
    PoemIndexWriter &poem(const QString &title, const QString &author, const QString &dynasty,
                          const QString &text);

    struct Written {
        QByteArray data;
        // Where the sections begin, for damaging them.
        qsizetype vocabulary = 0;
        qsizetype stringStarts = 0;
        qsizetype strings = 0;
        qsizetype poems = 0;
        qsizetype poemClauses = 0;
        qsizetype poemStarts = 0;
        qsizetype clauses = 0;
        qsizetype text = 0;
        qsizetype bucketStarts = 0;
        qsizetype postings = 0;
    };
    Written write() const;
    QByteArray data() const { return write().data; }

private:
    struct Poem {
        QString title, author, dynasty;
        QList<QPair<QString, int>> clauses; // text, mark
    };
    int m_bucketBits;
    QList<Poem> m_poems;
};
