#pragma once

#include "reader/work_reader.h"

#include <QImage>
#include <QRect>

#include <vector>

// The ink of a work seen along its lines: `cross` runs across the lines in reading order, `along` down
// each line in reading order, whatever the direction (columns right to left are mirrored, rows
// transposed), so that finding lines and cutting them is written once.
class InkFrame {
public:
    // `ink` is black on white (Format_Grayscale8), as inkOfPicture() makes it.
    InkFrame(const QImage &ink, ReadingDirection direction);

    int crossSize() const { return m_cross; }
    int alongSize() const { return m_along; }
    bool inkAt(int cross, int along) const { return m_ink[size_t(along) * m_cross + cross]; }
    // A rectangle of the frame (x across, y along) in the ink picture's coordinates, and back.
    QRect toPicture(const QRect &frame) const;
    QRect fromPicture(const QRect &picture) const;
    QPoint toPicture(int cross, int along) const;
    ReadingDirection direction() const { return m_direction; }

private:
    ReadingDirection m_direction;
    int m_width = 0, m_height = 0; // of the picture
    int m_cross = 0, m_along = 0;
    std::vector<uchar> m_ink; // along-major: m_ink[along * m_cross + cross]
};

// The frame's ink in connected parts (8-neighbours), so that a character's box can take whole the
// strokes that reach past a cut into its neighbour's stretch, and leave theirs out.
struct FrameParts {
    struct Part {
        int pixels = 0;
        int alongMin = 0, alongMax = 0;
        double alongMean = 0;
    };
    std::vector<int> label; // per frame pixel, along-major; -1 for paper
    std::vector<Part> parts;
};
FrameParts frameParts(const InkFrame &frame);

// A stretch along a line: [start, end).
struct Span {
    int start = 0;
    int end = 0;
    int length() const { return end - start; }
    friend bool operator==(const Span &, const Span &) = default;
};

// A column or row: the band it takes across, and the pieces its ink is over-cut into, in reading order.
struct LayoutLine {
    Span band;
    std::vector<Span> pieces;
};

struct WorkLayout {
    std::vector<LayoutLine> lines; // in reading order
    int characterSize = 0;         // the typical width of a line, which is about a character's size
};

// The ink's connected parts (8-neighbours): how much there is, how large, how many.
struct InkParts {
    long long inked = 0;   // pixels
    long long largest = 0; // pixels of the largest part
    int count = 0;         // parts of more than a speck
    int typicalSize = 0;   // the median long side of the larger parts: about a stroke's or a character's size
    int largestSide = 0;   // the long side of the largest part: a character's size or more
};
InkParts inkParts(const QImage &ink);

// The share of the ink deeper inside it than `radius` (its whole square of side 2 radius + 1 inked):
// strokes, however bold, are thin against their characters; the dark blobs of a photo are not.
double solidShare(const QImage &ink, int radius);

// The lines of the ink, found from its projection across: runs of ink between clear gaps, runs too thin
// to be a line of characters (against the lines' width and `typicalSize`, which tells the strokes of one
// character such as 川 from lines) joined to their neighbour or left out. Empty when there is no ink.
WorkLayout findLines(const InkFrame &frame, int typicalSize = 0);

// The pieces of one line: its ink along the band, cut at every gap and at the thin joins where two
// characters may touch; `characterSize` sets what is thin and how short a piece may be.
std::vector<Span> cutPieces(const InkFrame &frame, Span band, int characterSize);

// The ink's bounding box inside band x span, in frame coordinates (x across, y along); empty if none.
QRect inkBox(const InkFrame &frame, Span band, Span span);

// Which direction the ink's lines run in: rows when its projection down the picture separates lines more
// clearly than across it (or it is one wide line), else columns right to left.
ReadingDirection guessDirection(const QImage &ink, int typicalSize = 0);
