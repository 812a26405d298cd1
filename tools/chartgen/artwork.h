#pragma once

#include "charts/glyph_source.h"

#include <QImage>
#include <QString>

// The page banner: the words written in the cursive font, black on white, opaque.
QImage paintBanner(const GlyphSource &cursive, const QString &words, QSize size);

// The program icon at one size: a cursive character in white on a deep ruby rounded square.
QImage paintIcon(const GlyphSource &cursive, char32_t character, int size);
