// Start-up against a bare Qt window that draws one line of Chinese: the time from starting the process
// to its first frame painted, and the resident memory then, the two programs run by turns so that the
// machine's drift touches both alike. Targets: at most 1.3 times the time and 1.25 times the memory.
//
//   bench_startup                      (offscreen; QT_QPA_PLATFORM=xcb under Xvfb for a real X server)

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

namespace {

struct Start {
    double ms = 0;
    double mib = 0;
};

Start startOnce(const QString &program)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!env.contains(QStringLiteral("QT_QPA_PLATFORM")))
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(env);
    QElapsedTimer clock;
    clock.start();
    process.start(program, {});
    Start start;
    if (!process.waitForReadyRead(30000))
        return start;
    start.ms = clock.nsecsElapsed() / 1e6;
    start.mib = process.readLine().trimmed().toDouble() / 1024;
    process.waitForFinished(30000);
    return start;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

void startup(benchmark::State &state)
{
    std::vector<double> ms, refMs, mib, refMib;
    for (auto _ : state) {
        const Start reference = startOnce(QStringLiteral(STARTUP_REFERENCE));
        const Start program = startOnce(QStringLiteral(STARTUP_PROGRAM));
        if (reference.ms == 0 || program.ms == 0) {
            state.SkipWithError("a program did not report its first frame");
            return;
        }
        state.SetIterationTime(program.ms / 1000);
        ms.push_back(program.ms);
        refMs.push_back(reference.ms);
        mib.push_back(program.mib);
        refMib.push_back(reference.mib);
    }
    state.counters["ms"] = median(ms);
    state.counters["reference_ms"] = median(refMs);
    state.counters["time_ratio"] = median(ms) / median(refMs);
    state.counters["MiB"] = median(mib);
    state.counters["reference_MiB"] = median(refMib);
    state.counters["memory_ratio"] = median(mib) / median(refMib);
}
BENCHMARK(startup)->UseManualTime()->Iterations(31)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
