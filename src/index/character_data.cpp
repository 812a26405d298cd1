#include "character_data.h"

#include "charts/chart_catalogue.h"
#include "core/app_error.h"
#include "core/embedded_resource.h"
#include "index/character_index.h"
#include "index/character_matcher.h"

#include <QCoreApplication>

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

const CharacterData::Tables &CharacterData::tables(const QString &set) const
{
    return m_sets.get(set, [&] { return read(set); });
}

// Every set's index pairs its own table with the default set's readings table.
CharacterData::Tables CharacterData::read(const QString &set) const
{
    const bool isDefault = set == defaultChartSet();
    Tables t;
    const QByteArray index = m_source(isDefault ? QStringLiteral(":/finder/charts/index.tsv")
                                                : QStringLiteral(":/finder/%1/index.tsv").arg(set));
    const QByteArray readings = m_source(QStringLiteral(":/finder/charts/readings.tsv"));
    if (index.isEmpty() || readings.isEmpty()) {
        t.error = QCoreApplication::translate("Finder", "本程序未带查字数据");
        return t;
    }
    try {
        t.index = std::make_unique<CharacterIndex>(
            index, readings, isDefault ? CharacterIndex::Set::Default : CharacterIndex::Set::Other);
        if (isDefault)
            t.matcher = std::make_unique<CharacterMatcher>(*t.index);
    } catch (const AppError &e) {
        t.index.reset();
        t.error = QCoreApplication::translate("Finder", "查字数据损坏：%1").arg(e.message());
    }
    return t;
}
