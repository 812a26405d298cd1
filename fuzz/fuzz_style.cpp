// Feeds any bytes to the style file reader. It must never crash; a refused file must say why, and an
// accepted one must carry a name, as the registry files each style under it.
#include "fuzz_support.h"

#include "style/style_file.h"
#include "support/png/zlib_stream.h"

#include <cstdio>
#include <cstdlib>

using namespace FuzzSupport;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray file(reinterpret_cast<const char *>(data), qsizetype(size));
    QString error;
    const std::optional<StyleDefinition> style = parseStyleFile(file, &error);
    if (!style && error.isEmpty()) {
        fprintf(stderr, "style refused without a message\n");
        abort();
    }
    if (style && style->name.isEmpty()) {
        fprintf(stderr, "style accepted without a name\n");
        abort();
    }
    return 0;
}

// The style text sits behind a zlib stream: mostly mutate the text itself and pack it again.
extern "C" size_t LLVMFuzzerCustomMutator(uint8_t *data, size_t size, size_t maxSize, unsigned int seed)
{
    Random random(seed);
    const QByteArrayView file(reinterpret_cast<const char *>(data), qsizetype(size));
    const QByteArrayView header(StyleFileHeader);
    if (random() % 4 && file.startsWith(header)) {
        const QByteArray text = zlibInflate(file.sliced(header.size()), qsizetype(maxSize) * 8).out;
        const QByteArray packed =
            header.toByteArray() + zlibCompress(mutate(text, maxSize * 2), int(random() % 10));
        if (const size_t newSize = toFuzzer(packed, data, maxSize))
            return newSize;
    }
    return LLVMFuzzerMutate(data, size, maxSize);
}
