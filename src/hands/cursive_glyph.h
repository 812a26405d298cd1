#pragma once

#include <QColor>
#include <QImage>
#include <QPainterPath>
#include <QRectF>
#include <QString>

class QPainter;

// The outline of a character in the cursive font, so that it is drawn sharp at any size and scale.
// Empty when the font lacks the character or the program carries no font.
QPainterPath cursiveOutline(const QString &character);

// Fills the outline scaled to fit the box, a small margin inside it, centred on its ink.
void paintOutline(QPainter &painter, const QPainterPath &outline, const QRectF &box, const QColor &ink);

// Pixel size of the square image the enlarged view copies and saves.
inline constexpr int GlyphImageSize = 512;

// The outline in black on a square image of GlyphImageSize pixels, on white or on a transparent ground.
QImage outlineImage(const QPainterPath &outline, bool whiteGround);
