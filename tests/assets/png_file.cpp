#include "png_file.h"

#include <QFile>
#include <QtEndian>

#include <png.h>
#include <zlib.h>

std::vector<RawChunk> readChunks(const QByteArray &file)
{
    static const QByteArray signature("\x89PNG\r\n\x1a\n", 8);
    if (!file.startsWith(signature))
        return {};
    std::vector<RawChunk> chunks;
    qsizetype at = 8;
    while (at + 12 <= file.size()) {
        const quint32 length = qFromBigEndian<quint32>(file.constData() + at);
        if (length > quint32(file.size() - at - 12))
            return {};
        RawChunk chunk;
        chunk.type = file.mid(at + 4, 4);
        chunk.data = file.mid(at + 8, length);
        const quint32 stored = qFromBigEndian<quint32>(file.constData() + at + 8 + length);
        const auto *bytes = reinterpret_cast<const Bytef *>(file.constData() + at + 4);
        chunk.crcOk = crc32(0, bytes, uInt(length + 4)) == stored;
        chunks.push_back(chunk);
        at += 12 + length;
    }
    return at == file.size() ? chunks : std::vector<RawChunk>{};
}

QImage decodeWithLibpng(const QByteArray &file, QString *error)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, file.constData(), size_t(file.size()))) {
        *error = QString::fromLatin1(image.message);
        return {};
    }
    image.format = PNG_FORMAT_RGBA;
    QImage out(int(image.width), int(image.height), QImage::Format_RGBA8888);
    if (!png_image_finish_read(&image, nullptr, out.bits(), png_int_32(out.bytesPerLine()), nullptr)) {
        *error = QString::fromLatin1(image.message);
        return {};
    }
    return out;
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
