// Decode time of every chart with our reader (as the program runs it, and in one thread) beside Qt's own
// QImage::loadFromData on the same bytes, and a sweep through all charts the way the window switches them
// (the shown chart is released only once the next one is decoded).
//
//   bench_decode --benchmark_repetitions=15 --benchmark_report_aggregates_only=true

#include "png/png_chunks.h"
#include "png/png_decoder.h"
#include "png/png_inflate.h"
#include "png/png_unfilter.h"

#include <QFile>
#include <QImage>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int chartCount = 22;

std::vector<QByteArray> loadCharts()
{
    std::vector<QByteArray> charts;
    for (int n = 1; n <= chartCount; ++n) {
        QFile file(QStringLiteral(QUILLORY_CHARTS_DIR "/PNGIMAGE_%1.png").arg(n));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        charts.push_back(file.readAll());
    }
    return charts;
}

const std::vector<QByteArray> &charts()
{
    static const std::vector<QByteArray> all = loadCharts();
    return all;
}

// As the program decodes its charts: in parts, a thread a processor core.
QImage decodeOurs(const QByteArray &data, benchmark::State &state)
{
    PngResult result = decodePng(data, 0);
    if (!result)
        state.SkipWithError(result.error.toUtf8().constData());
    return std::move(result.image);
}

QImage decodeOursOneThread(const QByteArray &data, benchmark::State &state)
{
    PngResult result = decodePng(data, 1);
    if (!result)
        state.SkipWithError(result.error.toUtf8().constData());
    return std::move(result.image);
}

QImage decodeQt(const QByteArray &data, benchmark::State &state)
{
    QImage image;
    if (!image.loadFromData(data))
        state.SkipWithError("QImage::loadFromData failed");
    return image;
}

template <QImage (*decode)(const QByteArray &, benchmark::State &)> void decodeChart(benchmark::State &state)
{
    const QByteArray &data = charts().at(size_t(state.range(0) - 1));
    qint64 pixelBytes = 0;
    for (auto _ : state) {
        const QImage image = decode(data, state);
        benchmark::DoNotOptimize(image.constBits());
        pixelBytes = image.sizeInBytes();
    }
    state.SetBytesProcessed(state.iterations() * pixelBytes);
    state.counters["file_bytes"] = double(data.size());
}

template <QImage (*decode)(const QByteArray &, benchmark::State &)> void sweep(benchmark::State &state)
{
    QImage shown;
    for (auto _ : state) {
        for (const QByteArray &data : charts()) {
            QImage next = decode(data, state);
            benchmark::DoNotOptimize(next.constBits());
            shown = std::move(next);
        }
    }
}

// The stages of our reader on one chart, to see where the time goes: inflating, undoing the filters
// (with the copy of the raw rows it needs to start afresh), and a plain copy of the decoded bytes, the
// floor of any decoder that writes the image once.
struct Stages {
    PngChunks png;
    QByteArray stream;
    std::vector<unsigned char> raw;
    std::vector<unsigned char> work;

    explicit Stages(const QByteArray &data)
    {
        readPngChunks(data, png);
        for (const QByteArrayView part : png.imageData)
            stream += part;
        raw.resize(size_t(png.header.height) * (size_t(png.header.width) * 4 + 1));
        work.resize(raw.size());
        inflatePngData(stream, raw.data(), qsizetype(raw.size()));
    }
};

void stageInflate(benchmark::State &state)
{
    Stages stages(charts().at(size_t(state.range(0) - 1)));
    for (auto _ : state) {
        const QString error =
            inflatePngData(stages.stream, stages.work.data(), qsizetype(stages.work.size()));
        benchmark::DoNotOptimize(error);
    }
}

void stageUnfilter(benchmark::State &state, RgbaRowFunction unfilter)
{
    Stages stages(charts().at(size_t(state.range(0) - 1)));
    const size_t width = stages.png.header.width;
    const std::vector<unsigned char> zeros(width * 4);
    for (auto _ : state) {
        memcpy(stages.work.data(), stages.raw.data(), stages.raw.size());
        unsigned char *pixels = stages.work.data();
        quint32 all = ~0u;
        for (size_t y = 0; y < stages.png.header.height; ++y) {
            unsigned char *dst = pixels + y * width * 4;
            const unsigned char *src = pixels + y * (width * 4 + 1);
            all &= unfilter(src[0], src + 1, y ? dst - width * 4 : zeros.data(), dst, width);
        }
        benchmark::DoNotOptimize(all);
    }
}

void stageCopy(benchmark::State &state)
{
    Stages stages(charts().at(size_t(state.range(0) - 1)));
    const size_t size = size_t(stages.png.header.width) * stages.png.header.height * 4;
    for (auto _ : state) {
        memcpy(stages.work.data(), stages.raw.data(), size);
        benchmark::ClobberMemory();
    }
}

} // namespace

int main(int argc, char **argv)
{
    if (charts().size() != chartCount) {
        fprintf(stderr, "bench_decode: cannot read the charts from %s\n", QUILLORY_CHARTS_DIR);
        return 1;
    }
    // On a shared machine the fastest repetition shows the code with the least interference; medians stay
    // the figure that counts.
    const auto add = [](const char *name, auto function) {
        return benchmark::RegisterBenchmark(name, function)
            ->Unit(benchmark::kMillisecond)
            ->ComputeStatistics(
                "min", [](const std::vector<double> &v) { return *std::min_element(v.begin(), v.end()); });
    };
    for (int n = 1; n <= chartCount; ++n) {
        add("decode/ours", decodeChart<decodeOurs>)->Arg(n);
        add("decode/qt", decodeChart<decodeQt>)->Arg(n);
    }
    add("decode/ours_one_thread", decodeChart<decodeOursOneThread>)->Arg(chartCount);
    add("stage/inflate", stageInflate)->Arg(chartCount);
    for (const RgbaRowVariant &variant : rgbaRowVariants()) {
        const std::string name = std::string("stage/unfilter_") + variant.name;
        add(name.c_str(), [variant](benchmark::State &state) {
            stageUnfilter(state, variant.unfilter);
        })->Arg(chartCount);
    }
    add("stage/copy", stageCopy)->Arg(chartCount);
    add("sweep/ours", sweep<decodeOurs>);
    add("sweep/qt", sweep<decodeQt>);

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
