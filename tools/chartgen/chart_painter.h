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
    std::vector<IndexEntry> entries;
};

// What each character's cursive cell shows; a character without an entry shows the font's own glyph,
// or the fallback when the font has none.
using CursiveChoices = QHash<char32_t, CursiveChoice>;

// A chart with marked cells gets a legend line at its foot. Throws LayoutError when the chart's
// characters do not fit its size.
PaintedChart paintChart(const ChartPlan &plan, QSize size, const ChartFonts &fonts,
                        const CursiveChoices &choices = {}, const LayoutStyle &style = {});
