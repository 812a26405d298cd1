#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>

// The 22 pinyin initials that have a chart, in list order; chart n belongs to letter n - 1.
QStringList chartLetters();
constexpr int ChartCount = 22;

// "PngImage_<n>", the name a chart is looked up by.
QString chartResourceName(int chart);

// Bytes of an embedded chart resource, found by name without regard to case at every call.
// Throws AppError "Resource <name> not found" when the program does not carry it.
QByteArray chartResourceBytes(const QString &name);

// Looks up and decodes chart n. Throws AppError with the lookup's or the decoder's message.
QImage loadChart(int chart);
