#include "forward_pass.h"

#include <Eigen/Core>

#include <algorithm>
#include <cstring>

namespace {

using RowMatrix = Eigen::Matrix<float, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>;
using ConstRowMap = Eigen::Map<const RowMatrix>;
using RowMap = Eigen::Map<RowMatrix>;

// Each channel's 3x3 neighbourhoods, zero outside: row (channel, ky, kx), column (y, x).
void unfold(const float *in, int channels, int height, int width, float *columns)
{
    const int plane = height * width;
    for (int c = 0; c < channels; ++c) {
        const float *source = in + size_t(c) * plane;
        for (int ky = 0; ky < 3; ++ky) {
            for (int kx = 0; kx < 3; ++kx) {
                float *row = columns + (size_t(c) * 9 + ky * 3 + kx) * plane;
                const int dx = kx - 1;
                for (int y = 0; y < height; ++y) {
                    float *out = row + size_t(y) * width;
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

struct Scratch {
    // Aligned for the vector loads of the matrix products.
    std::vector<float, Eigen::aligned_allocator<float>> a, b, columns;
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
        if (layer.kind == NetLayer::Convolution)
            m_maxColumns = std::max(m_maxColumns, size_t(layer.channels) * 9 * plane);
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
    float *current = scratch.a.data();
    float *next = scratch.b.data();
    std::copy(input, input + size_t(m_inputSize) * m_inputSize, current);

    for (const NetLayer &layer : m_layers) {
        const int plane = layer.height * layer.width;
        switch (layer.kind) {
        case NetLayer::Convolution: {
            const int depth = layer.channels * 9;
            unfold(current, layer.channels, layer.height, layer.width, scratch.columns.data());
            const ConstRowMap weights(layer.weights.data(), layer.outputs, depth);
            const ConstRowMap columns(scratch.columns.data(), depth, plane);
            RowMap out(next, layer.outputs, plane);
            out.noalias() = weights * columns;
            const Eigen::Map<const Eigen::VectorXf> bias(layer.bias.data(), layer.outputs);
            out = (out.colwise() + bias).cwiseMax(0.0f);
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
        case NetLayer::Output: {
            const ConstRowMap weights(layer.weights.data(), layer.outputs, layer.channels);
            const Eigen::Map<const Eigen::VectorXf> in(current, layer.channels);
            const Eigen::Map<const Eigen::VectorXf> bias(layer.bias.data(), layer.outputs);
            Eigen::Map<Eigen::VectorXf> out(next, layer.outputs);
            out.noalias() = weights * in;
            out += bias;
            if (layer.kind == NetLayer::Dense)
                out = out.cwiseMax(0.0f);
            std::swap(current, next);
            break;
        }
        }
    }
    std::copy(current, current + m_outputs, scores);
}
