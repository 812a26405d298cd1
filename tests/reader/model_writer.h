#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <map>
#include <string>
#include <utility>
#include <vector>

// Writes small language model files in the program's format, for tests. N-grams are
// spelt as strings of characters, '^' for the line's start and '$' for its end; every value goes into
// its order's codebook exactly, so a test can predict a look-up to the last bit.
class ModelWriter {
public:
    // The characters the model knows, in any order (the file holds them sorted by code point).
    explicit ModelWriter(std::u32string characters);

    // log P and, for unigrams and bigrams, the log back-off weight. A unigram not set has log P -20.
    ModelWriter &gram(const std::u32string &words, float logP, float logBow = 0.0f);

    QByteArray data() const;

    // Where the sections of data() begin, for damaging them.
    qsizetype vocabularyOffset() const { return 20 + 5 * 256 * 4; }
    qsizetype unigramOffsetsOffset() const;
    qsizetype bigramWordsOffset() const;
    qsizetype trigramOffsetsOffset() const;
    qsizetype trigramWordsOffset() const;

private:
    quint16 word(char32_t c) const;
    std::vector<quint16> words(const std::u32string &text) const;
    int vocabulary() const { return int(m_characters.size()) + 3; }
    int count(size_t order) const;

    std::u32string m_characters;
    std::map<std::vector<quint16>, std::pair<float, float>> m_grams;
};
