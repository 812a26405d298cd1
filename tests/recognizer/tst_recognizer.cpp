/*
 * Tests a character recogniser, from reading its weights file to ranking characters for a picture.
 * Small nets written byte by byte by WeightsWriter are run through Recognizer and compared with
 * the same layers summed out in plain loops, so the loops and the writer have to agree on scales,
 * biases and weight order. Committed golden pictures and tables check the shipped model's rankings
 * and the forms it has learnt. Damaged, cut and randomly altered files check that reading either
 * throws AppError or yields a net that runs. The data slots build rows that the slots of the same
 * name fetch one at a time.
 */
#include "core/app_error.h"
#include "recognizer/recognizer.h"
#include "recognizer/weights_file.h"
#include "support/weights_writer.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QMap>
#include <QTest>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>

using namespace Qt::StringLiterals;

namespace {

// A file that cannot be opened gives the same empty array as an empty file, so callers have to
// notice the emptiness themselves, as damagedWeights_data does with its size check.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

QString modelPath()
{
    // The directory macro has to expand to a string literal, because it is joined to the file name
    // by literal concatenation at compile time.
    return QStringLiteral(QUILLORY_RECOGNIZER_DIR "/model.bin");
}

// Rows of a committed tab-separated table under '#' comments, split into fields.
QList<QStringList> tableRows(const QString &path)
{
    QList<QStringList> rows;
    // The piece after a final newline is empty and is dropped below, as is the single empty piece
    // an unreadable file gives, so a missing table comes back as no rows at all.
    for (const QString &line : QString::fromUtf8(readFile(path)).split(u'\n')) {
        if (!line.isEmpty() && !line.startsWith(u'#'))
            rows << line.split(u'\t');
    }
    return rows;
}

// Going through UCS-4 turns a surrogate pair into one entry, so rare characters outside the basic
// plane count once. Only plain spaces are dropped: "从 從" gives two code points.
QList<char32_t> codePoints(const QString &text)
{
    QList<char32_t> out;
    for (const char32_t c : text.toUcs4())
        if (c != u' ')
            out << c;
    return out;
}

// The net's input for a golden picture, as train.py stored it: ink = 1 - grey / 255.
std::vector<float> goldenInput(const QString &name)
{
    // A picture that cannot be loaded is a null image of height 0 and gives an empty vector;
    // goldenRankings catches that by comparing the size before it ranks.
    const QImage picture = QImage(QStringLiteral(QUILLORY_RECOGNIZER_DIR "/golden/") + name)
                               .convertToFormat(QImage::Format_Grayscale8);
    std::vector<float> input;
    // Values go row by row from the top left, white 255 becoming 0 and black 0 becoming 1. Rows
    // are fetched through constScanLine because QImage pads them to whole 32-bit words.
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            input.push_back(1.0f - picture.constScanLine(y)[x] / 255.0f);
    return input;
}

// A fixed weight for position i, from -127 to 127: i = 0 gives 11 - 127 = -116 and i = 1 gives 48
// - 127 = -79. As 37 and 255 share no factor, the values repeat only after 255 positions, so a
// weight taken from a wrong place nearly always shows in the sums.
qint8 pattern(int i)
{
    return qint8((i * 37 + 11) % 255 - 127);
}

// The small nets' header: the preparation, three forms, three characters, three links, the layer count.
constexpr int smallHeader = 24 + 4 + 3 * 4 + 4 + 3 * 4 + 4 + 3 * 8 + 4;

// A small net of every kind of layer, odd sizes so that pooling drops a row and a column:
// 5x5 -> conv 1->2 -> pool (2x2) -> conv 2->3 -> flatten (12) -> dense 12->4 -> output 4->3.
QByteArray smallNet()
{
    // The 6 in the header has to equal the number of layers that follow. Pooling (2) and
    // flattening (3) are written as a bare kind, since they have neither sizes nor weights.
    return WeightsWriter()
        .header(5, {U'书', U'为', U'风'}, 6)
        .layer(1, 1, 2, pattern)
        .u32(2)
        .layer(1, 2, 3, pattern)
        .u32(3)
        .layer(4, 12, 4, pattern)
        .layer(5, 4, 3, pattern)
        .data();
}

// Layers computed the plain way, every sum written out, with the writer's scales, biases and pattern.
float scaleOf(int o)
{
    // One scale per output: 0.01 for output 0, 0.02 for output 1. A stored weight of -116 for
    // output 0 thus stands for -1.16.
    return 0.01f * float(o + 1);
}

float biasOf(int o)
{
    // Starts below zero, -0.05 for output 0 and 0.05 for output 1, so both signs of bias take
    // part.
    return 0.1f * float(o) - 0.05f;
}

// A 3x3 convolution that keeps the picture's size, followed by a clamp at zero. Input and output
// hold one whole channel after another, each row by row, which is also the order denseByHand reads
// after flattening.
std::vector<float> convByHand(const std::vector<float> &in, int cin, int size, int cout)
{
    std::vector<float> out(size_t(cout) * size * size);
    for (int o = 0; o < cout; ++o)
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                double sum = biasOf(o);
                for (int i = 0; i < cin; ++i)
                    for (int ky = 0; ky < 3; ++ky)
                        for (int kx = 0; kx < 3; ++kx) {
                            // ky and kx run from 0 to 2 and are shifted by one, so the kernel is
                            // centred on (x, y).
                            const int sy = y + ky - 1, sx = x + kx - 1;
                            // Places outside the picture count as zero, so leaving them out gives
                            // the same sum as a border of zeros.
                            if (sy < 0 || sx < 0 || sy >= size || sx >= size)
                                continue;
                            // Weights are ordered by output, input channel, kernel row and kernel
                            // column. With cin = 2, o = 1, i = 0, ky = 1 and kx = 2 this is ((2 +
                            // 0) * 3 + 1) * 3 + 2 = 23.
                            const int w = ((o * cin + i) * 3 + ky) * 3 + kx;
                            sum += double(pattern(w)) * scaleOf(o) * in[(i * size + sy) * size + sx];
                        }
                // The clamp belongs to the convolution itself; the file has no separate layer for
                // it.
                out[(o * size + y) * size + x] = float(std::max(0.0, sum));
            }
    return out;
}

// Serves both the dense layer, which clamps at zero, and the output layer, which must keep
// negative values because the softmax needs them. The weights of one output lie together, so
// weight i of output o is at o * in.size() + i.
std::vector<float> denseByHand(const std::vector<float> &in, int outputs, bool relu)
{
    std::vector<float> out(outputs);
    for (int o = 0; o < outputs; ++o) {
        double sum = biasOf(o);
        for (size_t i = 0; i < in.size(); ++i)
            sum += double(pattern(int(o * in.size() + i))) * scaleOf(o) * in[i];
        out[o] = float(relu ? std::max(0.0, sum) : sum);
    }
    return out;
}

std::vector<float> smallNetByHand(const std::vector<float> &input)
{
    const auto conv = convByHand;
    const auto dense = denseByHand;
    const std::vector<float> first = conv(input, 1, 5, 2);
    std::vector<float> pooled(2 * 2 * 2);
    for (int c = 0; c < 2; ++c)
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 2; ++x) {
                // p is the start of channel c, 5 * 5 = 25 values each. For c = 1, y = 1, x = 0 the
                // maximum is taken over p[10], p[11], p[15] and p[16] and goes to pooled[6]. Row 4
                // and column 4 are never read, which is the dropped odd edge.
                const float *p = first.data() + c * 25;
                pooled[(c * 2 + y) * 2 + x] =
                    std::max({p[2 * y * 5 + 2 * x], p[2 * y * 5 + 2 * x + 1], p[(2 * y + 1) * 5 + 2 * x],
                              p[(2 * y + 1) * 5 + 2 * x + 1]});
            }
    // Reads from the inside out: second convolution on the 2x2 maps, dense layer with the clamp,
    // output layer without it. Flattening needs no step, since the 3 * 2 * 2 = 12 values already
    // lie in channel order.
    return dense(dense(conv(pooled, 2, 2, 3), 4, true), 3, false);
}

// Wide enough that the program works through a convolution in several bands of rows, the last one
// short, and in several blocks of outputs, the last one short: 21 x 21 -> conv 1->21 -> conv 21->19 ->
// flatten -> output 3.
constexpr int wideSize = 21;

QByteArray wideNet()
{
    // There is no pooling, so both convolutions work on all 21 rows and the output layer takes 19
    // * 21 * 21 = 8379 values.
    return WeightsWriter()
        .header(wideSize, {U'书', U'为', U'风'}, 4)
        .layer(1, 1, 21, pattern)
        .layer(1, 21, 19, pattern)
        .u32(3)
        .layer(5, 19 * wideSize * wideSize, 3, pattern)
        .data();
}

std::vector<float> wideNetByHand(const std::vector<float> &input)
{
    // The sizes repeat those of wideNet, and the two have to be changed together.
    return denseByHand(convByHand(convByHand(input, 1, wideSize, 21), 21, wideSize, 19), 3, false);
}

} // namespace

// Qt Test finds the private slots through the meta-object. A slot ending in _data runs before the
// slot it is named after and fills the table that slot fetches from.
class TestRecognizer : public QObject {
    Q_OBJECT

private slots:
    void goldenRankings_data();
    void goldenRankings();
    void netsMatchPlainSums_data();
    void netsMatchPlainSums();
    void formsGatherIntoCharacters_data();
    void formsGatherIntoCharacters();
    void rankCounts();
    void damagedWeights_data();
    void damagedWeights();
    void everyTruncationRefused();
    void garbledBytesNeverCrash();
    void embeddedMatchesFile();
    void shippedWeightsLearnTheListedForms();
};

void TestRecognizer::goldenRankings_data()
{
    QTest::addColumn<QString>("picture");
    QTest::addColumn<QString>("ranked");
    QTest::addColumn<QList<float>>("scores");
    QTest::addColumn<QString>("forms");
    QFile table(QStringLiteral(QUILLORY_RECOGNIZER_DIR "/golden/golden.tsv"));
    // A failed check returns from this function at once, so the table is not read when it could
    // not be opened.
    QVERIFY2(table.open(QIODevice::ReadOnly | QIODevice::Text), qPrintable(table.fileName()));
    int rows = 0;
    for (const QString &line : QString::fromUtf8(table.readAll()).split(u'\n')) {
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        const QStringList fields = line.split(u'\t');
        // Guards the indexing below. Fields 0, 2, 3 and 4 are used; field 1 is not read here.
        QCOMPARE(fields.size(), 5);
        QList<float> scores;
        // Scores are separated by spaces, one for each character of the ranked field;
        // goldenRankings checks that the counts agree.
        for (const QString &score : fields[3].split(u' '))
            scores.append(score.toFloat());
        QTest::newRow(qPrintable(fields[0])) << fields[0] << fields[2] << scores << fields[4];
        ++rows;
    }
    // A table of nothing but comments has to fail here, since it would leave no picture to check.
    QVERIFY2(rows > 0, "golden.tsv lists no cases");
}

void TestRecognizer::goldenRankings()
{
    QFETCH(QString, picture);
    QFETCH(QString, ranked);
    QFETCH(QList<float>, scores);
    QFETCH(QString, forms);
    // Static, so the model is read once and serves all the rows.
    static const Recognizer recognizer(readFile(modelPath()));
    // Compared as code points, so that a character needing two UTF-16 units still takes one place
    // and the sizes match the list of scores.
    const QList<uint> expected = ranked.toUcs4();
    const QList<uint> expectedForms = forms.toUcs4();
    QCOMPARE(expected.size(), scores.size());
    QCOMPARE(expectedForms.size(), scores.size());

    const std::vector<float> input = goldenInput(picture);
    // rank() gets a bare pointer with no length, so the number of values has to be right before
    // the call.
    QCOMPARE(input.size(), size_t(recognizer.inputSize() * recognizer.inputSize()));
    const QList<Candidate> best = recognizer.rank(input.data(), int(expected.size()));
    QCOMPARE(best.size(), expected.size());
    for (qsizetype i = 0; i < best.size(); ++i) {
        const uint got = best[i].character.toUcs4().value(0);
        // Another listed character in this place is fine only when the two scores are a rounding apart.
        const qsizetype listed = expected.indexOf(got);
        QVERIFY2(
            listed >= 0,
            qPrintable(u"%1 in place %2 is not among %3"_s.arg(best[i].character).arg(i + 1).arg(ranked)));
        // Scores of -5.0000 and -5.0005 in neighbouring places may come out swapped; scores 0.01
        // apart may not.
        QVERIFY2(listed == i || std::abs(scores[listed] - scores[i]) <= 1e-3f,
                 qPrintable(
                     u"%1 in place %2, golden place %3"_s.arg(best[i].character).arg(i + 1).arg(listed + 1)));
        // The score is held against the one listed for this same character, not for this place, so
        // that a permitted swap does not compare two different characters. The form below is
        // looked up the same way.
        QVERIFY2(
            std::abs(best[i].score - scores[listed]) <= 1e-3f,
            qPrintable(
                u"%1 scores %2, golden %3"_s.arg(best[i].character).arg(best[i].score).arg(scores[listed])));
        QCOMPARE(best[i].probability, std::exp(best[i].score));
        QCOMPARE(best[i].form.toUcs4(), QList<uint>{expectedForms[listed]});
    }
}

void TestRecognizer::netsMatchPlainSums_data()
{
    QTest::addColumn<bool>("wide");
    QTest::newRow("every kind of layer, odd sizes") << false;
    QTest::newRow("convolutions in bands and blocks") << true;
}

void TestRecognizer::netsMatchPlainSums()
{
    QFETCH(bool, wide);
    const Recognizer recognizer(wide ? wideNet() : smallNet());
    const int size = wide ? wideSize : 5;
    QCOMPARE(recognizer.inputSize(), size);
    QCOMPARE(recognizer.characters(), (QList<QString>{u"书"_s, u"为"_s, u"风"_s}));
    // A fixed seed, so a failing round comes up again on the next run.
    std::mt19937 random(7);
    for (int round = 0; round < 5; ++round) {
        std::vector<float> input(size_t(size) * size);
        for (float &v : input)
            v = std::uniform_real_distribution<float>(0, 1)(random);
        std::vector<float> expected = wide ? wideNetByHand(input) : smallNetByHand(input);
        // Scores are log-probabilities: the net's outputs less the log of the softmax's sum.
        const double top = *std::max_element(expected.begin(), expected.end());
        double total = 0;
        // Subtracting the largest output first keeps exp() in range. Outputs 1000, 999 and 990
        // give terms 1, 0.3679 and 0.00005 with a sum of 1.3679, whose log is 0.3133, hence scores
        // -0.3133, -1.3133 and -10.3133; exp(1000) itself would overflow a double.
        for (float v : expected)
            total += std::exp(v - top);
        for (float &v : expected)
            v = float(v - top - std::log(total));
        const QList<Candidate> best = recognizer.rank(input.data(), 3);
        QCOMPARE(best.size(), 3);
        for (const Candidate &candidate : best) {
            // best is in order of score and expected in order of the net's outputs, so the place
            // is found by character. This works because here output i is character i, which the
            // check of characters() above relies on too.
            const qsizetype index = recognizer.characters().indexOf(candidate.character);
            // Absolute for small scores and relative for large ones: 1e-4 around a score of -0.5,
            // but 0.05 at -500, where a float sum cannot be held to four decimals.
            const float tolerance = 1e-4f * std::max(1.0f, std::abs(expected[index]));
            QVERIFY2(std::abs(candidate.score - expected[index]) < tolerance,
                     qPrintable(u"%1: %2, by hand %3"_s.arg(candidate.character)
                                    .arg(candidate.score)
                                    .arg(expected[index])));
        }
        QVERIFY(best[0].score >= best[1].score && best[1].score >= best[2].score);
    }
}

void TestRecognizer::formsGatherIntoCharacters_data()
{
    QTest::addColumn<QList<float>>("logits"); // of the forms 从 從 乾 干
    QTest::addColumn<QString>("ranked");
    QTest::addColumn<QString>("forms");
    QTest::addColumn<QList<double>>("scores");
    // The logits of the first two rows are logs of shares that add up to 1, so the softmax gives
    // back exactly those shares and the expected scores are logs of plain sums. In the third row
    // the softmax's sum is 2 + 2/e = 2.736, which leaves 0.731 for 从, 0.269 for 干 and 0.134 for 乾.
    const auto ln = [](double p) { return std::log(p); };
    // 干 takes the shared 乾 and its own form, 0.35 + 0.25; 从 both of its forms, 0.1 + 0.3.
    QTest::newRow("a character's forms add up")
        << QList<float>{float(ln(0.1)), float(ln(0.3)), float(ln(0.35)), float(ln(0.25))} << u"干从乾"_s
        << u"乾從乾"_s << QList<double>{ln(0.6), ln(0.4), ln(0.35)};
    // Two forms of 从 outweigh the likelier single form 乾, which 干 and 乾 both get whole.
    QTest::newRow("two forms outweigh one")
        << QList<float>{float(ln(0.25)), float(ln(0.3)), float(ln(0.4)), float(ln(0.05))} << u"从干乾"_s
        << u"從乾乾"_s << QList<double>{ln(0.55), ln(0.45), ln(0.4)};
    // Equal forms: the character's first output is its form.
    QTest::newRow("forms of equal likelihood")
        << QList<float>{0, 0, -1, -1} << u"从干乾"_s << u"从乾乾"_s
        << QList<double>{ln(2 / (2 + 2 * std::exp(-1.0))), ln(2 * std::exp(-1.0) / (2 + 2 * std::exp(-1.0))),
                         ln(std::exp(-1.0) / (2 + 2 * std::exp(-1.0)))};
    // Far below the likeliest form the probabilities are nothing, even as doubles, but the scores stay
    // exact and still rank: 乾 before 从, whose two forms together are less likely.
    QTest::newRow("forms too unlikely for a double") << QList<float>{-1000, -1000, -999, 0} << u"干乾从"_s
                                                     << u"干乾从"_s << QList<double>{0, -999, -1000 + ln(2)};
}

void TestRecognizer::formsGatherIntoCharacters()
{
    QFETCH(QList<float>, logits);
    QFETCH(QString, ranked);
    QFETCH(QString, forms);
    QFETCH(QList<double>, scores);
    const Recognizer recognizer(fixedNet(1, gatheredForms(), logits));
    // The characters have an order of their own, 从 干 乾, unlike the forms 从 從 乾 干, so an output
    // number used as a character number would show up.
    QCOMPARE(recognizer.characters(), (QList<QString>{u"从"_s, u"干"_s, u"乾"_s}));
    // The net's input is 1 x 1, so the address of a single float is a whole picture.
    const float input = 1;
    // More are asked for than there are characters; the result stops at three.
    const QList<Candidate> best = recognizer.rank(&input, 5);
    QCOMPARE(best.size(), 3);
    QString gotRanked, gotForms;
    for (qsizetype i = 0; i < best.size(); ++i) {
        gotRanked += best[i].character;
        gotForms += best[i].form;
        // Near -999 neighbouring floats lie about 6e-5 apart, so 1e-4 leaves room for rounding and
        // still tells -999 from -1000 + ln 2 = -999.307.
        QVERIFY2(
            std::abs(best[i].score - scores[i]) < 1e-4,
            qPrintable(u"%1: %2, expected %3"_s.arg(best[i].character).arg(best[i].score).arg(scores[i])));
        QVERIFY2(std::abs(best[i].probability - std::exp(scores[i])) < 1e-5,
                 qPrintable(u"%1: %2"_s.arg(best[i].character).arg(best[i].probability)));
    }
    QCOMPARE(gotRanked, ranked);
    QCOMPARE(gotForms, forms);
    // The shared form counts whole for each of its characters: 1 in all, and 乾's share once more.
    float sum = 0, shared = 0;
    for (const Candidate &candidate : best) {
        sum += candidate.probability;
        if (candidate.character == u"乾"_s)
            shared = candidate.probability;
    }
    // In the first row this is 0.6 + 0.4 + 0.35 = 1.35, the 1 of all the forms plus 0.35 for 乾.
    // Probabilities of characters that share a form therefore do not add up to 1.
    QVERIFY2(std::abs(sum - (1 + shared)) < 1e-5f, qPrintable(u"%1"_s.arg(sum)));
}

void TestRecognizer::rankCounts()
{
    const Recognizer recognizer(smallNet());
    const std::vector<float> input(25, 0.5f);
    // Zero and negative counts give an empty list rather than an error, and a count beyond the
    // three characters gives all three.
    QCOMPARE(recognizer.rank(input.data(), 0).size(), 0);
    QCOMPARE(recognizer.rank(input.data(), -3).size(), 0);
    QCOMPARE(recognizer.rank(input.data(), 2).size(), 2);
    QCOMPARE(recognizer.rank(input.data(), 50).size(), 3);
    // A drawing without ink names nothing.
    QImage blank(40, 40, QImage::Format_RGB32);
    blank.fill(Qt::white);
    QVERIFY(recognizer.recognize(blank).isEmpty());
}

void TestRecognizer::damagedWeights_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("message");

    const QByteArray good = smallNet();
    const QByteArray model = readFile(modelPath());
    // The rows that cut the shipped model mean nothing when it could not be read, so an empty
    // result from readFile stops the test here.
    QVERIFY(model.size() > 100);
    // The return type is spelt out because a lambda would otherwise return a copy of the writer.
    // As the parameter is a reference to a changeable writer, the cases that use it need a named
    // one, hence their blocks.
    auto conv = [](WeightsWriter &w) -> WeightsWriter & { return w.layer(1, 1, 2, pattern); };

    QTest::newRow("empty") << QByteArray() << u"文件开头不是“QRCN”"_s;
    QTest::newRow("bad magic") << QByteArray("QRCX" + good.mid(4)) << u"文件开头不是“QRCN”"_s;
    // Version 1 files did not say how their pictures were prepared, version 2 ones had no written forms.
    QTest::newRow("version 1") << QByteArray(good.left(4) + QByteArray("\1\0\0\0", 4) + good.mid(8))
                               << u"文件版本为 1，本程序只读第 3 版"_s;
    QTest::newRow("version 2") << QByteArray(good.left(4) + QByteArray("\2\0\0\0", 4) + good.mid(8))
                               << u"文件版本为 2，本程序只读第 3 版"_s;
    QTest::newRow("version 4") << QByteArray(good.left(4) + QByteArray("\4\0\0\0", 4) + good.mid(8))
                               << u"文件版本为 4"_s;
    // Byte offsets in smallNet's header: magic at 0, version at 4, input size at 8, preparation at
    // 12, number of forms at 24, forms at 28, number of characters at 40, characters at 44, number
    // of links at 56, links at 60. The cuts at 10, 18, 34, 50 and 70 therefore each fall inside
    // the part that the message names.
    QTest::newRow("cut in the header") << good.left(10) << u"文件在第 10 字节处就结束了，输入尺寸不全"_s;
    QTest::newRow("cut in the preparation") << good.left(18) << u"图片预处理参数不全"_s;
    QTest::newRow("cut in the forms") << good.left(34) << u"字形列表不全"_s;
    QTest::newRow("cut in the characters") << good.left(50) << u"字符列表不全"_s;
    QTest::newRow("cut in the links") << good.left(70) << u"字形与字的对应不全"_s;
    // The layer count takes the header's last four bytes, 84 to 87, and this cut leaves two of
    // them.
    QTest::newRow("cut before the layer count") << good.left(smallHeader - 2) << u"层数不全"_s;
    // Eight bytes into the first layer its kind and input count are complete and the output count
    // has not begun.
    QTest::newRow("cut in a layer's sizes")
        << good.left(smallHeader + 8) << u"第 1 层（卷积层）的输出数不全"_s;
    const QString otherwise = u"模型训练时的图片预处理与本程序不同"_s;
    // Each of these three rows changes one of the preparation values. The files announce a layer
    // but hold none, so the message also shows that the preparation is judged before any layer is
    // read.
    QTest::newRow("working size 3 times the input")
        << WeightsWriter().header(5, {U'书'}, 1, 3).data() << otherwise;
    QTest::newRow("ink fitted into 90 %")
        << WeightsWriter().header(5, {U'书'}, 1, 2, 0.9f).data() << otherwise;
    QTest::newRow("another ink threshold")
        << WeightsWriter().header(5, {U'书'}, 1, 2, 80.0f / 96.0f, 0.5f).data() << otherwise;
    // A NaN has to be reported as such and not as a differing preparation, so the check for finite
    // values comes before the comparison.
    QTest::newRow("fit share not a number")
        << WeightsWriter().header(5, {U'书'}, 1, 2, std::nanf("")).data() << u"不是有限数的值"_s;
    // Weights come last in a layer, so the final byte of the file belongs to the weights of the
    // output layer.
    QTest::newRow("cut in the weights") << good.left(good.size() - 1) << u"第 6 层（输出层）的权重不全"_s;
    QTest::newRow("model cut in half") << model.left(model.size() / 2) << u"字节处就结束了"_s;
    QTest::newRow("model one byte short") << model.chopped(1) << u"字节处就结束了"_s;
    QTest::newRow("trailing bytes") << QByteArray(good + "x") << u"最后一层之后还多出 1 字节"_s;
    QTest::newRow("model with trailing bytes") << QByteArray(model + QByteArray(4, '\0')) << u"多出 4 字节"_s;
    QTest::newRow("zero outputs") << WeightsWriter().header(5, {}, 0).data() << u"输出数 0 不在"_s;
    // Offset 24 is the number of forms, and the bytes are 2147483647 in little-endian order. The
    // message must be about the range, not about a file that ends too soon: the count is refused
    // before that many forms are looked for.
    QTest::newRow("absurd output count")
        << WeightsWriter().header(5, {}, 0).data().replace(24, 4, "\xff\xff\xff\x7f")
        << u"输出数 2147483647 不在"_s;
    // withForms takes the forms, the characters and the links as separate lists; here there is a
    // form but no character.
    QTest::newRow("zero characters") << WeightsWriter().withForms(5, {{U'书'}, {}, {}}, 0).data()
                                     << u"字数 0 不在"_s;
    QTest::newRow("zero input size") << WeightsWriter().header(0, {U'书'}, 1).data() << u"输入尺寸 0 不在"_s;
    QTest::newRow("character twice")
        << WeightsWriter().withForms(5, {{U'书', U'為'}, {U'书', U'为', U'书'}, {{0, 0}, {1, 1}}}, 1).data()
        << u"第 3 个字“书”重复出现"_s;
    QTest::newRow("form twice")
        << WeightsWriter().withForms(5, {{U'从', U'從', U'从'}, {U'从'}, {{0, 0}, {1, 0}, {2, 0}}}, 1).data()
        << u"第 3 个字形“从”重复出现"_s;
    QTest::newRow("form not a character") << WeightsWriter().withForms(5, {{0xDFFF}, {U'书'}, {}}, 1).data()
                                          << u"第 1 个字形 U+DFFF 不是可用的字符"_s;
    // Which characters the forms 从 從 干 go to, as (output, character) pairs; the characters are 从 干.
    const auto linked = [](const QList<QPair<quint32, quint32>> &links) {
        // The rows below show the rule for links: they rise strictly, by output first and then by
        // character, and each output and each character occurs in at least one of them.
        return WeightsWriter().withForms(5, {{U'从', U'從', U'干'}, {U'从', U'干'}, links}, 1).data();
    };
    QTest::newRow("no links") << linked({}) << u"对应数 0 不在"_s;
    // Messages count the links from 1 but give output and character numbers from 0, so with three
    // outputs the number 3 is the first one out of range.
    QTest::newRow("link to an output past the last")
        << linked({{0, 0}, {1, 0}, {3, 1}}) << u"第 3 条对应的输出序号 3 超出范围（共 3 个输出）"_s;
    QTest::newRow("link to a character past the last")
        << linked({{0, 0}, {1, 2}, {2, 1}}) << u"第 2 条对应的字序号 2 超出范围（共 2 个字）"_s;
    QTest::newRow("an output without a link")
        << linked({{0, 0}, {2, 1}}) << u"第 2 个输出（字形“從”）没有归入任何字"_s;
    // No later link reveals this gap, so it can only be noticed once the links have come to an
    // end.
    QTest::newRow("the last output without a link")
        << linked({{0, 0}, {1, 0}}) << u"第 3 个输出（字形“干”）没有归入任何字"_s;
    QTest::newRow("a character without a link")
        << linked({{0, 0}, {1, 0}, {2, 0}}) << u"第 2 个字“干”没有任何字形归入"_s;
    // Out of order, the first link also skips an output: the order is what is wrong.
    QTest::newRow("links out of output order")
        << linked({{1, 0}, {0, 0}, {2, 1}}) << u"第 2 条对应不在前一条之后"_s;
    QTest::newRow("links out of output order, later")
        << linked({{0, 0}, {1, 0}, {2, 1}, {1, 1}}) << u"第 4 条对应不在前一条之后"_s;
    // Within output 1 the character falls from 1 back to 0, which breaks the order although the
    // outputs themselves do not fall.
    QTest::newRow("links out of character order")
        << linked({{0, 0}, {1, 1}, {1, 0}, {2, 1}}) << u"第 3 条对应不在前一条之后"_s;
    // An equal neighbour has a message of its own, distinct from the one for a wrong order.
    QTest::newRow("a link twice") << linked({{0, 0}, {1, 0}, {1, 0}, {2, 1}})
                                  << u"第 3 条对应（字形“從”归入“从”）重复出现"_s;
    QTest::newRow("surrogate") << WeightsWriter().header(5, {U'书', 0xD800}, 1).data()
                               << u"U+D800 不是可用的字符"_s;
    // One past U+10FFFF, the last code point of Unicode.
    QTest::newRow("beyond Unicode") << WeightsWriter().header(5, {0x110000}, 1).data() << u"U+110000"_s;
    QTest::newRow("control character") << WeightsWriter().header(5, {0x0A}, 1).data() << u"U+000A"_s;
    QTest::newRow("no layers") << WeightsWriter().header(5, {U'书'}, 0).data() << u"层数 0 不在"_s;
    // The kinds in use are 1 to 5, so 6 is the first unknown one.
    QTest::newRow("unknown kind") << WeightsWriter().header(5, {U'书'}, 1).u32(6).data()
                                  << u"第 1 层的类型为 6"_s;
    QTest::newRow("convolution given the wrong channels")
        << WeightsWriter().header(5, {U'书'}, 1).layer(1, 3, 2, pattern).data()
        << u"第 1 层（卷积层）要 3 个输入，实得 1 个"_s;
    {
        WeightsWriter w;
        w.header(5, {U'书', U'为', U'风'}, 4);
        // The convolution leaves maps of 5 x 5, not a flat list. The refusal comes at layer 2,
        // whatever the layers after it hold.
        QTest::newRow("dense before flattening")
            << conv(w).layer(4, 2, 3, pattern).u32(3).layer(5, 3, 3, pattern).data()
            << u"第 2 层（全连接层）出现在展平之前"_s;
    }
    {
        WeightsWriter w;
        w.header(5, {U'书', U'为', U'风'}, 3);
        // Flattening gives 2 * 5 * 5 = 50 values, one more than this layer takes.
        QTest::newRow("dense given the wrong count")
            << conv(w).u32(3).layer(5, 49, 3, pattern).data() << u"要 49 个输入，实得 50 个"_s;
    }
    {
        WeightsWriter w;
        w.header(5, {U'书', U'为', U'风'}, 3);
        // The layers fit one another, so only the comparison with the three forms in the header
        // can refuse this file.
        QTest::newRow("outputs are not the forms") << conv(w).u32(3).layer(5, 50, 4, pattern).data()
                                                   << u"最后一层给出 4 个值，而字形列表有 3 个字形"_s;
    }
    {
        // As many outputs as characters, but a character has two forms.
        WeightsWriter w;
        w.withForms(5, {{U'从', U'從', U'干'}, {U'从', U'干'}, {{0, 0}, {1, 0}, {2, 1}}}, 3);
        QTest::newRow("outputs are the characters, not the forms")
            << conv(w).u32(3).layer(5, 50, 2, pattern).data()
            << u"最后一层给出 2 个值，而字形列表有 3 个字形"_s;
    }
    // Pooling turns the 5 x 5 picture into 2 x 2, so four values are left against one form.
    QTest::newRow("never flattened") << WeightsWriter().header(5, {U'书'}, 1).u32(2).data()
                                     << u"最后一层给出 4 个值，而字形列表有 1 个字形"_s;
    QTest::newRow("pooling after flattening")
        << WeightsWriter().header(5, {U'书'}, 2).u32(3).u32(2).data() << u"第 2 层（池化层）出现在展平之后"_s;
    // Halving a side of 1 would leave nothing, so pooling needs at least two rows and two columns.
    QTest::newRow("pooling one value") << WeightsWriter().header(1, {U'书'}, 2).u32(2).u32(3).data()
                                       << u"第 1 层（池化层）的输入只有 1 × 1"_s;
    // Written with u32 instead of layer, so that the file ends at the sizes: kind 1, one input and
    // no outputs.
    QTest::newRow("zero outputs") << WeightsWriter().header(5, {U'书'}, 1).u32(1).u32(1).u32(0).data()
                                  << u"有 0 个输出"_s;
    QTest::newRow("absurd outputs")
        << WeightsWriter().header(5, {U'书'}, 1).u32(1).u32(1).u32(0x7fffffff).data()
        << u"有 2147483647 个输出"_s;
    {
        QByteArray nan = good;
        // The first scale of layer 1: after the header and the layer's kind and sizes.
        nan.replace(smallHeader + 12, 4, QByteArray("\0\0\xc0\x7f", 4));
        // The message names the layer and the scales, so the altered four bytes were read as a
        // scale and not as a bias or a weight.
        QTest::newRow("scale not a number") << nan << u"第 1 层（卷积层）的缩放系数中有一个不是有限数的值"_s;
    }
}

void TestRecognizer::damagedWeights()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, message);
    try {
        // Reading happens in the constructor, and QFAIL is reached only when nothing was thrown.
        // Just AppError is caught, so an exception of another type also fails the row.
        const Recognizer recognizer(file);
        QFAIL("damaged weights were read");
    } catch (const AppError &error) {
        // The rows hold excerpts, so this looks for them anywhere in the message; the common
        // beginning is checked separately.
        QVERIFY2(error.message().contains(message), qPrintable(error.message()));
        QVERIFY2(error.message().startsWith(u"识字模型的数据无法读取："_s), qPrintable(error.message()));
    }
}

void TestRecognizer::everyTruncationRefused()
{
    const QByteArray good = smallNet();
    // Stops one short of the full size, so only true beginnings of the file are tried. Cutting at
    // each byte also covers cuts exactly between two fields or two layers, where only the
    // announced counts tell that something is missing.
    for (qsizetype size = 0; size < good.size(); ++size)
        QVERIFY_THROWS_EXCEPTION(AppError, Recognizer(good.left(size)));
    // The uncut file has to be accepted, or the loop above would prove nothing.
    const Recognizer whole(good);
    QCOMPARE(whole.characters().size(), 3);
}

void TestRecognizer::garbledBytesNeverCrash()
{
    // Any byte changed anywhere: read or refused with AppError, and a net that was read runs.
    const QByteArray good = smallNet();
    std::mt19937 random(2014);
    // An input size changed from 5 to 4 still pools to 2 x 2 and so fits the later layers. Such a
    // net needs 16 values, which these 25 cover.
    const std::vector<float> input(25, 0.25f);
    int refused = 0;
    for (int round = 0; round < 3000; ++round) {
        QByteArray file = good;
        // One, two or three bytes are overwritten in turn. A byte may receive the value it already
        // had, so some files can stay as they were, and not each round has to end in a refusal.
        for (int n = 0; n < 1 + round % 3; ++n)
            file[random() % file.size()] = char(random());
        try {
            const Recognizer recognizer(file);
            const QList<Candidate> best = recognizer.rank(input.data());
            QVERIFY(best.size() <= recognizer.characters().size());
            for (const Candidate &c : best) {
                // The small allowances are for rounding when forms are added up: a score of 1e-4
                // corresponds to a probability of about 1.0001.
                QVERIFY2(c.probability >= 0 && c.probability <= 1.0001f && std::isfinite(c.score) &&
                             c.score <= 1e-4f && !c.form.isEmpty(),
                         qPrintable(u"%1: %2, %3"_s.arg(c.character).arg(c.probability).arg(c.score)));
            }
        } catch (const AppError &) {
            ++refused;
        }
    }
    // Shows that some of the changes did reach the checks of the reader.
    QVERIFY(refused > 0);
}

void TestRecognizer::embeddedMatchesFile()
{
    const Recognizer fromFile(readFile(modelPath()));
    const QByteArray weights = Recognizer::embeddedWeights();
    // Used in place: the program's own bytes, not a copy.
    QCOMPARE(Recognizer::embeddedWeights().constData(), weights.constData());
    const Recognizer embedded(weights);
    QCOMPARE(embedded.inputSize(), fromFile.inputSize());
    QCOMPARE(embedded.characters(), fromFile.characters());
    // entryList sorts by name unless told otherwise, so the same picture is taken on each run.
    const QStringList pictures =
        QDir(QStringLiteral(QUILLORY_RECOGNIZER_DIR "/golden")).entryList({u"*.png"_s});
    QVERIFY(!pictures.isEmpty());
    // One picture is enough here, since both nets are expected to hold the same weights; right
    // rankings are the matter of goldenRankings.
    const std::vector<float> input = goldenInput(pictures.front());
    const QList<Candidate> a = embedded.rank(input.data(), 20), b = fromFile.rank(input.data(), 20);
    QCOMPARE(a.size(), b.size());
    for (qsizetype i = 0; i < a.size(); ++i) {
        QCOMPARE(a[i].character, b[i].character);
        QCOMPARE(a[i].score, b[i].score);
    }
}

// The net must have learnt exactly the forms the reviewed tables give each character: a weights file
// trained on an older forms list would name forms (写作…) the tables no longer stand by.
void TestRecognizer::shippedWeightsLearnTheListedForms()
{
    // Takes the parsed lists directly, because Recognizer is not asked for forms and links
    // elsewhere in these tests.
    const NetWeights weights = readNetWeights(readFile(modelPath()));
    const QString data = QStringLiteral(QUILLORY_RECOGNIZER_DIR "/../..");
    const QList<QStringList> forms = tableRows(data + u"/tools/recognizer/data/forms.tsv"_s);
    const QList<QStringList> readings = tableRows(data + u"/assets/charts/readings.tsv"_s);
    const QList<QStringList> hands = tableRows(data + u"/assets/fonts/hands.tsv"_s);
    // The forms table has one row per character. Together with the comparison of the hands table
    // below, this keeps the indexing of weights.characters within its bounds.
    QCOMPARE(forms.size(), qsizetype(weights.characters.size()));
    QCOMPARE(readings.size(), forms.size());

    // Every form a reviewed table names for a character, and every form a hand draws for it, is learnt.
    QHash<char32_t, QList<char32_t>> listed;
    for (const QStringList &row : forms) {
        QVERIFY2(row.size() >= 2, qPrintable(row.join(u'|')));
        const QList<char32_t> f = codePoints(row[1]);
        // The character has to be the first of its own forms. The gathering further down counts on
        // finding it in the list, as that is what links a character to its own output.
        QVERIFY2(!f.isEmpty() && f.first() == codePoints(row[0]).value(0),
                 qPrintable(u"%1 is not listed first among its forms"_s.arg(row[0])));
        listed.insert(f.first(), f);
    }
    for (const QStringList &row : readings) {
        const char32_t c = codePoints(row[0]).value(0);
        // All fields from the third on are joined with spaces, which codePoints then drops, so it
        // does not matter how the forms are spread over the columns. A character absent from the
        // forms table has an empty list, and any form named for it fails.
        for (const char32_t form : codePoints(row.mid(2).join(u' ')))
            QVERIFY2(listed.value(c).contains(form), qPrintable(row[0] + u" lacks a listed form"_s));
    }
    for (const QStringList &row : hands) {
        const char32_t c = codePoints(row[0]).value(0);
        // In this table the forms start at the second field.
        for (const char32_t form : codePoints(row.mid(1).join(u' ')))
            QVERIFY2(listed.value(c).contains(form), qPrintable(row[0] + u" lacks a form a hand draws"_s));
    }

    // The outputs: the characters themselves in the hands table's order (the one the program lists
    // them in), then each further form where it is first named, gathered into every character naming it.
    QCOMPARE(hands.size(), forms.size());
    std::vector<char32_t> outputs;
    QHash<char32_t, quint32> outputOf;
    QMap<quint32, QList<quint32>> gathered;
    // All characters get their outputs before any further form does, so a form that is itself a
    // character, such as 乾 under 干, shares that character's output instead of getting a second
    // one.
    for (qsizetype c = 0; c < hands.size(); ++c) {
        const char32_t character = codePoints(hands[c][0]).value(0);
        QCOMPARE(weights.characters[size_t(c)], character);
        outputOf.insert(character, quint32(outputs.size()));
        outputs.push_back(character);
    }
    for (qsizetype c = 0; c < hands.size(); ++c) {
        // Traced with the characters 从 干 乾 and the lists 从從, 干乾 and 乾: the outputs are 从 0, 干 1, 乾
        // 2 and then 從 3. Output 2 is gathered into characters 1 and 2, output 3 into character 0,
        // giving the links (0,0), (1,1), (2,1), (2,2), (3,0).
        for (const char32_t form : listed.value(weights.characters[size_t(c)])) {
            if (!outputOf.contains(form)) {
                outputOf.insert(form, quint32(outputs.size()));
                outputs.push_back(form);
            }
            QList<quint32> &into = gathered[outputOf.value(form)];
            // A form listed twice for one character must give one link, as the reader refuses
            // repeated links.
            if (!into.contains(quint32(c)))
                into << quint32(c);
        }
    }
    QCOMPARE(weights.forms, outputs);
    std::vector<FormLink> links;
    // A QMap is walked in rising key order, which puts the links in order of output; with the
    // characters sorted inside each one, this is the order the file itself has to have.
    for (auto it = gathered.cbegin(); it != gathered.cend(); ++it) {
        QList<quint32> characters = it.value();
        std::sort(characters.begin(), characters.end());
        for (const quint32 c : characters)
            links.push_back({it.key(), c});
    }
    QVERIFY(weights.links == links);
}

// Runs without an application object, which QImage and the file classes do not need. The moc
// output is included below because the class with Q_OBJECT is defined in a source file.
QTEST_APPLESS_MAIN(TestRecognizer)
#include "tst_recognizer.moc"
