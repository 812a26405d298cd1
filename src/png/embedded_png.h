#pragma once

#include <QImage>
#include <QString>

// A PNG embedded in the program (the banner, the icon), decoded by our own reader: Qt's image reader
// would load every image-format plugin on the system to ask whether one of them knows the file better.
// A null image when the program does not carry it or it cannot be read.
QImage embeddedPng(const QString &path);
