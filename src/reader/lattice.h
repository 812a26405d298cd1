#pragma once

#include "reader/language_model.h"

#include <vector>

// The candidate characters of a work: an edge from one cut to a later one for each run of pieces that
// may be a character, each with the characters it may be and their scores without the language model
// (recognizer, shape, the bonus per character). Cuts run through every line in reading order; no edge
// crosses a line's end.
class Lattice {
public:
    struct Choice {
        LanguageModel::Word word = LanguageModel::unknown;
        float score = 0; // log-likelihood, higher is better
    };
    struct Edge {
        int from = 0;
        int to = 0; // > from
        std::vector<Choice> choices;
    };
    struct Step {
        int edge = 0;
        int choice = 0;
        friend bool operator==(const Step &, const Step &) = default;
    };

    explicit Lattice(int cuts) : m_cuts(cuts) {}
    int cuts() const { return m_cuts; }
    void add(Edge edge) { m_edges.push_back(std::move(edge)); }
    const std::vector<Edge> &edges() const { return m_edges; }

    // The best path from cut 0 to the last cut: the edges' scores plus `languageWeight` times the
    // model's log-probability of the characters, where a clause may end before any character (the works
    // carry no punctuation) and the last need not end one (a picture may hold part of a poem); a beam
    // of `beamWidth` contexts at each cut. Without a model, the edges'
    // scores alone, searched exactly. Empty when no path reaches the end.
    std::vector<Step> bestPath(const LanguageModel *model, float languageWeight, int beamWidth) const;

private:
    int m_cuts = 0;
    std::vector<Edge> m_edges;
};
