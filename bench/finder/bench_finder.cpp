// What the finder does on each key press and each double-click, on the tables the program carries:
// matching what is typed, and finding the pair under a point. Both must answer far below a millisecond.
//
//   bench_finder --benchmark_repetitions=5 --benchmark_report_aggregates_only=true

#include "index/character_index.h"
#include "index/character_matcher.h"
#include "support/program_data.h"

#include <QFile>

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

// What users type, from the cheapest answer to the longest list.
const char *const queries[] = {"鹰", "書", "草書", "龘", "ying1", "yīng", "lv", "cao", "zh", "s"};

void match(benchmark::State &state)
{
    const CharacterMatcher &matcher = *characters().matcher();
    const QString query = QString::fromUtf8(queries[state.range(0)]);
    for (auto _ : state) {
        const FinderResult result = matcher.match(query);
        benchmark::DoNotOptimize(result.matches.constData());
    }
    const qsizetype found = matcher.match(query).matches.size();
    state.SetLabel(std::string(queries[state.range(0)]) + ": " + std::to_string(found) + " matches");
}
BENCHMARK(match)->DenseRange(0, std::size(queries) - 1)->Unit(benchmark::kMicrosecond);

// A double-click on the last pair of the longest chart: the hit test walks the whole chart.
void hitTest(benchmark::State &state)
{
    const CharacterIndex &index = *characters().index();
    int last = 0;
    for (int i = 0; i < index.size(); ++i)
        if (index.at(i).chart == 22)
            last = i;
    const QPoint point = index.at(last).cursive.center();
    for (auto _ : state)
        benchmark::DoNotOptimize(index.entryAt(22, point));
}
BENCHMARK(hitTest)->Unit(benchmark::kMicrosecond);

// Reading the tables and building the matcher, once per run on the first Ctrl+F.
void loadTables(benchmark::State &state)
{
    const auto read = [](const char *path) {
        QFile file(QString::fromLatin1(path));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    const QByteArray indexTable = read(":/finder/charts/index.tsv");
    const QByteArray readingsTable = read(":/finder/charts/readings.tsv");
    for (auto _ : state) {
        const CharacterIndex index(indexTable, readingsTable);
        const CharacterMatcher matcher(index);
        benchmark::DoNotOptimize(&matcher);
    }
}
BENCHMARK(loadTables)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QString error;
    if (!characters().matcher(&error)) {
        std::fprintf(stderr, "bench_finder: %s\n", qPrintable(error));
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
