#include "embedded_resource.h"

#include <QResource>

QByteArray embeddedResource(const QString &path, bool *found)
{
    const QResource stored(path);
    const bool valid = stored.isValid() && stored.data() != nullptr;
    if (found)
        *found = valid;
    if (!valid)
        return {};
    if (stored.compressionAlgorithm() != QResource::NoCompression)
        return stored.uncompressedData();
    // Embedded data lives as long as the program: no copy needed.
    return QByteArray::fromRawData(reinterpret_cast<const char *>(stored.data()), stored.size());
}
