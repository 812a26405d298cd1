#pragma once

#include "core/keyed_cache.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <mutex>

class CharacterIndex;
class CharacterMatcher;

// The character tables the charts come with: the default set's index with the matcher that finds
// characters in it, and the index of every other chart set (the same characters in the same order, with
// that set's boxes and cell kinds). Each is read when first asked for and kept as long as this object;
// several threads may ask at once. A null pointer means the tables are missing or damaged, and error
// then says why in the words the user reads.
class CharacterData {
public:
    // Where the tables come from: the bytes stored under a resource path, empty when there are none.
    using Source = std::function<QByteArray(const QString &path)>;

    // The tables embedded in the program.
    CharacterData();
    explicit CharacterData(Source source);
    ~CharacterData();
    CharacterData(const CharacterData &) = delete;
    CharacterData &operator=(const CharacterData &) = delete;

    // The default set's index.
    const CharacterIndex *index(QString *error = nullptr) const;
    // The index of a chart set (charts/chart_catalogue.h).
    const CharacterIndex *index(const QString &set, QString *error = nullptr) const;
    // Finding goes by characters and readings, which every set shares: one matcher serves them all.
    const CharacterMatcher *matcher(QString *error = nullptr) const;

    // The kinds of marked cell one chart of a set has. Read from the set's table without building its
    // index when that is not read yet, so that the chart page can name them from the first chart on
    // without the tables' memory, and kept: each row is read once. A missing or damaged table has none.
    struct ChartMarks {
        bool standIn = false;    // a regular-script stand-in
        bool substitute = false; // the glyph of the form the main sense needs
        bool borrowed = false;   // the charts' own hand where the set's hand lacks the character
    };
    ChartMarks chartMarks(const QString &set, int chart) const;

private:
    struct Tables {
        std::unique_ptr<CharacterIndex> index;
        std::unique_ptr<CharacterMatcher> matcher;
        QString error;
    };
    const Tables &tables(const QString &set) const;
    Tables read(const QString &set) const;

    Source m_source;
    mutable KeyedCache<Tables> m_sets;
    // A set's marks, read from its table as far as the charts asked for so far need.
    struct MarksScan {
        QByteArray table;
        qsizetype next = 0;      // where the rows not read yet begin
        int complete = 0;        // every chart up to this one has all its rows read
        QList<ChartMarks> marks; // by chart number
    };
    mutable std::mutex m_marksGuard;
    mutable std::map<QString, MarksScan> m_marks;
};
