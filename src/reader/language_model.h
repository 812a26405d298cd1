#pragma once

#include <QByteArray>
#include <QStringView>
#include <QtGlobal>

// The character trigram model a reading of a whole work is scored with: log P(c | a b), natural logs,
// with back-off to shorter contexts. Learnt from classical poems and texts by tools/langmodel/build.py,
// whose docstring describes the file. The tables stay in the file's bytes, which the model shares.
class LanguageModel {
public:
    using Word = quint16;
    // The first three words; every character the model knows comes after them.
    static constexpr Word sentenceStart = 0; // before a line's first character, never predicted
    static constexpr Word sentenceEnd = 1;   // after a line's last character
    static constexpr Word unknown = 2;       // any character the model has not learnt

    // Reads and checks the whole file; throws AppError naming what is wrong.
    explicit LanguageModel(const QByteArray &file);

    // The program's own model, read in place from the executable.
    static QByteArray embeddedModel();

    int vocabularySize() const { return int(m_vocabularySize); }
    // The word of a character: unknown when the model has not learnt it.
    Word word(char32_t character) const;
    char32_t character(Word word) const; // 0 for the three markers and words out of range

    // log P(c | a b); a and b may be sentenceStart (the line's start). A word out of range counts as unknown.
    float logProbability(Word a, Word b, Word c) const;
    // log P(c | b), for the second character of a line or a context of one.
    float logProbability(Word b, Word c) const;

    // A whole line from its start through its end: the sum of every character's log-probability and
    // that of the end. Characters that are not Chinese are skipped.
    double lineLogProbability(QStringView line) const;

private:
    float unigram(Word c) const;
    // The bigram (a, b)'s index, or -1.
    qint64 findBigram(Word a, Word b) const;
    float lower(Word b, Word c) const;

    QByteArray m_file;
    quint32 m_vocabularySize = 0;
    quint32 m_bigramCount = 0;
    quint32 m_trigramCount = 0;
    // The codebooks, copied (5 KiB) so that a look-up reads floats, not bytes.
    float m_unigramP[256] = {};
    float m_unigramBow[256] = {};
    float m_bigramP[256] = {};
    float m_bigramBow[256] = {};
    float m_trigramP[256] = {};
    const uchar *m_vocabulary = nullptr; // u32 each
    const uchar *m_unigramPCode = nullptr;
    const uchar *m_unigramBowCode = nullptr;
    const uchar *m_unigramFirst = nullptr; // u32 each, V + 1
    const uchar *m_bigramWord = nullptr;   // u16 each
    const uchar *m_bigramPCode = nullptr;
    const uchar *m_bigramBowCode = nullptr;
    const uchar *m_bigramFirst = nullptr; // u32 each, B + 1
    const uchar *m_trigramWord = nullptr; // u16 each
    const uchar *m_trigramPCode = nullptr;
};
