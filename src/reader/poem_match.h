#pragma once

// Temporary: the poem index's types as its own branch declares them (the query's types under the names
// they take when it is merged), so that the reader's window is built against them. That branch's header
// replaces this one; findPoem() is declared here but defined there.

#include <QList>
#include <QString>
#include <QtGlobal>

class PoemIndex;

// What the reader read: every character in reading order with its best few candidates, grouped in
// lines (columns of a work, or rows).
struct PoemCandidate {
    char32_t character = 0;
    float probability = 0.0f;
};

struct PoemQueryCharacter {
    QList<PoemCandidate> candidates; // best first; empty when nothing could be recognised
};

using PoemQueryLine = QList<PoemQueryCharacter>;

// One read character against the poem.
struct AlignedCharacter {
    enum Kind : quint8 {
        Same,        // the reading's first candidate is the poem's character
        Alternative, // another of its candidates is
        Differs,     // none is: a misread, the poem's character shown beside it
        Extra,       // inside the matched passage but not in the poem
        Outside,     // before or after the matched passage (a title, an inscription, a seal)
    };
    Kind kind = Outside;
    // Where the poem's character is: the clause and the character within it (not the QChar), or -1.
    int clause = -1;
    int offset = -1;
    char32_t poemCharacter = 0; // 0 for Extra and Outside
};

struct PoemClause {
    QString text; // the clause's characters, without punctuation
    QString mark; // the punctuation after it (，。？！；：、), or empty
    bool matched = false;
};

struct PoemMatch {
    bool found = false;
    QString title;
    QString author;
    QString dynasty;
    QList<PoemClause> clauses; // the whole poem
    // One entry per read character, in reading order across the lines.
    QList<AlignedCharacter> characters;
    // The poem's characters inside the matched passage that the reading lacks, as (clause, offset).
    QList<QPair<int, int>> missing;
    double score = 0.0; // the alignment's score; found when it clears the threshold

    // The poem's text with its punctuation.
    QString text() const;
};

// The poem (or the single line or couplet of one) that the reading writes, when one matches well enough
// to be named; found is false otherwise.
PoemMatch findPoem(const PoemIndex &index, const QList<PoemQueryLine> &reading);
