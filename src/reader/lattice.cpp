// Beam search over the lattice: a hypothesis is a path to a cut with its last two characters, which
// is all a trigram model needs; hypotheses with the same two are recombined (Viterbi), the best few
// kept at each cut.
#include "lattice.h"

#include <algorithm>
#include <limits>

namespace {

using Word = LanguageModel::Word;

struct Hypothesis {
    double score = 0;
    Word a = LanguageModel::sentenceStart;
    Word b = LanguageModel::sentenceStart;
    int previous = -1; // index in the pruned beam of the edge's start
    int edge = -1;
    int choice = -1;
};

} // namespace

std::vector<Lattice::Step> Lattice::bestPath(const LanguageModel *model, float languageWeight,
                                             int beamWidth) const
{
    if (m_cuts < 1)
        return {};
    beamWidth = std::max(1, beamWidth);
    std::vector<std::vector<int>> leaving(size_t(m_cuts) + 1);
    for (size_t e = 0; e < m_edges.size(); ++e)
        if (m_edges[e].from >= 0 && m_edges[e].to > m_edges[e].from && m_edges[e].to <= m_cuts)
            leaving[size_t(m_edges[e].from)].push_back(int(e));

    std::vector<std::vector<Hypothesis>> beams(size_t(m_cuts) + 1);
    beams[0].push_back({});
    for (int cut = 0; cut <= m_cuts; ++cut) {
        std::vector<Hypothesis> &beam = beams[size_t(cut)];
        std::stable_sort(beam.begin(), beam.end(),
                         [](const Hypothesis &x, const Hypothesis &y) { return x.score > y.score; });
        // Recombine: of the hypotheses with the same context only the best can lead to the best path.
        std::vector<Hypothesis> kept;
        for (const Hypothesis &h : beam) {
            if (int(kept.size()) >= beamWidth)
                break;
            const bool seen = std::any_of(kept.begin(), kept.end(),
                                          [&](const Hypothesis &k) { return k.a == h.a && k.b == h.b; });
            if (!seen)
                kept.push_back(h);
        }
        beam.swap(kept);
        if (cut == m_cuts)
            break;
        for (int index = 0; index < int(beam.size()); ++index) {
            const Hypothesis &h = beam[size_t(index)];
            for (int e : leaving[size_t(cut)]) {
                const Edge &edge = m_edges[size_t(e)];
                std::vector<Hypothesis> &next = beams[size_t(edge.to)];
                for (int c = 0; c < int(edge.choices.size()); ++c) {
                    const Choice &choice = edge.choices[size_t(c)];
                    Hypothesis on{h.score + choice.score, h.b, choice.word, index, e, c};
                    if (!model) {
                        on.a = on.b = LanguageModel::sentenceStart;
                        next.push_back(on);
                        continue;
                    }
                    on.score += languageWeight * double(model->logProbability(h.a, h.b, choice.word));
                    next.push_back(on);
                    if (h.b != LanguageModel::sentenceStart) {
                        // The clause ends before this character, which starts the next.
                        const double ended =
                            double(model->logProbability(h.a, h.b, LanguageModel::sentenceEnd)) +
                            double(model->logProbability(LanguageModel::sentenceStart,
                                                         LanguageModel::sentenceStart, choice.word));
                        next.push_back({h.score + choice.score + languageWeight * ended,
                                        LanguageModel::sentenceStart, choice.word, index, e, c});
                    }
                }
            }
        }
        // The beams behind are no longer extended; their hypotheses are kept only for the way back.
    }

    const std::vector<Hypothesis> &last = beams[size_t(m_cuts)];
    if (last.empty())
        return {};
    int best = -1;
    double bestScore = -std::numeric_limits<double>::infinity();
    for (int i = 0; i < int(last.size()); ++i) {
        const double score = last[size_t(i)].score;
        if (score > bestScore) {
            bestScore = score;
            best = i;
        }
    }
    std::vector<Step> path;
    int cut = m_cuts;
    for (int i = best; cut > 0;) {
        const Hypothesis &h = beams[size_t(cut)][size_t(i)];
        path.push_back({h.edge, h.choice});
        cut = m_edges[size_t(h.edge)].from;
        i = h.previous;
    }
    std::reverse(path.begin(), path.end());
    return path;
}
