/*
 * Ties together the steps from a drawing to ranked characters: netInput() prepares the picture,
 * the forward pass scores it, and rank() picks the highest scores. Net holds what readNetWeights()
 * returned and is not changed after construction; the score at index i belongs to characters[i].
 */
#include "recognizer.h"

#include "core/app_error.h"
#include "core/embedded_resource.h"
#include "recognizer/forward_pass.h"
#include "recognizer/weights_file.h"

#include <algorithm>
#include <numeric>

struct Recognizer::Net {
    // Moving a QByteArray hands over its data block without relocating it, so the pointers the
    // layers hold into it stay valid.
    explicit Net(NetWeights weights)
        : file(std::move(weights.file)), characters(std::move(weights.characters)),
          pass(std::move(weights.layers))
    {
    }
    QByteArray file;                  // the layers read their weights from it
    std::vector<char32_t> characters; // code points: a string each would cost a dozen times more
    ForwardPass pass;
};

Recognizer::Recognizer(const QByteArray &weights) : m_net(std::make_unique<Net>(readNetWeights(weights))) {}

// Defined here because unique_ptr can delete Net only where the struct is complete.
Recognizer::~Recognizer() = default;

QByteArray Recognizer::embeddedWeights()
{
    const QString path = QStringLiteral(":/recognizer/model.bin");
    bool found = false;
    QByteArray weights = embeddedResource(path, &found);
    if (!found)
        throw AppError(QStringLiteral("本程序缺少识字模型的数据（%1）。").arg(path));
    return weights;
}

int Recognizer::inputSize() const
{
    return m_net->pass.inputSize();
}

QList<QString> Recognizer::characters() const
{
    QList<QString> names;
    names.reserve(qsizetype(m_net->characters.size()));
    for (char32_t c : m_net->characters)
        names.append(QString::fromUcs4(&c, 1));
    return names;
}

QList<Candidate> Recognizer::recognize(const QImage &drawing, int count) const
{
    const std::vector<float> input = netInput(drawing, inputSize());
    if (input.empty())
        return {};
    return rank(input.data(), count);
}

QList<Candidate> Recognizer::rank(const float *input, int count) const
{
    const int classes = m_net->pass.outputCount();
    thread_local std::vector<float> scores;
    thread_local std::vector<int> order;
    scores.resize(classes);
    order.resize(classes);
    m_net->pass.run(input, scores.data());

    // A negative count gives an empty list, one beyond the number of outputs gives them all.
    count = std::clamp(count, 0, classes);
    // Refilled on each call, since the thread's buffer still holds the last ranking. Scores {0.2,
    // 0.9, 0.9} with count 2 give the order 1, 2.
    std::iota(order.begin(), order.end(), 0);
    // Equal scores keep the order of the outputs, so that a ranking never depends on the sort.
    std::partial_sort(order.begin(), order.begin() + count, order.end(), [&](int a, int b) {
        return scores[a] > scores[b] || (scores[a] == scores[b] && a < b);
    });
    QList<Candidate> best;
    best.reserve(count);
    for (int i = 0; i < count; ++i)
        best.append({QString::fromUcs4(&m_net->characters[size_t(order[i])], 1), scores[order[i]]});
    return best;
}
