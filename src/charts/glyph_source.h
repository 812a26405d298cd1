#pragma once

#include <QByteArray>
#include <QList>
#include <QPainterPath>
#include <QRawFont>
#include <QString>
#include <QStringList>

#include <vector>

// Glyph outlines from one or more fonts (TTF, OTF or WOFF/WOFF2 slices of one family): the first that
// has a character wins. Nothing comes from the system's fonts. A source belongs to the thread that made
// it, as its QRawFonts do.
class GlyphSource {
public:
    explicit GlyphSource(const QStringList &files); // throws std::runtime_error
    // The fonts' bytes, as the program carries them; throws std::runtime_error on one that is unusable.
    explicit GlyphSource(const QList<QByteArray> &fonts);
    bool has(char32_t code) const;
    // Outline at the given pixel size, origin on the baseline at the pen position; empty if missing.
    QPainterPath outline(char32_t code, double pixelSize) const;
    double advance(char32_t code, double pixelSize) const;
    // Top of the ideographic em box above the baseline, in em (from OS/2 sTypoAscender).
    double emTop() const { return m_emTop; }
    QString familyName() const;

private:
    const QRawFont *fontFor(char32_t code, quint32 *glyph) const;
    void add(const QByteArray &data, const QString &name);

    std::vector<QRawFont> m_fonts;
    double m_emTop = 0.88;
};
