#include "hands.h"

#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QRawFont>
#include <QResource>

#include <map>
#include <mutex>

namespace {

// The outline is taken at this size and scaled from there; being a path, it loses nothing.
constexpr qreal outlinePixels = 256;

QByteArray resource(const QString &path)
{
    // An uncompressed resource is read in place: only the pages a glyph touches are ever loaded.
    const QResource stored(path);
    if (stored.isValid() && stored.compressionAlgorithm() == QResource::NoCompression && stored.data())
        return QByteArray::fromRawData(reinterpret_cast<const char *>(stored.data()), stored.size());
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// Column by key, then drawn code point by character.
using HandsTable = QHash<QString, QHash<QString, QString>>;

HandsTable readTable(const QByteArray &text)
{
    HandsTable table;
    QStringList keys;
    for (const QByteArray &line : text.split('\n')) {
        const QStringList fields = QString::fromUtf8(line).split(u'\t');
        if (line.startsWith('#')) {
            keys = fields.mid(1);
            continue;
        }
        for (qsizetype i = 1; i < fields.size() && i <= keys.size(); ++i)
            if (!fields[i].isEmpty())
                table[keys[i - 1]].insert(fields[0], fields[i]);
    }
    return table;
}

const HandsTable &table()
{
    static const HandsTable loaded = readTable(resource(QStringLiteral(":/finder/fonts/hands.tsv")));
    return loaded;
}

const QRawFont &rawFont(const QString &key)
{
    // Built on first use and kept for the run; QRawFont copies share their data.
    static std::mutex guard;
    static std::map<QString, QRawFont> fonts;
    const std::lock_guard lock(guard);
    auto it = fonts.find(key);
    if (it == fonts.end())
        it = fonts.emplace(key, QRawFont(handFontData(key), outlinePixels)).first;
    return it->second;
}

} // namespace

const QList<CursiveHand> &cursiveHands()
{
    static const QList<CursiveHand> hands = {
        {QStringLiteral("kouzan-sousyo"), QCoreApplication::translate("Hands", "衡山毛笔草书")},
        {QStringLiteral("liu-jian-mao-cao"), QCoreApplication::translate("Hands", "刘建毛草")},
        {QStringLiteral("kouzan-gyosho"), QCoreApplication::translate("Hands", "衡山毛笔行书")},
        {QStringLiteral("aoyagi-soseki"), QCoreApplication::translate("Hands", "青柳疏石")},
        {QStringLiteral("zhi-mang-xing"), QCoreApplication::translate("Hands", "志莽行书")},
        {QStringLiteral("long-cang"), QCoreApplication::translate("Hands", "龙藏体")},
    };
    return hands;
}

QString chartHandKey()
{
    return QStringLiteral("liu-jian-mao-cao");
}

QString handName(const QString &key)
{
    for (const CursiveHand &hand : cursiveHands())
        if (hand.key == key)
            return hand.name;
    return key;
}

QString handDrawnForm(const QString &key, const QString &character)
{
    return table().value(key).value(character);
}

QByteArray handFontData(const QString &key)
{
    static std::mutex guard;
    static QHash<QString, QByteArray> loaded;
    const std::lock_guard lock(guard);
    auto it = loaded.find(key);
    if (it == loaded.end())
        it = loaded.insert(key, resource(key == chartHandKey()
                                             ? QStringLiteral(":/finder/fonts/cursive-subset.ttf")
                                             : QStringLiteral(":/hands/hand-%1.ttf").arg(key)));
    return *it;
}

namespace {
// The glyph of a single code point, or 0 when the font has none.
quint32 glyphOf(const QRawFont &font, const QString &codePoint)
{
    if (!font.isValid() || codePoint.isEmpty() || !font.supportsCharacter(codePoint.toUcs4().value(0)))
        return 0;
    const QList<quint32> glyphs = font.glyphIndexesForString(codePoint);
    return glyphs.size() == 1 ? glyphs.front() : 0;
}
} // namespace

bool handHasGlyph(const QString &key, const QString &codePoint)
{
    return glyphOf(rawFont(key), codePoint) != 0;
}

QPainterPath handOutline(const QString &key, const QString &codePoint)
{
    const QRawFont &font = rawFont(key);
    const quint32 glyph = glyphOf(font, codePoint);
    return glyph ? font.pathForGlyph(glyph) : QPainterPath();
}
