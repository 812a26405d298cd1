#pragma once

#include <QByteArray>
#include <QImage>

#include <vector>

// A Windows icon file holding the images in the given order, each as an uncompressed 32-bit
// bottom-up bitmap with straight alpha and an all-clear AND mask. Sizes up to 256 pixels.
QByteArray encodeIco(const std::vector<QImage> &images);
