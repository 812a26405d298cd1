#pragma once

#include <QByteArray>
#include <QString>

// Bytes of a resource embedded in the program. One stored uncompressed is used in place, so that only the
// pages that are read are ever loaded; a compressed one is unpacked. Empty when the program does not
// carry it; found, when given, tells an absent resource from an empty one.
QByteArray embeddedResource(const QString &path, bool *found = nullptr);
