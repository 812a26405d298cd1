/*
 * Times the recognizer on ready-made input: ranking one prepared float array, recognizing a
 * synthetic drawing, turning that drawing into net input, extracting ink from a large picture, and
 * constructing a recognizer from its weights. Each benchmark builds its input ahead of its timing
 * loop, so file reading, painting and scaling stay out of the figures. The drawing is the same on
 * every run, which keeps results comparable between builds.
 */
#include "recognizer/recognizer.h"

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QPainterPath>

#include <benchmark/benchmark.h>

namespace {

// Takes the first picture by name, so the choice doesn't depend on directory order. Yields an
// empty vector if there is no picture or it can't be decoded, since a null image has height 0.
std::vector<float> firstGoldenInput()
{
    const QDir golden(QStringLiteral(QUILLORY_RECOGNIZER_DIR "/golden"));
    const QStringList pictures = golden.entryList({QStringLiteral("*.png")}, QDir::Files, QDir::Name);
    if (pictures.isEmpty())
        return {};
    const QImage picture =
        QImage(golden.filePath(pictures.front())).convertToFormat(QImage::Format_Grayscale8);
    std::vector<float> input;
    // Row by row, with ink high and paper low: white 255 gives 0, black 0 gives 1, and grey 51
    // gives 0.8.
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            input.push_back(1.0f - picture.constScanLine(y)[x] / 255.0f);
    return input;
}

// What the drawing pad hands over: a few mouse strokes on a 320 x 320 white canvas.
QImage padDrawing()
{
    QImage image(320, 320, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised pixels, so the fill must come before any stroke.
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::black, 8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawLine(60, 90, 260, 80);
    painter.drawLine(160, 40, 150, 280);
    QPainterPath sweep(QPointF(70, 250));
    sweep.cubicTo(120, 160, 200, 220, 270, 180);
    painter.drawPath(sweep);
    // The round cap turns this single point into a dot 8 pixels across.
    painter.drawPoint(230, 130);
    return image;
}

void forwardPass(benchmark::State &state)
{
    const Recognizer recognizer(Recognizer::embeddedWeights());
    const std::vector<float> input = firstGoldenInput();
    // rank() gets a bare pointer without a length, so the size has to be checked here.
    if (input.size() != size_t(recognizer.inputSize() * recognizer.inputSize())) {
        state.SkipWithError("no golden input");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(recognizer.rank(input.data()));
}
BENCHMARK(forwardPass)->Unit(benchmark::kMillisecond);

void recognizePadDrawing(benchmark::State &state)
{
    const Recognizer recognizer(Recognizer::embeddedWeights());
    const QImage drawing = padDrawing();
    for (auto _ : state)
        benchmark::DoNotOptimize(recognizer.recognize(drawing));
}
BENCHMARK(recognizePadDrawing)->Unit(benchmark::kMillisecond);

void netInputPadDrawing(benchmark::State &state)
{
    const QImage drawing = padDrawing();
    for (auto _ : state)
        benchmark::DoNotOptimize(netInput(drawing, 48));
}
BENCHMARK(netInputPadDrawing)->Unit(benchmark::kMillisecond);

// A phone photo's size: scaled down first, then thresholded and cropped.
void inkFromLargePhoto(benchmark::State &state)
{
    // scaled() ignores the aspect ratio by default: 12.5 times wider but 9.375 times taller, so
    // the 8-pixel pen becomes about 100 by 75.
    QImage photo = padDrawing().scaled(4000, 3000).convertToFormat(QImage::Format_RGB32);
    for (auto _ : state)
        benchmark::DoNotOptimize(inkFromPhoto(photo));
}
BENCHMARK(inkFromLargePhoto)->Unit(benchmark::kMillisecond);

// The first use: reading and dequantising the embedded weights.
void readWeights(benchmark::State &state)
{
    QFile file(QStringLiteral(":/recognizer/model.bin"));
    if (!file.open(QIODevice::ReadOnly)) {
        state.SkipWithError("no embedded weights");
        return;
    }
    const QByteArray weights = file.readAll();
    // A fresh Recognizer is built and destroyed in each pass, so both are timed.
    for (auto _ : state)
        benchmark::DoNotOptimize(Recognizer(weights).inputSize());
}
BENCHMARK(readWeights)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
