#pragma once

#include <QByteArrayView>
#include <QImage>
#include <QString>

// libpng as the reference decoder, set as strict as it goes: every chunk's CRC (critical, ancillary and
// unknown private chunks, which are kept so that they are read) stops decoding, benign errors are
// errors (so a bad Adler-32 and extra compressed data count), and the file is read through IEND.
// Decodes anything libpng can, to straight 8-bit RGBA; a tRNS colour key becomes alpha.
struct ReferencePng {
    QImage image; // Format_RGBA8888, null on error
    QString error;
};

ReferencePng decodeReferencePng(QByteArrayView data);

// The form our decoder hands to the chart widget: RGB32 when every pixel is opaque, else premultiplied.
QImage toDisplayFormat(const QImage &image);

// Empty when both images have the same format, size and bytes (alpha bytes of RGB32 included), else
// where they first differ.
QString firstDifference(const QImage &actual, const QImage &expected);
