/*
 * Serves lookups of poems, clauses and character pairs directly from the bytes of one loaded file.
 * The constructor cuts the file into tables in the order they are stored, then walks their
 * contents, so that the accessors can index them without checks of their own. Clauses and
 * characters are numbered through the whole file, and a poem's share runs from its own start entry
 * to the next one's. A pair of words hashes to a bucket, whose poems are stored as varints and
 * decoded only when the caller walks them.
 */
#include "poem_index.h"

#include "table_reader.h"

#include <QUtf8StringView>
#include <QtEndian>

#include <cstring>

namespace {

constexpr quint32 version = 1;
constexpr int headerWords = 9;
// Far above what the builder writes within its budget, far below what would overflow an offset.
constexpr quint32 maxPoems = 1u << 24;
constexpr quint32 maxClauses = 1u << 27;
constexpr quint32 maxCharacters = 1u << 28;
constexpr quint32 maxBuckets = 1u << 24;
// A clause's mark number is an index into this string plus one, 0 meaning no mark; the three bits
// that hold it leave room for these seven.
const char16_t marks[] = u"，。、；：？！";
constexpr int markCount = 7;

quint16 u16At(const uchar *p, quint64 i)
{
    return TableReader::u16At(p, i);
}

// The index counts values, not bytes: entry 2 starts at byte 8.
quint32 u32At(const uchar *p, quint64 i)
{
    return TableReader::u32At(p, i);
}

// A varint of at most five bytes that stays inside [p, end); advances p.
bool readVarint(const uchar *&p, const uchar *end, quint32 *value)
{
    // Wider than the result because a fifth byte is shifted by 28 and can set bits above 31, which
    // the range check must still see. The lowest seven bits come first: bytes AC 02 give 0x2C + (2
    // << 7) = 300.
    quint64 v = 0;
    for (int shift = 0; shift < 35; shift += 7) {
        if (p == end)
            return false;
        const uchar byte = *p++;
        v |= quint64(byte & 0x7F) << shift;
        if (!(byte & 0x80)) {
            if (v > 0xFFFFFFFFu)
                return false;
            *value = quint32(v);
            return true;
        }
    }
    return false;
}

} // namespace

// The table members point into the bytes of m_file, so changing m_file later could move the buffer
// and leave them dangling.
PoemIndex::PoemIndex(const QByteArray &file) : m_file(file)
{
    TableReader in(m_file, QStringLiteral("诗词索引"));
    if (m_file.size() < 4 || std::memcmp(m_file.constData(), "QPMI", 4) != 0)
        in.fail(QStringLiteral("文件开头不是“QPMI”"));
    in.take(4, {});
    const uchar *header = in.take(headerWords * 4, QStringLiteral("文件头"));
    const quint32 fileVersion = u32At(header, 0);
    if (fileVersion != version)
        in.fail(QStringLiteral("文件版本为 %1，本程序只读第 %2 版").arg(fileVersion).arg(version));
    m_vocabularySize = u32At(header, 1);
    m_poemCount = u32At(header, 2);
    m_clauseCount = u32At(header, 3);
    m_characterCount = u32At(header, 4);
    m_stringCount = u32At(header, 5);
    const quint32 stringBytes = u32At(header, 6);
    m_bucketCount = u32At(header, 7);
    const quint32 postingBytes = u32At(header, 8);
    const quint32 V = m_vocabularySize, P = m_poemCount, C = m_clauseCount, N = m_characterCount;
    // Keeping V below noWord means each valid word fits in 16 bits and none equals the marker for
    // an unknown character.
    if (V < 1 || V >= noWord)
        in.fail(QStringLiteral("字表有 %1 项，不在 1 到 %2 之间").arg(V).arg(noWord - 1));
    if (P < 1 || P > maxPoems)
        in.fail(QStringLiteral("诗有 %1 首，不在 1 到 %2 之间").arg(P).arg(maxPoems));
    if (C < P || C > maxClauses)
        in.fail(QStringLiteral("有 %1 句，少于诗的首数或多于 %2").arg(C).arg(maxClauses));
    if (N < C || N > maxCharacters)
        in.fail(QStringLiteral("正文有 %1 字，少于句数或多于 %2").arg(N).arg(maxCharacters));
    if (m_bucketCount < 1 || m_bucketCount > maxBuckets || (m_bucketCount & (m_bucketCount - 1)) != 0)
        in.fail(
            QStringLiteral("索引的桶数 %1 不是 1 到 %2 之间的 2 的幂").arg(m_bucketCount).arg(maxBuckets));
    // The shift is 32 less the base-2 logarithm of the bucket count, so it keeps just enough top
    // bits of the hash: 1024 buckets give 22, leaving ten bits, 0 to 1023. A single bucket leaves
    // it at 32.
    m_bucketShift = 32;
    for (quint32 b = m_bucketCount; b > 1; b >>= 1)
        --m_bucketShift;

    m_vocabulary = in.take(quint64(V) * 4, QStringLiteral("字表"));
    in.checkCharacters(m_vocabulary, 0, V);
    // The string count has no upper limit above, so it is widened before adding one; in 32 bits,
    // 0xFFFFFFFF would wrap to 0.
    m_stringStarts = in.take((quint64(m_stringCount) + 1) * 4, QStringLiteral("字符串的起点"));
    m_strings = in.take(stringBytes, QStringLiteral("字符串"));
    m_poems = in.take(quint64(P) * 12, QStringLiteral("诗的题目、作者和朝代"));
    m_poemClauses = in.take((quint64(P) + 1) * 4, QStringLiteral("每首诗的第一句"));
    m_poemStarts = in.take((quint64(P) + 1) * 4, QStringLiteral("每首诗的第一个字"));
    m_clauses = in.take(C, QStringLiteral("句子"));
    m_text = in.take(quint64(N) * 2, QStringLiteral("正文"));
    m_bucketStarts = in.take((quint64(m_bucketCount) + 1) * 4, QStringLiteral("索引的起点"));
    m_postings = in.take(postingBytes, QStringLiteral("索引"));
    if (in.left() != 0)
        in.fail(QStringLiteral("索引之后还多出 %1 字节").arg(in.left()));

    // The starts are checked before the loop below turns them into pointers and lengths.
    in.checkStarts(m_stringStarts, m_stringCount, stringBytes, false, QStringLiteral("字符串"));
    for (quint32 s = 0; s < m_stringCount; ++s) {
        const quint32 begin = u32At(m_stringStarts, s), end = u32At(m_stringStarts, s + 1);
        if (!QUtf8StringView(reinterpret_cast<const char *>(m_strings) + begin, end - begin).isValidUtf8())
            in.fail(QStringLiteral("第 %1 个字符串不是 UTF-8").arg(s + 1));
    }
    for (quint32 p = 0; p < P; ++p)
        for (int field = 0; field < 3; ++field)
            if (u32At(m_poems, 3 * quint64(p) + field) >= m_stringCount)
                in.fail(QStringLiteral("第 %1 首诗的%2不在字符串之内")
                            .arg(p + 1)
                            .arg(field == 0   ? QStringLiteral("题目")
                                 : field == 1 ? QStringLiteral("作者")
                                              : QStringLiteral("朝代")));
    in.checkStarts(m_poemClauses, P, C, true, QStringLiteral("每首诗的第一句"));
    in.checkStarts(m_poemStarts, P, N, true, QStringLiteral("每首诗的第一个字"));
    // The low five bits are the length, 1 to 31, and the high three the mark: 0x45 is a clause of
    // five characters with mark 2, the full stop.
    for (quint32 c = 0; c < C; ++c) {
        const int length = m_clauses[c] & 0x1F, mark = m_clauses[c] >> 5;
        if (length == 0 || mark > markCount)
            in.fail(QStringLiteral("第 %1 句的长度 %2 或标点 %3 不可用").arg(c + 1).arg(length).arg(mark));
    }
    // clauseText finds a clause by adding up the lengths before it, so a poem's lengths must sum
    // to exactly its share of the text.
    for (quint32 p = 0; p < P; ++p) {
        quint64 sum = 0;
        for (quint32 c = u32At(m_poemClauses, p); c < u32At(m_poemClauses, p + 1); ++c)
            sum += m_clauses[c] & 0x1F;
        const quint32 length = u32At(m_poemStarts, p + 1) - u32At(m_poemStarts, p);
        if (sum != length)
            in.fail(
                QStringLiteral("第 %1 首诗的句子共 %2 字，正文却有 %3 字").arg(p + 1).arg(sum).arg(length));
    }
    for (quint32 i = 0; i < N; ++i)
        if (u16At(m_text, i) >= V)
            in.fail(QStringLiteral("正文第 %1 字的字号 %2 不在字表之内").arg(i + 1).arg(u16At(m_text, i)));

    in.checkStarts(m_bucketStarts, m_bucketCount, postingBytes, false, QStringLiteral("索引"));
    // Postings::forEach decodes without an end pointer, so every bucket is decoded here once in
    // full, by the same rules.
    for (quint32 b = 0; b < m_bucketCount; ++b) {
        const uchar *p = m_postings + u32At(m_bucketStarts, b);
        const uchar *end = m_postings + u32At(m_bucketStarts, b + 1);
        quint32 count = 0;
        if (!readVarint(p, end, &count) || count > P)
            in.fail(QStringLiteral("索引第 %1 桶的首数不可用").arg(b + 1));
        // Sums in 64 bits, so a large distance cannot wrap round to a valid poem number. After the
        // count, values 5, 2, 10 mean poems 5, 7 and 17.
        quint64 poem = 0;
        for (quint32 i = 0; i < count; ++i) {
            quint32 value = 0;
            if (!readVarint(p, end, &value))
                in.fail(QStringLiteral("索引第 %1 桶在第 %2 首处断了").arg(b + 1).arg(i + 1));
            // Only the first value may be 0, for poem 0; a later 0 would repeat the poem before
            // it.
            if (i > 0 && value == 0)
                in.fail(QStringLiteral("索引第 %1 桶的诗没有按序号排列").arg(b + 1));
            poem = i == 0 ? value : poem + value;
            if (poem >= P)
                in.fail(QStringLiteral("索引第 %1 桶的诗号 %2 超出诗的首数").arg(b + 1).arg(poem));
        }
        if (p != end)
            in.fail(QStringLiteral("索引第 %1 桶之后多出 %2 字节").arg(b + 1).arg(end - p));
    }
}

QByteArray PoemIndex::embeddedIndex()
{
    return TableReader::embedded(QStringLiteral(":/reader/poems.bin"), QStringLiteral("诗词索引"));
}

PoemIndex::Word PoemIndex::word(char32_t character) const
{
    const quint32 at = TableReader::findCode(m_vocabulary, 0, m_vocabularySize, character);
    return at < m_vocabularySize ? Word(at) : noWord;
}

char32_t PoemIndex::character(Word word) const
{
    return word < m_vocabularySize ? char32_t(u32At(m_vocabulary, word)) : 0;
}

QString PoemIndex::string(quint32 id) const
{
    const quint32 begin = u32At(m_stringStarts, id), end = u32At(m_stringStarts, id + 1);
    return QString::fromUtf8(reinterpret_cast<const char *>(m_strings) + begin, end - begin);
}

QString PoemIndex::title(int poem) const
{
    return string(u32At(m_poems, 3 * quint64(poem)));
}

QString PoemIndex::author(int poem) const
{
    return string(u32At(m_poems, 3 * quint64(poem) + 1));
}

QString PoemIndex::dynasty(int poem) const
{
    return string(u32At(m_poems, 3 * quint64(poem) + 2));
}

// The table has one entry more than there are poems, so poem may equal poemCount() here; callers
// use that to find the end of the last poem.
int PoemIndex::firstClause(int poem) const
{
    return int(u32At(m_poemClauses, quint32(poem)));
}

int PoemIndex::poemOfClause(int clause) const
{
    // Halves [begin, end) while keeping the answer inside it; clause must be a valid clause
    // number. With first clauses 0, 4, 12 and an end of 20, clause 7 moves begin to 1, then end to
    // 2, and gives poem 1.
    quint32 begin = 0, end = m_poemCount;
    // The last poem whose first clause is at or before clause.
    while (end - begin > 1) {
        const quint32 middle = begin + (end - begin) / 2;
        if (u32At(m_poemClauses, middle) <= quint32(clause))
            begin = middle;
        else
            end = middle;
    }
    return int(begin);
}

quint32 PoemIndex::poemStart(int poem) const
{
    return u32At(m_poemStarts, quint32(poem));
}

int PoemIndex::poemLength(int poem) const
{
    return int(poemStart(poem + 1) - poemStart(poem));
}

PoemIndex::Word PoemIndex::poemWord(int poem, int at) const
{
    return u16At(m_text, poemStart(poem) + quint32(at));
}

int PoemIndex::clauseLength(int clause) const
{
    return m_clauses[clause] & 0x1F;
}

QString PoemIndex::clauseText(int clause) const
{
    const int poem = poemOfClause(clause);
    // Only poems have a stored text start, so the clause's is reached by skipping the poem's
    // earlier clauses: from 100, after two clauses of five, the third starts at 110.
    quint32 at = poemStart(poem);
    for (int c = firstClause(poem); c < clause; ++c)
        at += quint32(clauseLength(c));
    QString text;
    for (int i = 0; i < clauseLength(clause); ++i) {
        const char32_t ch = character(u16At(m_text, at + quint32(i)));
        text += QString::fromUcs4(&ch, 1);
    }
    return text;
}

QString PoemIndex::clauseMark(int clause) const
{
    const int mark = m_clauses[clause] >> 5;
    return mark == 0 ? QString() : QString(QChar(marks[mark - 1]));
}

quint32 PoemIndex::bucket(Word a, Word b, quint32 bucketCount)
{
    int shift = 32;
    for (quint32 n = bucketCount; n > 1; n >>= 1)
        --shift;
    // The product wraps modulo 2^32 and its top bits choose the bucket. Shifting a 32-bit value by
    // 32 is undefined, hence the separate case for one bucket.
    const quint32 hash = ((quint32(a) << 16) | b) * 2654435761u;
    return shift >= 32 ? 0 : hash >> shift;
}

PoemIndex::Postings PoemIndex::postings(Word a, Word b) const
{
    Postings result;
    // Catches noWord too, which is above every vocabulary size, and returns an empty list.
    if (a >= m_vocabularySize || b >= m_vocabularySize)
        return result;
    // Must give the same number as bucket(): the matcher skips pairs whose bucket() it has already
    // seen, taking their postings to be the same.
    const quint32 hash = ((quint32(a) << 16) | b) * 2654435761u;
    const quint32 at = m_bucketShift >= 32 ? 0 : hash >> m_bucketShift;
    const uchar *p = m_postings + u32At(m_bucketStarts, at);
    const uchar *end = m_postings + u32At(m_bucketStarts, at + 1);
    quint32 count = 0;
    readVarint(p, end, &count); // checked when the file was read
    // readVarint has moved p past the count, so this is the first poem's varint, where forEach
    // starts. The result borrows the index's bytes and must not outlive them.
    result.m_begin = p;
    result.m_count = int(count);
    return result;
}
