// Feeds any bytes to the chart decoder. It must never crash, must give either an image or a message, the
// same in one thread and in parts, and whenever libpng, set as strict as it goes, accepts the same file,
// the pixels must be identical.
#include "png/png_decoder.h"
#include "png_mutator.h"
#include "support/png/reference_png.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const PngResult ours = decodePng(bytes);
    if (ours.image.isNull() == ours.error.isEmpty()) {
        fprintf(stderr, "decoder gave %s\n", ours.image.isNull() ? "neither image nor message" : "both");
        abort();
    }
    // In parts, as the program decodes its charts: exactly what one thread gives.
    const PngResult parts = decodePng(bytes, 3);
    if (parts.error != ours.error || !firstDifference(parts.image, ours.image).isEmpty()) {
        fprintf(stderr, "decoding in parts differs: '%s' against '%s'\n", qPrintable(parts.error),
                qPrintable(ours.error));
        abort();
    }
    if (!ours)
        return 0;

    const ReferencePng reference = decodeReferencePng(bytes);
    if (reference.image.isNull())
        return 0;
    const QString difference = firstDifference(ours.image, toDisplayFormat(reference.image));
    if (!difference.isEmpty()) {
        fprintf(stderr, "decoder differs from libpng: %s\n", qPrintable(difference));
        abort();
    }
    return 0;
}

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t *data, size_t size, size_t maxSize, unsigned int seed)
{
    return mutatePng(data, size, maxSize, seed);
}
