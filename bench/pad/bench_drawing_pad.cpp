// From the end of a stroke on the drawing pad to the ten guesses painted, in the real window under the
// offscreen platform: the drawing rendered, the net run, the strip filled and the window repainted.
// Target: a median of 15 ms or less, so that the guesses follow the pen without a felt pause.
//
//   bench_drawing_pad --benchmark_repetitions=15 --benchmark_report_aggregates_only=true
//
// And what the pad costs in memory: run alone, first in its process, since the recognizer stays loaded
// once read:
//
//   bench_drawing_pad --benchmark_filter=padMemory

#include "app/application.h"
#include "pad/drawing_pad.h"
#include "pad/drawing_pad_canvas.h"
#include "pad/drawing_pad_strip.h"
#include "recognizer/recognizer.h"
#include "support/program_data.h"
#include "support/resident_memory.h"
#include "ui/main_window.h"

#include <QAction>
#include <QMouseEvent>

#include <benchmark/benchmark.h>

#include <QResource>

#include <cmath>

namespace {

void sendMouse(QWidget *target, QEvent::Type type, QPointF at)
{
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, at, target->mapToGlobal(at), button, held, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

// A stroke of the given number of points, a wave across the pad.
void drawStroke(QWidget *canvas, int points, int row)
{
    const qreal y = 60 + 40 * row;
    sendMouse(canvas, QEvent::MouseButtonPress, {40, y});
    for (int i = 1; i < points; ++i)
        sendMouse(canvas, QEvent::MouseMove, {40 + 240.0 * i / points, y + 20 * std::sin(i * 0.3)});
}

// The pad already holds range(0) strokes; one more is drawn, untimed, and released, timed, with
// everything the release leaves to paint.
void strokeToGuesses(benchmark::State &state)
{
    MainWindow window;
    window.show();
    window.findChild<QAction *>(QStringLiteral("DrawingPadAction"))->trigger();
    auto *pad = window.findChild<DrawingPad *>();
    DrawingPadCanvas *canvas = pad->canvas();
    for (int s = 0; s < state.range(0); ++s) {
        drawStroke(canvas, 30, s);
        sendMouse(canvas, QEvent::MouseButtonRelease, {280, 60.0 + 40 * s});
    }
    QApplication::processEvents();
    const int row = int(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        drawStroke(canvas, 30, row);
        QApplication::processEvents();
        state.ResumeTiming();

        sendMouse(canvas, QEvent::MouseButtonRelease, {280, 60.0 + 40 * row});
        QApplication::sendPostedEvents(); // the paint of the canvas and the strip, flushed to the screen

        state.PauseTiming();
        if (pad->strip()->entries().size() != DrawingPadStrip::Capacity)
            state.SkipWithError("the strip is not full");
        canvas->undo();
        QApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(strokeToGuesses)->Arg(0)->Arg(3)->Arg(7)->Unit(benchmark::kMillisecond)->UseRealTime();

// The parts of it: the net alone on the pad's drawing, and the drawing rendered.
void recognizeOnly(benchmark::State &state)
{
    DrawingPadCanvas canvas;
    for (int s = 0; s < 4; ++s) {
        drawStroke(&canvas, 30, s);
        sendMouse(&canvas, QEvent::MouseButtonRelease, {280, 60.0 + 40 * s});
    }
    const QImage drawing = canvas.drawing();
    const Recognizer recognizer(Recognizer::embeddedWeights());
    for (auto _ : state)
        benchmark::DoNotOptimize(recognizer.recognize(drawing, 10).constData());
}
BENCHMARK(recognizeOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

void renderDrawing(benchmark::State &state)
{
    DrawingPadCanvas canvas;
    for (int s = 0; s < 8; ++s) {
        drawStroke(&canvas, 30, s);
        sendMouse(&canvas, QEvent::MouseButtonRelease, {280, 60.0 + 40 * s});
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(canvas.drawing().constBits());
}
BENCHMARK(renderDrawing)->Unit(benchmark::kMillisecond)->UseRealTime();

// The strip filled with ten guesses and painted, alternating between two sets so that nothing is reused.
void fillStrip(benchmark::State &state)
{
    QWidget host;
    DrawingPadStrip strip(*characters().index(), &host);
    host.show();
    const QList<int> first = {0, 100, 200, 300, 400, 500, 600, 700, 800, 900};
    const QList<int> second = {50, 150, 250, 350, 450, 550, 650, 750, 850, 950};
    bool flip = false;
    for (auto _ : state) {
        strip.setEntries((flip = !flip) ? first : second);
        strip.repaint();
    }
}
BENCHMARK(fillStrip)->Unit(benchmark::kMillisecond)->UseRealTime();

// Resident memory of the idle window, again after it has idled a while (nothing may have grown), and
// once the pad is open with one stroke recognised; the bound is the weights file plus 10 MB.
void padMemory(benchmark::State &state)
{
    MainWindow window;
    window.show();
    QApplication::processEvents();
    const long idle = residentKiB();
    for (int i = 0; i < 50; ++i)
        QApplication::processEvents();
    const long idleLater = residentKiB();
    long open = 0;
    for (auto _ : state) {
        window.findChild<QAction *>(QStringLiteral("DrawingPadAction"))->trigger();
        DrawingPadCanvas *canvas = window.findChild<DrawingPad *>()->canvas();
        drawStroke(canvas, 30, 1);
        sendMouse(canvas, QEvent::MouseButtonRelease, {280, 100});
        QApplication::processEvents();
        open = residentKiB();
    }
    const double weightsKiB = double(QResource(QStringLiteral(":/recognizer/model.bin")).size()) / 1024;
    state.counters["idle_KiB"] = double(idle);
    state.counters["idle_later_KiB"] = double(idleLater);
    state.counters["pad_open_KiB"] = double(open);
    state.counters["growth_KiB"] = double(open - idle);
    state.counters["bound_KiB"] = weightsKiB + 10 * 1024;
}
BENCHMARK(padMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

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
