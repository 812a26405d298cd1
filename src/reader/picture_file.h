#pragma once

#include <QImage>

class QImageReader;
class QMimeData;

// Pictures are read at no more than this side: the pad makes its ink at 1024 pixels at the most, and a
// work is read at WorkReader::workingSide.
constexpr int PictureReadSide = 2048;

// The reader's picture, scaled down to PictureReadSide where it is larger; null when it cannot be read,
// and `problem` then says why in words for the user (a picture too large to read whole, or no picture).
QImage readPicture(QImageReader &reader, QString *problem);

// The picture that mime data carries: image data, picture bytes Qt's own conversion gave up on, or the
// first local file among its addresses (a file manager copies and drags a picture as its address). Null
// when there is none, with `problem` saying why; `none` is what it says when the data holds no picture.
QImage pictureFromMimeData(const QMimeData *data, const QString &none, QString *problem);

// Whether a drag might carry a picture: taken at the drag's start so that what is none is said to be none
// at the drop.
bool mayHoldPicture(const QMimeData *data);
