#include "poem_match.h"

#include "poem_index.h"

#include <QPair>
#include <QVarLengthArray>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

using Word = PoemIndex::Word;

// How many of each character's candidates gather poems; the alignment looks at all of them.
constexpr int gatheringCandidates = 5;
// How many of the gathered poems are aligned with the reading: the best for their length, and the
// best of all.
constexpr int alignedPoems = 24;
constexpr int alignedLongPoems = 8;

// The alignment's scores: a character read right earns more than one found among the alternatives;
// a misread costs less than a character added or dropped, and a character not recognised at all less
// still (it says nothing against the poem).
constexpr float firstScore = 3.0f;
constexpr float alternativeScore = 2.0f;
constexpr float misreadScore = -2.0f;
constexpr float unreadScore = -1.0f;
constexpr float gapScore = -2.5f;
// A poem is named when its passage scores at least this, and at least this much for every character
// read: a few characters that happen to stand in some poem do not name it, nor does a short passage
// inside a long reading of something else.
constexpr float minimumScore = 10.0f;
constexpr float scorePerReadCharacter = 0.9f;
constexpr int minimumMatched = 4;

struct Read {
    Word first = PoemIndex::noWord;
    QVarLengthArray<Word, 10> words; // every known candidate, best first
    bool unread = true;              // no candidate at all
};

float stepScore(const Read &read, Word poemWord)
{
    if (read.unread)
        return unreadScore;
    if (poemWord == read.first)
        return firstScore;
    for (const Word w : read.words)
        if (w == poemWord)
            return alternativeScore;
    return misreadScore;
}

std::vector<Word> poemText(const PoemIndex &index, int poem)
{
    std::vector<Word> text;
    text.reserve(size_t(index.poemLength(poem)));
    for (int j = 0; j < index.poemLength(poem); ++j)
        text.push_back(index.poemWord(poem, j));
    return text;
}

// The best local alignment's score of the reading against a poem, in two rows.
float alignmentScore(const std::vector<Read> &reading, const PoemIndex &index, int poem)
{
    const int m = index.poemLength(poem);
    std::vector<float> previous(size_t(m) + 1, 0.0f), current(size_t(m) + 1, 0.0f);
    const std::vector<Word> text = poemText(index, poem);
    float best = 0.0f;
    for (const Read &read : reading) {
        current[0] = 0.0f;
        for (int j = 1; j <= m; ++j) {
            const float h = std::max({0.0f, previous[size_t(j - 1)] + stepScore(read, text[size_t(j - 1)]),
                                      previous[size_t(j)] + gapScore, current[size_t(j - 1)] + gapScore});
            current[size_t(j)] = h;
            best = std::max(best, h);
        }
        std::swap(previous, current);
    }
    return best;
}

// The poems that share the most telling pairs of characters with the reading, best first. A pair
// weighs the more, the fewer poems hold it; each place in the reading counts once, with its best pair.
std::vector<int> gather(const std::vector<Read> &reading, const PoemIndex &index)
{
    const int poems = index.poemCount();
    std::vector<float> score(size_t(poems), 0.0f), placeBest(size_t(poems), 0.0f);
    std::vector<int> placeOf(size_t(poems), -1);
    std::vector<int> touched;
    const int n = int(reading.size());
    for (int i = 0; i + 1 < n; ++i) {
        QVarLengthArray<quint32, 64> buckets;
        for (int skip = 1; skip <= 2 && i + skip < n; ++skip) {
            const Read &a = reading[size_t(i)], &b = reading[size_t(i + skip)];
            for (int x = 0; x < std::min<int>(gatheringCandidates, a.words.size()); ++x)
                for (int y = 0; y < std::min<int>(gatheringCandidates, b.words.size()); ++y) {
                    const quint32 bucket = PoemIndex::bucket(a.words[x], b.words[y], quint32(index.bucketCount()));
                    if (std::find(buckets.begin(), buckets.end(), bucket) != buckets.end())
                        continue;
                    buckets.append(bucket);
                    const PoemIndex::Postings postings = index.postings(a.words[x], b.words[y]);
                    if (postings.count() == 0)
                        continue;
                    const float weight = std::log(1.0f + float(poems) / float(postings.count()));
                    postings.forEach([&](int poem) {
                        const size_t p = size_t(poem);
                        if (placeOf[p] != i) {
                            if (score[p] == 0.0f)
                                touched.push_back(poem);
                            placeOf[p] = i;
                            placeBest[p] = weight;
                            score[p] += weight;
                        } else if (weight > placeBest[p]) {
                            score[p] += weight - placeBest[p];
                            placeBest[p] = weight;
                        }
                    });
                }
        }
    }
    // A long text holds some pair of almost any reading: its score is weighed down by its length, as in
    // BM25, and only a few places are left to the long texts that gather most without it.
    const float averageLength = float(index.characterCount()) / float(poems);
    std::vector<float> weighed(score.size());
    for (const int poem : touched) {
        const float length = float(index.poemLength(poem)) / averageLength;
        weighed[size_t(poem)] = score[size_t(poem)] * 2.2f / (1.0f + 1.2f * (0.25f + 0.75f * length));
    }
    std::vector<int> chosen;
    for (const auto *by : {&weighed, &score}) {
        const auto better = [&](int a, int b) {
            const float x = (*by)[size_t(a)], y = (*by)[size_t(b)];
            return x != y ? x > y : a < b;
        };
        const size_t kept = std::min(touched.size(), size_t(by == &weighed ? alignedPoems : alignedLongPoems));
        std::partial_sort(touched.begin(), touched.begin() + qsizetype(kept), touched.end(), better);
        for (size_t k = 0; k < kept; ++k)
            if (std::find(chosen.begin(), chosen.end(), touched[k]) == chosen.end())
                chosen.push_back(touched[k]);
    }
    return chosen;
}

// The whole alignment of the reading against the chosen poem, traced back from its best cell.
PoemMatch traceBack(const std::vector<Read> &reading, const PoemIndex &index, int poem)
{
    const int n = int(reading.size()), m = index.poemLength(poem);
    const std::vector<Word> text = poemText(index, poem);
    const size_t width = size_t(m) + 1;
    std::vector<float> h((size_t(n) + 1) * width, 0.0f);
    float best = 0.0f;
    int bestI = 0, bestJ = 0;
    for (int i = 1; i <= n; ++i)
        for (int j = 1; j <= m; ++j) {
            const float v = std::max({0.0f,
                                      h[size_t(i - 1) * width + size_t(j - 1)] +
                                          stepScore(reading[size_t(i - 1)], text[size_t(j - 1)]),
                                      h[size_t(i - 1) * width + size_t(j)] + gapScore,
                                      h[size_t(i) * width + size_t(j - 1)] + gapScore});
            h[size_t(i) * width + size_t(j)] = v;
            if (v > best) {
                best = v;
                bestI = i;
                bestJ = j;
            }
        }

    PoemMatch match;
    match.title = index.title(poem);
    match.author = index.author(poem);
    match.dynasty = index.dynasty(poem);
    match.score = best;
    // Each character of the poem as (clause, offset).
    std::vector<QPair<int, int>> place;
    place.resize(size_t(m));
    const int first = index.firstClause(poem), last = index.firstClause(poem + 1);
    for (int c = first, at = 0; c < last; ++c) {
        for (int k = 0; k < index.clauseLength(c); ++k)
            place[size_t(at++)] = {c - first, k};
        match.clauses.append({index.clauseText(c), index.clauseMark(c), false});
    }
    match.characters.resize(n);
    std::vector<int> alignedInClause(size_t(last - first), 0);

    int i = bestI, j = bestJ;
    while (i > 0 && j > 0) {
        const float v = h[size_t(i) * width + size_t(j)];
        if (v <= 0.0f)
            break;
        const Read &read = reading[size_t(i - 1)];
        const float step = stepScore(read, text[size_t(j - 1)]);
        if (v == h[size_t(i - 1) * width + size_t(j - 1)] + step) {
            AlignedCharacter &c = match.characters[i - 1];
            c.kind = step == firstScore         ? AlignedCharacter::Same
                     : step == alternativeScore ? AlignedCharacter::Alternative
                                                : AlignedCharacter::Differs;
            c.clause = place[size_t(j - 1)].first;
            c.offset = place[size_t(j - 1)].second;
            c.poemCharacter = index.character(text[size_t(j - 1)]);
            ++alignedInClause[size_t(c.clause)];
            --i;
            --j;
        } else if (v == h[size_t(i - 1) * width + size_t(j)] + gapScore) {
            match.characters[i - 1].kind = AlignedCharacter::Extra;
            --i;
        } else {
            match.missing.prepend(place[size_t(j - 1)]);
            --j;
        }
    }
    // A clause counts as matched when the reading covers at least half of it.
    for (int c = 0; c < match.clauses.size(); ++c)
        match.clauses[c].matched = 2 * alignedInClause[size_t(c)] >= index.clauseLength(first + c);
    return match;
}

} // namespace

QString PoemMatch::text() const
{
    QString whole;
    for (const PoemClause &clause : clauses)
        whole += clause.text + clause.mark;
    return whole;
}

PoemMatch findPoem(const PoemIndex &index, const QList<ReadLine> &lines)
{
    std::vector<Read> reading;
    for (const ReadLine &line : lines)
        for (const ReadCharacter &character : line) {
            Read read;
            read.unread = character.candidates.isEmpty();
            for (const ReadCandidate &candidate : character.candidates) {
                const Word w = index.word(candidate.character);
                if (&candidate == &character.candidates.front())
                    read.first = w;
                if (w != PoemIndex::noWord && std::find(read.words.begin(), read.words.end(), w) == read.words.end())
                    read.words.append(w);
            }
            reading.push_back(read);
        }

    PoemMatch none;
    none.characters.resize(qsizetype(reading.size()));
    if (reading.size() < size_t(minimumMatched))
        return none;
    int bestPoem = -1;
    float bestScore = 0.0f;
    for (const int poem : gather(reading, index)) {
        const float score = alignmentScore(reading, index, poem);
        if (score > bestScore || (score == bestScore && bestPoem >= 0 && poem < bestPoem)) {
            bestScore = score;
            bestPoem = poem;
        }
    }
    const float needed = std::max(minimumScore, scorePerReadCharacter * float(reading.size()));
    if (bestPoem < 0 || bestScore < needed)
        return none;
    PoemMatch match = traceBack(reading, index, bestPoem);
    const auto matched = std::count_if(match.characters.begin(), match.characters.end(), [](const AlignedCharacter &c) {
        return c.kind == AlignedCharacter::Same || c.kind == AlignedCharacter::Alternative;
    });
    if (matched < minimumMatched)
        return none;
    match.found = true;
    return match;
}
