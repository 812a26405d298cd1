/*
 * Loads the character indexes and the matcher from the program's resources on first request and
 * hands out pointers to them. The default set is held apart in data, because the one matcher is
 * built on its index; other sets are loaded by key in setData. A failed load yields null pointers
 * and a message for the user, which the public functions pass on through error.
 */
#include "finder_data.h"

#include "app/app_error.h"
#include "app/keyed_cache.h"
#include "finder/character_index.h"
#include "finder/character_matcher.h"
#include "viewer/chart_catalogue.h"

#include <QCoreApplication>
#include <QFile>

#include <memory>

namespace {

// A file that cannot be opened and an empty one both give an empty array, and readIndex treats
// them alike.
QByteArray resource(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

struct FinderData {
    // Declared before the matcher so that it is destroyed after it. Being on the heap, it keeps
    // its address when the struct is moved.
    std::unique_ptr<CharacterIndex> index;
    std::unique_ptr<CharacterMatcher> matcher;
    QString error;
};

// Every set's index pairs its own table with the default set's readings table.
FinderData readIndex(const QString &indexPath, CharacterIndex::Set set)
{
    FinderData d;
    const QByteArray index = resource(indexPath);
    const QByteArray readings = resource(QStringLiteral(":/finder/charts/readings.tsv"));
    if (index.isEmpty() || readings.isEmpty()) {
        d.error = QCoreApplication::translate("Finder", "本程序未带查字数据");
        return d;
    }
    try {
        d.index = std::make_unique<CharacterIndex>(index, readings, set);
        // Finding goes by characters and readings, which every set shares: one matcher serves them all.
        if (set == CharacterIndex::Set::Default)
            d.matcher = std::make_unique<CharacterMatcher>(*d.index);
    } catch (const AppError &e) {
        // The matcher's construction may be what failed, with the index already in place; dropping
        // the index keeps a damaged set from being half usable.
        d.index.reset();
        d.error = QCoreApplication::translate("Finder", "查字数据损坏：%1").arg(e.message());
    }
    return d;
}

const FinderData &data()
{
    static const FinderData loaded =
        readIndex(QStringLiteral(":/finder/charts/index.tsv"), CharacterIndex::Set::Default);
    return loaded;
}

const FinderData &setData(const QString &set)
{
    // Sets are few, and their indexes are kept for the run.
    static KeyedCache<FinderData> loaded;
    return loaded.get(set, [&] {
        return readIndex(QStringLiteral(":/finder/%1/index.tsv").arg(set), CharacterIndex::Set::Other);
    });
}

} // namespace

const CharacterIndex *finderIndex(QString *error)
{
    if (error)
        *error = data().error;
    return data().index.get();
}

const CharacterIndex *finderIndex(const QString &set, QString *error)
{
    // The default set must not go through setData, which would load a second index for it as
    // Set::Other.
    if (set == defaultChartSet())
        return finderIndex(error);
    const FinderData &d = setData(set);
    if (error)
        *error = d.error;
    return d.index.get();
}

const CharacterMatcher *finderMatcher(QString *error)
{
    // On success this clears the caller's string, since the stored error is then empty.
    if (error)
        *error = data().error;
    return data().matcher.get();
}
