#include "forward_pass.h"

#include <Eigen/Core>

// Every x86-64 processor has SSE2.
#if defined(__SSE2__) || defined(_M_X64)
#define RECOGNIZER_SSE2 1
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cstring>

namespace {

using RowMatrix = Eigen::Matrix<float, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>;
using ConstRowMap = Eigen::Map<const RowMatrix>;
using StridedRowMap = Eigen::Map<RowMatrix, Eigen::Unaligned, Eigen::OuterStride<>>;

// Each channel's 3x3 neighbourhoods for the picture rows [top, bottom), zero outside: row (channel, ky,
// kx), column (y - top, x).
void unfold(const float *in, int channels, int height, int width, int top, int bottom, float *columns)
{
    const int plane = height * width;
    const int band = (bottom - top) * width;
    for (int c = 0; c < channels; ++c) {
        const float *source = in + size_t(c) * plane;
        for (int ky = 0; ky < 3; ++ky) {
            for (int kx = 0; kx < 3; ++kx) {
                float *row = columns + (size_t(c) * 9 + ky * 3 + kx) * band;
                const int dx = kx - 1;
                for (int y = top; y < bottom; ++y) {
                    float *out = row + size_t(y - top) * width;
                    const int sy = y + ky - 1;
                    if (sy < 0 || sy >= height) {
                        std::fill(out, out + width, 0.0f);
                        continue;
                    }
                    const float *line = source + size_t(sy) * width;
                    // The columns that read inside the picture, then the zero edge.
                    const int x0 = std::max(0, -dx), x1 = std::min(width, width - dx);
                    std::fill(out, out + x0, 0.0f);
                    if (x1 > x0)
                        std::memcpy(out + x0, line + x0 + dx, sizeof(float) * size_t(x1 - x0));
                    std::fill(out + std::max(x0, x1), out + width, 0.0f);
                }
            }
        }
    }
}

void maxPool(const float *in, int channels, int height, int width, float *out)
{
    const int oh = height / 2, ow = width / 2;
    for (int c = 0; c < channels; ++c) {
        const float *plane = in + size_t(c) * height * width;
        float *target = out + size_t(c) * oh * ow;
        for (int y = 0; y < oh; ++y) {
            const float *a = plane + size_t(2 * y) * width;
            const float *b = a + width;
            for (int x = 0; x < ow; ++x)
                target[y * ow + x] =
                    std::max(std::max(a[2 * x], a[2 * x + 1]), std::max(b[2 * x], b[2 * x + 1]));
        }
    }
}

// The dot product of one row of 8-bit weights with the layer's input.
float dot(const qint8 *row, const float *in, int count)
{
    int i = 0;
    float sum = 0;
#if RECOGNIZER_SSE2
    __m128 low = _mm_setzero_ps(), high = _mm_setzero_ps();
    for (; i + 8 <= count; i += 8) {
        const __m128i bytes = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(row + i));
        // Each byte widened with its sign: into the high half of a 16-bit lane, shifted down, and again.
        const __m128i words = _mm_srai_epi16(_mm_unpacklo_epi8(bytes, bytes), 8);
        const __m128i first = _mm_srai_epi32(_mm_unpacklo_epi16(words, words), 16);
        const __m128i second = _mm_srai_epi32(_mm_unpackhi_epi16(words, words), 16);
        low = _mm_add_ps(low, _mm_mul_ps(_mm_cvtepi32_ps(first), _mm_loadu_ps(in + i)));
        high = _mm_add_ps(high, _mm_mul_ps(_mm_cvtepi32_ps(second), _mm_loadu_ps(in + i + 4)));
    }
    alignas(16) float lanes[4];
    _mm_store_ps(lanes, _mm_add_ps(low, high));
    sum = (lanes[0] + lanes[1]) + (lanes[2] + lanes[3]);
#endif
    for (; i < count; ++i)
        sum += float(row[i]) * in[i];
    return sum;
}

// out = scale * (q . in) + bias per output, rectified for a hidden layer.
void denseLayer(const NetLayer &layer, const float *in, float *out)
{
    for (int o = 0; o < layer.outputs; ++o) {
        const qint8 *row = layer.quantised + size_t(o) * size_t(layer.channels);
        const float value = dot(row, in, layer.channels) * layer.scale[size_t(o)] + layer.bias[size_t(o)];
        out[o] = layer.kind == NetLayer::Dense ? std::max(value, 0.0f) : value;
    }
}

// Convolution weights are widened to floats this many outputs at a time, so that the net's weights
// stay in 8 bits and only one block of them is ever held in floats.
constexpr int outputBlock = 32;
// The input is unfolded a band of rows at a time, at most this many values (and at least one row).
constexpr size_t bandValues = 64 * 1024;

int bandRows(const NetLayer &layer)
{
    const size_t row = size_t(layer.channels) * 9 * layer.width;
    return int(std::clamp<size_t>(bandValues / row, 1, size_t(layer.height)));
}

void widen(const qint8 *in, size_t count, float *out)
{
    for (size_t i = 0; i < count; ++i)
        out[i] = float(in[i]);
}

struct Scratch {
    // Aligned for the vector loads of the matrix products.
    std::vector<float, Eigen::aligned_allocator<float>> a, b, columns, block;
};

} // namespace

ForwardPass::ForwardPass(std::vector<NetLayer> layers) : m_layers(std::move(layers))
{
    if (m_layers.empty())
        return;
    m_inputSize = m_layers.front().height;
    for (const NetLayer &layer : m_layers) {
        const size_t plane = size_t(layer.height) * layer.width;
        m_maxValues = std::max(m_maxValues, size_t(layer.channels) * plane);
        if (layer.outputs)
            m_maxValues = std::max(m_maxValues, size_t(layer.outputs) * plane);
        if (layer.kind == NetLayer::Convolution) {
            m_maxColumns = std::max(m_maxColumns, size_t(layer.channels) * 9 * bandRows(layer) * layer.width);
            m_maxBlock =
                std::max(m_maxBlock, size_t(std::min(layer.outputs, outputBlock)) * layer.channels * 9);
        }
        m_outputs = layer.outputs ? layer.outputs : layer.channels;
    }
}

void ForwardPass::run(const float *input, float *scores) const
{
    thread_local Scratch scratch;
    // Grows to the largest net run on this thread and stays: no allocation on later runs.
    if (scratch.a.size() < m_maxValues) {
        scratch.a.resize(m_maxValues);
        scratch.b.resize(m_maxValues);
    }
    if (scratch.columns.size() < m_maxColumns)
        scratch.columns.resize(m_maxColumns);
    if (scratch.block.size() < m_maxBlock)
        scratch.block.resize(m_maxBlock);
    float *current = scratch.a.data();
    float *next = scratch.b.data();
    std::copy(input, input + size_t(m_inputSize) * m_inputSize, current);

    for (const NetLayer &layer : m_layers) {
        const int plane = layer.height * layer.width;
        switch (layer.kind) {
        case NetLayer::Convolution: {
            const int depth = layer.channels * 9;
            const int rowsPerBand = bandRows(layer);
            for (int top = 0; top < layer.height; top += rowsPerBand) {
                const int bottom = std::min(layer.height, top + rowsPerBand);
                const int band = (bottom - top) * layer.width;
                unfold(current, layer.channels, layer.height, layer.width, top, bottom,
                       scratch.columns.data());
                const ConstRowMap columns(scratch.columns.data(), depth, band);
                for (int first = 0; first < layer.outputs; first += outputBlock) {
                    const int rows = std::min(outputBlock, layer.outputs - first);
                    widen(layer.quantised + size_t(first) * depth, size_t(rows) * depth,
                          scratch.block.data());
                    const ConstRowMap weights(scratch.block.data(), rows, depth);
                    // This band of these outputs' planes.
                    StridedRowMap out(next + size_t(first) * plane + size_t(top) * layer.width, rows, band,
                                      Eigen::OuterStride<>(plane));
                    out.noalias() = weights * columns;
                    // The scale of each output applied to its sums, then its bias and the rectifier.
                    for (int r = 0; r < rows; ++r) {
                        const float scale = layer.scale[size_t(first + r)];
                        const float bias = layer.bias[size_t(first + r)];
                        out.row(r) = (out.row(r).array() * scale + bias).cwiseMax(0.0f);
                    }
                }
            }
            std::swap(current, next);
            break;
        }
        case NetLayer::MaxPool:
            maxPool(current, layer.channels, layer.height, layer.width, next);
            std::swap(current, next);
            break;
        case NetLayer::Flatten:
            // Channel by channel, row by row: the values are already in that order.
            break;
        case NetLayer::Dense:
        case NetLayer::Output:
            denseLayer(layer, current, next);
            std::swap(current, next);
            break;
        }
    }
    std::copy(current, current + m_outputs, scores);
}
