#pragma once

#include "chart_layout.h"
#include "chart_plan.h"
#include "glyph_source.h"
#include "traditional_forms.h"

#include <QImage>
#include <QRect>

#include <vector>

struct ChartFonts {
    const GlyphSource *cursive;
    const GlyphSource *print;    // also draws the Latin headings
    const GlyphSource *fallback; // regular script, for characters the cursive font lacks
};

struct IndexEntry {
    char32_t code = 0;
    QString reading;
    int chart = 0;
    QRect print; // ink bounds in chart pixels
    QRect cursive;
    CursiveChoice cursiveForm;
};

struct PaintedChart {
    QImage image;
    ChartLayout layout;
    QRect legend; // where the legend went; empty when the chart has none, or no room for it
    std::vector<IndexEntry> entries;
};

// Another hand over the very cells of the charts' own: its glyph of the code point its table names
// for a character; where it has none, the charts' own cursive form in grey; where neither has one, the
// same regular-script stand-in.
struct ChartHand {
    const GlyphSource *font = nullptr;
    QHash<char32_t, char32_t> drawn; // the code point the hand draws; no entry where it lacks the character
    double relativeSize = 1.0;       // its pixel size over the charts' own hand's, so their ink matches
    QString lacksLegend;             // the legend's words for the cells of the charts' own hand
    QString lacksLegendBrief;        // the same for a small room, its phrases parted by line breaks
};

// What each character's cursive cell shows; a character without an entry shows the font's own glyph,
// or the fallback when the font has none.
using CursiveChoices = QHash<char32_t, CursiveChoice>;

// A chart with marked cells gets a legend line at its foot. Drawn in another hand, the chart keeps the
// cells of the charts' own, legend line or not; without one its legend goes into free cells at the end
// of a row, and a chart whose rows are all full (E) has none. Throws LayoutError when the chart's
// characters, or its legend line, do not fit its size.
PaintedChart paintChart(const ChartPlan &plan, QSize size, const ChartFonts &fonts,
                        const CursiveChoices &choices = {}, const LayoutStyle &style = {},
                        const ChartHand *hand = nullptr);
