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

// Decoded by libpng into 8-bit RGBA, independent of the program's own decoder.
QImage decodeWithLibpng(const QByteArray &file, QString *error);

QByteArray readAll(const QString &path);
