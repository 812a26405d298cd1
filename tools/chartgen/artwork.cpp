#include "artwork.h"

#include <QPainter>

#include <algorithm>
#include <stdexcept>

namespace {

// Centres the ink in the box, scaled to fit it but never above maxScale.
QPainterPath centred(const QPainterPath &outline, const QRectF &box, double maxScale)
{
    const QRectF ink = outline.boundingRect();
    const double k = std::min({maxScale, box.width() / ink.width(), box.height() / ink.height()});
    QTransform t;
    t.translate(box.center().x(), box.center().y());
    t.scale(k, k);
    t.translate(-ink.center().x(), -ink.center().y());
    return t.map(outline);
}

} // namespace

QImage paintBanner(const GlyphSource &cursive, const QString &words, QSize size)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);

    const QList<uint> codes = words.toUcs4();
    const double px = size.height() * 0.86;
    // Each character gets an equal slot; the ink is centred in it so the line reads evenly
    // whatever the glyph's own side bearings are.
    const double slot = px * 1.04;
    const double left = (size.width() - slot * codes.size()) / 2;
    for (qsizetype i = 0; i < codes.size(); ++i) {
        if (!cursive.has(codes[i]))
            throw std::runtime_error("the cursive font lacks a banner character");
        const QRectF box(left + i * slot, (size.height() - px) / 2, slot, px);
        p.fillPath(centred(cursive.outline(codes[i], px), box, 1.0), Qt::black);
    }
    p.end();
    return image;
}

QImage paintIcon(const GlyphSource &cursive, char32_t character, int size)
{
    if (!cursive.has(character))
        throw std::runtime_error("the cursive font lacks the icon character");
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);

    const QRectF square(0, 0, size, size);
    const double radius = size * 0.2;
    QLinearGradient ruby(0, 0, 0, size);
    ruby.setColorAt(0, QColor(164, 22, 52));
    ruby.setColorAt(1, QColor(118, 10, 36));
    p.setPen(Qt::NoPen);
    p.setBrush(ruby);
    p.drawRoundedRect(square, radius, radius);

    // Small sizes need the glyph to fill more of the square to stay legible.
    const double margin = size <= 16 ? 1.0 : size * 0.14;
    const QPainterPath glyph =
        centred(cursive.outline(character, size), square.adjusted(margin, margin, -margin, -margin), 100.0);
    p.fillPath(glyph, Qt::white);
    // Hairline strokes would fade to pink at the smallest sizes; thicken them there.
    if (size <= 32)
        p.strokePath(glyph, QPen(Qt::white, 1.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.end();
    return image;
}
