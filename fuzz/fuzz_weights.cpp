// Feeds any bytes to the recognizer's weights reader. It must never crash; a refused file must say why,
// and a net it accepts must run on any input and give probabilities, finite scores and forms.
#include "core/app_error.h"
#include "recognizer/recognizer.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray file(reinterpret_cast<const char *>(data), qsizetype(size));
    try {
        const Recognizer recognizer(file);
        const std::vector<float> input(size_t(recognizer.inputSize()) * recognizer.inputSize(), 0.5f);
        const QList<Candidate> best = recognizer.rank(input.data(), 5);
        if (best.size() != std::min<qsizetype>(5, recognizer.characters().size())) {
            fprintf(stderr, "ranked %lld of %lld characters\n", qlonglong(best.size()),
                    qlonglong(recognizer.characters().size()));
            abort();
        }
        for (const Candidate &c : best) {
            if (!(c.probability >= 0 && c.probability <= 1.0001f) || !std::isfinite(c.score) ||
                c.score > 1e-4f || c.character.isEmpty() || c.form.isEmpty()) {
                fprintf(stderr, "candidate %s read as %s: probability %g, score %g\n",
                        qPrintable(c.character), qPrintable(c.form), double(c.probability), double(c.score));
                abort();
            }
        }
    } catch (const AppError &error) {
        if (error.message().isEmpty()) {
            fprintf(stderr, "weights refused without a message\n");
            abort();
        }
    }
    return 0;
}
