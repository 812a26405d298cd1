#pragma once

#include "recognizer/weights_file.h"

#include <vector>

// The net run on one input: 3x3 convolutions as one matrix product each (the input unfolded into
// columns), max pooling, fully connected layers as matrix-vector products. Single-threaded; scratch
// buffers are kept per thread, so that several threads may run the same net at once.
class ForwardPass {
public:
    explicit ForwardPass(std::vector<NetLayer> layers);

    int inputSize() const { return m_inputSize; }
    int outputCount() const { return m_outputs; }

    // input: inputSize() squared values in rows; scores: outputCount() values.
    void run(const float *input, float *scores) const;

private:
    std::vector<NetLayer> m_layers;
    int m_inputSize = 0;
    int m_outputs = 0;
    size_t m_maxValues = 0;  // the largest layer output (or input)
    size_t m_maxColumns = 0; // the largest unfolded convolution input
    size_t m_maxBlock = 0;   // the largest block of convolution weights widened to floats
};
