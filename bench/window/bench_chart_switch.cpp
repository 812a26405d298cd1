// From a letter's selection to the chart painted, in the real window under the offscreen platform, in
// either chart set and beside the same switch done with Qt's own QImage::loadFromData; from a switch of the
// chart set to the chart painted; and the peak memory of a sweep through all 22 charts against the
// window's idle footprint, in one set and switching between both; and a chart drawn sharp for a screen at
// a scale factor of 2, which the chart widget does on a thread of its own after the switch.
//
//   bench_chart_switch --benchmark_repetitions=15 --benchmark_report_aggregates_only=true
//   bench_chart_switch --benchmark_filter=Sweep      (alone: peak memory is per process)

#include "app/application.h"
#include "charts/chart_catalogue.h"
#include "charts/sharp_chart.h"
#include "png/pixel_buffers.h"
#include "support/resident_memory.h"
#include "ui/chart_page.h"
#include "ui/main_window.h"
#include "viewer/chart_view.h"
#include "viewer/chart_widget.h"
#include "viewer/letter_list.h"

#include <QResource>
#include <benchmark/benchmark.h>
#include <sys/resource.h>

namespace {

MainWindow *window()
{
    static MainWindow *form = [] {
        auto *w = new MainWindow;
        w->show();
        QCoreApplication::processEvents();
        return w;
    }();
    return form;
}

LetterList *list()
{
    return window()->findChild<LetterList *>(QStringLiteral("letterList"));
}
ChartView *view()
{
    return window()->findChild<ChartView *>(QStringLiteral("chartView"));
}
ChartWidget *image()
{
    return window()->findChild<ChartWidget *>(QStringLiteral("chartImage"));
}

// Paints the visible part of the chart view now, as the next frame would.
void paintNow()
{
    view()->viewport()->repaint();
}

int rowOf(const char *letter)
{
    return int(chartLetters().indexOf(QString::fromLatin1(letter)));
}

void BM_SelectToPaint_Z(benchmark::State &state, const char *set)
{
    window()->chartPage()->showChartSet(QString::fromLatin1(set));
    for (auto _ : state) {
        state.PauseTiming();
        list()->setCurrentRow(rowOf("Y"));
        paintNow();
        state.ResumeTiming();
        list()->setCurrentRow(rowOf("Z"));
        paintNow();
    }
    if (image()->image().height() != 2015 || window()->chartPage()->shownChartSet() != QLatin1String(set))
        state.SkipWithError("chart Z of the set was not shown");
}

// From the choice of the other chart set to chart Z painted in it; the set named is the one switched to.
void BM_SetSwitchToPaint_Z(benchmark::State &state, const char *set)
{
    const QString to = QString::fromLatin1(set);
    const QString from = to == defaultChartSet() ? chartSets().value(1) : defaultChartSet();
    list()->setCurrentRow(rowOf("Z"));
    for (auto _ : state) {
        state.PauseTiming();
        window()->chartPage()->showChartSet(from);
        paintNow();
        state.ResumeTiming();
        window()->chartPage()->showChartSet(to);
        paintNow();
    }
    if (image()->image().height() != 2015 || window()->chartPage()->shownChartSet() != to)
        state.SkipWithError("chart Z of the set was not shown");
}

// The same switch with Qt's stock decoder in place of ours.
void BM_SelectToPaint_Z_QtLoader(benchmark::State &state)
{
    const QByteArray bytes = chartResourceBytes(chartResourceName(22));
    const QByteArray other = chartResourceBytes(chartResourceName(21));
    for (auto _ : state) {
        state.PauseTiming();
        image()->setImage(QImage::fromData(other));
        paintNow();
        state.ResumeTiming();
        image()->setImage(QImage::fromData(bytes));
        paintNow();
    }
}

long peakKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Peak resident memory while the window shows every chart in turn, against the idle window plus two
// decoded charts (the one shown and its successor) plus all compressed chart bytes.
void BM_Sweep_PeakMemory(benchmark::State &state)
{
    list()->setCurrentRow(rowOf("A"));
    paintNow();
    const long idle = residentKiB();
    const long peakBefore = peakKiB();
    qint64 compressed = 0;
    for (int n = 1; n <= ChartCount; ++n)
        compressed += chartResourceBytes(chartResourceName(n)).size();
    const double largestDecodedKiB = 692.0 * 2015 * 4 / 1024;

    for (auto _ : state) {
        for (int row = 0; row < ChartCount; ++row) {
            list()->setCurrentRow(row);
            paintNow();
        }
    }
    state.counters["idle_KiB"] = double(idle);
    state.counters["peak_KiB"] = double(peakKiB());
    state.counters["peak_before_KiB"] = double(peakBefore);
    state.counters["bound_KiB"] = double(idle) + 2 * largestDecodedKiB + double(compressed) / 1024;
}

// The same sweep showing every chart in both sets in turn: still no more than two decoded charts at once.
void BM_Sweep_BothSets_PeakMemory(benchmark::State &state)
{
    window()->chartPage()->showChartSet(defaultChartSet());
    list()->setCurrentRow(rowOf("A"));
    paintNow();
    const long idle = residentKiB();
    const long peakBefore = peakKiB();
    qint64 compressed = 0;
    for (const QString &set : chartSets()) {
        for (int n = 1; n <= ChartCount; ++n)
            compressed += chartResourceBytes(set, chartResourceName(n)).size();
    }
    const double largestDecodedKiB = 692.0 * 2015 * 4 / 1024;
    PixelBuffers::resetPeak();

    for (auto _ : state) {
        for (int row = 0; row < ChartCount; ++row) {
            list()->setCurrentRow(row);
            paintNow();
            for (const QString &set : chartSets()) {
                window()->chartPage()->showChartSet(set);
                paintNow();
            }
        }
    }
    state.counters["idle_KiB"] = double(idle);
    state.counters["peak_KiB"] = double(peakKiB());
    state.counters["peak_before_KiB"] = double(peakBefore);
    state.counters["bound_KiB"] = double(idle) + 2 * largestDecodedKiB + double(compressed) / 1024;
    state.counters["decoded_charts_peak"] = double(PixelBuffers::peakMappedBlocks());
}

// A chart drawn from the fonts' outlines at scale 2: from the switch, the time until the magnified chart
// on a scaled screen gives way to the sharp one. Z is the largest chart, E the smallest.
void BM_SharpChart(benchmark::State &state, const char *set, int chart)
{
    QImage sharp;
    for (auto _ : state) {
        sharp = paintSharpChart(QString::fromLatin1(set), chart, 2);
        benchmark::DoNotOptimize(sharp.constBits());
    }
    state.counters["image_KiB"] = double(sharp.sizeInBytes()) / 1024;
}

} // namespace

BENCHMARK_CAPTURE(BM_SharpChart, Z_liu_jian_mao_cao, "liu-jian-mao-cao", 22)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SharpChart, Z_kouzan_sousyo, "kouzan-sousyo", 22)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SharpChart, E_liu_jian_mao_cao, "liu-jian-mao-cao", 5)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SelectToPaint_Z, liu_jian_mao_cao, "liu-jian-mao-cao")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SelectToPaint_Z, kouzan_sousyo, "kouzan-sousyo")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SetSwitchToPaint_Z, to_kouzan_sousyo, "kouzan-sousyo")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SetSwitchToPaint_Z, to_liu_jian_mao_cao, "liu-jian-mao-cao")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SelectToPaint_Z_QtLoader)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sweep_PeakMemory)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Sweep_BothSets_PeakMemory)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    Application app(argc, argv);
    app.setTitle(QStringLiteral("Quillory"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
