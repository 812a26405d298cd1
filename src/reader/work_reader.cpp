// A work read as a lattice: the lines over-cut into pieces, every short run of pieces recognized as a
// candidate character and scored by its shape, the best path searched with the language model. The
// scored candidates are kept with the reading, so that an edit re-decodes without recognizing again
// what it did not touch.
#include "work_reader.h"

#include "core/app_error.h"
#include "reader/language_model.h"
#include "reader/lattice.h"
#include "reader/work_layout.h"
#include "recognizer/recognizer.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <thread>

namespace {

// A candidate character is at most this many pieces...
constexpr int longestRun = 6;
// ...and at most this many times its line's width long.
constexpr double tallestCharacter = 1.7;
// The recognizer's list a candidate's probabilities are taken over, and how many the search tries.
constexpr int listed = 30;
constexpr int tried = 12;
constexpr int shown = 10;
// A character's length over its line's width. Characters are written taller than wide, so along a row
// they take less of its height than along a column of its width.
constexpr double columnProportion = 0.85;
constexpr double rowProportion = 0.7;
// How far, in line widths, a stroke may reach past the end of its character's stretch.
constexpr double overhang = 0.35;
// Bounds on the work for any picture: beyond them it is no work of calligraphy.
constexpr int mostLines = 40;
constexpr int mostPieces = 1500;
constexpr int mostComponents = 3000;
constexpr double mostInk = 0.42;
constexpr double largestComponent = 0.2;
// Ink deeper inside than this share of a character's size is a blob, not a stroke; a photo has many.
constexpr double solidRadius = 0.12;
constexpr double mostSolid = 0.15;
constexpr int fewParts = 12;

struct ScoredCandidate {
    ReadAlternative alternative;
    float logProbability = 0;
    LanguageModel::Word word = LanguageModel::unknown;
};

} // namespace

struct CandidateScore {
    QRect frameBox; // its ink, in frame coordinates
    float shape = 0;
    std::vector<ScoredCandidate> candidates; // the recognizer's list, best first
};

struct ReadingState {
    QImage ink;       // the working picture, black on white
    double scale = 1; // working pixels a picture pixel
    QSize pictureSize;
    int typicalSize = 0; // of the ink's parts
    ReadOptions options; // its direction resolved
    std::shared_ptr<const InkFrame> frame;
    std::shared_ptr<const FrameParts> parts;
    WorkLayout layout;

    struct Pin {
        int line = 0;
        Span span;
        QString character; // empty: the box alone is the user's
    };
    std::vector<Pin> pins;
    std::vector<std::vector<int>> cuts; // the user's cuts of each line, along

    using Key = std::tuple<int, int, int, bool>; // line, span, the user's box (its stretch exactly)
    std::map<Key, std::shared_ptr<const CandidateScore>> scores;

    struct Found {
        int line = 0;
        Span span;
    };
    std::vector<Found> path; // each character of the reading, in order
};

namespace {

// The recognizer's list as log-probabilities renormalised over the list (the scores are the net's log
// probabilities): a long list holds nearly all of the net's probability, and a run of ink that is no
// character, whose probability is spread thin, is not thereby scored far below one that is.
std::vector<float> recognizerLogProbabilities(const QList<Candidate> &list)
{
    std::vector<float> out(size_t(list.size()));
    if (list.isEmpty())
        return out;
    float top = list.front().score;
    for (const Candidate &c : list)
        top = std::max(top, c.score);
    double sum = 0;
    for (const Candidate &c : list)
        sum += std::exp(double(c.score - top));
    const float norm = top + float(std::log(sum));
    for (qsizetype i = 0; i < list.size(); ++i)
        out[size_t(i)] = list[i].score - norm;
    return out;
}

ReadAlternative alternativeOf(const Candidate &candidate)
{
    return {candidate.character, candidate.form.isEmpty() ? candidate.character : candidate.form,
            candidate.probability};
}

// The shape's log-likelihood: a character is about `proportion` of its line's width long, rarely much
// longer, often shorter (一, 心); a wide gap inside it is more likely between two characters.
float shapeLogLikelihood(int length, int largestGap, int lineWidth, double proportion)
{
    const double r = std::log(std::max(1, length) / double(std::max(1, lineWidth)) / proportion);
    const double spread = r < 0 ? 0.6 : 0.3;
    const double gap = std::max(0.0, largestGap / double(std::max(1, lineWidth)) - 0.08) / 0.2;
    return float(-0.5 * (r / spread) * (r / spread) - 0.5 * gap * gap);
}

// The pieces of a line as the reading cuts them: the layout's, cut again where the user cut or a
// pinned box begins or ends.
std::vector<Span> piecesOf(const ReadingState &state, int line)
{
    const LayoutLine &layoutLine = state.layout.lines[size_t(line)];
    std::vector<int> cuts = state.cuts[size_t(line)];
    for (const ReadingState::Pin &pin : state.pins)
        if (pin.line == line) {
            cuts.push_back(pin.span.start);
            cuts.push_back(pin.span.end);
        }
    std::sort(cuts.begin(), cuts.end());
    std::vector<Span> pieces;
    for (const Span &piece : layoutLine.pieces) {
        int start = piece.start;
        for (int cut : cuts)
            if (cut > start && cut < piece.end) {
                pieces.push_back({start, cut});
                start = cut;
            }
        pieces.push_back({start, piece.end});
    }
    // Trimmed to their ink; a piece left without any is dropped.
    std::vector<Span> inked;
    for (const Span &piece : pieces) {
        const QRect box = inkBox(*state.frame, layoutLine.band, piece);
        if (!box.isEmpty())
            inked.push_back({box.top(), box.bottom() + 1});
    }
    return inked;
}

QRect pictureBox(const ReadingState &state, const QRect &frameBox)
{
    const QRect working = state.frame->toPicture(frameBox);
    const double s = state.scale;
    const int x0 = int(std::floor(working.left() / s)), y0 = int(std::floor(working.top() / s));
    const int x1 = int(std::ceil((working.right() + 1) / s)), y1 = int(std::ceil((working.bottom() + 1) / s));
    return QRect(QPoint(x0, y0), QPoint(x1 - 1, y1 - 1)).intersected(QRect(QPoint(0, 0), state.pictureSize));
}

struct Node {
    int line = 0;
    Span span;
    int from = 0, to = 0; // global cuts
    const ReadingState::Pin *pin = nullptr;
};

// The user's boxes (split, merged or moved) are their stretch exactly; the others take whole strokes.
bool userBox(const Node &node)
{
    return node.pin && node.pin->character.isEmpty();
}

ReadingState::Key keyOf(const Node &node)
{
    return {node.line, node.span.start, node.span.end, userBox(node)};
}

class Decoder {
public:
    Decoder(const Recognizer &recognizer, const LanguageModel *model)
        : m_recognizer(recognizer), m_model(model)
    {
    }

    // Decodes `state` (its pins and cuts set) into a reading; scores what the cache lacks. Nothing when
    // cancelled.
    std::optional<Reading> decode(const std::shared_ptr<ReadingState> &state,
                                  const WorkReader::Progress &progress, const std::atomic<bool> *cancel) const
    {
        ReadingState &s = *state;
        std::vector<Node> nodes;
        int cut = 0;
        for (int line = 0; line < int(s.layout.lines.size()); ++line) {
            const std::vector<Span> pieces = piecesOf(s, line);
            const int width = s.layout.lines[size_t(line)].band.length();
            // Which pin holds each piece, if any.
            std::vector<const ReadingState::Pin *> pinOf(pieces.size(), nullptr);
            for (size_t p = 0; p < pieces.size(); ++p)
                for (const ReadingState::Pin &pin : s.pins)
                    if (pin.line == line && pieces[p].start >= pin.span.start &&
                        pieces[p].end <= pin.span.end)
                        pinOf[p] = &pin;
            for (size_t i = 0; i < pieces.size(); ++i) {
                if (pinOf[i]) {
                    if (i > 0 && pinOf[i - 1] == pinOf[i])
                        continue;
                    size_t j = i;
                    while (j + 1 < pieces.size() && pinOf[j + 1] == pinOf[i])
                        ++j;
                    nodes.push_back(
                        {line, {pieces[i].start, pieces[j].end}, cut + int(i), cut + int(j) + 1, pinOf[i]});
                    continue;
                }
                for (size_t j = i; j < pieces.size() && j < i + longestRun; ++j) {
                    if (pinOf[j])
                        break;
                    const Span span{pieces[i].start, pieces[j].end};
                    if (j > i && span.length() > tallestCharacter * width)
                        break;
                    nodes.push_back({line, span, cut + int(i), cut + int(j) + 1, nullptr});
                }
            }
            cut += int(pieces.size());
        }

        std::vector<size_t> missing;
        for (size_t n = 0; n < nodes.size(); ++n)
            if (!s.scores.count(keyOf(nodes[n])))
                missing.push_back(n);
        std::vector<std::shared_ptr<const CandidateScore>> fresh(missing.size());
        if (!score(s, nodes, missing, fresh, progress, cancel))
            return std::nullopt;
        for (size_t m = 0; m < missing.size(); ++m) {
            const Node &node = nodes[missing[m]];
            s.scores[keyOf(node)] = fresh[m];
        }

        const ReadOptions &o = s.options;
        Lattice lattice(cut);
        std::vector<const CandidateScore *> scoreOf(nodes.size());
        std::vector<std::vector<int>> listIndex(nodes.size()); // each choice's place in the candidates
        for (size_t n = 0; n < nodes.size(); ++n) {
            const Node &node = nodes[n];
            const CandidateScore &cs = *s.scores.at(keyOf(node));
            scoreOf[n] = &cs;
            Lattice::Edge edge{node.from, node.to, {}};
            const float base = o.shapeWeight * cs.shape +
                               (o.useLanguageModel && m_model ? o.characterBonus : o.plainCharacterBonus);
            for (int c = 0; c < int(cs.candidates.size()) && c < tried; ++c) {
                const ScoredCandidate &sc = cs.candidates[size_t(c)];
                if (node.pin && !node.pin->character.isEmpty() &&
                    sc.alternative.character != node.pin->character)
                    continue;
                edge.choices.push_back({sc.word, base + o.recognizerWeight * sc.logProbability});
                listIndex[n].push_back(c);
            }
            if (node.pin && !node.pin->character.isEmpty() && edge.choices.empty()) {
                // The user's character from further down the list: theirs, whatever the net thought.
                for (int c = tried; c < int(cs.candidates.size()); ++c)
                    if (cs.candidates[size_t(c)].alternative.character == node.pin->character) {
                        edge.choices.push_back({cs.candidates[size_t(c)].word, base});
                        listIndex[n].push_back(c);
                    }
            }
            if (!edge.choices.empty())
                lattice.add(std::move(edge));
            else
                listIndex[n].clear();
        }
        // Edges were added in node order, skipping the empty ones.
        std::vector<size_t> nodeOfEdge;
        for (size_t n = 0; n < nodes.size(); ++n)
            if (!listIndex[n].empty())
                nodeOfEdge.push_back(n);

        const std::vector<Lattice::Step> path =
            lattice.bestPath(o.useLanguageModel ? m_model : nullptr, o.languageWeight, o.beamWidth);

        Reading reading;
        reading.pictureSize = s.pictureSize;
        reading.direction = o.direction;
        s.path.clear();
        for (int line = 0; line < int(s.layout.lines.size()); ++line) {
            const LayoutLine &l = s.layout.lines[size_t(line)];
            const QRect band = inkBox(*s.frame, l.band, {l.pieces.front().start, l.pieces.back().end});
            reading.lines.append({pictureBox(s, band), {}});
        }
        int number = 0;
        for (const Lattice::Step &step : path) {
            const size_t n = nodeOfEdge[size_t(step.edge)];
            const Node &node = nodes[n];
            const CandidateScore &cs = *scoreOf[n];
            const int picked = listIndex[n][size_t(step.choice)];
            ReadCharacter character;
            character.box = pictureBox(s, cs.frameBox);
            character.number = number++;
            character.line = node.line;
            character.fixed = node.pin && !node.pin->character.isEmpty();
            for (int c = 0; c < int(cs.candidates.size()) && c < shown; ++c)
                character.alternatives.append(cs.candidates[size_t(c)].alternative);
            if (picked < shown) {
                character.chosen = picked;
            } else {
                character.alternatives.back() = cs.candidates[size_t(picked)].alternative;
                character.chosen = int(character.alternatives.size()) - 1;
            }
            reading.lines[node.line].characters.append(character);
            s.path.push_back({node.line, node.span});
        }
        reading.state = state;
        return reading;
    }

private:
    // Recognizes the candidates `missing` on a few threads; false when cancelled.
    bool score(const ReadingState &s, const std::vector<Node> &nodes, const std::vector<size_t> &missing,
               std::vector<std::shared_ptr<const CandidateScore>> &out, const WorkReader::Progress &progress,
               const std::atomic<bool> *cancel) const
    {
        std::atomic<size_t> next{0};
        std::atomic<int> done{0};
        auto work = [&](bool reporting) {
            for (size_t m; (m = next.fetch_add(1)) < missing.size();) {
                if (cancel && cancel->load())
                    return;
                out[m] = scoreOne(s, nodes[missing[m]]);
                const int d = done.fetch_add(1) + 1;
                if (reporting && progress)
                    progress(d, int(missing.size()));
            }
        };
        const int threads = std::clamp(int(std::thread::hardware_concurrency()) - 1, 1,
                                       std::min(4, int(missing.size() / 8) + 1));
        std::vector<std::thread> helpers;
        for (int t = 1; t < threads; ++t)
            helpers.emplace_back(work, false);
        work(true);
        for (std::thread &t : helpers)
            t.join();
        if (cancel && cancel->load())
            return false;
        if (progress)
            progress(int(missing.size()), int(missing.size()));
        return true;
    }

    std::shared_ptr<const CandidateScore> scoreOne(const ReadingState &s, const Node &node) const
    {
        auto cs = std::make_shared<CandidateScore>();
        const LayoutLine &line = s.layout.lines[size_t(node.line)];
        // Its ink: a stroke that reaches a little past its ends into a neighbour's stretch is taken whole,
        // a neighbour's stroke that reaches a little into it is left out; a part running deep into both
        // (characters joined by a stroke) is cut where the stretch ends.
        const int width = line.band.length();
        const int reach = int(overhang * width);
        const Span window{std::max(0, node.span.start - reach),
                          std::min(s.frame->alongSize(), node.span.end + reach)};
        const int crossSize = s.frame->crossSize();
        std::vector<QPoint> kept; // frame (cross, along)
        for (bool wholeParts : {!userBox(node), false}) {
            for (int a = window.start; a < window.end; ++a)
                for (int c = line.band.start; c < line.band.end; ++c) {
                    const int l = s.parts->label[size_t(a) * crossSize + c];
                    if (l < 0)
                        continue;
                    const bool inside = a >= node.span.start && a < node.span.end;
                    if (!wholeParts) {
                        if (inside)
                            kept.push_back({c, a});
                        continue;
                    }
                    const FrameParts::Part &part = s.parts->parts[size_t(l)];
                    const int in = std::max(0, std::min(part.alongMax + 1, node.span.end) -
                                                   std::max(part.alongMin, node.span.start));
                    const int out = part.alongMax - part.alongMin + 1 - in;
                    const bool centred = part.alongMean >= node.span.start && part.alongMean < node.span.end;
                    bool mine = inside;
                    if (out > 0 && centred && out <= reach)
                        mine = true;
                    else if (out > 0 && !centred && in <= reach)
                        mine = false;
                    if (mine)
                        kept.push_back({c, a});
                }
            // Nothing centred here (the tail of a neighbour's stroke): the stretch as it is.
            if (!kept.empty())
                break;
        }
        if (kept.empty())
            return cs;
        int x0 = INT_MAX, x1 = INT_MIN, y0 = INT_MAX, y1 = INT_MIN;
        for (const QPoint &p : kept) {
            x0 = std::min(x0, p.x());
            x1 = std::max(x1, p.x());
            y0 = std::min(y0, p.y());
            y1 = std::max(y1, p.y());
        }
        cs->frameBox = QRect(QPoint(x0, y0), QPoint(x1, y1));
        std::vector<uchar> rows(size_t(y1 - y0 + 1));
        for (const QPoint &p : kept)
            rows[size_t(p.y() - y0)] = 1;
        int largestGap = 0;
        for (int a = 0, lastInk = -1; a < int(rows.size()); ++a)
            if (rows[size_t(a)]) {
                if (lastInk >= 0)
                    largestGap = std::max(largestGap, a - lastInk - 1);
                lastInk = a;
            }
        const bool columns = s.options.direction == ReadingDirection::ColumnsRightToLeft;
        cs->shape = shapeLogLikelihood(cs->frameBox.height(), largestGap, width,
                                       columns ? columnProportion : rowProportion);
        const QRect working = s.frame->toPicture(cs->frameBox);
        QImage drawing(working.size(), QImage::Format_Grayscale8);
        drawing.fill(255);
        for (const QPoint &p : kept) {
            const QPoint at = s.frame->toPicture(p.x(), p.y()) - working.topLeft();
            drawing.scanLine(at.y())[at.x()] = 0;
        }
        const QList<Candidate> list = m_recognizer.recognize(drawing, listed);
        const std::vector<float> logs = recognizerLogProbabilities(list);
        for (qsizetype i = 0; i < list.size(); ++i) {
            ScoredCandidate sc{alternativeOf(list[i]), logs[size_t(i)], LanguageModel::unknown};
            if (m_model && !list[i].character.isEmpty())
                sc.word = m_model->word(list[i].character.toUcs4().value(0));
            cs->candidates.push_back(std::move(sc));
        }
        return cs;
    }

    const Recognizer &m_recognizer;
    const LanguageModel *m_model;
};

std::shared_ptr<ReadingState> copyForEdit(const Reading &reading)
{
    return std::make_shared<ReadingState>(*reading.state);
}

bool inRange(const Reading &reading, int number)
{
    return reading.state && number >= 0 && number < int(reading.state->path.size());
}

// The along coordinate of the working frame for a picture coordinate along a line.
int alongOf(const ReadingState &s, int position)
{
    const int working = int(std::lround(position * s.scale));
    return s.options.direction == ReadingDirection::RowsRightToLeft ? s.ink.width() - working : working;
}

// Drops the pins of a line that overlap a span.
void unpin(ReadingState &s, int line, Span span)
{
    std::erase_if(s.pins, [&](const ReadingState::Pin &pin) {
        return pin.line == line && pin.span.start < span.end && span.start < pin.span.end;
    });
}

} // namespace

int Reading::characterCount() const
{
    int count = 0;
    for (const ReadLine &line : lines)
        count += int(line.characters.size());
    return count;
}

const ReadCharacter &Reading::character(int number) const
{
    for (const ReadLine &line : lines) {
        if (number < line.characters.size())
            return line.characters[number];
        number -= int(line.characters.size());
    }
    Q_ASSERT_X(false, "Reading::character", "number out of range");
    static const ReadCharacter none{{}, -1, -1, {ReadAlternative{}}, 0, false};
    return none;
}

QString Reading::text() const
{
    QStringList out;
    for (const ReadLine &line : lines) {
        QString text;
        for (const ReadCharacter &c : line.characters)
            text += c.reading().character;
        out.append(text);
    }
    return out.join(QLatin1Char('\n'));
}

WorkReader::WorkReader(const Recognizer &recognizer, const LanguageModel *model)
    : m_recognizer(recognizer), m_model(model)
{
}

std::optional<Reading> WorkReader::read(const QImage &picture, const ReadOptions &options,
                                        const Progress &progress, const std::atomic<bool> *cancel) const
{
    if (picture.isNull() || std::min(picture.width(), picture.height()) < 8)
        throw AppError(QStringLiteral("图片太小，读不出字。"));
    auto state = std::make_shared<ReadingState>();
    state->pictureSize = picture.size();
    state->ink = inkOfPicture(picture, workingSide);
    if (state->ink.isNull())
        throw AppError(QStringLiteral("图中没有找到墨迹：字和纸分不出来。"));
    state->scale = double(state->ink.width()) / picture.width();
    const int width = state->ink.width(), height = state->ink.height();

    // Ink over much of the picture in large blobs is a photo; thousands of small specks a page of print.
    const InkParts parts = inkParts(state->ink);
    if (cancel && cancel->load())
        return std::nullopt;
    const double area = double(width) * height;
    if (parts.inked > mostInk * area || parts.largest > largestComponent * area)
        throw AppError(QStringLiteral("这张图不像书法作品：深色连成大片，像是照片。"));
    if (parts.count > mostComponents)
        throw AppError(QStringLiteral("这张图不像书法作品：细碎的小块太多，像是网页截图或印刷的文字。"));

    state->options = options;
    if (state->options.direction == ReadingDirection::Automatic)
        state->options.direction = guessDirection(state->ink, parts.typicalSize);
    state->typicalSize = parts.typicalSize;
    state->frame = std::make_shared<InkFrame>(state->ink, state->options.direction);
    state->parts = std::make_shared<FrameParts>(frameParts(*state->frame));
    state->layout = findLines(*state->frame, parts.typicalSize);
    if (state->layout.lines.empty())
        throw AppError(QStringLiteral("图中没有找到成列或成行的字。"));
    const int longSide = std::max(width, height);
    if (int(state->layout.lines.size()) > mostLines || state->layout.characterSize * 60 < longSide)
        throw AppError(QStringLiteral("这张图不像书法作品：字太小、行太多，像是网页截图或印刷的文字。"));
    // A photo breaks into many parts; a character or two in bold dots (八 in a heavy hand) is a few.
    const int size = std::max(state->layout.characterSize, parts.largestSide);
    if (parts.count > fewParts && solidShare(state->ink, std::max(2, int(solidRadius * size))) > mostSolid)
        throw AppError(QStringLiteral("这张图不像书法作品：深色成块，不是笔画，像是照片。"));
    int pieces = 0;
    for (const LayoutLine &line : state->layout.lines)
        pieces += int(line.pieces.size());
    if (pieces > mostPieces)
        throw AppError(QStringLiteral("图中的字太多，一次读不了，请截取其中一部分再读。"));
    state->cuts.assign(state->layout.lines.size(), {});
    return Decoder(m_recognizer, m_model).decode(state, progress, cancel);
}

Reading WorkReader::choose(const Reading &reading, int number, int alternative) const
{
    if (!inRange(reading, number))
        return reading;
    const ReadCharacter &c = reading.character(number);
    if (alternative < 0 || alternative >= c.alternatives.size())
        return reading;
    auto state = copyForEdit(reading);
    const ReadingState::Found found = state->path[size_t(number)];
    unpin(*state, found.line, found.span);
    state->pins.push_back({found.line, found.span, c.alternatives[alternative].character});
    return *Decoder(m_recognizer, m_model).decode(state, {}, nullptr);
}

Reading WorkReader::split(const Reading &reading, int number, int position) const
{
    if (!inRange(reading, number))
        return reading;
    auto state = copyForEdit(reading);
    const ReadingState::Found found = state->path[size_t(number)];
    const int at = alongOf(*state, position);
    if (at <= found.span.start || at >= found.span.end)
        return reading;
    unpin(*state, found.line, found.span);
    state->cuts[size_t(found.line)].push_back(at);
    state->pins.push_back({found.line, {found.span.start, at}, {}});
    state->pins.push_back({found.line, {at, found.span.end}, {}});
    return *Decoder(m_recognizer, m_model).decode(state, {}, nullptr);
}

Reading WorkReader::merge(const Reading &reading, int number) const
{
    if (!inRange(reading, number) || !inRange(reading, number + 1))
        return reading;
    auto state = copyForEdit(reading);
    const ReadingState::Found a = state->path[size_t(number)], b = state->path[size_t(number) + 1];
    if (a.line != b.line)
        return reading;
    const Span span{a.span.start, b.span.end};
    unpin(*state, a.line, span);
    state->pins.push_back({a.line, span, {}});
    return *Decoder(m_recognizer, m_model).decode(state, {}, nullptr);
}

Reading WorkReader::moveEdge(const Reading &reading, int number, bool end, int position) const
{
    if (!inRange(reading, number))
        return reading;
    auto state = copyForEdit(reading);
    const ReadingState::Found found = state->path[size_t(number)];
    const LayoutLine &line = state->layout.lines[size_t(found.line)];
    const Span whole{line.pieces.front().start, line.pieces.back().end};
    const int at = std::clamp(alongOf(*state, position), whole.start, whole.end);
    const int neighbour = number + (end ? 1 : -1);
    const bool beside = inRange(reading, neighbour) && state->path[size_t(neighbour)].line == found.line;
    Span mine = found.span;
    (end ? mine.end : mine.start) = at;
    if (mine.length() <= 0)
        return reading;
    Span theirs;
    if (beside) {
        theirs = state->path[size_t(neighbour)].span;
        (end ? theirs.start : theirs.end) = at;
        if (theirs.length() <= 0)
            return reading;
    }
    unpin(*state, found.line, {std::min(mine.start, found.span.start), std::max(mine.end, found.span.end)});
    if (beside)
        unpin(*state, found.line, state->path[size_t(neighbour)].span);
    state->cuts[size_t(found.line)].push_back(at);
    state->pins.push_back({found.line, mine, {}});
    if (beside)
        state->pins.push_back({found.line, theirs, {}});
    return *Decoder(m_recognizer, m_model).decode(state, {}, nullptr);
}

Reading WorkReader::withDirection(const Reading &reading, ReadingDirection direction) const
{
    if (!reading.state)
        return reading;
    auto state = std::make_shared<ReadingState>();
    const ReadingState &old = *reading.state;
    state->ink = old.ink;
    state->scale = old.scale;
    state->pictureSize = old.pictureSize;
    state->options = old.options;
    state->typicalSize = old.typicalSize;
    state->options.direction =
        direction == ReadingDirection::Automatic ? guessDirection(old.ink, old.typicalSize) : direction;
    state->frame = std::make_shared<InkFrame>(state->ink, state->options.direction);
    state->parts = std::make_shared<FrameParts>(frameParts(*state->frame));
    state->layout = findLines(*state->frame, old.typicalSize);
    if (state->layout.lines.empty())
        throw AppError(QStringLiteral("图中没有找到成列或成行的字。"));
    state->cuts.assign(state->layout.lines.size(), {});
    return *Decoder(m_recognizer, m_model).decode(state, {}, nullptr);
}
