// The reader of whole works: lines and pieces on drawn fixtures, the lattice's search, whole readings of
// small pictures drawn in the committed hands (tools/reader/make_works.py --fixture), the edits that
// re-decode, and pictures that are no works. The fixtures, drawn by make_works.py --fixture TEXT FILE:
//   chuan-row.png      川 --layout rows                  er-row.png     儿 --layout rows --hand long-cang
//   two-column.png     二                                ba-bold.png    八 --hand zhi-mang-xing
//   ba-row.png         八 --layout rows
//   touching-column.png 明月 --overlap 8                 touching-row.png 明月 --layout rows --overlap 8
//   two-columns.png    "白日依山尽/黄河入海流" --overlap 2
#include "core/app_error.h"
#include "reader/language_model.h"
#include "reader/lattice.h"
#include "reader/work_layout.h"
#include "reader/work_reader.h"
#include "recognizer/recognizer.h"
#include "support/program_data.h"

#include <QPainter>
#include <QTest>

#include <random>

using namespace Qt::StringLiterals;

namespace {

// Black blocks on white, each a rectangle.
QImage blocks(QSize size, const QList<QRect> &rects)
{
    QImage image(size, QImage::Format_Grayscale8);
    image.fill(255);
    QPainter painter(&image);
    for (const QRect &r : rects)
        painter.fillRect(r, Qt::black);
    return image;
}

// A grid of `lines` columns (or rows) of `count` blocks of side 40, the lines 70 apart, the blocks 50.
QList<QRect> grid(int lines, int count, bool columns)
{
    QList<QRect> rects;
    for (int l = 0; l < lines; ++l)
        for (int c = 0; c < count; ++c)
            rects.append(columns ? QRect(20 + 70 * l, 20 + 50 * c, 40, 40)
                                 : QRect(20 + 50 * c, 20 + 70 * l, 40, 40));
    return rects;
}

QImage fixture(const QString &name)
{
    QImage image(QStringLiteral(QUILLORY_READER_FIXTURES "/") + name);
    if (image.isNull())
        qFatal("missing fixture %s", qPrintable(name));
    return image;
}

Reading readOf(const QImage &picture, ReadingDirection direction = ReadingDirection::Automatic)
{
    ReadOptions options;
    options.direction = direction;
    const std::optional<Reading> reading =
        WorkReader(embeddedRecognizer(), &embeddedLanguageModel()).read(picture, options);
    if (!reading)
        qFatal("reading was cancelled");
    return *reading;
}

} // namespace

class TestWorkReader : public QObject {
    Q_OBJECT

private slots:
    void linesInReadingOrder_data();
    void linesInReadingOrder();
    void touchingBlocksAreCut();
    void guessesTheDirection_data();
    void guessesTheDirection();
    void piecesOfOneCharacter_data();
    void piecesOfOneCharacter();
    void latticeFindsTheBestPath();
    void latticeAsksTheModel();
    void readsFixtures_data();
    void readsFixtures();
    void boxesInPictureCoordinates();
    void choosingAnAlternativeKeepsIt();
    void splitMergeAndMoveEdge();
    void anotherDirection();
    void cancelledAndProgress();
    void badPictures_data();
    void badPictures();
    void boldDotsAreNoPhoto();
};

void TestWorkReader::linesInReadingOrder_data()
{
    QTest::addColumn<ReadingDirection>("direction");
    QTest::addColumn<QRect>("firstLine");  // the picture's rectangle the first line holds
    QTest::addColumn<QRect>("firstPiece"); // and its first piece, in picture coordinates
    // Two columns of three blocks, and two rows of three.
    QTest::newRow("columns, the right one first")
        << ReadingDirection::ColumnsRightToLeft << QRect(90, 20, 40, 140) << QRect(90, 20, 40, 40);
    QTest::newRow("rows left to right")
        << ReadingDirection::RowsLeftToRight << QRect(20, 20, 140, 40) << QRect(20, 20, 40, 40);
    QTest::newRow("rows right to left, as on a plaque")
        << ReadingDirection::RowsRightToLeft << QRect(20, 20, 140, 40) << QRect(120, 20, 40, 40);
}

void TestWorkReader::linesInReadingOrder()
{
    QFETCH(ReadingDirection, direction);
    QFETCH(QRect, firstLine);
    QFETCH(QRect, firstPiece);
    const bool columns = direction == ReadingDirection::ColumnsRightToLeft;
    const InkFrame frame(blocks({200, 200}, grid(2, 3, columns)), direction);
    const WorkLayout layout = findLines(frame);
    QCOMPARE(layout.lines.size(), size_t(2));
    QCOMPARE(layout.characterSize, 40);
    const LayoutLine &line = layout.lines.front();
    QCOMPARE(line.pieces.size(), size_t(3));
    const Span whole{line.pieces.front().start, line.pieces.back().end};
    QCOMPARE(frame.toPicture(inkBox(frame, line.band, whole)), firstLine);
    QCOMPARE(frame.toPicture(inkBox(frame, line.band, line.pieces.front())), firstPiece);
    // Pieces run in reading order.
    for (size_t i = 1; i < line.pieces.size(); ++i)
        QVERIFY(line.pieces[i].start >= line.pieces[i - 1].end);
    QCOMPARE(frame.fromPicture(firstPiece), inkBox(frame, line.band, line.pieces.front()));
}

void TestWorkReader::touchingBlocksAreCut()
{
    // Two characters joined by a thin stroke, and a third apart: the join is cut, the gap too.
    const QImage ink = blocks({100, 240}, {QRect(20, 20, 60, 60), QRect(48, 80, 4, 10), QRect(20, 90, 60, 60),
                                           QRect(20, 170, 60, 50)});
    const InkFrame frame(ink, ReadingDirection::ColumnsRightToLeft);
    const WorkLayout layout = findLines(frame);
    QCOMPARE(layout.lines.size(), size_t(1));
    const std::vector<Span> &pieces = layout.lines.front().pieces;
    QCOMPARE(pieces.size(), size_t(3));
    QVERIFY2(pieces[0].end >= 78 && pieces[0].end <= 92, qPrintable(QString::number(pieces[0].end)));
    QCOMPARE(pieces[1].end, 150);
    QCOMPARE(pieces[2], (Span{170, 220}));
}

void TestWorkReader::guessesTheDirection_data()
{
    QTest::addColumn<QImage>("ink");
    QTest::addColumn<ReadingDirection>("direction");
    QTest::newRow("one column") << blocks({100, 300}, grid(1, 5, true))
                                << ReadingDirection::ColumnsRightToLeft;
    QTest::newRow("one row") << blocks({300, 100}, grid(1, 5, false)) << ReadingDirection::RowsLeftToRight;
    QTest::newRow("three columns of five")
        << blocks({260, 300}, grid(3, 5, true)) << ReadingDirection::ColumnsRightToLeft;
    QTest::newRow("three rows of five")
        << blocks({300, 260}, grid(3, 5, false)) << ReadingDirection::RowsLeftToRight;
    // A square grid is ambiguous: works are written in columns.
    QTest::newRow("a square grid") << blocks({240, 240}, grid(3, 3, true))
                                   << ReadingDirection::ColumnsRightToLeft;
}

void TestWorkReader::guessesTheDirection()
{
    QFETCH(QImage, ink);
    QFETCH(ReadingDirection, direction);
    QCOMPARE(guessDirection(ink, inkParts(ink).typicalSize), direction);
}

void TestWorkReader::piecesOfOneCharacter_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<ReadingDirection>("direction");
    QTest::addColumn<int>("leastPieces");
    // Characters with gaps along the line are cut into pieces, which the lattice must put together again;
    // touching characters have no gap between them, only a thin join.
    QTest::newRow("川 in a row") << u"chuan-row.png"_s << ReadingDirection::RowsLeftToRight << 3;
    QTest::newRow("儿 in a row") << u"er-row.png"_s << ReadingDirection::RowsLeftToRight << 2;
    QTest::newRow("八 in a row") << u"ba-row.png"_s << ReadingDirection::RowsLeftToRight << 2;
    QTest::newRow("二 in a column") << u"two-column.png"_s << ReadingDirection::ColumnsRightToLeft << 2;
    QTest::newRow("明月 touching in a column")
        << u"touching-column.png"_s << ReadingDirection::ColumnsRightToLeft << 2;
}

void TestWorkReader::piecesOfOneCharacter()
{
    QFETCH(QString, file);
    QFETCH(ReadingDirection, direction);
    QFETCH(int, leastPieces);
    const QImage ink = inkOfPicture(fixture(file), WorkReader::workingSide);
    const InkFrame frame(ink, direction);
    const WorkLayout layout = findLines(frame, inkParts(ink).typicalSize);
    QCOMPARE(layout.lines.size(), size_t(1));
    QVERIFY2(int(layout.lines.front().pieces.size()) >= leastPieces,
             qPrintable(QString::number(layout.lines.front().pieces.size())));
    if (file.startsWith(u"touching")) {
        // No gap runs between the two characters: the cut is at a thin join.
        const std::vector<Span> &pieces = layout.lines.front().pieces;
        bool joined = false;
        for (size_t i = 1; i < pieces.size(); ++i)
            joined = joined || pieces[i].start == pieces[i - 1].end;
        QVERIFY(joined);
    }
}

void TestWorkReader::latticeFindsTheBestPath()
{
    // Cuts 0..3: one piece at a time (two characters) or all three pieces as one; the single one scores
    // better than the two together, but not better than the two pieces' edges with the middle one.
    Lattice lattice(3);
    lattice.add({0, 1, {{10, -1.0f}, {11, -0.5f}}});
    lattice.add({1, 3, {{12, -0.7f}}});
    lattice.add({0, 3, {{13, -1.5f}}});
    lattice.add({0, 2, {{14, -0.1f}}});
    lattice.add({2, 3, {{15, -0.3f}}});
    const std::vector<Lattice::Step> path = lattice.bestPath(nullptr, 0, 8);
    QCOMPARE(path, (std::vector<Lattice::Step>{{3, 0}, {4, 0}}));
    // No way to the end: nothing.
    Lattice broken(3);
    broken.add({0, 1, {{10, -1.0f}}});
    broken.add({2, 3, {{10, -1.0f}}});
    QVERIFY(broken.bestPath(nullptr, 0, 8).empty());
}

void TestWorkReader::latticeAsksTheModel()
{
    // Five pieces, each read as its character or a confusable one equally well: the model picks the line.
    const QString line = u"床前明月光"_s, other = u"庆剪朋目先"_s;
    Lattice lattice(5);
    for (int i = 0; i < 5; ++i)
        lattice.add({i,
                     i + 1,
                     {{embeddedLanguageModel().word(other.at(i).unicode()), -1.0f},
                      {embeddedLanguageModel().word(line.at(i).unicode()), -1.0f}}});
    const std::vector<Lattice::Step> path = lattice.bestPath(&embeddedLanguageModel(), 0.5f, 8);
    QCOMPARE(path.size(), size_t(5));
    for (const Lattice::Step &step : path)
        QCOMPARE(step.choice, 1);
    // Without the model, equal scores keep the first found.
    for (const Lattice::Step &step : lattice.bestPath(nullptr, 0.5f, 8))
        QCOMPARE(step.choice, 0);
}

void TestWorkReader::readsFixtures_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<ReadingDirection>("direction");
    QTest::addColumn<QString>("text");
    QTest::newRow("川 kept whole") << u"chuan-row.png"_s << ReadingDirection::RowsLeftToRight << u"川"_s;
    QTest::newRow("儿 kept whole") << u"er-row.png"_s << ReadingDirection::RowsLeftToRight << u"儿"_s;
    QTest::newRow("八 kept whole") << u"ba-row.png"_s << ReadingDirection::RowsLeftToRight << u"八"_s;
    QTest::newRow("二 kept whole") << u"two-column.png"_s << ReadingDirection::ColumnsRightToLeft << u"二"_s;
    QTest::newRow("川, the direction guessed")
        << u"chuan-row.png"_s << ReadingDirection::Automatic << u"川"_s;
    QTest::newRow("touching characters split, column")
        << u"touching-column.png"_s << ReadingDirection::Automatic << u"明月"_s;
    QTest::newRow("touching characters split, row")
        << u"touching-row.png"_s << ReadingDirection::Automatic << u"明月"_s;
    QTest::newRow("two columns, right to left")
        << u"two-columns.png"_s << ReadingDirection::Automatic << u"白日依山尽\n黄河入海流"_s;
    // The same picture read as a plaque: the right-hand character first.
    QTest::newRow("a row right to left")
        << u"touching-row.png"_s << ReadingDirection::RowsRightToLeft << u"月明"_s;
}

void TestWorkReader::readsFixtures()
{
    QFETCH(QString, file);
    QFETCH(ReadingDirection, direction);
    QFETCH(QString, text);
    const Reading reading = readOf(fixture(file), direction);
    QCOMPARE(reading.text(), text);
    QVERIFY(reading.direction != ReadingDirection::Automatic);
    int number = 0;
    for (int l = 0; l < reading.lines.size(); ++l)
        for (const ReadCharacter &c : reading.lines[l].characters) {
            QCOMPARE(c.number, number++);
            QCOMPARE(c.line, l);
            QVERIFY(c.alternatives.size() <= 10 && !c.alternatives.isEmpty());
            QVERIFY(c.chosen >= 0 && c.chosen < c.alternatives.size());
            QVERIFY(reading.lines[l].box.contains(c.box));
            for (const ReadAlternative &a : c.alternatives)
                QVERIFY(a.probability >= 0 && a.probability <= 1);
        }
    QCOMPARE(number, reading.characterCount());
}

void TestWorkReader::boxesInPictureCoordinates()
{
    // A picture three times the working side: read scaled down, boxes given back at its own scale.
    const QImage small = fixture(u"touching-column.png"_s);
    QImage huge(WorkReader::workingSide * 3, WorkReader::workingSide * 2, QImage::Format_RGB32);
    huge.fill(Qt::white);
    const QPoint at(2000, 1000);
    {
        QPainter painter(&huge);
        painter.drawImage(QRect(at, small.size() * 4), small);
    }
    const Reading reading = readOf(huge);
    QCOMPARE(reading.pictureSize, huge.size());
    QCOMPARE(reading.text(), u"明月"_s);
    const QRect inkArea(at, small.size() * 4);
    const Reading plain = readOf(small);
    for (int i = 0; i < 2; ++i) {
        const QRect box = reading.character(i).box;
        QVERIFY2(inkArea.contains(box),
                 qPrintable(u"%1,%2 %3x%4"_s.arg(box.x()).arg(box.y()).arg(box.width()).arg(box.height())));
        // Where the small picture's box is, four times over, within the scaling's blur.
        const QRect expected(at + plain.character(i).box.topLeft() * 4, plain.character(i).box.size() * 4);
        QVERIFY(std::abs(box.top() - expected.top()) <= 12);
        QVERIFY(std::abs(box.bottom() - expected.bottom()) <= 12);
    }
    QVERIFY(reading.character(0).box.bottom() <= reading.character(1).box.top() + 40);
}

void TestWorkReader::choosingAnAlternativeKeepsIt()
{
    const WorkReader reader(embeddedRecognizer(), &embeddedLanguageModel());
    const Reading reading = readOf(fixture(u"two-columns.png"_s));
    QCOMPARE(reading.characterCount(), 10);
    const ReadCharacter &second = reading.character(1);
    QVERIFY(second.alternatives.size() >= 3);
    const int other = second.chosen == 2 ? 1 : 2;
    const Reading chosen = reader.choose(reading, 1, other);
    QCOMPARE(chosen.characterCount(), 10);
    QVERIFY(chosen.character(1).fixed);
    QCOMPARE(chosen.character(1).reading().character, second.alternatives[other].character);
    QCOMPARE(chosen.character(1).box, second.box);
    // A later choice keeps the earlier one.
    const Reading again = reader.choose(chosen, 7, chosen.character(7).chosen);
    QVERIFY(again.character(7).fixed);
    QCOMPARE(again.character(1).reading().character, second.alternatives[other].character);
    // Out of range: unchanged.
    QCOMPARE(reader.choose(reading, 10, 0).text(), reading.text());
    QCOMPARE(reader.choose(reading, 1, 99).text(), reading.text());
    // The reading it was made from is untouched.
    QVERIFY(!reading.character(1).fixed);
}

void TestWorkReader::splitMergeAndMoveEdge()
{
    const WorkReader reader(embeddedRecognizer(), &embeddedLanguageModel());
    const Reading reading = readOf(fixture(u"touching-column.png"_s));
    QCOMPARE(reading.text(), u"明月"_s);
    const QRect first = reading.character(0).box, second = reading.character(1).box;

    const Reading merged = reader.merge(reading, 0);
    QCOMPARE(merged.characterCount(), 1);
    QCOMPARE(merged.character(0).box, first.united(second));

    // Split where the two were: the reading comes back.
    const Reading split = reader.split(merged, 0, second.top());
    QCOMPARE(split.characterCount(), 2);
    QCOMPARE(split.text(), u"明月"_s);
    // A split outside the box does nothing.
    QCOMPARE(reader.split(merged, 0, first.top() - 5).characterCount(), 1);

    // The first box's end moved up by a third: the second takes the ink between.
    const int moved = first.top() + first.height() * 2 / 3;
    const Reading edged = reader.moveEdge(reading, 0, true, moved);
    QCOMPARE(edged.characterCount(), 2);
    QVERIFY(edged.character(0).box.bottom() < moved);
    QVERIFY(edged.character(1).box.top() >= moved);
    QVERIFY(edged.character(1).box.top() < second.top());
    // Merging across lines is refused.
    const Reading columns = readOf(fixture(u"two-columns.png"_s));
    QCOMPARE(reader.merge(columns, 4).characterCount(), 10);
}

void TestWorkReader::anotherDirection()
{
    const WorkReader reader(embeddedRecognizer(), &embeddedLanguageModel());
    const Reading row = readOf(fixture(u"touching-row.png"_s));
    QCOMPARE(row.direction, ReadingDirection::RowsLeftToRight);
    const Reading plaque = reader.withDirection(row, ReadingDirection::RowsRightToLeft);
    QCOMPARE(plaque.direction, ReadingDirection::RowsRightToLeft);
    QCOMPARE(plaque.text(), u"月明"_s);
}

void TestWorkReader::cancelledAndProgress()
{
    const WorkReader reader(embeddedRecognizer(), &embeddedLanguageModel());
    const QImage picture = fixture(u"two-columns.png"_s);
    std::atomic<bool> cancel{true};
    QVERIFY(!reader.read(picture, {}, {}, &cancel).has_value());

    cancel = false;
    int calls = 0, last = -1, total = -1;
    bool ordered = true;
    const auto reading = reader.read(
        picture, {},
        [&](int done, int all) {
            ++calls;
            ordered = ordered && done >= 0 && done <= all && (total < 0 || all == total);
            total = all;
            last = done;
        },
        &cancel);
    QVERIFY(reading.has_value());
    QVERIFY(calls > 0);
    QVERIFY(ordered);
    QCOMPARE(last, total);

    // Cancelled on the way, from the progress callback: nothing, and no hang.
    cancel = false;
    const auto stopped = reader.read(
        picture, {}, [&](int done, int) { cancel = cancel || done >= 3; }, &cancel);
    QVERIFY(!stopped.has_value());
}

void TestWorkReader::badPictures_data()
{
    QTest::addColumn<QImage>("picture");
    QImage blank(400, 300, QImage::Format_RGB32);
    blank.fill(Qt::white);
    QTest::newRow("blank") << blank;
    QTest::newRow("null") << QImage();
    QTest::newRow("tiny") << blocks({6, 6}, {QRect(1, 1, 3, 3)});

    QImage noise(300, 300, QImage::Format_Grayscale8);
    std::mt19937 random(7);
    for (int y = 0; y < noise.height(); ++y)
        for (int x = 0; x < noise.width(); ++x)
            noise.scanLine(y)[x] = uchar(random() % 256);
    QTest::newRow("noise") << noise;

    // A face: a dark head and shoulders filling the picture.
    QImage face(400, 500, QImage::Format_RGB32);
    face.fill(QColor(220, 215, 205));
    {
        QPainter painter(&face);
        painter.setBrush(QColor(60, 45, 40));
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(QRect(80, 40, 240, 300));
        painter.drawRect(QRect(30, 330, 340, 170));
    }
    QTest::newRow("a photo of a face") << face;

    // A portrait with less dark: hair and eyes on a pale face, the dark parts solid, not strokes.
    QImage portrait(600, 800, QImage::Format_RGB32);
    portrait.fill(QColor(235, 225, 215));
    {
        QPainter painter(&portrait);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(205, 180, 160));
        painter.drawEllipse(QRect(150, 150, 300, 400));
        painter.setBrush(QColor(45, 35, 30));
        painter.drawChord(QRect(130, 40, 340, 420), 0, 180 * 16);
        painter.drawEllipse(QRect(215, 318, 50, 24));
        painter.drawEllipse(QRect(335, 318, 50, 24));
        // The grain of a photo: dark specks here and there.
        std::mt19937 specks(3);
        for (int i = 0; i < 60; ++i)
            painter.drawRect(QRect(int(specks() % 580), int(specks() % 780), 3, 3));
    }
    QTest::newRow("a portrait") << portrait;

    // A page of small print: many rows of tiny marks.
    QImage page(1200, 900, QImage::Format_RGB32);
    page.fill(Qt::white);
    {
        QPainter painter(&page);
        for (int y = 10; y < 890; y += 14)
            for (int x = 10; x < 1190; x += 9)
                painter.fillRect(QRect(x, y, 6 + (x / 9 + y) % 2, 8), Qt::black);
    }
    QTest::newRow("a screenshot of a page of text") << page;
}

void TestWorkReader::badPictures()
{
    QFETCH(QImage, picture);
    const WorkReader reader(embeddedRecognizer(), &embeddedLanguageModel());
    try {
        reader.read(picture);
        QFAIL("read a picture that is no work");
    } catch (const AppError &error) {
        QVERIFY(!error.message().isEmpty());
        // In Chinese, for the user.
        QVERIFY(error.message().contains(QRegularExpression(u"\\p{Han}"_s)));
    }
}

void TestWorkReader::boldDotsAreNoPhoto()
{
    // 八 in a heavy hand is two solid dots, as solid as a photo's dark parts, but only two parts.
    const Reading reading = readOf(fixture(u"ba-bold.png"_s));
    QVERIFY(reading.characterCount() >= 1);
}

QTEST_GUILESS_MAIN(TestWorkReader)
#include "tst_work_reader.moc"
