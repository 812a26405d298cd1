#include "finder_data.h"

#include "app/app_error.h"
#include "finder/character_index.h"
#include "finder/character_matcher.h"

#include <QCoreApplication>
#include <QFile>

#include <memory>

namespace {

QByteArray resource(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

struct FinderData {
    std::unique_ptr<CharacterIndex> index;
    std::unique_ptr<CharacterMatcher> matcher;
    QString error;
};

const FinderData &data()
{
    static const FinderData loaded = [] {
        FinderData d;
        const QByteArray index = resource(QStringLiteral(":/finder/charts/index.tsv"));
        const QByteArray readings = resource(QStringLiteral(":/finder/charts/readings.tsv"));
        if (index.isEmpty() || readings.isEmpty()) {
            d.error = QCoreApplication::translate("Finder", "本程序未带查字数据");
            return d;
        }
        try {
            d.index = std::make_unique<CharacterIndex>(index, readings);
            d.matcher = std::make_unique<CharacterMatcher>(*d.index);
        } catch (const AppError &e) {
            d.index.reset();
            d.error = QCoreApplication::translate("Finder", "查字数据损坏：%1").arg(e.message());
        }
        return d;
    }();
    return loaded;
}

} // namespace

const CharacterIndex *finderIndex(QString *error)
{
    if (error)
        *error = data().error;
    return data().index.get();
}

const CharacterMatcher *finderMatcher(QString *error)
{
    if (error)
        *error = data().error;
    return data().matcher.get();
}
