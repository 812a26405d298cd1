#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

// A chart drawn afresh from the fonts' outlines for a screen with more than one device pixel per pixel,
// so that it is as sharp there as the committed chart is at 1. It is the committed chart magnified: the
// same layout, painter and glyphs, the cells read from the set's index and checked against it.
//
// Throws AppError when the program lacks what it is drawn from (the set's index, a font, the chart's
// layout record) or when what it draws does not land on the index's boxes; the caller then shows the
// committed chart.
QImage paintSharpChart(const QString &set, int chart, double scale);

// What the committed chart file records of how it was laid out: its size, whether it keeps a legend
// line, and another hand's size over the charts' own. False when the file carries no such record.
struct ChartRecord {
    int width = 0;
    int height = 0;
    bool legendLine = false;
    double handSize = 1.0;
};
bool readChartRecord(const QByteArray &png, ChartRecord *record);
