#include "reader/poem_index.h"
#include "reader/poem_match.h"

#include "support/resident_memory.h"

#include <QFile>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

namespace {

struct Quatrain {
    QString author, title;
    QStringList lines;
};

const PoemIndex &index()
{
    static const PoemIndex shipped(PoemIndex::embeddedIndex());
    return shipped;
}

// The 300 Tang quatrains of the language model's held-out list: all of them are in the index.
const std::vector<Quatrain> &quatrains()
{
    static const std::vector<Quatrain> poems = [] {
        std::vector<Quatrain> out;
        QFile file(QStringLiteral(QUILLORY_HELD_OUT_POEMS));
        if (!file.open(QIODevice::ReadOnly))
            return out;
        while (!file.atEnd()) {
            const QString row = QString::fromUtf8(file.readLine()).trimmed();
            if (row.startsWith(u'#'))
                continue;
            out.push_back({row.section(u'\t', 1, 1), row.section(u'\t', 2, 2),
                           row.section(u'\t', 3, 3).split(u'，', Qt::SkipEmptyParts)});
        }
        return out;
    }();
    return poems;
}

// What a reader might give: five candidates a character, the right one first four times in five,
// among the other four most of the rest, missing now and then; the others characters of other poems.
QList<PoemQueryLine> noisyReading(const QStringList &lines, std::mt19937 &random)
{
    const auto &all = quatrains();
    auto anyCharacter = [&] {
        const Quatrain &q = all[random() % all.size()];
        const QString line = q.lines[qsizetype(random() % quint32(q.lines.size()))];
        return char32_t(line.toUcs4()[qsizetype(random() % quint32(line.toUcs4().size()))]);
    };
    QList<PoemQueryLine> reading;
    for (const QString &line : lines) {
        PoemQueryLine read;
        for (const char32_t c : line.toUcs4()) {
            PoemQueryCharacter character;
            for (int k = 0; k < 5; ++k)
                character.candidates.append({anyCharacter(), 0.5f / float(k + 1)});
            const quint32 roll = random() % 20;
            if (roll < 16)
                character.candidates[0].character = c;
            else if (roll < 19)
                character.candidates[1 + random() % 4].character = c;
            read.append(character);
        }
        reading.append(read);
    }
    return reading;
}

enum class Reading { Quatrain, LinesReversed, SingleLine, Shuffled, ShuffledLine };

void matchReadings(benchmark::State &state, Reading kind)
{
    const auto &poems = quatrains();
    if (poems.empty()) {
        state.SkipWithError("no held-out poems");
        return;
    }
    std::mt19937 random(28);
    std::vector<QList<PoemQueryLine>> readings;
    for (const Quatrain &q : poems) {
        const bool line = kind == Reading::SingleLine || kind == Reading::ShuffledLine;
        QStringList lines = line ? QStringList{q.lines.value(1)} : q.lines;
        if (kind == Reading::LinesReversed)
            std::reverse(lines.begin(), lines.end());
        if (kind == Reading::Shuffled || kind == Reading::ShuffledLine) {
            QList<uint> codes = lines.join(QString()).toUcs4();
            std::shuffle(codes.begin(), codes.end(), random);
            lines = {QString::fromUcs4(reinterpret_cast<const char32_t *>(codes.constData()), codes.size())};
        }
        readings.push_back(noisyReading(lines, random));
    }
    // How often the poem is named, once over the 300, outside the timing.
    int named = 0, right = 0;
    for (size_t at = 0; at < readings.size(); ++at) {
        const PoemMatch match = findPoem(index(), readings[at]);
        named += match.found;
        right += match.found && match.author == poems[at].author;
    }
    size_t next = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(findPoem(index(), readings[next++ % readings.size()]).score);
    state.counters["named"] = double(named) / double(readings.size());
    state.counters["author_right"] = double(right) / double(readings.size());
}

// A whole quatrain read with misreads, one line a column; its columns read the wrong way; one of its
// lines; its characters shuffled, or those of the line, which is no poem and must not be named.
void quatrain(benchmark::State &state)
{
    matchReadings(state, Reading::Quatrain);
}
BENCHMARK(quatrain)->Unit(benchmark::kMillisecond);

void linesReversed(benchmark::State &state)
{
    matchReadings(state, Reading::LinesReversed);
}
BENCHMARK(linesReversed)->Unit(benchmark::kMillisecond);

void singleLine(benchmark::State &state)
{
    matchReadings(state, Reading::SingleLine);
}
BENCHMARK(singleLine)->Unit(benchmark::kMillisecond);

void shuffledQuatrain(benchmark::State &state)
{
    matchReadings(state, Reading::Shuffled);
}
BENCHMARK(shuffledQuatrain)->Unit(benchmark::kMillisecond);

void shuffledLine(benchmark::State &state)
{
    matchReadings(state, Reading::ShuffledLine);
}
BENCHMARK(shuffledLine)->Unit(benchmark::kMillisecond);

// Reading and checking the embedded index.
void loadEmbedded(benchmark::State &state)
{
    for (auto _ : state) {
        const PoemIndex loaded(PoemIndex::embeddedIndex());
        benchmark::DoNotOptimize(loaded.poemCount());
    }
}
BENCHMARK(loadEmbedded)->Unit(benchmark::kMillisecond);

// The resident memory the index and 300 look-ups add (run alone: --benchmark_filter=memoryGrowth).
void memoryGrowth(benchmark::State &state)
{
    for (auto _ : state) {
        const long before = residentKiB();
        const PoemIndex loaded(PoemIndex::embeddedIndex());
        const long afterLoad = residentKiB();
        std::mt19937 random(3);
        for (const Quatrain &q : quatrains())
            benchmark::DoNotOptimize(findPoem(loaded, noisyReading(q.lines, random)).score);
        const long afterLookUps = residentKiB();
        state.counters["load_MiB"] = double(afterLoad - before) / 1024.0;
        state.counters["total_MiB"] = double(afterLookUps - before) / 1024.0;
    }
}
BENCHMARK(memoryGrowth)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
