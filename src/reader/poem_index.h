#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

// The poems a reading is matched against: each poem's title, author and dynasty and its clauses, its
// characters as words of a vocabulary, and an inverted index from every pair of neighbouring characters
// to the poems that hold it. Written by tools/langmodel/poems.py, whose docstring describes the file;
// the tables stay in the file's bytes, which the index shares.
class PoemIndex {
public:
    using Word = quint16;
    static constexpr Word noWord = 0xFFFF; // a character no poem holds

    // Reads and checks the whole file; throws AppError naming what is wrong.
    explicit PoemIndex(const QByteArray &file);

    // The program's own index, read in place from the executable.
    static QByteArray embeddedIndex();

    int vocabularySize() const { return int(m_vocabularySize); }
    int poemCount() const { return int(m_poemCount); }
    int clauseCount() const { return int(m_clauseCount); }
    int characterCount() const { return int(m_characterCount); }

    Word word(char32_t character) const; // noWord when no poem holds it
    char32_t character(Word word) const; // 0 when out of range

    QString title(int poem) const;
    QString author(int poem) const;
    QString dynasty(int poem) const;
    int firstClause(int poem) const; // the poem's clauses are firstClause(poem) .. firstClause(poem + 1) - 1
    int poemOfClause(int clause) const;

    // The poem's characters, all its clauses one after another, as words.
    int poemLength(int poem) const;
    Word poemWord(int poem, int at) const; // at in [0, poemLength(poem))
    int clauseLength(int clause) const;
    QString clauseText(int clause) const;
    QString clauseMark(int clause) const; // the punctuation after the clause, or empty

    // The poems in the bucket of the pair (a, b), ascending: every poem that holds the pair where the
    // builder indexed it, and those that hold another pair of the same bucket. The builder indexes at
    // least one of every three pairs in a row of a poem, so four characters in a row find it.
    class Postings {
    public:
        int count() const { return m_count; }
        // Calls f(poem) for each, ascending.
        template <typename F> void forEach(F f) const
        {
            const uchar *p = m_begin;
            quint32 poem = 0;
            for (int i = 0; i < m_count; ++i) {
                quint32 value = 0;
                int shift = 0;
                while (*p & 0x80) {
                    value |= quint32(*p++ & 0x7F) << shift;
                    shift += 7;
                }
                value |= quint32(*p++) << shift;
                poem = i == 0 ? value : poem + value;
                f(int(poem));
            }
        }

    private:
        friend class PoemIndex;
        const uchar *m_begin = nullptr;
        int m_count = 0;
    };
    Postings postings(Word a, Word b) const;
    int bucketCount() const { return int(m_bucketCount); }

    // The bucket of a pair among bucketCount (a power of two) buckets, as the builder computes it.
    static quint32 bucket(Word a, Word b, quint32 bucketCount);

private:
    QString string(quint32 id) const;
    quint32 poemStart(int poem) const;

    QByteArray m_file;
    quint32 m_vocabularySize = 0;
    quint32 m_poemCount = 0;
    quint32 m_clauseCount = 0;
    quint32 m_characterCount = 0;
    quint32 m_stringCount = 0;
    quint32 m_bucketCount = 0;
    int m_bucketShift = 0;
    const uchar *m_vocabulary = nullptr;   // u32 code points, ascending
    const uchar *m_stringStarts = nullptr; // u32, strings + 1
    const uchar *m_strings = nullptr;      // UTF-8
    const uchar *m_poems = nullptr;        // u32 title, author, dynasty (string numbers) each
    const uchar *m_poemClauses = nullptr;  // u32 first clause, poems + 1
    const uchar *m_poemStarts = nullptr;   // u32 first character, poems + 1
    const uchar *m_clauses = nullptr;      // u8 each: mark << 5 | length
    const uchar *m_text = nullptr;         // u16 words
    const uchar *m_bucketStarts = nullptr; // u32 first byte of each bucket's postings, buckets + 1
    const uchar *m_postings = nullptr;     // varints: count, first poem, distances
};
