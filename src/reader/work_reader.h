#pragma once

#include <QImage>
#include <QList>
#include <QRect>
#include <QSize>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class LanguageModel;
class Recognizer;

// How the lines of a work run. Columns are read top to bottom, the columns right to left (the way of
// scrolls, couplets and rubbings); rows top to bottom, each left to right, or right to left as on an old
// plaque.
enum class ReadingDirection {
    Automatic, // columns unless the ink clearly lies in rows
    ColumnsRightToLeft,
    RowsLeftToRight,
    RowsRightToLeft,
};

// One character the recognizer offers for a box.
struct ReadAlternative {
    QString character;     // the character as the charts name it (simplified)
    QString form;          // the written form the net saw (a traditional form or a variant), or the character
    float probability = 0; // the recognizer's alone, 0..1
};

// A character found in the work.
struct ReadCharacter {
    QRect box;      // in the picture's coordinates, around its ink
    int number = 0; // its place in reading order, from 0, over the whole work
    int line = 0;   // the column or row it stands in, in reading order
    // The recognizer's ten likeliest, best first; always holds the chosen one (which the language
    // model may have taken from further down the recognizer's list).
    QList<ReadAlternative> alternatives;
    int chosen = 0;     // index into alternatives
    bool fixed = false; // the user chose it; decoding keeps it
    const ReadAlternative &reading() const { return alternatives.at(chosen); }
};

// A column or row, its characters in reading order.
struct ReadLine {
    QRect box; // in the picture's coordinates: the band the line takes up
    QList<ReadCharacter> characters;
};

struct ReadingState; // what re-decoding needs: the ink, the cuts, the scored lattice (work_reader.cpp)

// What a picture was read as. Cheap to copy; every edit makes a new one.
struct Reading {
    QSize pictureSize;                                                 // the picture as given
    ReadingDirection direction = ReadingDirection::ColumnsRightToLeft; // resolved, never Automatic
    QList<ReadLine> lines;                                             // in reading order

    int characterCount() const;
    // The character numbered `number` (0 <= number < characterCount()).
    const ReadCharacter &character(int number) const;
    // The chosen characters, one line of text per column or row.
    QString text() const;
    bool isEmpty() const { return lines.isEmpty(); }

    std::shared_ptr<const ReadingState> state; // null in a default Reading
};

// How a reading is scored. The three costs are added with these weights (log-probabilities, natural logs).
struct ReadOptions {
    ReadingDirection direction = ReadingDirection::Automatic;
    bool useLanguageModel = true;      // off: the recognizer and the shapes alone (for measuring)
    float recognizerWeight = 1.0f;     // times log P(c | ink), a log-softmax over the net's list
    float shapeWeight = 1.0f;          // times the shape's log-likelihood (proportions, gaps inside)
    float languageWeight = 0.5f;       // times log P(c | a b)
    float characterBonus = 2.5f;       // added per character, so that a reading is not short of characters
    float plainCharacterBonus = -1.0f; // the same without the language model, whose cost it offsets
    int beamWidth = 24;
};

// Reading a whole work: the picture made into ink, its columns or rows found, each cut into pieces, the
// runs of pieces recognized as candidate characters and the best path through them searched with the
// language model. A plain class: read() may run on any thread (the recognizer's and the model's const
// methods are thread-safe), and every method is const.
class WorkReader {
public:
    // Both must outlive the reader; the model may be null (then no language model is used).
    WorkReader(const Recognizer &recognizer, const LanguageModel *model);

    // done of total steps (recognizing the candidate boxes is most of it); called on the reading thread.
    using Progress = std::function<void(int done, int total)>;

    // Reads a picture of any size and format, dark ink on light paper or a light rubbing on dark.
    // Nothing when `cancel` became true on the way. Throws AppError, in words for the user, for a picture
    // that is not a work (no ink, a screenshot of a page of text, a photo).
    std::optional<Reading> read(const QImage &picture, const ReadOptions &options = {},
                                const Progress &progress = {},
                                const std::atomic<bool> *cancel = nullptr) const;

    // Edits; each returns the reading decoded again, the user's earlier choices and boxes kept. Numbers
    // are those of `reading`; an edit out of range returns the reading unchanged.
    //
    // Character `number` becomes its alternative `alternative`; the others are decoded again with the
    // language model, so neighbours may change.
    Reading choose(const Reading &reading, int number, int alternative) const;
    // Character `number`'s box cut in two at `position` (a picture coordinate along the line: y in a
    // column, x in a row), which must fall inside the box.
    Reading split(const Reading &reading, int number, int position) const;
    // Character `number` and the next one in its line made one.
    Reading merge(const Reading &reading, int number) const;
    // The edge of character `number`'s box that starts it (top in a column, the reading side's first edge
    // in a row; `end` false) or ends it (`end` true) moved to `position` along the line; the neighbour
    // beyond that edge gives up or takes the ink between.
    Reading moveEdge(const Reading &reading, int number, bool end, int position) const;
    // The same picture read again in another direction (the user's choices are dropped).
    Reading withDirection(const Reading &reading, ReadingDirection direction) const;

    // Long side of the working picture: larger pictures are scaled down to it first.
    static constexpr int workingSide = 1600;

private:
    const Recognizer &m_recognizer;
    const LanguageModel *m_model;
};
