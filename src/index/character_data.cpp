#include "character_data.h"

#include "charts/chart_catalogue.h"
#include "core/app_error.h"
#include "core/embedded_resource.h"
#include "index/character_index.h"
#include "index/character_matcher.h"

#include <QByteArrayView>
#include <QCoreApplication>
#include <QList>

#include <algorithm>

CharacterData::CharacterData() : CharacterData([](const QString &path) { return embeddedResource(path); }) {}

CharacterData::CharacterData(Source source) : m_source(std::move(source)) {}

CharacterData::~CharacterData() = default;

const CharacterIndex *CharacterData::index(QString *error) const
{
    return index(defaultChartSet(), error);
}

const CharacterIndex *CharacterData::index(const QString &set, QString *error) const
{
    const Tables &t = tables(set);
    // On success this is an empty string, so an old message in the caller's variable is cleared.
    if (error)
        *error = t.error;
    return t.index.get();
}

const CharacterMatcher *CharacterData::matcher(QString *error) const
{
    const Tables &t = tables(defaultChartSet());
    if (error)
        *error = t.error;
    return t.matcher.get();
}

namespace {
QString indexPath(const QString &set)
{
    return set == defaultChartSet() ? QStringLiteral(":/finder/charts/index.tsv")
                                    : QStringLiteral(":/finder/%1/index.tsv").arg(set);
}
} // namespace

namespace {
void markCell(CharacterData::ChartMarks &marks, int kind)
{
    marks.standIn = marks.standIn || kind == 1;
    marks.substitute = marks.substitute || kind == 2;
    marks.borrowed = marks.borrowed || kind == 3;
}

// The chart's and the cell kind's columns of a row, the rest left unsplit; false for a row without them.
bool chartAndKind(QByteArrayView line, int &chart, int &kind)
{
    if (line.isEmpty() || line.front() == '#')
        return false;
    QByteArrayView fields[13];
    qsizetype count = 0;
    for (qsizetype at = 0; count < 13;) {
        const qsizetype tab = line.indexOf('\t', at);
        fields[count++] = line.sliced(at, (tab < 0 ? line.size() : tab) - at);
        if (tab < 0)
            break;
        at = tab + 1;
    }
    if (count != 13)
        return false;
    chart = fields[2].toInt();
    kind = fields[11].toInt();
    return chart >= 1 && chart <= ChartCount;
}
} // namespace

CharacterData::ChartMarks CharacterData::chartMarks(const QString &set, int chart) const
{
    if (chart < 1 || chart > ChartCount)
        return {};
    // A table found damaged once its index was built has none, whatever its rows looked like before.
    const Tables *read = m_sets.find(set);
    if (read && !read->index)
        return {};
    const std::lock_guard lock(m_marksGuard);
    const auto [it, fresh] = m_marks.try_emplace(set);
    MarksScan &scan = it->second;
    if (fresh) {
        scan.marks.resize(ChartCount + 1);
        if (read) {
            for (const CharacterEntry &e : read->index->entries())
                markCell(scan.marks[e.chart], e.fallback ? 1 : e.substitute ? 2 : e.borrowed ? 3 : 0);
            scan.complete = ChartCount;
        } else {
            scan.table = m_source(indexPath(set));
        }
    }
    // The table lists its rows in chart order, as the index does: a chart is complete once a row of a
    // later one is read, and the rows of later charts wait until one of them is asked for. So the first
    // chart touches only the table's first rows, and no row is read twice.
    while (scan.complete < chart) {
        const QByteArray &table = scan.table;
        if (scan.next >= table.size()) {
            scan.complete = ChartCount;
            scan.table = QByteArray();
            break;
        }
        qsizetype end = table.indexOf('\n', scan.next);
        if (end < 0)
            end = table.size();
        const QByteArrayView line(table.constData() + scan.next, end - scan.next);
        scan.next = end + 1;
        int rowChart = 0;
        int kind = 0;
        if (chartAndKind(line, rowChart, kind)) {
            markCell(scan.marks[rowChart], kind);
            scan.complete = std::max(scan.complete, rowChart - 1);
        }
    }
    return scan.marks[chart];
}

const CharacterData::Tables &CharacterData::tables(const QString &set) const
{
    return m_sets.get(set, [&] { return read(set); });
}

// Every set's index pairs its own table with the default set's readings table.
CharacterData::Tables CharacterData::read(const QString &set) const
{
    const bool isDefault = set == defaultChartSet();
    Tables t;
    const QByteArray index = m_source(indexPath(set));
    const QByteArray readings = m_source(QStringLiteral(":/finder/charts/readings.tsv"));
    if (index.isEmpty() || readings.isEmpty()) {
        t.error = QCoreApplication::translate("Finder", "本程序未带查字数据");
        return t;
    }
    try {
        t.index = std::make_unique<CharacterIndex>(
            index, readings, isDefault ? CharacterIndex::Set::Default : CharacterIndex::Set::Other);
        // The matcher is built on the index object itself. That object stays at its address when
        // Tables is moved, because the struct holds it by pointer, and being declared first it is
        // destroyed after the matcher.
        if (isDefault)
            t.matcher = std::make_unique<CharacterMatcher>(*t.index);
    } catch (const AppError &e) {
        // If the matcher's constructor throws, the index already exists. Dropping it keeps the
        // rule that an error comes with null pointers.
        t.index.reset();
        t.error = QCoreApplication::translate("Finder", "查字数据损坏：%1").arg(e.message());
    }
    return t;
}
