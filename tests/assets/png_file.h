#pragma once

#include "support/png/png_bytes.h"

#include <QByteArray>
#include <QImage>
#include <QString>

#include <vector>

// What the committed images and the generator's PNG writer are held to, on top of the PNG test support.

// The IDAT data of the file inflated as one zlib stream: the filtered rows, each with its filter byte.
// Empty if it does not inflate whole.
QByteArray inflateImageData(const QByteArray &file);

// Checks an 8-bit RGBA file's qlRS table against its one IDAT chunk: the table's place and shape, rows
// and offsets in order, the flush marker before each offset, each part inflating on its own (fresh
// state, no earlier bytes) to exactly its rows, and the rows at the points filtered None or Sub.
// Returns the first fault found, or an empty string; `points` gets the table.
QString checkRestartPoints(const QByteArray &file, std::vector<RestartPoint> *points);

// Decoded by the libpng reference into 8-bit RGBA, independent of the program's own decoder.
QImage decodeWithLibpng(const QByteArray &file, QString *error);

QByteArray readAll(const QString &path);
