#pragma once

#include "charts/chart_layout.h"
#include "charts/glyph_source.h"

#include <QHash>
#include <QImage>
#include <QRect>
#include <QString>

#include <vector>

// What a chart's cursive cell shows.
struct CursiveChoice {
    // The numbers the index records. HandLacks only on the charts of another hand: the charts' own
    // cursive form stands in.
    enum class Kind { Own = 0, Fallback = 1, Substitute = 2, HandLacks = 3 };
    Kind kind = Kind::Own;
    char32_t glyph = 0; // whose cursive glyph is drawn (Own, Substitute, HandLacks); the character (Fallback)
    char32_t shows = 0; // the form the font's glyph shows, as reviewed; 0 when it has none
};

// The characters of one chart: a group per initial letter, the chart's own letter first, each in
// dictionary order.
struct ChartSheet {
    struct Pair {
        char32_t code = 0;
        QString reading;
    };
    struct Group {
        QChar letter;
        std::vector<Pair> pairs;
    };
    int number = 0;
    std::vector<Group> groups;
};

struct ChartFonts {
    const GlyphSource *cursive = nullptr;  // the charts' own hand
    const GlyphSource *print = nullptr;    // also draws the Latin headings and the legend
    const GlyphSource *fallback = nullptr; // regular script, for characters no cursive hand has
    // Another hand whose glyphs the Own cells show, at this size over the charts' own hand's so that
    // their ink matches; null on the charts' own charts.
    const GlyphSource *hand = nullptr;
    double handSize = 1.0;
    QString handName; // as the legend names it
};

// What each cell shows, by character; every charted character has an entry.
using CursiveChoices = QHash<char32_t, CursiveChoice>;

struct ChartPaint {
    // A legend line even where this chart marks no cell of the charts' own hand, because the charts'
    // own chart has one: the sets keep the same cells.
    bool legendLine = false;
    // Device pixels per chart pixel: the chart is drawn at this size from the outlines, every cell where
    // the chart at 1 has it, magnified.
    double scale = 1.0;
    QImage::Format format = QImage::Format_ARGB32;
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
    QRect legend; // the legend line; empty when nothing is written on it
    std::vector<IndexEntry> entries;
};

// The legend's words for each kind of marked cell, handName being the hand the chart is drawn in; the
// brief ones for a small room, their phrases parted by line breaks.
QString legendText(CursiveChoice::Kind kind, const QString &handName = {});
QString legendBrief(CursiveChoice::Kind kind, const QString &handName = {});

// A chart with marked cells gets a legend line at its foot. Drawn in another hand, the chart keeps the
// cells of the charts' own, legend line or not (ChartPaint::legendLine); without one its legend goes
// into free cells at the end of a row, and a chart whose rows are all full (E) has none. Throws
// LayoutError when the chart's characters, or its legend line, do not fit its size, std::runtime_error
// when a character has no choice.
PaintedChart paintChart(const ChartSheet &sheet, QSize size, const ChartFonts &fonts,
                        const CursiveChoices &choices, const ChartPaint &paint = {},
                        const LayoutStyle &style = {});
