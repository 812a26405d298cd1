#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>

#include <memory>
#include <vector>

// One guess: a charted character, how likely the net finds it, and the written form it was read as (the
// character itself, or a traditional or variant form of it: 从 read as 從).
struct Candidate {
    QString character;
    float probability = 0; // the sum of its forms' shares of the net's softmax
    float score = 0;       // ln(probability), exact where the probability is too small for a float
    QString form;          // the form of its likeliest output
};

// The cursive-form recognizer: a small convolutional net read from the embedded weights, run by our own
// forward pass. Const methods may be called from several threads at once.
class Recognizer {
public:
    // Reads a weights file. Throws AppError naming what is wrong when it is malformed.
    explicit Recognizer(const QByteArray &weights);
    ~Recognizer();
    Recognizer(const Recognizer &) = delete;
    Recognizer &operator=(const Recognizer &) = delete;

    // The weights the program carries, used in place. Throws AppError when it carries none.
    static QByteArray embeddedWeights();

    // Side of the square input the net takes.
    int inputSize() const;
    // The characters it can name, in the order the weights list them.
    QList<QString> characters() const;

    // The most likely characters for a drawing of one character, dark ink on light paper (a pad's
    // strokes, or what inkFromPhoto made of a picture). No ink gives an empty list.
    QList<Candidate> recognize(const QImage &drawing, int count = 10) const;

    // The same for a prepared input: inputSize() squared values in rows, ink 1, paper 0. Characters
    // rank by probability, equal ones in the order of characters().
    QList<Candidate> rank(const float *input, int count = 10) const;

private:
    struct Net;
    std::unique_ptr<Net> m_net;
};

// The net's input for a drawing (dark ink on light paper): ink = 1 - grey / 255, cropped to where it
// exceeds a quarter, fitted into 80/96 of the side keeping its proportions, centred; side x side values
// in rows. Empty when there is no ink.
std::vector<float> netInput(const QImage &drawing, int side);

// Mean of each k x k window of width x height values in rows, zero outside, window i covering
// [i - k/2, i - k/2 + k): torch's avg_pool2d with stride 1 and padding k/2, cut back to the picture's size.
void boxMean(const std::vector<float> &ink, int width, int height, int k, std::vector<float> &out);

// A photo or scan of one character made into a drawing: binarised (Otsu's threshold on grey), turned
// round when the ink is light on dark paper, cropped to the ink with a small margin; black on white,
// Format_Grayscale8. A null image when nothing stands out from the paper.
QImage inkFromPhoto(const QImage &photo);

// The same preparation for a whole picture, kept whole rather than cropped: scaled down first to
// `maxSide` on its long side when larger, then binarised and turned round as inkFromPhoto does; black ink
// on white, Format_Grayscale8. A null image when nothing stands out from the paper.
QImage inkOfPicture(const QImage &photo, int maxSide);
