/*
 * Decodes two nested binary formats with bounds checks at each level. readResFile() walks the
 * container entry by entry and copies out each payload; readVersionNode() takes such a payload and
 * builds a tree by recursion, each child confined to its parent's range. Both rely on the same
 * helpers for null-terminated text, little-endian numbers and padding to 4 bytes. Offsets count
 * from the start of the given array, so a version record must be passed as its own array for the
 * padding to come out right.
 */
#include "res_reader.h"

#include <QtEndian>

namespace {

// Rounds up to a multiple of 4: 38 becomes 40, and 40 stays 40.
qsizetype alignedTo4(qsizetype at)
{
    return (at + 3) & ~qsizetype(3);
}

// A null-terminated UTF-16 string starting at `at`; `end` receives the offset after the null.
bool readText(const QByteArray &bytes, qsizetype at, qsizetype limit, QString *text, qsizetype *end)
{
    QString result;
    // Needs both bytes of a unit below the limit, so an odd last byte is never read.
    for (qsizetype p = at; p + 2 <= limit; p += 2) {
        const char16_t c = readLe16(bytes, p);
        if (c == 0) {
            *text = result;
            *end = p + 2;
            return true;
        }
        result.append(QChar(c));
    }
    // The limit came before a null; text and end are left as they were.
    return false;
}

// A type or name field: 0xFFFF and a number, or a null-terminated string.
bool readId(const QByteArray &bytes, qsizetype at, qsizetype limit, ResId *id, qsizetype *end)
{
    // Four bytes suffice for both forms: marker plus number, or the shortest accepted string, one
    // character and its null.
    if (at + 4 > limit)
        return false;
    if (readLe16(bytes, at) == 0xFFFF) {
        id->number = readLe16(bytes, at + 2);
        id->text.clear();
        *end = at + 4;
        return true;
    }
    // The -1 marks a string id, which matters because ResId equality compares number and text
    // together.
    id->number = -1;
    return readText(bytes, at, limit, &id->text, end) && !id->text.isEmpty();
}

// Reads the node at an offset, then its children recursively; a failure deep down sets the error
// once and is passed up unchanged.
bool readNode(const QByteArray &bytes, qsizetype at, qsizetype limit, VersionNode *node, QString *error)
{
    if (at + 6 > limit) {
        *error = QStringLiteral("version node header at %1 runs past its parent").arg(at);
        return false;
    }
    const qsizetype length = readLe16(bytes, at);
    const qsizetype valueLength = readLe16(bytes, at + 2);
    node->type = readLe16(bytes, at + 4);
    const qsizetype end = at + length;
    // The length covers header, key, value and children. A minimum of 6 also makes the child loop
    // below advance on each pass.
    if (length < 6 || end > limit) {
        *error = QStringLiteral("version node at %1 has length %2 beyond its parent").arg(at).arg(length);
        return false;
    }
    qsizetype p = 0;
    if (!readText(bytes, at + 6, end, &node->key, &p)) {
        *error = QStringLiteral("version node at %1 has no closed key").arg(at);
        return false;
    }
    // The value starts on a 4-byte boundary. For a root with key VS_VERSION_INFO, 6 header bytes
    // and 32 key bytes end at 38, so it starts at 40.
    p = alignedTo4(p);
    // Compilers disagree whether a text value's length counts characters or bytes; the value runs to the
    // first null either way.
    if (node->type == 1 && valueLength > 0) {
        QString text;
        qsizetype after = 0;
        if (!readText(bytes, p, end, &text, &after)) {
            *error = QStringLiteral("text value of \"%1\" is not closed").arg(node->key);
            return false;
        }
        // Keeps the closing null in the stored bytes; VersionNode::text() stops there.
        node->value = bytes.mid(p, after - p);
        p = after;
    } else if (valueLength > 0) {
        if (p + valueLength > end) {
            *error = QStringLiteral("value of \"%1\" runs past the node").arg(node->key);
            return false;
        }
        node->value = bytes.mid(p, valueLength);
        p += valueLength;
    }
    p = alignedTo4(p);
    while (p < end) {
        VersionNode child;
        if (!readNode(bytes, p, end, &child, error))
            return false;
        node->children.append(child);
        // The child's own length field gives the next position: a child at 40 with length 50 ends
        // at 90, and its sibling starts at 92.
        p = alignedTo4(p + readLe16(bytes, p));
    }
    return true;
}

} // namespace

// Does no bounds check: at + 2 must not exceed the array size.
quint16 readLe16(const QByteArray &bytes, qsizetype at)
{
    return qFromLittleEndian<quint16>(bytes.constData() + at);
}

quint32 readLe32(const QByteArray &bytes, qsizetype at)
{
    return qFromLittleEndian<quint32>(bytes.constData() + at);
}

// Stops at the first damaged entry; those read before it remain in the list. Empty input succeeds
// with no entries.
bool readResFile(const QByteArray &bytes, QList<Resource> *resources, QString *error)
{
    resources->clear();
    qsizetype at = 0;
    bool first = true;
    while (at < bytes.size()) {
        if (at + 8 > bytes.size()) {
            *error = QStringLiteral("truncated entry header at %1").arg(at);
            return false;
        }
        const qsizetype dataSize = readLe32(bytes, at);
        const qsizetype headerSize = readLe32(bytes, at + 4);
        const qsizetype dataStart = at + headerSize;
        // 24 is the two size fields plus the 16 bytes of fixed fields, still without type and
        // name; the exact check follows once those are read.
        if (headerSize < 24 || dataStart + dataSize > bytes.size()) {
            *error = QStringLiteral("entry at %1 runs past the end of the file").arg(at);
            return false;
        }
        Resource resource;
        qsizetype p = 0;
        // The second call starts where the first one ended, so type must be read before name.
        if (!readId(bytes, at + 8, dataStart, &resource.type, &p) ||
            !readId(bytes, p, dataStart, &resource.name, &p)) {
            *error = QStringLiteral("unreadable type or name in the entry at %1").arg(at);
            return false;
        }
        // DataVersion, MemoryFlags, LanguageId, Version, Characteristics follow the aligned names.
        p = alignedTo4(p);
        if (p + 16 > dataStart) {
            *error = QStringLiteral("entry header at %1 is too short").arg(at);
            return false;
        }
        // Language follows DataVersion (4 bytes) and MemoryFlags (2 bytes), hence offset 6.
        resource.language = readLe16(bytes, p + 6);
        resource.data = bytes.mid(dataStart, dataSize);
        // Only the first entry may be dropped, and only if it is empty with type 0.
        const bool opener = first && dataSize == 0 && resource.type.number == 0;
        if (!opener)
            resources->append(resource);
        first = false;
        // Data is padded too: a payload ending at 69 puts the next entry at 72. Missing padding
        // after the last entry just ends the loop.
        at = alignedTo4(dataStart + dataSize);
    }
    return true;
}

bool readVersionNode(const QByteArray &bytes, VersionNode *node, QString *error)
{
    *node = VersionNode();
    return readNode(bytes, 0, bytes.size(), node, error);
}

// Looks at direct children only and returns the first match. The pointer refers into this node's
// list and is valid only while that list lives unchanged.
const VersionNode *VersionNode::child(const QString &key) const
{
    for (const VersionNode &c : children) {
        if (c.key.compare(key, Qt::CaseInsensitive) == 0)
            return &c;
    }
    return nullptr;
}

QString VersionNode::text() const
{
    QString result;
    for (qsizetype p = 0; p + 2 <= value.size(); p += 2) {
        const char16_t c = readLe16(value, p);
        if (c == 0)
            break;
        result.append(QChar(c));
    }
    return result;
}
