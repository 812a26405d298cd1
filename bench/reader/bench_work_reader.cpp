// The reader of whole works on a 1600 x 1200 quatrain, 4 columns of 7 characters (a held-out poem in
// 衡山毛笔草书, tools/reader/make_works.py --plain, seed 11), laid on paper with grain here: the whole
// reading, the layout alone, a re-decode after a choice, and the memory a reading takes.
#include "core/app_error.h"
#include "reader/language_model.h"
#include "reader/work_layout.h"
#include "reader/work_reader.h"
#include "recognizer/recognizer.h"
#include "support/program_data.h"
#include "support/resident_memory.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <random>
#include <string>

namespace {

// The committed quatrain in dark ink on grainy paper, as a photo of a work would be.
const QImage &quatrain()
{
    static const QImage picture = [] {
        const QImage plain =
            QImage(QStringLiteral(QUILLORY_QUATRAIN)).convertToFormat(QImage::Format_Grayscale8);
        QImage out(plain.size(), QImage::Format_RGB32);
        std::mt19937 random(5);
        std::normal_distribution<double> grain(0, 6);
        for (int y = 0; y < out.height(); ++y) {
            auto *line = reinterpret_cast<QRgb *>(out.scanLine(y));
            for (int x = 0; x < out.width(); ++x) {
                const double level = (plain.constScanLine(y)[x] < 128 ? 30 : 226) + grain(random);
                const int g = std::clamp(int(level), 0, 255);
                line[x] = qRgb(g, g - 6 < 0 ? 0 : g - 6, g - 14 < 0 ? 0 : g - 14);
            }
        }
        return out;
    }();
    return picture;
}

// Peak resident memory of the process so far, in KiB.
long peakKiB()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stol(line.substr(6));
    return -1;
}

void readQuatrain(benchmark::State &state)
{
    const WorkReader reader(embeddedRecognizer(), &embeddedLanguageModel());
    int characters = 0;
    for (auto _ : state) {
        const std::optional<Reading> reading = reader.read(quatrain());
        characters = reading->characterCount();
        benchmark::DoNotOptimize(characters);
    }
    state.counters["characters"] = characters;
}
BENCHMARK(readQuatrain)->Unit(benchmark::kMillisecond)->UseRealTime();

void layoutAlone(benchmark::State &state)
{
    const QImage ink = inkOfPicture(quatrain(), WorkReader::workingSide);
    for (auto _ : state) {
        const InkParts parts = inkParts(ink);
        const InkFrame frame(ink, guessDirection(ink, parts.typicalSize));
        benchmark::DoNotOptimize(findLines(frame, parts.typicalSize).lines.size());
    }
}
BENCHMARK(layoutAlone)->Unit(benchmark::kMillisecond);

void chooseAndRedecode(benchmark::State &state)
{
    const WorkReader reader(embeddedRecognizer(), &embeddedLanguageModel());
    const Reading reading = *reader.read(quatrain());
    for (auto _ : state)
        benchmark::DoNotOptimize(reader.choose(reading, 3, 1).characterCount());
}
BENCHMARK(chooseAndRedecode)->Unit(benchmark::kMillisecond);

// Run alone (--benchmark_filter=readerMemory): the peak is the process's. What reading takes beyond the
// recognizer and the model, which the program holds already when it reads.
void readerMemory(benchmark::State &state)
{
    const WorkReader reader(embeddedRecognizer(), &embeddedLanguageModel());
    quatrain();
    embeddedLanguageModel().lineLogProbability(u"床前明月光");
    const long before = residentKiB();
    std::optional<Reading> kept;
    for (auto _ : state)
        kept = reader.read(quatrain());
    state.counters["growth_MiB"] = (peakKiB() - before) / 1024.0;
    state.counters["held_MiB"] = (residentKiB() - before) / 1024.0;
}
BENCHMARK(readerMemory)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
