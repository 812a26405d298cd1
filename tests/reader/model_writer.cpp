/*
 * Collects n-grams under keys of word numbers and lays them out as one byte array: a header, five
 * codebooks, the vocabulary, then the unigram, bigram and trigram sections. Log values are stored
 * in those sections as one-byte codes into the codebooks. The offset methods repeat the layout
 * arithmetic of data(), so a change to a section's size or order has to be made in both.
 */
#include "model_writer.h"

#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace {

void put32(QByteArray &out, quint32 v)
{
    char bytes[4];
    qToLittleEndian(v, bytes);
    out.append(bytes, 4);
}

void put16(QByteArray &out, quint16 v)
{
    char bytes[2];
    qToLittleEndian(v, bytes);
    out.append(bytes, 2);
}

void putFloat(QByteArray &out, float f)
{
    quint32 bits;
    std::memcpy(&bits, &f, 4);
    put32(out, bits);
}

// A codebook of at most 256 distinct values, padded with its last value.
struct Book {
    // Kept in order of first use, so a value's code is its position and stays fixed as others are
    // added.
    std::vector<float> values;
    quint8 code(float v)
    {
        auto it = std::find(values.begin(), values.end(), v);
        if (it == values.end()) {
            // A code is a single byte, so a 257th value could not be told from the first.
            if (values.size() == 256)
                throw std::runtime_error("more than 256 values in one codebook");
            values.push_back(v);
            return quint8(values.size() - 1);
        }
        return quint8(it - values.begin());
    }
    void write(QByteArray &out) const
    {
        for (int i = 0; i < 256; ++i)
            putFloat(out, values.empty() ? 0.0f : values[std::min<size_t>(size_t(i), values.size() - 1)]);
    }
};

} // namespace

ModelWriter::ModelWriter(std::u32string characters) : m_characters(std::move(characters))
{
    // Sorting fixes the numbers word() gives out: 床前明月光 makes 光 word 3 and 月 word 7.
    std::sort(m_characters.begin(), m_characters.end());
}

quint16 ModelWriter::word(char32_t c) const
{
    if (c == U'^')
        return 0;
    if (c == U'$')
        return 1;
    const auto it = std::find(m_characters.begin(), m_characters.end(), c);
    return it == m_characters.end() ? 2 : quint16(3 + (it - m_characters.begin()));
}

std::vector<quint16> ModelWriter::words(const std::u32string &text) const
{
    std::vector<quint16> out;
    for (char32_t c : text)
        out.push_back(word(c));
    return out;
}

ModelWriter &ModelWriter::gram(const std::u32string &text, float logP, float logBow)
{
    // Setting an n-gram again replaces its values. Characters the model lacks all become word 2,
    // so they share one entry.
    m_grams[words(text)] = {logP, logBow};
    return *this;
}

int ModelWriter::count(size_t order) const
{
    return int(std::count_if(m_grams.begin(), m_grams.end(),
                             [&](const auto &g) { return g.first.size() == order; }));
}

qsizetype ModelWriter::unigramOffsetsOffset() const
{
    // Each word takes a 4-byte code point and two 1-byte codes.
    return vocabularyOffset() + 6 * vocabulary();
}

qsizetype ModelWriter::bigramWordsOffset() const
{
    return unigramOffsetsOffset() + 4 * (vocabulary() + 1);
}

qsizetype ModelWriter::trigramOffsetsOffset() const
{
    // Each bigram takes a 2-byte word and two 1-byte codes; its first word is known only from the
    // offsets.
    return bigramWordsOffset() + 4 * count(2);
}

qsizetype ModelWriter::trigramWordsOffset() const
{
    return trigramOffsetsOffset() + 4 * (count(2) + 1);
}

QByteArray ModelWriter::data() const
{
    const int V = vocabulary();
    std::vector<std::pair<std::vector<quint16>, std::pair<float, float>>> bigrams, trigrams;
    std::vector<float> unigramP(size_t(V), -20.0f), unigramBow(size_t(V), 0.0f);
    for (const auto &[key, value] : m_grams) {
        if (key.size() == 1) {
            unigramP[key[0]] = value.first;
            unigramBow[key[0]] = value.second;
        } else if (key.size() == 2) {
            bigrams.push_back({key, value});
        } else {
            trigrams.push_back({key, value});
        }
    }
    // std::map keeps its keys in order, so both lists are sorted as the file needs.
    Book books[5];
    QByteArray out("QLMD");
    put32(out, 1);
    put32(out, quint32(V));
    put32(out, quint32(bigrams.size()));
    put32(out, quint32(trigrams.size()));
    // Built before the codebooks are written, because coding the values here is what fills them,
    // yet they come first in the file.
    QByteArray body;
    put32(body, 0);
    put32(body, 0);
    put32(body, 0);
    for (char32_t c : m_characters)
        put32(body, quint32(c));
    for (int w = 0; w < V; ++w)
        body.append(char(books[0].code(unigramP[size_t(w)])));
    for (int w = 0; w < V; ++w)
        body.append(char(books[1].code(unigramBow[size_t(w)])));
    // Entry w counts the bigrams whose first word is below w, so those of w run from entry w up to
    // entry w + 1. First words 0, 3, 4 give 0, 1, 1, 1, 2, 3, and so on.
    for (int w = 0; w <= V; ++w)
        put32(body, quint32(std::count_if(bigrams.begin(), bigrams.end(),
                                          [&](const auto &g) { return g.first[0] < w; })));
    for (const auto &g : bigrams)
        put16(body, g.first[1]);
    for (const auto &g : bigrams)
        body.append(char(books[2].code(g.second.first)));
    for (const auto &g : bigrams)
        body.append(char(books[3].code(g.second.second)));
    // The same by the first two words, with the total as last entry. Those two words must be set
    // as a bigram too, or the trigram is counted into a neighbour's range.
    for (size_t b = 0; b <= bigrams.size(); ++b)
        put32(body, quint32(std::count_if(trigrams.begin(), trigrams.end(), [&](const auto &t) {
                  return b == bigrams.size() ||
                         std::vector<quint16>(t.first.begin(), t.first.begin() + 2) < bigrams[b].first;
              })));
    for (const auto &t : trigrams)
        put16(body, t.first[2]);
    for (const auto &t : trigrams)
        body.append(char(books[4].code(t.second.first)));
    for (const Book &book : books)
        book.write(out);
    return out + body;
}
