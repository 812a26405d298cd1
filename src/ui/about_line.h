#pragma once

#include <QString>

class QFontMetrics;

// The About line's text for a word-wrapping label of the given width and font. It breaks the text only
// at runs of spaces, the widest runs first, and joins the parts between them greedily: so the credit
// and the motto go onto separate lines before the motto's two halves do, and no part is ever cut while
// it fits on a line of its own. A single word wider than the label is left to the label's own wrapping.
QString breakAtWidestGaps(const QString &text, const QFontMetrics &metrics, int width);
