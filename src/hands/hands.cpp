#include "hands.h"

#include "core/embedded_resource.h"
#include "core/keyed_cache.h"

#include <QCoreApplication>
#include <QHash>
#include <QRawFont>

namespace {

// The outline is taken at this size and scaled from there; being a path, it loses nothing.
constexpr qreal outlinePixels = 256;

const QString ChartHand = QStringLiteral("liu-jian-mao-cao");
const QString ClassicalHand = QStringLiteral("kouzan-sousyo");

// Which code point a hand draws for each character: one column of the table, read when a hand is first
// asked for, kept as code points (a table of strings for every hand would cost a few megabytes).
using DrawnColumn = QHash<char32_t, char32_t>;

char32_t firstCodePoint(QByteArrayView utf8)
{
    const QList<uint> ucs4 = QString::fromUtf8(utf8).toUcs4();
    return ucs4.size() == 1 ? char32_t(ucs4.front()) : 0;
}

// The fields of one line of the table, without copying it.
QList<QByteArrayView> splitFields(QByteArrayView line)
{
    QList<QByteArrayView> fields;
    qsizetype from = 0;
    for (qsizetype i = 0; i <= line.size(); ++i) {
        if (i == line.size() || line[i] == '\t') {
            fields.append(line.sliced(from, i - from));
            from = i + 1;
        }
    }
    return fields;
}

DrawnColumn readColumn(const QByteArray &text, const QString &key)
{
    DrawnColumn column;
    qsizetype field = -1;
    for (qsizetype from = 0; from < text.size();) {
        qsizetype end = text.indexOf('\n', from);
        if (end < 0)
            end = text.size();
        const QByteArrayView line(text.constData() + from, end - from);
        from = end + 1;
        const QList<QByteArrayView> fields = splitFields(line);
        if (line.startsWith('#')) {
            field = -1;
            for (qsizetype i = 1; i < fields.size(); ++i)
                if (QString::fromUtf8(fields[i]).trimmed() == key)
                    field = i;
            continue;
        }
        if (field < 0 || field >= fields.size())
            continue;
        const char32_t character = firstCodePoint(fields[0]);
        const char32_t drawn = firstCodePoint(fields[field]);
        if (character && drawn)
            column.insert(character, drawn);
    }
    return column;
}

const DrawnColumn &drawnColumn(const QString &key)
{
    static KeyedCache<DrawnColumn> columns;
    return columns.get(
        key, [&] { return readColumn(embeddedResource(QStringLiteral(":/finder/fonts/hands.tsv")), key); });
}

const QRawFont &rawFont(const QString &key)
{
    // QRawFont copies share their data.
    static KeyedCache<QRawFont> fonts;
    return fonts.get(key, [&] { return QRawFont(handFontData(key), outlinePixels); });
}

} // namespace

const QList<CursiveHand> &cursiveHands()
{
    const QString cursive = QCoreApplication::translate("Hands", "草书");
    const QString running = QCoreApplication::translate("Hands", "行书");
    static const QList<CursiveHand> hands = {
        {ClassicalHand, QCoreApplication::translate("Hands", "衡山毛笔草书"), cursive},
        {ChartHand, QCoreApplication::translate("Hands", "刘建毛草"), cursive},
        {QStringLiteral("kouzan-gyosho"), QCoreApplication::translate("Hands", "衡山毛笔行书"), running},
        {QStringLiteral("aoyagi-soseki"), QCoreApplication::translate("Hands", "青柳疏石"), running},
        {QStringLiteral("zhi-mang-xing"), QCoreApplication::translate("Hands", "志莽行书"), running},
        {QStringLiteral("long-cang"), QCoreApplication::translate("Hands", "龙藏体"), running},
    };
    return hands;
}

QString chartHandKey()
{
    return ChartHand;
}

QString classicalHandKey()
{
    return ClassicalHand;
}

QString handName(const QString &key)
{
    for (const CursiveHand &hand : cursiveHands())
        if (hand.key == key)
            return hand.name;
    return key;
}

QString handScript(const QString &key)
{
    for (const CursiveHand &hand : cursiveHands())
        if (hand.key == key)
            return hand.script;
    return QCoreApplication::translate("Hands", "草书");
}

QString handDrawnForm(const QString &key, const QString &character)
{
    const QList<uint> ucs4 = character.toUcs4();
    if (ucs4.size() != 1)
        return {};
    const char32_t drawn = drawnColumn(key).value(char32_t(ucs4.front()));
    return drawn ? QString::fromUcs4(&drawn, 1) : QString();
}

QByteArray handFontData(const QString &key)
{
    static KeyedCache<QByteArray> loaded;
    return loaded.get(key, [&] {
        // Read in place: only the pages a glyph touches are ever loaded.
        return embeddedResource(key == chartHandKey() ? QStringLiteral(":/finder/fonts/cursive-subset.ttf")
                                                      : QStringLiteral(":/hands/hand-%1.ttf").arg(key));
    });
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
