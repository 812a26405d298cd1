#pragma once

// Readers for compiled Windows resources: the .res container that rc.exe and windres write, and the
// node tree of a version record inside it.

#include <QByteArray>
#include <QList>
#include <QString>

// A resource's type or name: a number, or a string when `text` is set.
struct ResId {
    int number = -1;
    QString text;

    bool operator==(const ResId &other) const = default;
    QString toString() const { return text.isEmpty() ? QString::number(number) : text; }
};

struct Resource {
    ResId type;
    ResId name;
    int language = 0;
    QByteArray data;
};

// The entries of a .res file in file order, without the empty entry that opens every such file.
// Returns false and sets `error` when the container is damaged.
bool readResFile(const QByteArray &bytes, QList<Resource> *resources, QString *error);

// One node of a version record (VS_VERSIONINFO, StringFileInfo, a string table, a string, ...).
struct VersionNode {
    QString key;
    int type = 0; // 1 for text values
    QByteArray value;
    QList<VersionNode> children;

    const VersionNode *child(const QString &key) const;
    QString text() const; // the value as text, without the closing null
};

bool readVersionNode(const QByteArray &bytes, VersionNode *node, QString *error);

// Little-endian, as Windows resource files store their numbers.
quint16 readLe16(const QByteArray &bytes, qsizetype at);
quint32 readLe32(const QByteArray &bytes, qsizetype at);

inline constexpr int ResTypeIcon = 3;
inline constexpr int ResTypeGroupIcon = 14;
inline constexpr int ResTypeVersion = 16;
inline constexpr int ResTypeManifest = 24;
