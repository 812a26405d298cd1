// Practice sheets for a long text: 300 characters (34 A4 pages) painted into a PDF in memory, as the save
// button does before the file is written. Reports the PDF's size, which grows with every outline drawn.
//
//   bench_sheets --benchmark_repetitions=5 --benchmark_report_aggregates_only=true

#include "index/character_index.h"
#include "sheets/hand.h"
#include "sheets/sheet_writer.h"
#include "support/program_data.h"

#include <QBuffer>
#include <QGuiApplication>

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

// Every 11th charted character, so that the text spans the charts and repeats no outline.
SheetDocument longText(const Hand &hand, SheetGrid grid)
{
    const CharacterIndex &index = *characters().index();
    QStringList characters;
    for (int i = 0; characters.size() < 300; i = (i + 11) % index.size())
        characters << index.at(i).character;
    SheetDocument document;
    document.title = QStringLiteral("练习纸");
    document.options.grid = grid;
    document.rows = sheetRows(characters, &index, hand);
    return document;
}

void sheets300(benchmark::State &state)
{
    const Hand hand = sheetHands(*characters().index()).front();
    const SheetDocument document = longText(hand, state.range(0) ? SheetGrid::Mi : SheetGrid::Tian);
    qint64 bytes = 0;
    for (auto _ : state) {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        if (!paintSheets(&buffer, document, hand))
            state.SkipWithError("the PDF could not be written");
        bytes = buffer.size();
    }
    state.counters["pdf_kib"] = benchmark::Counter(double(bytes) / 1024);
    state.SetLabel(state.range(0) ? "米字格" : "田字格");
}
BENCHMARK(sheets300)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QString error;
    if (!characters().index(&error) || sheetHands(*characters().index()).isEmpty()) {
        std::fprintf(stderr, "bench_sheets: %s\n",
                     qPrintable(error.isEmpty() ? QStringLiteral("no hand") : error));
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
