#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// Ways a PNG file gets damaged, each applicable to any well-formed 8-bit PNG (a real chart or a small
// fixture), with the message our decoder must give for it.
namespace PngDamage {

struct Damaged {
    QByteArray file;
    QString expected;    // our decoder's message
    bool applies = true; // false when the file has nothing this damage can hit
};

struct Kind {
    const char *name;
    Damaged (*apply)(const QByteArray &png);
    bool recompresses; // rebuilds the image data, which takes a while on a large image
};

const QList<Kind> &kinds();

} // namespace PngDamage
