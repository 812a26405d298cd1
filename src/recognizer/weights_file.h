#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtGlobal>

#include <vector>

// What a weights file holds once read: the layers in order and the shape of what each layer is given,
// so that the forward pass needs no checks of its own.
struct NetLayer {
    enum Kind { Convolution = 1, MaxPool = 2, Flatten = 3, Dense = 4, Output = 5 };
    Kind kind = Flatten;
    // The input's shape: channels x height x width; a flat vector of n values is n x 1 x 1.
    int channels = 0;
    int height = 0;
    int width = 0;
    int outputs = 0; // convolutions and fully connected layers
    // 8-bit weights [output][input] (x [row][column] for convolutions), read in place from the file's
    // bytes, which NetWeights::file keeps alive; a weight is its byte times its output's scale.
    const qint8 *quantised = nullptr;
    std::vector<float> scale;
    std::vector<float> bias;
};

// How the program makes a picture into the net's input (net_input.cpp), as training does: the ink is
// cropped where it passes inkThreshold, fitted so that its longer side fills fitShare of a working
// square workFactor times the input size, and averaged down to the input size. A weights file records
// the preparation its net was trained with; one that differs is refused, not run on pictures unlike
// any it has seen.
namespace PicturePreparation {
constexpr quint32 workFactor = 2;
constexpr double fitShare = 80.0 / 96.0;
constexpr float inkThreshold = 0.25f;
} // namespace PicturePreparation

// Which charted character an output's written form is gathered into: a form may belong to more than
// one (乾 is a form of 干 and a character of its own), a character has one or more forms (从 and 從).
struct FormLink {
    quint32 output = 0;
    quint32 character = 0;
    friend bool operator==(const FormLink &, const FormLink &) = default;
};

struct NetWeights {
    QByteArray file; // shared, not copied: the layers' weights point into it
    int inputSize = 0;
    std::vector<char32_t> forms;      // the written form each output was trained on
    std::vector<char32_t> characters; // what the program names, in the order it lists them
    std::vector<FormLink> links;      // by output, then character; every output and character has one
    std::vector<NetLayer> layers;
};

// Reads the recognizer's weights file (little-endian "QRCN", version 3, as the README describes it and
// tools/recognizer/train.py writes it). Throws AppError naming what is wrong and where.
NetWeights readNetWeights(const QByteArray &file);
