#include "about_line.h"

#include <QFontMetrics>
#include <QStringList>

#include <algorithm>

namespace {

// Measured the way a word-wrapping label lays out its text, so that a line judged to fit is never
// broken again when the label draws it.
bool fitsOnOneLine(const QString &text, const QFontMetrics &metrics, int width)
{
    const QRect box(0, 0, width, 2000);
    return metrics.boundingRect(box, Qt::TextWordWrap, text).height() <=
           metrics.boundingRect(box, 0, text).height();
}

} // namespace

QString breakAtWidestGaps(const QString &text, const QFontMetrics &metrics, int width)
{
    if (fitsOnOneLine(text, metrics, width))
        return text;

    qsizetype widest = 0;
    for (qsizetype i = 0, run = 0; i < text.size(); ++i) {
        run = text.at(i) == u' ' ? run + 1 : 0;
        widest = std::max(widest, run);
    }
    // The motto's halves are parted by an ideographic space, the last place left to break.
    const QString gap = widest > 0 ? QString(widest, u' ') : QStringLiteral("\u3000");
    if (widest == 0 && !text.contains(gap))
        return text;

    const QStringList parts = text.split(gap);
    QStringList lines;
    QString line = parts.front();
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QString longer = line + gap + parts.at(i);
        if (fitsOnOneLine(longer, metrics, width)) {
            line = longer;
        } else {
            lines.append(breakAtWidestGaps(line, metrics, width));
            line = parts.at(i);
        }
    }
    lines.append(breakAtWidestGaps(line, metrics, width));
    return lines.join(u'\n');
}
