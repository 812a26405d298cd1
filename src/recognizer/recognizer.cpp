/*
 * Turns a drawing into a ranked list of characters. The constructor reads the weights once and
 * regroups their links into one run of outputs per character, which the ranking then walks. A
 * drawing goes through netInput to the ranking, which runs the forward pass, adds up each
 * character's outputs in log space and sorts as many as were asked for. The ranking's scratch
 * buffers belong to the calling thread, so concurrent calls do not overwrite each other's.
 */
#include "recognizer.h"

#include "core/app_error.h"
#include "core/embedded_resource.h"
#include "recognizer/forward_pass.h"
#include "recognizer/weights_file.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

struct Recognizer::Net {
    // Moving the byte array keeps its buffer where it is, so the pointers inside the moved layers
    // stay valid. The links are not moved, because the body still reads them.
    explicit Net(NetWeights weights)
        : file(std::move(weights.file)), forms(std::move(weights.forms)),
          characters(std::move(weights.characters)), pass(std::move(weights.layers))
    {
        // Counts are stored one place late so that their running sum gives each run's start: links
        // (0,0), (1,0), (1,1) as output and character count to {0, 2, 1} and sum to {0, 2, 3}.
        first.assign(characters.size() + 1, 0);
        for (const FormLink &link : weights.links)
            ++first[link.character + 1];
        std::partial_sum(first.begin(), first.end(), first.begin());
        outputs.resize(weights.links.size());
        // A write position per character, starting at its run. Links arrive by output, so each run
        // ends up ascending.
        std::vector<quint32> next(first.begin(), first.end() - 1);
        for (const FormLink &link : weights.links)
            outputs[next[link.character]++] = link.output;
    }
    QByteArray file; // the layers read their weights from it
    // Code points: a string each would cost a dozen times more.
    std::vector<char32_t> forms; // of the outputs
    std::vector<char32_t> characters;
    // The outputs gathered into character c, in order: outputs[first[c]] up to outputs[first[c + 1]].
    std::vector<quint32> first;
    std::vector<quint32> outputs;
    ForwardPass pass;
};

Recognizer::Recognizer(const QByteArray &weights) : m_net(std::make_unique<Net>(readNetWeights(weights))) {}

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
    const Net &net = *m_net;
    const int outputs = net.pass.outputCount();
    const int characters = int(net.characters.size());
    // Kept between calls to spare allocations; the resizes below fit them to this net, as another
    // may have used them on this thread.
    thread_local std::vector<float> logits;
    thread_local std::vector<double> logLikelihood; // of each character, before the softmax's division
    thread_local std::vector<quint32> form;         // each character's likeliest output
    thread_local std::vector<int> order;
    logits.resize(outputs);
    logLikelihood.resize(characters);
    form.resize(characters);
    order.resize(characters);
    net.pass.run(input, logits.data());
    // Damaged weights can overflow; their ranking is then meaningless but still a ranking.
    for (float &v : logits) {
        // NaN fails the comparison and becomes the lowest value; left in, it would break the
        // ordering the sort relies on.
        if (!std::isfinite(v))
            v = v > 0 ? std::numeric_limits<float>::max() : std::numeric_limits<float>::lowest();
    }

    // In logs throughout, so that characters far below the likeliest are still told apart.
    const double top = *std::max_element(logits.begin(), logits.end());
    // Measured from the top logit, each exponential is at most 1, so the sum cannot overflow.
    double total = 0;
    for (int o = 0; o < outputs; ++o)
        total += std::exp(logits[o] - top);
    for (int c = 0; c < characters; ++c) {
        const quint32 *first = net.outputs.data() + net.first[c],
                      *last = net.outputs.data() + net.first[c + 1];
        // Reading the first entry is sound because the weights reader refuses a character without
        // links.
        const quint32 *best = first;
        for (const quint32 *k = first + 1; k < last; ++k) {
            if (logits[*k] > logits[*best])
                best = k;
        }
        double likelihood = logits[*best];
        // Forms add up relative to the best: logits 2 and 2 give 2 + ln 2, about 2.69. A single
        // form would add ln 1, which is 0.
        if (last - first > 1) {
            double rest = 0;
            for (const quint32 *k = first; k < last; ++k)
                rest += std::exp(double(logits[*k]) - logits[*best]);
            likelihood += std::log(rest);
        }
        logLikelihood[c] = likelihood;
        form[c] = *best;
    }

    // A negative count gives an empty list, one too large gives every character.
    count = std::clamp(count, 0, characters);
    std::iota(order.begin(), order.end(), 0);
    // Equal probabilities keep the order of the characters, so that a ranking never depends on the sort.
    std::partial_sort(order.begin(), order.begin() + count, order.end(), [&](int a, int b) {
        return logLikelihood[a] > logLikelihood[b] || (logLikelihood[a] == logLikelihood[b] && a < b);
    });
    // Each output counts once here, though one linked to two characters counts in both, so
    // probabilities may add up to more than 1.
    const double logTotal = top + std::log(total);
    QList<Candidate> best;
    best.reserve(count);
    for (int i = 0; i < count; ++i) {
        const int c = order[i];
        // With logits replaced by the float limits, the difference can reach about -6.8e38, beyond
        // a float's range.
        const double score =
            std::max(logLikelihood[c] - logTotal, double(std::numeric_limits<float>::lowest()));
        best.append({QString::fromUcs4(&net.characters[size_t(c)], 1), float(std::exp(score)), float(score),
                     QString::fromUcs4(&net.forms[form[c]], 1)});
    }
    return best;
}
