#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>

// The 22 pinyin initials that have a chart, in list order; chart n belongs to letter n - 1.
QStringList chartLetters();
constexpr int ChartCount = 22;

// A chart set is the 22 charts drawn in one hand, named by that hand's key. Every set has the same
// cells in the same order at the same pixel sizes; only the cursive forms differ. The default set lives
// under /RCDATA/, where the names the charts are looked up by belong; every other one under
// /charts/<key>/ with the same names.
QString defaultChartSet();
// The sets the program knows, the default first.
QStringList chartSets();

// "PngImage_<n>", the name a chart is looked up by.
QString chartResourceName(int chart);

// Bytes of an embedded chart resource, found by name without regard to case at every call.
// Throws AppError "Resource <name> not found" when the program does not carry it; outside the default
// set the name in the message is prefixed with the set's key ("kouzan-sousyo/PngImage_5").
QByteArray chartResourceBytes(const QString &name);
QByteArray chartResourceBytes(const QString &set, const QString &name);

// Looks up and decodes chart n of the default set, or of the given one. Throws AppError with the lookup's
// or the decoder's message.
QImage loadChart(int chart);
QImage loadChart(const QString &set, int chart);
