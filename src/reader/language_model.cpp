/*
 * Scores Chinese text with a back-off trigram model held as packed tables in a byte array. The
 * constructor reads the header, copies the five codebooks, keeps pointers into the file's bytes
 * for the rest, and then checks the index ranges and word order that look-ups rely on without
 * testing again. A query turns characters into word numbers, finds the context's range through an
 * offset table, halves that range to find the next word, and maps its one-byte code to a float
 * through a codebook. Nothing is written after construction.
 */
#include "language_model.h"

#include "table_reader.h"

#include <QList>
#include <QString>
#include <QtEndian>

#include <cmath>
#include <cstring>

namespace {

constexpr quint32 version = 1;
constexpr quint32 levels = 256;
// Far above what the builder writes within its 12 MB budget, far below what would overflow an offset.
constexpr quint32 maxBigrams = 1u << 26;
constexpr quint32 maxTrigrams = 1u << 27;

quint16 u16At(const uchar *p, quint64 i)
{
    return TableReader::u16At(p, i);
}

quint32 u32At(const uchar *p, quint64 i)
{
    return TableReader::u32At(p, i);
}

// The words of each range strictly ascending (so that a look-up can halve them), known, and never the
// line's start, which nothing predicts.
void checkWords(const TableReader &in, const uchar *offsets, quint32 ranges, const uchar *words,
                quint32 vocabulary, const QString &what)
{
    // Range r runs from offsets[r] up to but not including offsets[r + 1], so the table holds
    // ranges + 1 entries. The offsets have to be checked before this runs, since they index words
    // directly.
    for (quint32 r = 0; r < ranges; ++r) {
        const quint32 begin = u32At(offsets, r), end = u32At(offsets, r + 1);
        quint32 previous = 0;
        for (quint32 i = begin; i < end; ++i) {
            const quint32 w = u16At(words, i);
            if (w == LanguageModel::sentenceStart || w >= vocabulary)
                in.fail(QStringLiteral("%1第 %2 项的字号 %3 不在字表之内").arg(what).arg(i + 1).arg(w));
            if (i > begin && w <= previous)
                in.fail(QStringLiteral("%1第 %2 项没有按字号排序").arg(what).arg(i + 1));
            previous = w;
        }
    }
}

// The index in [begin, end) whose word is word, or -1.
qint64 search(const uchar *words, quint32 begin, quint32 end, quint16 word)
{
    // The loop shrinks end, so the range's real end is kept. When word is greater than the whole
    // range, begin stops at last, and reading there would hit the next range or run off the table.
    // With words 5, 9, 14 at 10 to 12, a search for 9 tries 11, then 10, and returns 11.
    const quint32 last = end;
    while (begin < end) {
        const quint32 middle = begin + (end - begin) / 2;
        if (u16At(words, middle) < word)
            begin = middle + 1;
        else
            end = middle;
    }
    return begin < last && u16At(words, begin) == word ? qint64(begin) : -1;
}

} // namespace

LanguageModel::LanguageModel(const QByteArray &file) : m_file(file)
{
    TableReader in(m_file, QStringLiteral("读诗的语言模型"));
    if (m_file.size() < 4 || std::memcmp(m_file.constData(), "QLMD", 4) != 0)
        in.fail(QStringLiteral("文件开头不是“QLMD”"));
    in.take(4, {});
    const quint32 fileVersion = in.u32(QStringLiteral("版本号"));
    if (fileVersion != version)
        in.fail(QStringLiteral("文件版本为 %1，本程序只读第 %2 版").arg(fileVersion).arg(version));
    m_vocabularySize = in.u32(QStringLiteral("字表大小"));
    m_bigramCount = in.u32(QStringLiteral("二元组数"));
    m_trigramCount = in.u32(QStringLiteral("三元组数"));
    // The upper limit lets each index fit the 16-bit Word; the lower one makes room for the three
    // markers.
    if (m_vocabularySize < 3 || m_vocabularySize > 65535)
        in.fail(QStringLiteral("字表有 %1 项，不在 3 到 65535 之间").arg(m_vocabularySize));
    if (m_bigramCount > maxBigrams)
        in.fail(QStringLiteral("二元组数 %1 超过 %2").arg(m_bigramCount).arg(maxBigrams));
    if (m_trigramCount > maxTrigrams)
        in.fail(QStringLiteral("三元组数 %1 超过 %2").arg(m_trigramCount).arg(maxTrigrams));

    const QString bookNames[5] = {QStringLiteral("一元概率码本"), QStringLiteral("一元回退码本"),
                                  QStringLiteral("二元概率码本"), QStringLiteral("二元回退码本"),
                                  QStringLiteral("三元概率码本")};
    float *books[5] = {m_unigramP, m_unigramBow, m_bigramP, m_bigramBow, m_trigramP};
    for (int b = 0; b < 5; ++b) {
        const uchar *bytes = in.take(levels * 4, bookNames[b]);
        for (quint32 i = 0; i < levels; ++i) {
            const quint32 bits = u32At(bytes, i);
            float value;
            std::memcpy(&value, &bits, sizeof value);
            // A probability's log is at most 0; a back-off weight may be above 1, but never endless.
            const bool probability = b % 2 == 0 || b == 4;
            // NaN > 0 is false, so the sign test alone would let a NaN through into the sums.
            if (!std::isfinite(value) || (probability && value > 0.0f))
                in.fail(QStringLiteral("%1的第 %2 个值 %3 不是可用的对数")
                            .arg(bookNames[b])
                            .arg(i + 1)
                            .arg(value));
            books[b][i] = value;
        }
    }

    // The tables follow one another without gaps, so these calls must keep the file's order. Sizes
    // are widened to 64 bits before multiplying.
    const quint32 V = m_vocabularySize;
    m_vocabulary = in.take(quint64(V) * 4, QStringLiteral("字表"));
    for (quint32 i = 0; i < 3; ++i)
        if (u32At(m_vocabulary, i) != 0)
            in.fail(QStringLiteral("字表的前三项（句首、句尾、生字）不是 0"));
    in.checkCharacters(m_vocabulary, 3, V);
    m_unigramPCode = in.take(V, QStringLiteral("一元概率"));
    m_unigramBowCode = in.take(V, QStringLiteral("一元回退权重"));
    m_unigramFirst = in.take(quint64(V + 1) * 4, QStringLiteral("二元组的起点"));
    const quint32 B = m_bigramCount, T = m_trigramCount;
    m_bigramWord = in.take(quint64(B) * 2, QStringLiteral("二元组的字"));
    m_bigramPCode = in.take(B, QStringLiteral("二元概率"));
    m_bigramBowCode = in.take(B, QStringLiteral("二元回退权重"));
    m_bigramFirst = in.take(quint64(B + 1) * 4, QStringLiteral("三元组的起点"));
    m_trigramWord = in.take(quint64(T) * 2, QStringLiteral("三元组的字"));
    m_trigramPCode = in.take(T, QStringLiteral("三元概率"));
    if (in.left() != 0)
        in.fail(QStringLiteral("三元组之后还多出 %1 字节").arg(in.left()));

    // Starts come before words at both levels: checkWords follows them into the word tables.
    in.checkStarts(m_unigramFirst, V, B, false, QStringLiteral("二元组"));
    checkWords(in, m_unigramFirst, V, m_bigramWord, V, QStringLiteral("二元组"));
    in.checkStarts(m_bigramFirst, B, T, false, QStringLiteral("三元组"));
    checkWords(in, m_bigramFirst, B, m_trigramWord, V, QStringLiteral("三元组"));
}

QByteArray LanguageModel::embeddedModel()
{
    return TableReader::embedded(QStringLiteral(":/reader/language_model.bin"),
                                 QStringLiteral("读诗的语言模型"));
}

LanguageModel::Word LanguageModel::word(char32_t character) const
{
    // The search begins at 3 to pass over the markers, whose entries are 0 and not characters.
    const quint32 at = TableReader::findCode(m_vocabulary, 3, m_vocabularySize, character);
    return at < m_vocabularySize ? Word(at) : unknown;
}

char32_t LanguageModel::character(Word word) const
{
    return word < m_vocabularySize ? char32_t(u32At(m_vocabulary, word)) : 0;
}

float LanguageModel::unigram(Word c) const
{
    return m_unigramP[m_unigramPCode[c]];
}

qint64 LanguageModel::findBigram(Word a, Word b) const
{
    // Needs a below the vocabulary size; for the last word, a + 1 reads the closing entry of the V
    // + 1 starts. A b of sentenceStart is never found, as checkWords refuses it as a stored word.
    return search(m_bigramWord, u32At(m_unigramFirst, a), u32At(m_unigramFirst, a + 1u), b);
}

float LanguageModel::lower(Word b, Word c) const
{
    const qint64 at = findBigram(b, c);
    if (at >= 0)
        return m_bigramP[m_bigramPCode[at]];
    // Logs add where probabilities multiply: a weight of -0.5 and a unigram of -3 give -3.5.
    return m_unigramBow[m_unigramBowCode[b]] + unigram(c);
}

float LanguageModel::logProbability(Word b, Word c) const
{
    if (b >= m_vocabularySize)
        b = unknown;
    if (c >= m_vocabularySize)
        c = unknown;
    return lower(b, c);
}

float LanguageModel::logProbability(Word a, Word b, Word c) const
{
    if (a >= m_vocabularySize)
        a = unknown;
    if (b >= m_vocabularySize)
        b = unknown;
    if (c >= m_vocabularySize)
        c = unknown;
    // The bigram's index serves twice: it selects the range of trigrams that continue (a, b) and
    // the back-off weight of that context. A context that was not stored has no weight, so the
    // shorter context's score is used as it is.
    const qint64 context = findBigram(a, b);
    if (context < 0)
        return lower(b, c);
    const qint64 at = search(m_trigramWord, u32At(m_bigramFirst, quint64(context)),
                             u32At(m_bigramFirst, quint64(context) + 1), c);
    if (at >= 0)
        return m_trigramP[m_trigramPCode[at]];
    return m_bigramBow[m_bigramBowCode[context]] + lower(b, c);
}

double LanguageModel::lineLogProbability(QStringView line) const
{
    // Two starts are never a stored bigram, so the first character is scored from a single start
    // as context. For characters x and y the terms are x after the start, y after (start, x), and
    // the end after (x, y). An empty line still gets the end's term.
    Word a = sentenceStart, b = sentenceStart;
    double sum = 0;
    for (const char32_t ch : line.toUcs4()) {
        // A skipped character leaves a and b alone, so the characters on either side of a comma
        // are scored as neighbours. A Han character that is not in the vocabulary is not skipped:
        // it counts as unknown.
        if (!QChar::isLetter(ch) || QChar::script(ch) != QChar::Script_Han)
            continue;
        const Word c = word(ch);
        sum += logProbability(a, b, c);
        a = b;
        b = c;
    }
    return sum + logProbability(a, b, sentenceEnd);
}
