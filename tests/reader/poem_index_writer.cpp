/*
 * Cuts poems into clauses and turns them into one index file: characters become word numbers,
 * titles, authors and dynasties become string ids, and each bucket lists the poems with a
 * character pair that falls into it. write() gathers the contents first, since the header carries
 * their sizes, then notes where each section starts as it appends it. Buckets come from
 * PoemIndex::bucket, so a change there moves the postings as well.
 */
#include "reader/poem_index_writer.h"

#include "reader/poem_index.h"

#include <QMap>
#include <QtEndian>

#include <map>
#include <set>
#include <vector>

namespace {

const QString marks = QStringLiteral("，。、；：？！");

void u32(QByteArray &out, quint32 v)
{
    char b[4];
    qToLittleEndian(v, b);
    out.append(b, 4);
}

void varint(QByteArray &out, quint32 v)
{
    // Seven bits at a time, lowest first, with the high bit set while more follow: 300 becomes
    // 0xAC 0x02.
    while (v >= 0x80) {
        out.append(char((v & 0x7F) | 0x80));
        v >>= 7;
    }
    out.append(char(v));
}

} // namespace

PoemIndexWriter &PoemIndexWriter::poem(const QString &title, const QString &author, const QString &dynasty,
                                       const QString &text)
{
    Poem p{title, author, dynasty, {}};
    QString clause;
    for (const QChar c : text) {
        const int mark = int(marks.indexOf(c));
        if (mark >= 0) {
            // Marks count from 1, so 。 is 2, which leaves 0 for a last clause without one. Two
            // marks in a row give an empty clause.
            p.clauses.append({clause, mark + 1});
            clause.clear();
        } else {
            clause += c;
        }
    }
    if (!clause.isEmpty())
        p.clauses.append({clause, 0});
    m_poems.append(p);
    return *this;
}

PoemIndexWriter::Written PoemIndexWriter::write() const
{
    std::set<char32_t> characters;
    for (const Poem &p : m_poems)
        for (const auto &clause : p.clauses)
            for (const char32_t c : clause.first.toUcs4())
                characters.insert(c);
    std::map<char32_t, quint16> word;
    // The set is sorted, so word numbers rise with the code points, from 0.
    for (const char32_t c : characters)
        word.emplace(c, quint16(word.size()));

    QList<QByteArray> strings;
    QMap<QString, quint32> stringId;
    // Equal strings share one id, so two poems by the same author point to the same bytes.
    auto intern = [&](const QString &s) {
        if (!stringId.contains(s)) {
            stringId.insert(s, quint32(strings.size()));
            strings.append(s.toUtf8());
        }
        return stringId.value(s);
    };
    std::vector<quint32> records, poemClauses{0}, poemStarts{0};
    QByteArray clauses;
    std::vector<quint16> text;
    const quint32 buckets = 1u << m_bucketBits;
    std::vector<std::vector<quint32>> members(buckets);
    for (int n = 0; n < m_poems.size(); ++n) {
        const Poem &p = m_poems[n];
        records.insert(records.end(), {intern(p.title), intern(p.author), intern(p.dynasty)});
        const size_t start = text.size();
        for (const auto &[clause, mark] : p.clauses) {
            for (const char32_t c : clause.toUcs4())
                text.push_back(word[c]);
            // The mark takes the upper three bits and the length the lower five, so a clause may
            // have at most 31 characters. Five characters before 。 give 2 * 32 + 5 = 69.
            clauses.append(char(mark << 5 | int(clause.toUcs4().size())));
        }
        poemClauses.push_back(quint32(clauses.size()));
        poemStarts.push_back(quint32(text.size()));
        // A set, so a poem enters a bucket once however many of its pairs land there. Pairs may
        // span two clauses but not two poems, as the scan begins at this poem's start.
        std::set<quint32> seen;
        for (size_t i = start; i + 1 < text.size(); ++i)
            seen.insert(PoemIndex::bucket(text[i], text[i + 1], buckets));
        for (const quint32 b : seen)
            members[b].push_back(quint32(n));
    }

    Written w;
    QByteArray &out = w.data;
    out += "QPMI";
    QByteArray stringBytes;
    std::vector<quint32> stringStarts{0};
    for (const QByteArray &s : strings) {
        stringBytes += s;
        stringStarts.push_back(quint32(stringBytes.size()));
    }
    QByteArray postings;
    std::vector<quint32> bucketStarts{0};
    for (const auto &list : members) {
        varint(postings, quint32(list.size()));
        // After the count come the first poem number and then the gaps, which are small because
        // the numbers rise: poems 2, 5, 9 are written 3, 2, 3, 4. An empty bucket is a single 0.
        for (size_t i = 0; i < list.size(); ++i)
            varint(postings, i == 0 ? list[i] : list[i] - list[i - 1]);
        bucketStarts.push_back(quint32(postings.size()));
    }
    for (const quint32 v :
         {1u, quint32(word.size()), quint32(m_poems.size()), quint32(clauses.size()), quint32(text.size()),
          quint32(strings.size()), quint32(stringBytes.size()), buckets, quint32(postings.size())})
        u32(out, v);
    w.vocabulary = out.size();
    for (const auto &[c, _] : word)
        u32(out, quint32(c));
    w.stringStarts = out.size();
    for (const quint32 v : stringStarts)
        u32(out, v);
    w.strings = out.size();
    out += stringBytes;
    w.poems = out.size();
    for (const quint32 v : records)
        u32(out, v);
    w.poemClauses = out.size();
    for (const quint32 v : poemClauses)
        u32(out, v);
    w.poemStarts = out.size();
    for (const quint32 v : poemStarts)
        u32(out, v);
    w.clauses = out.size();
    out += clauses;
    w.text = out.size();
    for (const quint16 v : text) {
        char b[2];
        qToLittleEndian(v, b);
        out.append(b, 2);
    }
    w.bucketStarts = out.size();
    for (const quint32 v : bucketStarts)
        u32(out, v);
    w.postings = out.size();
    out += postings;
    return w;
}
