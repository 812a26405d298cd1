#pragma once

#include <QByteArrayView>
#include <QString>

// Inflates the zlib stream of a PNG's image data into exactly `size` bytes at `out`, checking its
// header and Adler-32. Returns an empty string on success, else the error message.
QString inflatePngData(QByteArrayView stream, unsigned char *out, qsizetype size);
