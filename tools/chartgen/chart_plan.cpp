/*
 * Sorts characters into dictionary order, splits them by initial letter and deals the groups out
 * to numbered charts. A chart's number is its letter's position in chartLetters plus one, and 0
 * serves internally as "no chart".
 */
#include "chart_plan.h"

#include <QString>

#include <algorithm>
#include <map>
#include <stdexcept>

namespace {

int chartOfLetter(QChar letter)
{
    const QStringView letters(chartLetters);
    const int own = int(letters.indexOf(letter));
    if (own >= 0)
        return own + 1;
    // O has no entry of its own: its few characters live at the end of the N chart.
    if (letter == u'O')
        return int(letters.indexOf(u'N')) + 1;
    return 0;
}

} // namespace

std::vector<ChartPlan> planCharts(std::vector<CommonCharacter> characters)
{
    // Sorting must precede the grouping: appending then keeps each letter's list in dictionary
    // order.
    std::stable_sort(characters.begin(), characters.end(), dictionaryLess);
    std::map<QChar, std::vector<CommonCharacter>> byLetter;
    for (const CommonCharacter &c : characters)
        byLetter[initialLetter(c.reading)].push_back(c);

    std::vector<ChartPlan> plans(chartCount);
    for (int n = 0; n < chartCount; ++n)
        plans[n].number = n + 1;
    for (auto &[letter, list] : byLetter) { // letters ascending, so O follows N
        const int chart = chartOfLetter(letter);
        if (chart == 0)
            throw std::runtime_error("no chart for readings starting with " + QString(letter).toStdString() +
                                     ", e.g. " + list.front().reading.toStdString());
        plans[chart - 1].groups.push_back({letter, std::move(list)});
    }
    for (const ChartPlan &plan : plans) {
        // The first group must be the chart's own letter, so an N chart holding just O characters
        // is rejected too.
        if (plan.groups.empty() || plan.groups.front().letter != QChar(chartLetters[plan.number - 1]))
            throw std::runtime_error("chart " + std::to_string(plan.number) + " has no characters");
    }
    return plans;
}
