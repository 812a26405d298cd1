// Feeds any bytes to the language model's reader. It must never crash; a refused file must say why, and
// a model it accepts must answer every look-up, words out of range included, with a finite value.
#include "core/app_error.h"
#include "reader/language_model.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray file(reinterpret_cast<const char *>(data), qsizetype(size));
    try {
        const LanguageModel model(file);
        const int words = model.vocabularySize() + 2;
        // Every triple of a few words, the markers and two past the end among them.
        for (int a = 0; a < std::min(words, 12); ++a)
            for (int b = 0; b < std::min(words, 12); ++b)
                for (int c = 0; c < std::min(words, 12); ++c) {
                    const float p = model.logProbability(LanguageModel::Word(a), LanguageModel::Word(b),
                                                         LanguageModel::Word(c));
                    if (!std::isfinite(p)) {
                        fprintf(stderr, "log P(%d | %d %d) = %g\n", c, a, b, double(p));
                        abort();
                    }
                }
        if (!std::isfinite(model.lineLogProbability(u"床前明月光，疑是地上霜。"))) {
            fprintf(stderr, "a line scored no finite value\n");
            abort();
        }
    } catch (const AppError &error) {
        if (error.message().isEmpty()) {
            fprintf(stderr, "model refused without a message\n");
            abort();
        }
    }
    return 0;
}
