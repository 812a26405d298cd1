#include "fuzz_support.h"

#include <zlib.h>

#include <cstring>

namespace FuzzSupport {

QByteArray deflate(QByteArrayView raw, int level)
{
    uLongf size = compressBound(uLong(raw.size()));
    QByteArray out(qsizetype(size), Qt::Uninitialized);
    if (compress2(reinterpret_cast<Bytef *>(out.data()), &size, reinterpret_cast<const Bytef *>(raw.data()),
                  uLong(raw.size()), level) != Z_OK)
        return {};
    out.resize(qsizetype(size));
    return out;
}

QByteArray inflatePrefix(QByteArrayView stream, qsizetype limit)
{
    z_stream z{};
    if (inflateInit(&z) != Z_OK)
        return {};
    QByteArray out(limit, Qt::Uninitialized);
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(stream.data()));
    z.avail_in = uInt(stream.size());
    z.next_out = reinterpret_cast<Bytef *>(out.data());
    z.avail_out = uInt(limit);
    inflate(&z, Z_FINISH);
    out.resize(qsizetype(limit - z.avail_out));
    inflateEnd(&z);
    return out;
}

QByteArray mutate(QByteArray bytes, size_t maxSize)
{
    const size_t size = size_t(bytes.size());
    if (size == 0 && maxSize == 0)
        return bytes;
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
