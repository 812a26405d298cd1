/*
 * Loads the fonts handed to it at one reference size and answers queries about single characters
 * from them. Both constructors pass each font through add, which appends it in the order given and
 * lets the first one set the em top. The lookups has, outline and advance then go through fontFor,
 * so they agree on which font supplies a character. Results are scaled from the reference size to
 * the size the caller asks for.
 */
#include "glyph_source.h"

#include <QFile>
#include <QtEndian>

#include <stdexcept>

namespace {

// Outlines are taken at this size and scaled, so one loaded font serves every pixel size.
constexpr double referencePx = 1000.0;

} // namespace

GlyphSource::GlyphSource(const QStringList &files)
{
    for (const QString &path : files) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            throw std::runtime_error("cannot read font " + path.toStdString());
        add(file.readAll(), path);
    }
    if (m_fonts.empty())
        throw std::runtime_error("no font files given");
}

GlyphSource::GlyphSource(const QList<QByteArray> &fonts)
{
    // The name exists only for error messages and counts from 1: with two fonts already added, the
    // next is "font 3".
    for (const QByteArray &data : fonts)
        add(data, QStringLiteral("font %1").arg(m_fonts.size() + 1));
    if (m_fonts.empty())
        throw std::runtime_error("no fonts given");
}

void GlyphSource::add(const QByteArray &data, const QString &name)
{
    QRawFont font(data, referencePx, QFont::PreferNoHinting);
    if (!font.isValid())
        throw std::runtime_error("not a usable font: " + name.toStdString());
    m_fonts.push_back(font);
    // Later fonts add characters only; the em top stays that of the first, so cells keep one
    // vertical reference whichever font draws them.
    if (m_fonts.size() > 1)
        return;
    const QByteArray head = font.fontTable("head");
    const QByteArray os2 = font.fontTable("OS/2");
    // The sizes cover the last byte read from each table: unitsPerEm at 18 to 19 of head,
    // sTypoAscender at 68 to 69 of OS/2. An ascender of 880 in 1000 units gives 0.88. A short
    // table or a value not above zero leaves the header's default.
    if (head.size() >= 20 && os2.size() >= 70) {
        const int unitsPerEm = qFromBigEndian<quint16>(head.constData() + 18);
        const int typoAscender = qFromBigEndian<qint16>(os2.constData() + 68);
        if (unitsPerEm > 0 && typoAscender > 0)
            m_emTop = double(typoAscender) / unitsPerEm;
    }
}

const QRawFont *GlyphSource::fontFor(char32_t code, quint32 *glyph) const
{
    const QString text = QString::fromUcs4(&code, 1);
    for (const QRawFont &font : m_fonts) {
        if (!font.supportsCharacter(code))
            continue;
        const QList<quint32> glyphs = font.glyphIndexesForString(text);
        // Glyph 0 is the font's "missing" glyph, so a font that answers with it is passed over and
        // the next one is tried.
        if (glyphs.size() == 1 && glyphs.front() != 0) {
            *glyph = glyphs.front();
            return &font;
        }
    }
    return nullptr;
}

bool GlyphSource::has(char32_t code) const
{
    quint32 glyph = 0;
    const QRawFont *font = fontFor(code, &glyph);
    // A glyph without ink would draw an empty cell: treat it as missing.
    return font && !font->pathForGlyph(glyph).isEmpty();
}

QPainterPath GlyphSource::outline(char32_t code, double pixelSize) const
{
    quint32 glyph = 0;
    const QRawFont *font = fontFor(code, &glyph);
    if (!font)
        return {};
    // At 48 pixels k is 0.048, so a point 500 units along the reference outline lands at 24.
    const double k = pixelSize / referencePx;
    return QTransform::fromScale(k, k).map(font->pathForGlyph(glyph));
}

double GlyphSource::advance(char32_t code, double pixelSize) const
{
    quint32 glyph = 0;
    const QRawFont *font = fontFor(code, &glyph);
    if (!font)
        return 0;
    const QList<QPointF> advances = font->advancesForGlyphIndexes(QList<quint32>{glyph});
    return advances.isEmpty() ? 0 : advances.front().x() * pixelSize / referencePx;
}

QString GlyphSource::familyName() const
{
    return m_fonts.front().familyName();
}
