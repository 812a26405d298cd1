/*
 * Reads the character tables of a chart set through a replaceable source and keeps the outcome,
 * good or bad, in a cache by set key. The index and matcher getters go through tables(), which
 * calls read() on a set's first request. chartMarks() uses a set that is already in the cache and
 * otherwise scans the raw table, leaving the cache as it was.
 */
#include "character_data.h"

#include "charts/chart_catalogue.h"
#include "core/app_error.h"
#include "core/embedded_resource.h"
#include "index/character_index.h"
#include "index/character_matcher.h"

#include <QByteArrayView>
#include <QCoreApplication>
#include <QList>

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

CharacterData::ChartMarks CharacterData::chartMarks(const QString &set, int chart) const
{
    ChartMarks marks;
    // Flags are only ever switched on, so the order of rows does not matter. Kind 0, an ordinary
    // cell, changes nothing.
    const auto mark = [&marks](int kind) {
        marks.standIn = marks.standIn || kind == 1;
        marks.substitute = marks.substitute || kind == 2;
        marks.borrowed = marks.borrowed || kind == 3;
    };
    // A set whose read failed is found here too, with a null index, and gives no marks without its
    // table being scanned again.
    if (const Tables *read = m_sets.find(set)) {
        if (read->index)
            for (const CharacterEntry &e : read->index->entries())
                if (e.chart == chart)
                    mark(e.fallback ? 1 : e.substitute ? 2 : e.borrowed ? 3 : 0);
        return marks;
    }
    // The chart's and the cell kind's columns of each row, the rest left unsplit.
    const QByteArray table = m_source(indexPath(set));
    for (qsizetype from = 0; from < table.size();) {
        qsizetype end = table.indexOf('\n', from);
        if (end < 0)
            end = table.size();
        const QByteArrayView line(table.constData() + from, end - from);
        from = end + 1;
        if (line.isEmpty() || line.front() == '#')
            continue;
        QList<QByteArrayView> fields;
        // Splitting stops at the thirteenth field or the end of the line. The loop has to break on
        // the last field, since there is no tab to continue from.
        for (qsizetype at = 0; fields.size() < 13;) {
            const qsizetype tab = line.indexOf('\t', at);
            fields << line.sliced(at, (tab < 0 ? line.size() : tab) - at);
            if (tab < 0)
                break;
            at = tab + 1;
        }
        // Field 2 is the chart and field 11 the kind, the same columns CharacterIndex reads.
        // Shorter rows are passed over here, whereas the index constructor rejects the whole table
        // for one.
        if (fields.size() == 13 && fields[2].toInt() == chart)
            mark(fields[11].toInt());
    }
    return marks;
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
