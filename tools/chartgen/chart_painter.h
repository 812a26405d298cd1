#pragma once

#include "chart_layout.h"
#include "chart_plan.h"
#include "glyph_source.h"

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
    bool fallback = false;
};

struct PaintedChart {
    QImage image;
    ChartLayout layout;
    std::vector<IndexEntry> entries;
};

// Throws LayoutError when the chart's characters do not fit its size.
PaintedChart paintChart(const ChartPlan &plan, QSize size, const ChartFonts &fonts,
                        const LayoutStyle &style = {});
