/*
 * Fetches a glyph's outline from the chart hand and paints it as a filled path fitted to a box.
 * outlineImage() uses the same painting on a square image, so both share margin and centring.
 */
#include "cursive_glyph.h"

#include "hands/hands.h"

#include <QPainter>

#include <algorithm>

namespace {

constexpr qreal marginShare = 0.04;

} // namespace

QPainterPath cursiveOutline(const QString &character)
{
    return handOutline(chartHandKey(), character);
}

void paintOutline(QPainter &painter, const QPainterPath &outline, const QRectF &box, const QColor &ink)
{
    const QRectF bounds = outline.boundingRect();
    // An outline without area, such as that of a missing glyph, would make the scale below divide
    // by zero.
    if (bounds.isEmpty() || box.isEmpty())
        return;
    const QRectF room = box.adjusted(box.width() * marginShare, box.height() * marginShare,
                                     -box.width() * marginShare, -box.height() * marginShare);
    // The smaller ratio keeps the proportions: a 200 by 100 outline in a 512 box has 471.04 of
    // room and is scaled by 2.3552.
    const qreal scale = std::min(room.width() / bounds.width(), room.height() / bounds.height());
    // Points pass through these steps from last to first: ink centre to the origin, scaling, then
    // out to the middle of the room.
    QTransform transform;
    transform.translate(room.center().x(), room.center().y());
    transform.scale(scale, scale);
    transform.translate(-bounds.center().x(), -bounds.center().y());
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(ink);
    painter.drawPath(transform.map(outline));
    painter.restore();
}

QImage outlineImage(const QPainterPath &outline, bool whiteGround)
{
    QImage image(GlyphImageSize, GlyphImageSize, QImage::Format_ARGB32_Premultiplied);
    image.fill(whiteGround ? Qt::white : Qt::transparent);
    QPainter painter(&image);
    paintOutline(painter, outline, QRectF(image.rect()), Qt::black);
    painter.end();
    return image.convertToFormat(whiteGround ? QImage::Format_RGB32 : QImage::Format_ARGB32);
}
