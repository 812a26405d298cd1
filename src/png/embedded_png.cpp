#include "embedded_png.h"

#include "core/embedded_resource.h"
#include "png/png_decoder.h"

QImage embeddedPng(const QString &path)
{
    const QByteArray bytes = embeddedResource(path);
    if (bytes.isEmpty())
        return {};
    const PngResult decoded = decodePng(bytes);
    // Kept for the run, so a copy of its own: the decoder's large blocks are for charts, which come and
    // go, and are counted as such.
    return decoded.image.copy();
}
