#include "poem_match.h"

#include "poem_index.h"

#include <QPair>
#include <QVarLengthArray>

#include <algorithm>
#include <bit>
#include <cmath>
#include <vector>

namespace {

using Word = PoemIndex::Word;

// How many of each character's candidates gather poems; the alignment looks at all of them.
constexpr int gatheringCandidates = 5;
constexpr float alternativeTrust = 0.5f;
// How many of the gathered poems are aligned with the reading: the best for their length, and the
// best of all.
constexpr int alignedPoems = 48;
constexpr int alignedLongPoems = 8;
// A short reading (a line or two) that the index gathers too little for, made of pairs that many poems
// share, is looked for in every poem's text instead: a few milliseconds.
constexpr size_t scannedReading = 20;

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

// A run of the reading: the whole of it, or one of its lines.
struct Span {
    int begin = 0;
    int end = 0;
};

// The best local alignment's score of a run of the reading against a poem, in two rows.
float alignmentScore(const std::vector<Read> &reading, Span span, const std::vector<Word> &text)
{
    const size_t m = text.size();
    std::vector<float> previous(m + 1, 0.0f), current(m + 1, 0.0f);
    float best = 0.0f;
    for (int i = span.begin; i < span.end; ++i) {
        const Read &read = reading[size_t(i)];
        for (size_t j = 1; j <= m; ++j) {
            const float h = std::max({0.0f, previous[j - 1] + stepScore(read, text[j - 1]),
                                      previous[j] + gapScore, current[j - 1] + gapScore});
            current[j] = h;
            best = std::max(best, h);
        }
        std::swap(previous, current);
    }
    return best;
}

// How well a poem matches: the reading in order, or, when the lines were read out of order (columns
// taken the wrong way), each line on its own, those that find a passage of their own.
struct Scored {
    float score = 0.0f;
    bool byLine = false;
};

Scored scorePoem(const std::vector<Read> &reading, const std::vector<Span> &lines,
                 const std::vector<Word> &text)
{
    const float whole = alignmentScore(reading, {0, int(reading.size())}, text);
    if (lines.size() < 2)
        return {whole, false};
    float split = 0.0f;
    for (const Span &line : lines)
        if (const float s = alignmentScore(reading, line, text); s >= minimumScore)
            split += s;
    // Lines in order score about as well apart as together; apart must win clearly.
    if (split > whole - 2 * gapScore)
        return {split, true};
    return {whole, false};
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
                    const quint32 bucket =
                        PoemIndex::bucket(a.words[x], b.words[y], quint32(index.bucketCount()));
                    if (std::find(buckets.begin(), buckets.end(), bucket) != buckets.end())
                        continue;
                    buckets.append(bucket);
                    const PoemIndex::Postings postings = index.postings(a.words[x], b.words[y]);
                    if (postings.count() == 0)
                        continue;
                    // The reader's first guesses say more than its alternatives.
                    const float trust = (a.words[x] == a.first ? 1.0f : alternativeTrust) *
                                        (b.words[y] == b.first ? 1.0f : alternativeTrust);
                    const float weight = trust * std::log(1.0f + float(poems) / float(postings.count()));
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
        const size_t kept =
            std::min(touched.size(), size_t(by == &weighed ? alignedPoems : alignedLongPoems));
        std::partial_sort(touched.begin(), touched.begin() + qsizetype(kept), touched.end(), better);
        for (size_t k = 0; k < kept; ++k)
            if (std::find(chosen.begin(), chosen.end(), touched[k]) == chosen.end())
                chosen.push_back(touched[k]);
    }
    return chosen;
}

// The poems whose text holds the pairs of the reading's first two guesses at two places or more, most
// places first, then the shortest: every poem is read.
std::vector<int> scan(const std::vector<Read> &reading, const PoemIndex &index)
{
    std::vector<QPair<quint32, int>> pairs; // (a << 16 | b, place)
    std::vector<bool> firstWord(size_t(PoemIndex::noWord) + 1, false);
    for (size_t i = 0; i + 1 < reading.size(); ++i)
        for (int x = 0; x < std::min<int>(2, reading[i].words.size()); ++x)
            for (int y = 0; y < std::min<int>(2, reading[i + 1].words.size()); ++y) {
                pairs.push_back({quint32(reading[i].words[x]) << 16 | reading[i + 1].words[y], int(i)});
                firstWord[reading[i].words[x]] = true;
            }
    std::sort(pairs.begin(), pairs.end());
    struct Found {
        int poem, places, length;
    };
    std::vector<Found> found;
    for (int poem = 0; poem < index.poemCount(); ++poem) {
        const int length = index.poemLength(poem);
        quint64 places = 0;
        Word previous = index.poemWord(poem, 0);
        for (int j = 1; j < length; ++j) {
            const Word next = index.poemWord(poem, j);
            if (firstWord[previous]) {
                const quint32 key = quint32(previous) << 16 | next;
                auto it = std::lower_bound(pairs.begin(), pairs.end(), QPair<quint32, int>(key, 0));
                for (; it != pairs.end() && it->first == key; ++it)
                    places |= quint64(1) << (it->second % 64);
            }
            previous = next;
        }
        if (const int count = std::popcount(places); count >= 2)
            found.push_back({poem, count, length});
    }
    const size_t kept = std::min(found.size(), size_t(alignedPoems));
    std::partial_sort(found.begin(), found.begin() + qsizetype(kept), found.end(),
                      [](const Found &a, const Found &b) {
                          return a.places != b.places   ? a.places > b.places
                                 : a.length != b.length ? a.length < b.length
                                                        : a.poem < b.poem;
                      });
    std::vector<int> poems;
    for (size_t k = 0; k < kept; ++k)
        poems.push_back(found[k].poem);
    return poems;
}

// The alignment of a run of the reading against the chosen poem, traced back from its best cell into
// match; counts the characters aligned in each clause.
void traceInto(PoemMatch &match, std::vector<int> &alignedInClause, const std::vector<Read> &reading,
               Span span, const std::vector<Word> &text, const std::vector<QPair<int, int>> &place,
               const PoemIndex &index)
{
    const int n = span.end - span.begin, m = int(text.size());
    const size_t width = size_t(m) + 1;
    std::vector<float> h((size_t(n) + 1) * width, 0.0f);
    auto at = [&](int i, int j) -> float & { return h[size_t(i) * width + size_t(j)]; };
    auto readAt = [&](int i) -> const Read & { return reading[size_t(span.begin + i - 1)]; };
    float best = 0.0f;
    int bestI = 0, bestJ = 0;
    for (int i = 1; i <= n; ++i)
        for (int j = 1; j <= m; ++j) {
            const float v = std::max({0.0f, at(i - 1, j - 1) + stepScore(readAt(i), text[size_t(j - 1)]),
                                      at(i - 1, j) + gapScore, at(i, j - 1) + gapScore});
            at(i, j) = v;
            if (v > best) {
                best = v;
                bestI = i;
                bestJ = j;
            }
        }

    // Reading character i (from 1) set against the poem's character j (from 1).
    const auto align = [&](int i, int j) {
        const float step = stepScore(readAt(i), text[size_t(j - 1)]);
        AlignedCharacter &c = match.characters[span.begin + i - 1];
        c.kind = step == firstScore         ? AlignedCharacter::Same
                 : step == alternativeScore ? AlignedCharacter::Alternative
                                            : AlignedCharacter::Differs;
        c.clause = place[size_t(j - 1)].first;
        c.offset = place[size_t(j - 1)].second;
        c.poemCharacter = index.character(text[size_t(j - 1)]);
        ++alignedInClause[size_t(c.clause)];
    };
    QList<QPair<int, int>> missing;
    int i = bestI, j = bestJ;
    while (i > 0 && j > 0 && at(i, j) > 0.0f) {
        const float v = at(i, j);
        const float step = stepScore(readAt(i), text[size_t(j - 1)]);
        if (v == at(i - 1, j - 1) + step) {
            align(i, j);
            --i;
            --j;
        } else if (v == at(i - 1, j) + gapScore) {
            match.characters[span.begin + i - 1].kind = AlignedCharacter::Extra;
            --i;
        } else {
            missing.prepend(place[size_t(j - 1)]);
            --j;
        }
    }
    // A local alignment leaves out a misread at either end of the passage, which a reader would still
    // set against the poem: characters beside the passage are taken in, one for one, as far as the poem's
    // clause goes on.
    const auto outside = [&](int i) {
        return match.characters[span.begin + i - 1].kind == AlignedCharacter::Outside;
    };
    if (bestI > 0) {
        for (; i > 0 && j > 0 && place[size_t(j - 1)].first == place[size_t(j)].first && outside(i); --i, --j)
            align(i, j);
        for (int k = bestI + 1, l = bestJ + 1;
             k <= n && l <= m && place[size_t(l - 1)].first == place[size_t(l - 2)].first && outside(k);
             ++k, ++l)
            align(k, l);
    }
    match.missing += missing;
}

PoemMatch describe(const std::vector<Read> &reading, const std::vector<Span> &lines, const PoemIndex &index,
                   int poem, Scored scored)
{
    PoemMatch match;
    match.title = index.title(poem);
    match.author = index.author(poem);
    match.dynasty = index.dynasty(poem);
    match.score = scored.score;
    // Each character of the poem as (clause, offset).
    std::vector<QPair<int, int>> place;
    const int first = index.firstClause(poem), last = index.firstClause(poem + 1);
    for (int c = first; c < last; ++c) {
        for (int k = 0; k < index.clauseLength(c); ++k)
            place.push_back({c - first, k});
        match.clauses.append({index.clauseText(c), index.clauseMark(c), false});
    }
    match.characters.resize(qsizetype(reading.size()));
    std::vector<int> alignedInClause(size_t(last - first), 0);
    const std::vector<Word> text = poemText(index, poem);
    if (scored.byLine) {
        for (const Span &line : lines)
            if (alignmentScore(reading, line, text) >= minimumScore)
                traceInto(match, alignedInClause, reading, line, text, place, index);
    } else {
        traceInto(match, alignedInClause, reading, {0, int(reading.size())}, text, place, index);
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

PoemMatch findPoem(const PoemIndex &index, const QList<PoemQueryLine> &lines)
{
    std::vector<Read> reading;
    std::vector<Span> spans;
    for (const PoemQueryLine &line : lines) {
        const int begin = int(reading.size());
        for (const PoemQueryCharacter &character : line) {
            Read read;
            read.unread = character.candidates.isEmpty();
            for (const PoemCandidate &candidate : character.candidates) {
                const Word w = index.word(candidate.character);
                if (&candidate == &character.candidates.front())
                    read.first = w;
                if (w != PoemIndex::noWord &&
                    std::find(read.words.begin(), read.words.end(), w) == read.words.end())
                    read.words.append(w);
            }
            reading.push_back(read);
        }
        if (int(reading.size()) > begin)
            spans.push_back({begin, int(reading.size())});
    }

    PoemMatch none;
    none.characters.resize(qsizetype(reading.size()));
    if (reading.size() < size_t(minimumMatched))
        return none;
    int bestPoem = -1;
    Scored best;
    std::vector<int> aligned;
    auto align = [&](const std::vector<int> &poems) {
        for (const int poem : poems) {
            if (std::find(aligned.begin(), aligned.end(), poem) != aligned.end())
                continue;
            aligned.push_back(poem);
            const Scored scored = scorePoem(reading, spans, poemText(index, poem));
            if (scored.score > best.score ||
                (scored.score == best.score && bestPoem >= 0 && poem < bestPoem)) {
                best = scored;
                bestPoem = poem;
            }
        }
    };
    align(gather(reading, index));
    const float needed = std::max(minimumScore, scorePerReadCharacter * float(reading.size()));
    if (best.score < needed && reading.size() <= scannedReading)
        align(scan(reading, index));
    if (bestPoem < 0 || best.score < needed)
        return none;
    PoemMatch match = describe(reading, spans, index, bestPoem, best);
    const auto matched =
        std::count_if(match.characters.begin(), match.characters.end(), [](const AlignedCharacter &c) {
            return c.kind == AlignedCharacter::Same || c.kind == AlignedCharacter::Alternative;
        });
    if (matched < minimumMatched)
        return none;
    match.found = true;
    return match;
}
