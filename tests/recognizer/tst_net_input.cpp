/*
 * Draws test pictures in memory and measures what inkFromPhoto and netInput make of them.
 * inkFromPhoto is expected to turn a picture into a cropped, black-on-white one, or a null image
 * when nothing stands out; netInput is expected to turn a picture into side x side floats, row by
 * row, with ink high and paper low. The tests check either the geometry of the result, through
 * inkBox, or its pixels against a reference made from a clean drawing. They share no state, and a
 * function ending in _data fills the rows for the test it is named after.
 */
#include "recognizer/recognizer.h"

#include <QBuffer>
#include <QPainter>
#include <QPainterPath>
#include <QTest>

#include <random>

using namespace Qt::StringLiterals;

namespace {

// A few strokes of a character, black on white, drawn inside rect.
QImage strokes(QSize size, QRectF rect, int penWidth = 6, QImage::Format format = QImage::Format_RGB32)
{
    QImage image(size, format);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // Round caps reach half the pen width beyond the end points, so the ink is larger than rect: a
    // pen of 4 adds 2 pixels on each side.
    painter.setPen(QPen(Qt::black, penWidth, Qt::SolidLine, Qt::RoundCap));
    // Maps fractions of rect to picture coordinates, so one shape serves every size. With rect
    // (10, 12, 40, 30), at(0.5, 1) is (30, 42).
    const auto at = [&](qreal x, qreal y) {
        return QPointF(rect.left() + x * rect.width(), rect.top() + y * rect.height());
    };
    painter.drawLine(at(0, 0.2), at(1, 0.2));
    painter.drawLine(at(0.5, 0), at(0.5, 1));
    QPainterPath hook(at(0.1, 0.9));
    hook.quadTo(at(0.4, 0.5), at(0.9, 0.7));
    painter.drawPath(hook);
    return image;
}

// Where the values exceed a quarter, in a side x side input.
QRect inkBox(const std::vector<float> &input, int side)
{
    // Starts as a null rectangle, which uniting ignores, so the first value found sets the box.
    // Without ink it stays null, and isEmpty() tells that.
    QRect box;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            if (input[size_t(y) * side + x] > 0.25f)
                box |= QRect(x, y, 1, 1);
    return box;
}

// Walks the area of a only, so b must be at least as large; callers compare or equalise the sizes
// first.
int differingPixels(const QImage &a, const QImage &b)
{
    int count = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            count += a.pixelColor(x, y) != b.pixelColor(x, y);
    return count;
}

// Reads one byte per pixel, which fits only an 8-bit format such as Grayscale8.
bool binaryBlackOnWhite(const QImage &image)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (const int v = image.constScanLine(y)[x]; v != 0 && v != 255)
                return false;
    return true;
}

} // namespace

class TestNetInput : public QObject {
    Q_OBJECT

private slots:
    void fittedAndCentred_data();
    void fittedAndCentred();
    void thinLinesSurviveShrinking();
    void noInk_data();
    void noInk();
    void polarityFromTheBorder_data();
    void polarityFromTheBorder();
    void photoWithGreyPaperAndNoise();
    void alphaOnlyPicture();
    void hugePhotoScaledDown();
    void tinyPhoto();
};

void TestNetInput::fittedAndCentred_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QRectF>("where");
    QTest::addColumn<QImage::Format>("format");
    QTest::newRow("small, top left") << QSize(320, 320) << QRectF(10, 12, 40, 30) << QImage::Format_RGB32;
    QTest::newRow("tall, bottom right")
        << QSize(320, 320) << QRectF(250, 150, 30, 120) << QImage::Format_ARGB32;
    QTest::newRow("wide, in a wide picture")
        << QSize(600, 200) << QRectF(300, 20, 250, 60) << QImage::Format_Grayscale8;
    QTest::newRow("filling the picture") << QSize(96, 96) << QRectF(3, 3, 90, 90) << QImage::Format_RGB32;
}

void TestNetInput::fittedAndCentred()
{
    QFETCH(QSize, size);
    QFETCH(QRectF, where);
    QFETCH(QImage::Format, format);
    const int side = 48;
    const std::vector<float> input = netInput(strokes(size, where, 4, format), side);
    // A failed QCOMPARE leaves the test, so an empty result never reaches inkBox, which indexes
    // without checking.
    QCOMPARE(input.size(), size_t(side * side));
    const QRect box = inkBox(input, side);
    // The bigger side fills 80/96 of the input (40 of 48 values); the box sits in the middle.
    const int longer = std::max(box.width(), box.height());
    QVERIFY2(std::abs(longer - 40) <= 1, qPrintable(u"longer side %1"_s.arg(longer)));
    // right() and bottom() are the last column and row inside the box, hence side - 1: a box from
    // 4 to 43 leaves 4 values on the left and 48 - 1 - 43 = 4 on the right.
    QVERIFY2(std::abs(box.left() - (side - 1 - box.right())) <= 1,
             qPrintable(u"left %1 right %2"_s.arg(box.left()).arg(box.right())));
    QVERIFY2(std::abs(box.top() - (side - 1 - box.bottom())) <= 1,
             qPrintable(u"top %1 bottom %2"_s.arg(box.top()).arg(box.bottom())));
    // Proportions kept.
    const qreal drawn = where.width() / where.height(), fitted = qreal(box.width()) / box.height();
    // The tolerance covers pen width and rounding. In the tall row a 30 x 120 rect gives ink of
    // about 34 x 124, fitted to about 11 x 40: 0.275 against 0.25, which is 10% off.
    QVERIFY2(std::abs(fitted / drawn - 1) < 0.2, qPrintable(u"%1 against %2"_s.arg(fitted).arg(drawn)));
    for (float v : input)
        QVERIFY(v >= 0 && v <= 1);
}

void TestNetInput::thinLinesSurviveShrinking()
{
    // Hairlines in a picture ten times the working size. Sampled every eleventh pixel without averaging
    // first, a line one pixel wide would mostly fall between the samples and vanish.
    QImage image(960, 960, QImage::Format_Grayscale8);
    image.fill(255);
    for (int x = 40; x < 920; ++x)
        image.scanLine(480)[x] = 0;
    for (int y = 100; y < 900; ++y)
        image.scanLine(y)[480] = 0;
    const int side = 48;
    const std::vector<float> input = netInput(image, side);
    QCOMPARE(input.size(), size_t(side * side));
    // Each line whole: some ink in every column the horizontal one crosses, every row the other crosses.
    for (int i = 6; i < 42; ++i) {
        // A hairline fills 22 of the 484 pixels behind a value, about 0.045. Split between two
        // neighbouring rows or columns it still leaves about 0.023, just above the limit of 0.02.
        // The maximum is taken across the line, so its exact position doesn't matter.
        float column = 0, row = 0;
        for (int j = 0; j < side; ++j) {
            column = std::max(column, input[size_t(j) * side + i]);
            row = std::max(row, input[size_t(i) * side + j]);
        }
        QVERIFY2(column > 0.02f && row > 0.02f, qPrintable(u"at %1: %2, %3"_s.arg(i).arg(column).arg(row)));
    }
    // And the ink is as much as the lines hold at this scale, not more.
    float total = 0;
    // The lines hold 880 + 800 - 1 = 1679 black pixels, the crossing counted once. Divided by 484
    // that is about 3.5, so the limits catch both lost ink and thickened lines.
    for (float v : input)
        total += v;
    QVERIFY2(total > 2.5f && total < 6, qPrintable(QString::number(total)));
}

void TestNetInput::noInk_data()
{
    QTest::addColumn<QImage>("picture");
    QImage white(200, 100, QImage::Format_RGB32);
    white.fill(Qt::white);
    QImage grey(64, 64, QImage::Format_Grayscale8);
    grey.fill(128);
    QImage transparent(50, 50, QImage::Format_ARGB32);
    transparent.fill(Qt::transparent);
    QImage faint(100, 100, QImage::Format_Grayscale8);
    faint.fill(250);
    // Only 10 levels darker than the paper around it: too little contrast to count as ink.
    faint.scanLine(50)[50] = 240;
    QTest::newRow("null") << QImage();
    QTest::newRow("white") << white;
    QTest::newRow("transparent") << transparent;
    QTest::newRow("one faint dot") << faint;
    // Uniform pictures have nothing standing out, whatever their colour.
    QTest::newRow("uniform grey") << grey;
}

void TestNetInput::noInk()
{
    QFETCH(QImage, picture);
    QVERIFY(inkFromPhoto(picture).isNull());
    // isNull() is asked first because a null picture has no pixel (0, 0). The uniform grey one,
    // with lightness 128 and no alpha, fails all three conditions, so only inkFromPhoto is checked
    // for it.
    if (picture.isNull() || picture.pixelColor(0, 0).lightness() > 200 || picture.hasAlphaChannel())
        QVERIFY(netInput(picture, 48).empty());
}

void TestNetInput::polarityFromTheBorder_data()
{
    QTest::addColumn<QImage>("picture");
    QTest::addColumn<bool>("invert");
    const QImage drawing = strokes(QSize(180, 140), QRectF(40, 30, 90, 80));
    QTest::newRow("black on white") << drawing << false;
    QTest::newRow("white on black") << drawing << true;
    QTest::newRow("white on black, grey") << drawing.convertToFormat(QImage::Format_Grayscale8) << true;
    QTest::newRow("white on black, alpha") << drawing.convertToFormat(QImage::Format_ARGB32) << true;
    // Ink covering most of the picture, but the border is paper: still dark ink.
    QTest::newRow("heavy strokes") << strokes(QSize(120, 120), QRectF(10, 10, 100, 100), 40) << true;
}

void TestNetInput::polarityFromTheBorder()
{
    QFETCH(QImage, picture);
    QFETCH(bool, invert);
    // Must be taken before invertPixels() changes the picture. Both polarities then have to give
    // the same crop, pixel for pixel. Inverting leaves alpha alone, so the ARGB32 row stays
    // opaque.
    const QImage reference = inkFromPhoto(picture.convertToFormat(QImage::Format_RGB32));
    if (invert)
        picture.invertPixels();
    const QImage ink = inkFromPhoto(picture);
    QVERIFY(!ink.isNull());
    QCOMPARE(ink.format(), QImage::Format_Grayscale8);
    QVERIFY(binaryBlackOnWhite(ink));
    QCOMPARE(ink.size(), reference.size());
    QCOMPARE(differingPixels(ink, reference), 0);
    // Cropped to the ink with the same small margin of paper on every side.
    QRect black;
    for (int y = 0; y < ink.height(); ++y)
        for (int x = 0; x < ink.width(); ++x)
            if (ink.constScanLine(y)[x] == 0)
                black |= QRect(x, y, 1, 1);
    // The white columns left of the ink set the margin the other three sides must match.
    const int margin = black.left();
    QVERIFY(margin >= 2 && margin < 12);
    QCOMPARE(ink.width() - 1 - black.right(), margin);
    QCOMPARE(black.top(), margin);
    QCOMPARE(ink.height() - 1 - black.bottom(), margin);
}

void TestNetInput::photoWithGreyPaperAndNoise()
{
    // Dark strokes on grey, unevenly lit paper with sensor noise, against the clean drawing.
    const QImage clean = strokes(QSize(300, 260), QRectF(60, 50, 170, 150), 9, QImage::Format_Grayscale8);
    // Shares its pixels with clean until scanLine() detaches it, so clean stays as drawn.
    QImage photo = clean;
    // A fixed seed repeats the same noise on each run, so a failure can be reproduced.
    std::mt19937 random(5);
    std::normal_distribution<double> noise(0, 10);
    for (int y = 0; y < photo.height(); ++y) {
        uchar *line = photo.scanLine(y);
        for (int x = 0; x < photo.width(); ++x) {
            const double paper = 150 + 40.0 * x / photo.width(), ink = 45;
            // Blends from ink to paper by the brightness of the drawing. Halfway across, paper is
            // 170: a white pixel becomes 170, a black one 45, and a grey one of 128 about 108,
            // before noise.
            const double level = ink + (paper - ink) * line[x] / 255.0 + noise(random);
            // Noise can push dark ink below 0, and converting a negative double to uchar is
            // undefined, so the level is clamped first.
            line[x] = uchar(std::clamp(level, 0.0, 255.0));
        }
    }
    const QImage expected = inkFromPhoto(clean);
    const QImage got = inkFromPhoto(photo);
    QVERIFY(!got.isNull());
    QVERIFY(binaryBlackOnWhite(got));
    QVERIFY2(std::abs(got.width() - expected.width()) <= 2 && std::abs(got.height() - expected.height()) <= 2,
             qPrintable(u"%1x%2 against %3x%4"_s.arg(got.width())
                            .arg(got.height())
                            .arg(expected.width())
                            .arg(expected.height())));
    // The crops may differ by up to 2 pixels a side, so this one is cut or padded to the expected
    // size before comparing. Padding is filled with 0, which is black and counts as differing
    // where paper is expected.
    const QImage same = got.copy(0, 0, expected.width(), expected.height());
    const int differing = differingPixels(same, expected);
    // At most one pixel in fifty may differ, mostly room for noisy stroke edges: a crop of 180 x
    // 160 allows fewer than 576.
    QVERIFY2(differing < expected.width() * expected.height() / 50, qPrintable(QString::number(differing)));
}

void TestNetInput::alphaOnlyPicture()
{
    // Strokes carried by alpha alone on black: as a PNG that only the alpha channel draws on.
    const QImage drawing = strokes(QSize(160, 160), QRectF(30, 30, 100, 100), 7, QImage::Format_Grayscale8);
    QImage alpha(drawing.size(), QImage::Format_ARGB32);
    for (int y = 0; y < drawing.height(); ++y)
        for (int x = 0; x < drawing.width(); ++x)
            alpha.setPixel(x, y, qRgba(0, 0, 0, 255 - drawing.constScanLine(y)[x]));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QVERIFY(alpha.save(&buffer, "PNG"));
    const QImage read = QImage::fromData(png, "PNG");
    // Makes sure the PNG round trip kept the alpha channel, without which the rest would test
    // nothing.
    QVERIFY(read.hasAlphaChannel());

    const QImage ink = inkFromPhoto(read);
    const QImage reference = inkFromPhoto(drawing);
    QVERIFY(!ink.isNull());
    QCOMPARE(ink.size(), reference.size());
    QCOMPARE(differingPixels(ink, reference), 0);
    const QRect drawn = inkBox(netInput(drawing, 48), 48);
    QCOMPARE(inkBox(netInput(read, 48), 48), drawn);
}

void TestNetInput::hugePhotoScaledDown()
{
    QImage photo = strokes(QSize(6000, 4000), QRectF(2000, 1000, 2000, 2000), 120);
    const QImage ink = inkFromPhoto(photo);
    QVERIFY(!ink.isNull());
    // Worked on at most 1024 pixels a side: the crop of a 2000-pixel character is about a third of that.
    QVERIFY2(ink.width() < 500 && ink.height() < 500,
             qPrintable(u"%1x%2"_s.arg(ink.width()).arg(ink.height())));
    // With its caps the character spans 2120 pixels; scaled by 1024 / 6000 that is about 362,
    // between the two limits.
    QVERIFY(ink.width() > 300);
    QVERIFY(std::abs(inkBox(netInput(ink, 48), 48).width() - 40) <= 1);
}

void TestNetInput::tinyPhoto()
{
    QImage dot(3, 3, QImage::Format_Grayscale8);
    dot.fill(255);
    dot.scanLine(1)[1] = 0;
    const QImage ink = inkFromPhoto(dot);
    QVERIFY(!ink.isNull());
    // Equal margins of m around a single pixel make the width 2m + 1, and integer halving then
    // gives m, the dot's own column.
    QCOMPARE(ink.pixelColor(ink.width() / 2, ink.height() / 2), QColor(Qt::black));
    QVERIFY(!inkBox(netInput(ink, 48), 48).isEmpty());
}

// No application object is created; painting on a QImage without text doesn't need one.
QTEST_APPLESS_MAIN(TestNetInput)
#include "tst_net_input.moc"
