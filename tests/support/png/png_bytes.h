#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <vector>

// The bytes of a PNG file as the tests see them: its big-endian numbers, its chunks and their CRCs, and
// our private qlRS chunk. Nothing here checks more than it says, so damaged and fuzzed files can be taken
// apart and put together again.

quint32 readU32(QByteArrayView bytes, qsizetype at);
void writeU32(QByteArray &bytes, qsizetype at, quint32 value);
void appendU32(QByteArray &bytes, quint32 value);

QByteArray pngSignature();

// The CRC of a chunk: over its type and data.
quint32 chunkCrc(QByteArrayView typeAndData);

struct RawChunk {
    QByteArray type;
    QByteArray data;
    bool crcOk = false;
    qsizetype offset = 0; // of the length field, in the file it was read from (unused when writing)

    quint32 length() const { return quint32(data.size()); }
    qsizetype dataOffset() const { return offset + 8; }
    qsizetype end() const { return offset + 12 + data.size(); }
};

// The chunks after the first eight bytes (whatever they are) that lie wholly in the file, in order,
// whatever their CRC says, up to the first one that does not fit.
std::vector<RawChunk> listChunks(QByteArrayView file);
// The chunks of a complete file: the signature, then chunks up to the last byte. Empty if the signature
// is wrong or bytes are cut or left over.
std::vector<RawChunk> readChunks(QByteArrayView file);
// The data of every IDAT chunk, joined: the zlib stream of the image.
QByteArray joinedImageData(const std::vector<RawChunk> &chunks);

// One chunk, its CRC computed afresh.
QByteArray chunk(QByteArrayView type, QByteArrayView data);
// The signature and the chunks, each with its CRC computed afresh.
QByteArray writeChunks(const std::vector<RawChunk> &chunks);
// Puts a right CRC on the chunk whose length field is at `offset`.
void fixCrc(QByteArray &file, qsizetype offset);
// Puts a right CRC on every chunk listChunks finds.
void fixCrcs(QByteArray &file);

// A point where the compressed image data starts afresh, as our qlRS chunk lists it.
struct RestartPoint {
    quint32 row = 0;
    quint32 offset = 0; // into the zlib stream, just past a flush marker
};

// The body of a qlRS chunk, and back; a trailing part of an entry is left out.
QByteArray restartTable(const std::vector<RestartPoint> &points);
std::vector<RestartPoint> restartPointsIn(QByteArrayView table);
