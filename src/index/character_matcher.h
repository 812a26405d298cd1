#pragma once

#include "index/character_index.h"
#include "index/pinyin.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <vector>

struct FinderMatch {
    int entry = -1;
    QString via; // the traditional form that led to it, or the reading it matched by

    friend bool operator==(const FinderMatch &, const FinderMatch &) = default;
};

struct FinderResult {
    QList<FinderMatch> matches; // best first, each entry once
    QStringList notes;          // one line for each part of the query that found nothing
};

// Answers what a user types into the find box: characters (simplified or traditional), pinyin syllables
// with tone marks, tone numbers or no tone, or several of these separated by spaces.
class CharacterMatcher {
public:
    explicit CharacterMatcher(const CharacterIndex &index);

    FinderResult match(QStringView query) const;

private:
    struct Posting {
        int entry;
        int tone;
        int rank; // 0 for the chart's own reading
        QString reading;
    };
    struct SyllableList {
        QString base;
        std::vector<Posting> postings; // by tone, then reading rank, then chart order
    };

    void matchCharacter(const QString &character, FinderResult &result) const;
    void matchSyllable(const QString &typed, FinderResult &result) const;

    const CharacterIndex &m_index;
    std::vector<SyllableList> m_syllables; // by base
};

// The line the find box shows for a character the charts do not carry.
QString notCommonNote(const QString &character);
