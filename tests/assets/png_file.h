#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

#include <vector>

struct RawChunk {
    QByteArray type;
    QByteArray data;
    bool crcOk = false;
};

// The file's chunks in order, read byte by byte; empty if the signature is wrong or data is cut.
std::vector<RawChunk> readChunks(const QByteArray &file);

// The signature and the chunks, each with its checksum computed afresh.
QByteArray writeChunks(const std::vector<RawChunk> &chunks);

// The IDAT data of the file inflated as one zlib stream: the filtered rows, each with its filter byte.
// Empty if it does not inflate whole.
QByteArray inflateImageData(const QByteArray &file);

struct RestartPoint {
    quint32 row = 0;
    quint32 offset = 0; // into the zlib stream, just past a flush marker
};

// Checks an 8-bit RGBA file's qlRS table against its one IDAT chunk: the table's place and shape, rows
// and offsets in order, the flush marker before each offset, each part inflating on its own (fresh
// state, no earlier bytes) to exactly its rows, and the rows at the points filtered None or Sub.
// Returns the first fault found, or an empty string; `points` gets the table.
QString checkRestartPoints(const QByteArray &file, std::vector<RestartPoint> *points);

// Decoded by libpng into 8-bit RGBA, independent of the program's own decoder.
QImage decodeWithLibpng(const QByteArray &file, QString *error);

QByteArray readAll(const QString &path);
