#include "reader/language_model.h"

#include <QFile>

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace {

const LanguageModel &model()
{
    static const LanguageModel shipped(LanguageModel::embeddedModel());
    return shipped;
}

// The held-out quatrains' lines as words, each line from its start: what a reading is scored on.
std::vector<std::vector<LanguageModel::Word>> heldOutLines()
{
    std::vector<std::vector<LanguageModel::Word>> lines;
    QFile file(QStringLiteral(QUILLORY_HELD_OUT_POEMS));
    if (!file.open(QIODevice::ReadOnly))
        return lines;
    while (!file.atEnd()) {
        const QString row = QString::fromUtf8(file.readLine()).trimmed();
        if (row.startsWith(u'#'))
            continue;
        for (const QString &line : row.section(u'\t', 3, 3).split(u'，', Qt::SkipEmptyParts)) {
            std::vector<LanguageModel::Word> words;
            for (const char32_t c : line.toUcs4())
                words.push_back(model().word(c));
            lines.push_back(std::move(words));
        }
    }
    return lines;
}

// Every character of the held-out poems in its context: trigrams found, and back-offs once or twice.
void lookUpHeldOut(benchmark::State &state)
{
    const auto lines = heldOutLines();
    if (lines.empty()) {
        state.SkipWithError("no held-out poems");
        return;
    }
    qint64 lookUps = 0;
    for (auto _ : state) {
        float sum = 0;
        for (const auto &line : lines) {
            LanguageModel::Word a = LanguageModel::sentenceStart, b = LanguageModel::sentenceStart;
            for (const LanguageModel::Word c : line) {
                sum += model().logProbability(a, b, c);
                a = b;
                b = c;
            }
            lookUps += qint64(line.size());
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(lookUps);
}
BENCHMARK(lookUpHeldOut)->Unit(benchmark::kMicrosecond);

// Random words: contexts the model has mostly never seen, and tables read all over (cache misses).
void lookUpRandom(benchmark::State &state)
{
    std::mt19937 random(7);
    std::vector<LanguageModel::Word> words(3 * 4096);
    for (auto &w : words)
        w = LanguageModel::Word(3 + random() % (model().vocabularySize() - 3));
    qint64 lookUps = 0;
    for (auto _ : state) {
        float sum = 0;
        for (size_t i = 0; i < words.size(); i += 3)
            sum += model().logProbability(words[i], words[i + 1], words[i + 2]);
        lookUps += qint64(words.size() / 3);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(lookUps);
}
BENCHMARK(lookUpRandom)->Unit(benchmark::kMicrosecond);

// What a lattice search over a quatrain asks at most: 28 positions, ten candidates each, every pair of
// the two before: 28 x 10 x 10 x 10 look-ups.
void quatrainLattice(benchmark::State &state)
{
    const auto lines = heldOutLines();
    if (lines.size() < 4) {
        state.SkipWithError("no held-out poems");
        return;
    }
    // The candidates of a position: its own character and nine others of the poems.
    std::mt19937 random(28);
    std::vector<std::vector<LanguageModel::Word>> candidates;
    for (size_t l = 0; l < 4; ++l)
        for (const LanguageModel::Word w : lines[l]) {
            std::vector<LanguageModel::Word> here{w};
            while (here.size() < 10) {
                const auto &other = lines[random() % lines.size()];
                here.push_back(other[random() % other.size()]);
            }
            candidates.push_back(std::move(here));
        }
    for (auto _ : state) {
        float best = -1e30f;
        for (size_t p = 2; p < candidates.size(); ++p)
            for (const auto a : candidates[p - 2])
                for (const auto b : candidates[p - 1])
                    for (const auto c : candidates[p])
                        best = std::max(best, model().logProbability(a, b, c));
        benchmark::DoNotOptimize(best);
    }
    state.counters["lookUps"] = double((candidates.size() - 2) * 1000);
}
BENCHMARK(quatrainLattice)->Unit(benchmark::kMillisecond);

// Reading the embedded model: every table checked, nothing copied.
void loadEmbedded(benchmark::State &state)
{
    for (auto _ : state) {
        const LanguageModel loaded(LanguageModel::embeddedModel());
        benchmark::DoNotOptimize(loaded.vocabularySize());
    }
}
BENCHMARK(loadEmbedded)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
