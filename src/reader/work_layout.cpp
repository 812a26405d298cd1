// Lines and pieces from the ink's projections. Calligraphy keeps clear gaps between its columns far more
// often than between the characters of a column, which touch and overlap; so lines are cut at gaps
// only, and characters are over-cut, at every gap and every thin join, for the lattice to put together.
#include "work_layout.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace {

// A stretch across with less ink than this share of the fullest one is a gap between lines.
constexpr double lineGapShare = 0.03;
// A run across narrower than this share of a line's width is part of its neighbour, not a line.
constexpr double thinLineShare = 0.45;
// Lines wider than this many characters are two lines whose strokes touch.
constexpr double wideLine = 1.9;
// A line with less of the ink than this is specks or a stray stroke.
constexpr double strayLineShare = 0.003;
// A piece is cut at a join where the ink is at most this share of the band's width...
constexpr double thinJoinShare = 0.3;
// ...and at most this share of the fuller ink on either side.
constexpr double joinDepth = 0.5;
// No piece longer than this many characters: a thick join is cut at its thinnest.
constexpr double longestPiece = 1.15;

// Mean over up to 2 * radius + 1 neighbours by prefix sums, so the cost does not grow with radius.
// At the ends the window and the divisor shrink together; the division truncates. With radius 1,
// {3, 0, 0} becomes {1, 1, 0}.
std::vector<int> smoothed(const std::vector<int> &values, int radius)
{
    std::vector<int> out(values.size());
    std::vector<long long> prefix(values.size() + 1);
    for (size_t i = 0; i < values.size(); ++i)
        prefix[i + 1] = prefix[i] + values[i];
    const int n = int(values.size());
    for (int i = 0; i < n; ++i) {
        const int a = std::max(0, i - radius), b = std::min(n, i + radius + 1);
        out[size_t(i)] = int((prefix[size_t(b)] - prefix[size_t(a)]) / (b - a));
    }
    return out;
}

std::vector<int> crossProjection(const InkFrame &frame)
{
    std::vector<int> projection(size_t(frame.crossSize()));
    for (int a = 0; a < frame.alongSize(); ++a)
        for (int c = 0; c < frame.crossSize(); ++c)
            projection[size_t(c)] += frame.inkAt(c, a);
    return projection;
}

// Counts ink inside the band only, so that neighbouring lines cannot fill the gaps between this
// one's characters. The band must lie inside the frame, as it is not clamped here.
std::vector<int> alongProjection(const InkFrame &frame, Span band)
{
    std::vector<int> projection(size_t(frame.alongSize()));
    for (int a = 0; a < frame.alongSize(); ++a) {
        int sum = 0;
        for (int c = band.start; c < band.end; ++c)
            sum += frame.inkAt(c, a);
        projection[size_t(a)] = sum;
    }
    return projection;
}

long long inkIn(const std::vector<int> &projection, Span span)
{
    return std::accumulate(projection.begin() + span.start, projection.begin() + span.end, 0LL);
}

// The median over runs holding at least a tenth of the fullest run's ink, so that specks do not
// drag it down. Widths 10, 40, 42 and 44, all heavy enough, give 42, the upper of the middle two.
// No runs give 0.
int medianWidth(const std::vector<Span> &runs, const std::vector<int> &projection)
{
    long long fullest = 0;
    for (const Span &run : runs)
        fullest = std::max(fullest, inkIn(projection, run));
    std::vector<int> widths;
    for (const Span &run : runs)
        if (inkIn(projection, run) * 10 >= fullest)
            widths.push_back(run.length());
    if (widths.empty())
        return 0;
    std::nth_element(widths.begin(), widths.begin() + widths.size() / 2, widths.end());
    return widths[widths.size() / 2];
}

// Ink along a line's pieces: the line's extent along, from its projection.
Span inkExtent(const std::vector<int> &projection, Span span)
{
    // The starting values are crossed over, so a span without ink leaves first above last and
    // comes back with length zero, which cutPieces() drops.
    int first = span.end, last = span.start - 1;
    for (int i = span.start; i < span.end; ++i)
        if (projection[size_t(i)] > 0) {
            first = std::min(first, i);
            last = i;
        }
    return first <= last ? Span{first, last + 1} : Span{span.start, span.start};
}

} // namespace

// Turns the picture so that lines follow each other across and characters along, whatever the
// direction, and the layout code needs no cases for it. Ink is stored at along * m_cross + cross.
// The image must have one byte per pixel, since scan lines are indexed by x.
InkFrame::InkFrame(const QImage &ink, ReadingDirection direction)
    : m_direction(direction == ReadingDirection::Automatic ? ReadingDirection::ColumnsRightToLeft
                                                           : direction),
      m_width(ink.width()), m_height(ink.height())
{
    const bool columns = m_direction == ReadingDirection::ColumnsRightToLeft;
    m_cross = columns ? m_width : m_height;
    m_along = columns ? m_height : m_width;
    m_ink.resize(size_t(m_cross) * m_along);
    for (int y = 0; y < m_height; ++y) {
        const uchar *line = ink.constScanLine(y);
        for (int x = 0; x < m_width; ++x) {
            if (line[x] >= 128)
                continue;
            switch (m_direction) {
            case ReadingDirection::RowsLeftToRight:
                m_ink[size_t(x) * m_cross + y] = 1;
                break;
            case ReadingDirection::RowsRightToLeft:
                m_ink[size_t(m_width - 1 - x) * m_cross + y] = 1;
                break;
            default:
                // Mirrored so that ascending cross is reading order: in a picture 100 wide, x = 99
                // becomes cross 0.
                m_ink[size_t(y) * m_cross + (m_width - 1 - x)] = 1;
                break;
            }
        }
    }
}

// A frame rectangle has x across and y along. A mirrored axis starts from the far edge: with
// columns and m_width 100, x 10 and width 20 start at picture x 100 - 30 = 70.
QRect InkFrame::toPicture(const QRect &r) const
{
    switch (m_direction) {
    case ReadingDirection::RowsLeftToRight:
        return {r.y(), r.x(), r.height(), r.width()};
    case ReadingDirection::RowsRightToLeft:
        return {m_width - (r.y() + r.height()), r.x(), r.height(), r.width()};
    default:
        return {m_width - (r.x() + r.width()), r.y(), r.width(), r.height()};
    }
}

// A point names a pixel and not an edge, hence the extra - 1 when mirroring that the rectangles
// lack.
QPoint InkFrame::toPicture(int cross, int along) const
{
    switch (m_direction) {
    case ReadingDirection::RowsLeftToRight:
        return {along, cross};
    case ReadingDirection::RowsRightToLeft:
        return {m_width - 1 - along, cross};
    default:
        return {m_width - 1 - cross, along};
    }
}

// Labels connected ink, diagonal neighbours included, by flood fill over an explicit stack, so a
// large blot cannot exhaust the call stack. A label is an index into parts; blank pixels keep -1.
FrameParts frameParts(const InkFrame &frame)
{
    FrameParts out;
    const int cross = frame.crossSize(), along = frame.alongSize();
    out.label.assign(size_t(cross) * along, -1);
    std::vector<int> stack;
    for (int a = 0; a < along; ++a)
        for (int c = 0; c < cross; ++c) {
            if (!frame.inkAt(c, a) || out.label[size_t(a) * cross + c] >= 0)
                continue;
            const int id = int(out.parts.size());
            FrameParts::Part part{0, a, a, 0};
            double sum = 0;
            out.label[size_t(a) * cross + c] = id;
            stack.push_back(a * cross + c);
            while (!stack.empty()) {
                const int at = stack.back();
                stack.pop_back();
                const int pa = at / cross, pc = at % cross;
                ++part.pixels;
                sum += pa;
                part.alongMin = std::min(part.alongMin, pa);
                part.alongMax = std::max(part.alongMax, pa);
                for (int qa = std::max(0, pa - 1); qa <= std::min(along - 1, pa + 1); ++qa)
                    for (int qc = std::max(0, pc - 1); qc <= std::min(cross - 1, pc + 1); ++qc) {
                        int &l = out.label[size_t(qa) * cross + qc];
                        if (l < 0 && frame.inkAt(qc, qa)) {
                            // Labelled when pushed, not when popped, so that no pixel enters the
                            // stack twice and is counted twice.
                            l = id;
                            stack.push_back(qa * cross + qc);
                        }
                    }
            }
            part.alongMean = sum / part.pixels;
            out.parts.push_back(part);
        }
    return out;
}

// Inverse of the rectangle toPicture(). For rows from right to left the mirrored picture x becomes
// the position along, so the subtraction moves to the second argument.
QRect InkFrame::fromPicture(const QRect &r) const
{
    switch (m_direction) {
    case ReadingDirection::RowsLeftToRight:
        return {r.y(), r.x(), r.height(), r.width()};
    case ReadingDirection::RowsRightToLeft:
        return {r.y(), m_width - (r.x() + r.width()), r.height(), r.width()};
    default:
        return {m_width - (r.x() + r.width()), r.y(), r.width(), r.height()};
    }
}

// Measures connected ink on the picture itself, so no reading direction is needed. Every part adds
// to inked and may be the largest, but those under 4 pixels are left out of count and typicalSize.
InkParts inkParts(const QImage &ink)
{
    InkParts parts;
    const int width = ink.width(), height = ink.height();
    std::vector<uchar> seen(size_t(width) * height);
    std::vector<int> stack;
    struct Part {
        long long area;
        int side;
    };
    std::vector<Part> found;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            if (ink.constScanLine(y)[x] >= 128 || seen[size_t(y) * width + x])
                continue;
            long long area = 0;
            int x0 = x, x1 = x, y0 = y, y1 = y;
            stack.push_back(y * width + x);
            seen[size_t(y) * width + x] = 1;
            while (!stack.empty()) {
                const int at = stack.back();
                stack.pop_back();
                ++area;
                const int px = at % width, py = at / width;
                x0 = std::min(x0, px);
                x1 = std::max(x1, px);
                y0 = std::min(y0, py);
                y1 = std::max(y1, py);
                for (int qy = std::max(0, py - 1); qy <= std::min(height - 1, py + 1); ++qy)
                    for (int qx = std::max(0, px - 1); qx <= std::min(width - 1, px + 1); ++qx)
                        if (!seen[size_t(qy) * width + qx] && ink.constScanLine(qy)[qx] < 128) {
                            seen[size_t(qy) * width + qx] = 1;
                            stack.push_back(qy * width + qx);
                        }
            }
            parts.inked += area;
            // Has to come before largest is updated, or the comparison could never hold. Among
            // equal areas the first one found keeps its side.
            if (area > parts.largest)
                parts.largestSide = std::max(x1 - x0, y1 - y0) + 1;
            parts.largest = std::max(parts.largest, area);
            if (area >= 4) {
                ++parts.count;
                found.push_back({area, std::max(x1 - x0, y1 - y0) + 1});
            }
        }
    // The median longer side of the parts with at least a twentieth of the largest one's area:
    // beside a part of 2000 pixels, dots under 100 do not count.
    std::vector<int> sides;
    for (const Part &part : found)
        if (part.area * 20 >= parts.largest)
            sides.push_back(part.side);
    if (!sides.empty()) {
        std::nth_element(sides.begin(), sides.begin() + sides.size() / 2, sides.end());
        parts.typicalSize = sides[sides.size() / 2];
    }
    return parts;
}

// Share of the ink pixels whose surrounding square of side 2 * radius + 1 is all ink: low for
// strokes thinner than the square, higher for solid areas. A filled 5 by 5 block with radius 1 has
// 9 such centres among 25 pixels, so 0.36.
double solidShare(const QImage &ink, int radius)
{
    const int width = ink.width(), height = ink.height();
    if (width == 0 || height == 0 || radius < 1)
        return 0;
    // Sums of ink over every rectangle from the corner.
    std::vector<int> sums(size_t(width + 1) * (height + 1));
    auto at = [&](int x, int y) -> int & { return sums[size_t(y) * (width + 1) + x]; };
    long long inked = 0;
    for (int y = 0; y < height; ++y) {
        const uchar *line = ink.constScanLine(y);
        int row = 0;
        for (int x = 0; x < width; ++x) {
            row += line[x] < 128;
            at(x + 1, y + 1) = at(x + 1, y) + row;
        }
        inked += row;
    }
    if (inked == 0)
        return 0;
    const int side = 2 * radius + 1, full = side * side;
    long long solid = 0;
    // Centres nearer than radius to an edge are skipped, as their square would leave the picture;
    // their ink still counts in the divisor.
    for (int y = radius; y + radius < height; ++y)
        for (int x = radius; x + radius < width; ++x) {
            const int x0 = x - radius, y0 = y - radius;
            solid += at(x0 + side, y0 + side) - at(x0, y0 + side) - at(x0 + side, y0) + at(x0, y0) == full;
        }
    return double(solid) / double(inked);
}

// Thin runs are joined before size is measured again, because both the splitting of wide runs and
// cutPieces() scale by it. A frame without ink gives an empty layout.
WorkLayout findLines(const InkFrame &frame, int typicalSize)
{
    WorkLayout layout;
    const std::vector<int> projection = crossProjection(frame);
    const long long total = std::accumulate(projection.begin(), projection.end(), 0LL);
    if (total == 0)
        return layout;
    const std::vector<int> smooth = smoothed(projection, 1);
    const int fullest = *std::max_element(smooth.begin(), smooth.end());
    // A fullest value of 200 gives 6; below 34 the level truncates to 0, and only smoothed zeros
    // count as gaps.
    const int gapLevel = int(fullest * lineGapShare);

    std::vector<Span> runs;
    for (int c = 0; c < frame.crossSize();) {
        // The raw projection is tested too, since smoothing fills a gap one pixel wide from its
        // neighbours and would run two lines together.
        if (smooth[size_t(c)] <= gapLevel || projection[size_t(c)] == 0) {
            ++c;
            continue;
        }
        const int start = c;
        while (c < frame.crossSize() && smooth[size_t(c)] > gapLevel && projection[size_t(c)] > 0)
            ++c;
        runs.push_back({start, c});
    }
    if (runs.empty())
        return layout;

    // A thin run is the side stroke of a character, or a gap that happens to run through every
    // character of a short line: joined to the nearer neighbour when one is close.
    int size = std::max(medianWidth(runs, projection), typicalSize);
    // A join shifts the indices and widens a run, so the scan starts over after each one and ends
    // once a whole pass joins nothing.
    for (bool joined = true; joined && runs.size() > 1;) {
        joined = false;
        for (size_t i = 0; i < runs.size(); ++i) {
            // With size 100 a run 40 wide is thin: it joins a neighbour 60 away, but stays on its
            // own when the nearest is 90 away.
            if (runs[i].length() >= thinLineShare * size)
                continue;
            // INT_MAX stands for no neighbour, so a run at either end of the list can only join
            // inwards.
            const int before = i > 0 ? runs[i].start - runs[i - 1].end : INT_MAX;
            const int after = i + 1 < runs.size() ? runs[i + 1].start - runs[i].end : INT_MAX;
            const int gap = std::min(before, after);
            if (gap > 0.8 * size)
                continue;
            if (before <= after) {
                runs[i - 1].end = runs[i].end;
            } else {
                runs[i + 1].start = runs[i].start;
            }
            runs.erase(runs.begin() + qsizetype(i));
            joined = true;
            break;
        }
    }
    // Measured afresh because joining has changed the widths; typicalSize served only as a floor
    // for the joining.
    size = std::max(1, medianWidth(runs, projection));

    // Two lines whose strokes touch: cut at the thinnest ink in the middle of the run.
    std::vector<Span> lines;
    for (const Span &run : runs) {
        std::vector<Span> pending{run};
        while (!pending.empty()) {
            const Span r = pending.back();
            pending.pop_back();
            // With size 100 a run up to 190 wide stays one line. One from 0 to 230 is searched
            // from 30 up to 200, so that the cut does not shave a sliver off an edge. Both halves
            // return to pending, so three touching lines can be cut twice.
            if (r.length() <= wideLine * size) {
                lines.push_back(r);
                continue;
            }
            const int from = r.start + int(0.3 * size), to = r.end - int(0.3 * size);
            int best = from;
            for (int c = from; c < to; ++c)
                if (smooth[size_t(c)] < smooth[size_t(best)])
                    best = c;
            pending.push_back({best, r.end});
            pending.push_back({r.start, best});
        }
    }
    std::sort(lines.begin(), lines.end(), [](const Span &a, const Span &b) { return a.start < b.start; });

    layout.characterSize = size;
    for (const Span &band : lines) {
        // Measured against the whole frame's ink: of 100000 ink pixels a band needs 300 to stay.
        if (inkIn(projection, band) < strayLineShare * total)
            continue;
        LayoutLine line{band, cutPieces(frame, band, size)};
        if (!line.pieces.empty())
            layout.lines.push_back(std::move(line));
    }
    return layout;
}

// Cuts one line in three stages: runs between gaps, then thin joins inside a run, then forced cuts
// where a piece is still too long. Every distance scales with the size: at 100, smallestGap is 2,
// shortest 16, reach 50 and the smoothing radius 4.
std::vector<Span> cutPieces(const InkFrame &frame, Span band, int characterSize)
{
    const std::vector<int> projection = alongProjection(frame, band);
    const int n = frame.alongSize();
    const int size = std::max(4, characterSize);
    // Gaps of a pixel or two come from thresholding a thin stroke, not from the writer.
    const int smallestGap = std::max(1, size / 40);
    std::vector<Span> runs;
    for (int a = 0; a < n;) {
        if (projection[size_t(a)] == 0) {
            ++a;
            continue;
        }
        const int start = a;
        // end stays behind the last ink seen while a looks ahead over small gaps, so a run does
        // not finish in blank space.
        int end = a;
        while (a < n) {
            if (projection[size_t(a)] > 0) {
                end = ++a;
                continue;
            }
            int gap = a;
            while (gap < n && projection[size_t(gap)] == 0)
                ++gap;
            if (gap < n && gap - a <= smallestGap) {
                a = gap;
                continue;
            }
            break;
        }
        runs.push_back({start, end});
        a = std::max(a, end);
    }

    const std::vector<int> smooth = smoothed(projection, std::max(1, size / 24));
    const int shortest = std::max(2, size / 6);
    const int reach = std::max(2, size / 2);
    std::vector<Span> pieces;
    for (const Span &run : runs) {
        std::vector<int> cuts;
        if (run.length() > 2 * shortest) {
            // Thin joins: local minima, thin against the band and against the ink on either side.
            std::vector<int> minima;
            for (int a = run.start + shortest; a < run.end - shortest; ++a) {
                const int v = smooth[size_t(a)];
                if (v > thinJoinShare * band.length())
                    continue;
                int left = 0, right = 0;
                for (int b = std::max(run.start, a - reach); b < a; ++b)
                    left = std::max(left, smooth[size_t(b)]);
                for (int b = a + 1; b < std::min(run.end, a + reach); ++b)
                    right = std::max(right, smooth[size_t(b)]);
                // In a band 100 wide, ink of 20 between peaks of 60 and 45 is a join, being under
                // both 30 and 22.5; a lower peak of 35 would refuse it at 17.5. The <= lets every
                // position of a flat valley through, and the spacing test below picks among them.
                if (v <= joinDepth * std::min(left, right) && v <= smooth[size_t(a - 1)] &&
                    v <= smooth[size_t(a + 1)])
                    minima.push_back(a);
            }
            // Thinnest first, so that of two joins closer than shortest the thinner one keeps its
            // cut; on a tie the stable sort favours the earlier.
            std::stable_sort(minima.begin(), minima.end(),
                             [&](int a, int b) { return smooth[size_t(a)] < smooth[size_t(b)]; });
            for (int m : minima) {
                const bool apart =
                    std::all_of(cuts.begin(), cuts.end(), [&](int c) { return std::abs(c - m) >= shortest; });
                if (apart)
                    cuts.push_back(m);
            }
        }
        cuts.push_back(run.start);
        cuts.push_back(run.end);
        std::sort(cuts.begin(), cuts.end());
        // Pieces still too long for one character are cut where their ink is thinnest.
        for (size_t i = 0; i + 1 < cuts.size();) {
            const int a = cuts[i], b = cuts[i + 1];
            // At size 100 a piece over 115 is cut. i stays put after an insertion, so the left
            // part is tested again before the right. The second condition leaves room for shortest
            // on either side of the cut.
            if (b - a <= longestPiece * size || b - a < 2 * shortest) {
                ++i;
                continue;
            }
            int best = a + shortest;
            for (int c = a + shortest; c < b - shortest; ++c)
                if (smooth[size_t(c)] < smooth[size_t(best)])
                    best = c;
            cuts.insert(cuts.begin() + qsizetype(i) + 1, best);
        }
        for (size_t i = 0; i + 1 < cuts.size(); ++i) {
            // Trimmed to the unsmoothed ink, since a cut may fall beside or inside a bridged gap.
            const Span piece = inkExtent(projection, {cuts[i], cuts[i + 1]});
            if (piece.length() > 0)
                pieces.push_back(piece);
        }
    }
    return pieces;
}

// The box is in frame coordinates, x across and y along. Both spans are clamped to the frame,
// unlike the band in alongProjection(). The two corner points are inclusive, so a single pixel
// gives a 1 by 1 box; no ink gives a null QRect.
QRect inkBox(const InkFrame &frame, Span band, Span span)
{
    int x0 = INT_MAX, x1 = -1, y0 = INT_MAX, y1 = -1;
    for (int a = std::max(0, span.start); a < std::min(frame.alongSize(), span.end); ++a)
        for (int c = std::max(0, band.start); c < std::min(frame.crossSize(), band.end); ++c)
            if (frame.inkAt(c, a)) {
                x0 = std::min(x0, c);
                x1 = std::max(x1, c);
                y0 = std::min(y0, a);
                y1 = std::max(y1, a);
            }
    return x1 < 0 ? QRect() : QRect(QPoint(x0, y0), QPoint(x1, y1));
}

// Lays the picture out both ways and compares; rows from right to left are not tried. Three
// columns 100 wide with 800 of pieces each score 2400 / 300 = 8, while the same grid read as eight
// rows scores about 3.
ReadingDirection guessDirection(const QImage &ink, int typicalSize)
{
    // Characters a line holds: its pieces' length over its width, gaps left out. The reading whose lines
    // hold more characters is the one the writer made; a square grid stays in columns.
    auto perLine = [&](ReadingDirection direction) {
        const InkFrame frame(ink, direction);
        const WorkLayout layout = findLines(frame, typicalSize);
        double sum = 0, weight = 0;
        for (const LayoutLine &line : layout.lines) {
            double length = 0;
            for (const Span &piece : line.pieces)
                length += piece.length();
            const double w = line.band.length();
            sum += length;
            weight += w;
        }
        return weight > 0 ? sum / weight : 0.0;
    };
    const double columns = perLine(ReadingDirection::ColumnsRightToLeft);
    const double rows = perLine(ReadingDirection::RowsLeftToRight);
    // Rows must win by more than a quarter: 5 against 4 still means columns. A blank picture
    // scores 0 both ways and gives columns too.
    return rows > 1.25 * columns ? ReadingDirection::RowsLeftToRight : ReadingDirection::ColumnsRightToLeft;
}
