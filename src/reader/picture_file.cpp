#include "picture_file.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFileInfo>
#include <QImageReader>
#include <QMimeData>
#include <QUrl>

#include <algorithm>

namespace {
// A picture larger than this that can only be read whole is refused rather than read into a few hundred
// megabytes (and past Qt's own limit, which would make it no picture at all).
constexpr qint64 MostPixels = qint64(40) << 20;

QString tr(const char *text)
{
    return QCoreApplication::translate("PictureFile", text);
}

// Null when the picture cannot be read, with `tooLarge` saying so when that is because of its size.
QImage readScaled(QImageReader &reader, QString *tooLarge)
{
    const QSize size = reader.size();
    if (size.isValid() && std::max(size.width(), size.height()) > PictureReadSide) {
        // JPEG decodes straight at a fraction of its size; the other formats are read whole, then scaled.
        if (reader.format() != "jpeg" && qint64(size.width()) * size.height() > MostPixels) {
            *tooLarge = tr("这张图片太大（%1×%2 像素），请先把它缩小。").arg(size.width()).arg(size.height());
            return {};
        }
        reader.setScaledSize(size.scaled(PictureReadSide, PictureReadSide, Qt::KeepAspectRatio));
    }
    return reader.read();
}
} // namespace

QImage readPicture(QImageReader &reader, QString *problem)
{
    QString tooLarge;
    const QImage image = readScaled(reader, &tooLarge);
    if (image.isNull())
        *problem = !tooLarge.isEmpty()
                       ? tooLarge
                       : tr("“%1”不是可读的图片。").arg(QFileInfo(reader.fileName()).fileName());
    return image;
}

QImage pictureFromMimeData(const QMimeData *data, const QString &none, QString *problem)
{
    if (data && data->hasImage()) {
        const QImage image = qvariant_cast<QImage>(data->imageData());
        if (!image.isNull())
            return image;
    }
    // Picture data Qt's own conversion gave up on, too large for it, say: read scaled down.
    const QStringList formats = data ? data->formats() : QStringList();
    for (const QString &format : formats) {
        if (!format.startsWith(u"image/"))
            continue;
        QByteArray bytes = data->data(format);
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        QString tooLarge;
        const QImage image = readScaled(reader, &tooLarge);
        if (!image.isNull())
            return image;
        if (!tooLarge.isEmpty()) {
            *problem = tooLarge;
            return {};
        }
    }
    if (data && data->hasUrls()) {
        for (const QUrl &url : data->urls()) {
            if (!url.isLocalFile())
                continue;
            QImageReader reader(url.toLocalFile());
            return readPicture(reader, problem);
        }
    }
    *problem = none;
    return {};
}

bool mayHoldPicture(const QMimeData *data)
{
    if (!data)
        return false;
    if (data->hasImage() || data->hasUrls())
        return true;
    const QStringList formats = data->formats();
    return std::any_of(formats.begin(), formats.end(),
                       [](const QString &format) { return format.startsWith(u"image/"); });
}
