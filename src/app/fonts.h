#pragma once

// Maps the window's font families onto installed faces where the originals are missing, and gives the
// application an explicit Simplified Chinese interface font.
void installFonts();

#include <QFont>
#include <QStringList>

// The face and size readings that stand in small type (lists, tooltips) are drawn in: Noto Sans CJK SC,
// whose ǚ and ǘ keep the caron and the acute clear of the diaeresis from 22 pixels up (the system's Latin
// face runs them together at any size), then the fallbacks of base.
inline constexpr int ReadingPixelSize = 22;
QFont readingFont(const QFont &base);

// The font at a size in pixels, in the families given first when there are any.
QFont pixelSized(const QFont &base, int pixelSize, const QStringList &families = {});
