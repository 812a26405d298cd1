/*
 * Moves data between Qt byte arrays and libFuzzer's raw buffers: one helper mutates an array in
 * its own storage, the other copies a repacked result back.
 */
#include "fuzz_support.h"

#include <cstring>

namespace FuzzSupport {

QByteArray mutate(QByteArray bytes, size_t maxSize)
{
    const size_t size = size_t(bytes.size());
    if (size == 0 && maxSize == 0)
        return bytes;
    // Input already over the limit raises it, so the resize below cuts nothing off.
    if (maxSize < size)
        maxSize = size;
    bytes.resize(qsizetype(maxSize));
    const size_t newSize = LLVMFuzzerMutate(reinterpret_cast<uint8_t *>(bytes.data()), size, maxSize);
    bytes.resize(qsizetype(newSize));
    return bytes;
}

size_t toFuzzer(const QByteArray &bytes, uint8_t *data, size_t maxSize)
{
    if (bytes.isEmpty() || size_t(bytes.size()) > maxSize)
        return 0;
    memcpy(data, bytes.constData(), size_t(bytes.size()));
    return size_t(bytes.size());
}

} // namespace FuzzSupport
