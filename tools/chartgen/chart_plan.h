#pragma once

#include "character_set.h"

#include <QChar>

#include <vector>

// The letters of the program's list, in order; chart n belongs to the n-th letter.
inline constexpr char16_t chartLetters[] = u"ABCDEFGHJKLMNPQRSTWXYZ";
inline constexpr int chartCount = 22;

struct ChartGroup {
    QChar letter;
    std::vector<CommonCharacter> characters; // dictionary order
};

struct ChartPlan {
    int number = 0;                 // 1 to chartCount
    std::vector<ChartGroup> groups; // the chart's own letter first
};

// Splits the characters by initial letter into the charts. Letters without a chart of their own
// (O) follow the chart of the letter before them under their own heading; any other letter
// throws std::runtime_error. Every character appears once, under its first reading.
std::vector<ChartPlan> planCharts(std::vector<CommonCharacter> characters);
