#include "reader/model_writer.h"

#include "core/app_error.h"
#include "reader/language_model.h"

#include <QFile>
#include <QTest>
#include <QtEndian>

#include <cmath>
#include <random>

using namespace Qt::StringLiterals;

namespace {

QByteArray readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// Five characters of a famous line; '^' is the line's start, '$' its end. The values are chosen apart
// from one another so that a look-up that takes the wrong entry or adds the wrong weight shows.
ModelWriter smallModel()
{
    ModelWriter w(U"床前明月光");
    w.gram(U"$", -2.0f)
        .gram(U"床", -5.0f, -0.25f)
        .gram(U"前", -4.5f, -0.5f)
        .gram(U"明", -4.0f, -0.75f)
        .gram(U"月", -3.5f, -1.0f)
        .gram(U"光", -3.0f, -1.25f)
        .gram(U"^床", -1.5f, -0.0625f)
        .gram(U"床前", -1.0f, -0.375f)
        .gram(U"前明", -1.25f, -0.625f)
        .gram(U"明月", -0.5f, -0.875f)
        .gram(U"月光", -0.75f, -1.125f)
        .gram(U"光$", -0.3f)
        .gram(U"^床前", -0.1f)
        .gram(U"床前明", -0.2f)
        .gram(U"前明月", -0.05f)
        .gram(U"明月光", -0.15f);
    return w;
}

} // namespace

class TestLanguageModel : public QObject {
    Q_OBJECT
private slots:
    void lookUps_data();
    void lookUps();
    void characters();
    void wholeLine();
    void damagedFiles_data();
    void damagedFiles();
    void everyTruncationRefused();
    void garbledBytesNeverCrash();
    void shippedModelKnowsAFamousLine();
    void embeddedMatchesFile();
};

void TestLanguageModel::lookUps_data()
{
    QTest::addColumn<QString>("context");
    QTest::addColumn<QString>("next");
    QTest::addColumn<double>("expected");

    // "^" is the line's start; "?" a character the model does not know (猫).
    QTest::newRow("trigram found") << u"明月"_s << u"光"_s << -0.15;
    QTest::newRow("trigram at the line's start") << u"^床"_s << u"前"_s << -0.1;
    // No 月光床: the context's weight, then the bigram 光床 missing too: 光's weight and 床 alone.
    QTest::newRow("back off twice") << u"月光"_s << u"床"_s << -1.125 + -1.25 + -5.0;
    // 前明 is there, 前明光 is not, 明光 is not: 前明's weight, 明's weight, 光 alone.
    QTest::newRow("context known, bigram missing") << u"前明"_s << u"光"_s << -0.625 + -0.75 + -3.0;
    // 光明 is no bigram, so no weight of its own; the bigram 明月 is found.
    QTest::newRow("context unknown, bigram found") << u"光明"_s << u"月"_s << -0.5;
    QTest::newRow("context known, bigram found") << u"月光"_s << u"$"_s << -1.125 + -0.3;
    QTest::newRow("first character of a line") << u"^^"_s << u"床"_s << -1.5;
    QTest::newRow("first character, no bigram") << u"^^"_s << u"月"_s << -3.5;
    QTest::newRow("unknown character predicted") << u"明月"_s << u"?"_s << -0.875 + -1.0 + -9.5;
    QTest::newRow("after an unknown character") << u"月?"_s << u"光"_s << -3.0;
}

void TestLanguageModel::lookUps()
{
    QFETCH(QString, context);
    QFETCH(QString, next);
    QFETCH(double, expected);
    ModelWriter writer = smallModel();
    writer.gram(U"猫", -9.5f); // any character the model lacks: the unknown word alone
    const LanguageModel model(writer.data());
    auto word = [&](QChar c) {
        if (c == u'^')
            return LanguageModel::sentenceStart;
        if (c == u'$')
            return LanguageModel::sentenceEnd;
        if (c == u'?')
            return model.word(U'猫');
        return model.word(c.unicode());
    };
    const LanguageModel::Word a = word(context[0]), b = word(context[1]), c = word(next[0]);
    QCOMPARE(model.logProbability(a, b, c), float(expected));
    // The bigram form is the trigram form with nothing known before b.
    if (context[0] == u'^' && context[1] == u'^')
        QCOMPARE(model.logProbability(b, c), float(expected));
}

void TestLanguageModel::characters()
{
    const LanguageModel model(smallModel().data());
    QCOMPARE(model.vocabularySize(), 8);
    // Sorted by code point: 光 U+5149, 前 U+524D, 床 U+5E8A, 明 U+660E, 月 U+6708.
    QCOMPARE(model.word(U'光'), LanguageModel::Word(3));
    QCOMPARE(model.word(U'月'), LanguageModel::Word(7));
    QCOMPARE(model.character(model.word(U'明')), U'明');
    for (char32_t other : {U'猫', U'0', char32_t(0), char32_t(0x10FFFF), U'丁'})
        QCOMPARE(model.word(other), LanguageModel::unknown);
    QCOMPARE(model.character(LanguageModel::sentenceStart), char32_t(0));
    QCOMPARE(model.character(40000), char32_t(0));
    // A word out of range is read as unknown, never as an index into the tables.
    QCOMPARE(model.logProbability(40000, 40000, 40000), model.logProbability(2, 2, 2));
}

void TestLanguageModel::wholeLine()
{
    ModelWriter writer = smallModel();
    writer.gram(U"猫", -9.5f);
    const LanguageModel model(writer.data());
    // ^床 -1.5, ^床前 -0.1, 床前明 -0.2, 前明月 -0.05, 明月光 -0.15, 月光$: 月光's weight -1.125 + 光$ -0.3.
    const double line = -1.5 - 0.1 - 0.2 - 0.05 - 0.15 - 1.125 - 0.3;
    QCOMPARE(float(model.lineLogProbability(u"床前明月光")), float(line));
    // Punctuation and spaces are not characters of the line.
    QCOMPARE(float(model.lineLogProbability(u"床前 明月光。")), float(line));
    // The empty line: the end right after the start, which backs off to the end alone.
    QCOMPARE(float(model.lineLogProbability(u"")), -2.0f);
    QVERIFY(model.lineLogProbability(u"光月明前床") < line - 5);
}

void TestLanguageModel::damagedFiles_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("message");

    const ModelWriter writer = smallModel();
    const QByteArray good = writer.data();
    auto patched = [&](qsizetype at, QByteArray bytes) {
        return QByteArray(good).replace(at, bytes.size(), bytes);
    };
    auto u32 = [](quint32 v) {
        QByteArray b(4, '\0');
        qToLittleEndian(v, b.data());
        return b;
    };
    auto u16 = [](quint16 v) {
        QByteArray b(2, '\0');
        qToLittleEndian(v, b.data());
        return b;
    };
    const qsizetype vocabulary = writer.vocabularyOffset();
    const qsizetype bigramWords = writer.bigramWordsOffset();
    const qsizetype trigramWords = writer.trigramWordsOffset();

    QTest::newRow("empty") << QByteArray() << u"文件开头不是“QLMD”"_s;
    QTest::newRow("recognizer weights") << patched(0, "QRCN") << u"文件开头不是“QLMD”"_s;
    QTest::newRow("version 2") << patched(4, u32(2)) << u"文件版本为 2，本程序只读第 1 版"_s;
    QTest::newRow("cut in the header") << good.left(14) << u"文件在第 14 字节处就结束了，二元组数不全"_s;
    QTest::newRow("cut in a codebook") << good.left(20 + 1500) << u"一元回退码本不全"_s;
    QTest::newRow("cut in the vocabulary") << good.left(vocabulary + 10) << u"字表不全"_s;
    QTest::newRow("cut in the trigrams") << good.chopped(1) << u"三元概率不全"_s;
    QTest::newRow("trailing bytes") << QByteArray(good + "ab") << u"三元组之后还多出 2 字节"_s;
    QTest::newRow("no vocabulary") << patched(8, u32(2)) << u"字表有 2 项，不在 3 到 65535 之间"_s;
    QTest::newRow("vocabulary too large") << patched(8, u32(70000)) << u"字表有 70000 项"_s;
    QTest::newRow("absurd bigram count") << patched(12, u32(0xFFFFFFFF)) << u"二元组数 4294967295 超过"_s;
    QTest::newRow("absurd trigram count") << patched(16, u32(0x7FFFFFFF)) << u"三元组数 2147483647 超过"_s;
    // Counts that still fit the file's length must agree with its sections.
    QTest::newRow("one bigram fewer") << patched(12, u32(5)) << u"多出"_s;
    QTest::newRow("unigram probability not a number")
        << patched(20 + 4, QByteArray("\0\0\xc0\x7f", 4)) << u"一元概率码本的第 2 个值 nan 不是可用的对数"_s;
    QTest::newRow("back-off weight endless")
        << patched(20 + 1024 + 8, QByteArray("\0\0\x80\x7f", 4)) << u"一元回退码本的第 3 个值 inf"_s;
    QTest::newRow("probability above one")
        << patched(20 + 4096, u32(0x3f800000)) << u"三元概率码本的第 1 个值 1 不是可用的对数"_s;
    QTest::newRow("marker given a character")
        << patched(vocabulary + 4, u32(0x4e00)) << u"字表的前三项（句首、句尾、生字）不是 0"_s;
    QTest::newRow("characters out of order")
        << patched(vocabulary + 12, u32(0x6708)) << u"字表第 5 项 U+524D 没有按码位排序"_s;
    QTest::newRow("surrogate") << patched(vocabulary + 12, u32(0xD800))
                               << u"字表第 4 项 U+D800 不是可用的字符"_s;
    QTest::newRow("control character") << patched(vocabulary + 12, u32(0x0A)) << u"U+000A 不是可用的字符"_s;
    QTest::newRow("first bigram offset not 0")
        << patched(writer.unigramOffsetsOffset(), u32(1)) << u"二元组的第 1 个起点 1 不在顺序或范围之内"_s;
    QTest::newRow("bigram offsets falling")
        << patched(writer.unigramOffsetsOffset() + 4, u32(4)) << u"二元组的第 3 个起点"_s;
    QTest::newRow("bigram offsets short of the end")
        << patched(writer.unigramOffsetsOffset() + 8 * 4, u32(5)) << u"二元组的最后一个起点是 5，应为 6"_s;
    QTest::newRow("bigram offset beyond the end")
        << patched(writer.unigramOffsetsOffset() + 7 * 4, u32(9)) << u"二元组的第 8 个起点 9"_s;
    QTest::newRow("bigram word out of range")
        << patched(bigramWords, u16(8)) << u"二元组第 1 项的字号 8 不在字表之内"_s;
    QTest::newRow("bigram predicts the start") << patched(bigramWords, u16(0)) << u"二元组第 1 项的字号 0"_s;
    QTest::newRow("trigram offsets falling")
        << patched(writer.trigramOffsetsOffset() + 8, u32(0)) << u"三元组的第 3 个起点 0"_s;
    QTest::newRow("trigram word out of range")
        << patched(trigramWords + 2, u16(0xFFFF)) << u"三元组第 2 项的字号 65535 不在字表之内"_s;
    {
        // Under the context 明月 the trigrams 明月光 and 明月明 (words 3 and 6); the first made a second 明.
        ModelWriter two = smallModel();
        two.gram(U"明月明", -2.0f);
        QTest::newRow("trigrams out of order")
            << two.data().replace(two.trigramWordsOffset() + 2 * 3, 2, u16(6))
            << u"三元组第 5 项没有按字号排序"_s;
    }
}

void TestLanguageModel::damagedFiles()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, message);
    try {
        const LanguageModel model(file);
        QFAIL("a damaged model was read");
    } catch (const AppError &error) {
        QVERIFY2(error.message().contains(message), qPrintable(error.message()));
        QVERIFY2(error.message().startsWith(u"读诗的语言模型无法读取："_s), qPrintable(error.message()));
        QVERIFY2(error.message().endsWith(u"。"_s), qPrintable(error.message()));
    }
}

void TestLanguageModel::everyTruncationRefused()
{
    const QByteArray good = smallModel().data();
    for (qsizetype size = 0; size < good.size(); ++size)
        QVERIFY_THROWS_EXCEPTION(AppError, LanguageModel(good.left(size)));
    QCOMPARE(LanguageModel(good).vocabularySize(), 8);
}

void TestLanguageModel::garbledBytesNeverCrash()
{
    // Bytes changed after the codebooks (where most of a real file is): read or refused with AppError,
    // and a model that was read answers every look-up with a finite value.
    const QByteArray good = smallModel().data();
    std::mt19937 random(1300);
    int refused = 0;
    for (int round = 0; round < 3000; ++round) {
        QByteArray file = good;
        for (int n = 0; n < 1 + round % 3; ++n)
            file[20 + 5120 + random() % (file.size() - 5140)] = char(random());
        try {
            const LanguageModel model(file);
            for (int w = 0; w < 200; ++w) {
                const auto a = LanguageModel::Word(random() % 10), b = LanguageModel::Word(random() % 10),
                           c = LanguageModel::Word(random() % 10);
                QVERIFY(std::isfinite(model.logProbability(a, b, c)));
            }
        } catch (const AppError &) {
            ++refused;
        }
    }
    QVERIFY(refused > 100);
}

void TestLanguageModel::shippedModelKnowsAFamousLine()
{
    const LanguageModel model(readFile(QStringLiteral(QUILLORY_LANGUAGE_MODEL)));
    QVERIFY(model.vocabularySize() > 5000);
    // 静夜思 as it is learnt by heart (the corpus has the older 床前看月光 and 举头望山月): each line, its
    // characters the other way round, and for the first line a few more orders. The right order must
    // be far likelier: e^8 is three thousand times.
    const QList<QPair<QString, QStringList>> lines = {
        {u"床前明月光"_s, {u"光月明前床"_s, u"明床光前月"_s, u"前床月光明"_s, u"月光床前明"_s}},
        {u"疑是地上霜"_s, {u"霜上地是疑"_s}},
        {u"举头望明月"_s, {u"月明望头举"_s}},
        {u"低头思故乡"_s, {u"乡故思头低"_s}},
    };
    for (const auto &[line, others] : lines) {
        for (const QChar c : line)
            QVERIFY2(model.word(c.unicode()) != LanguageModel::unknown, qPrintable(QString(c)));
        const double right = model.lineLogProbability(line);
        for (const QString &other : others)
            QVERIFY2(model.lineLogProbability(other) < right - 8,
                     qPrintable(u"%1 %2, %3 %4"_s.arg(line).arg(right).arg(other).arg(
                         model.lineLogProbability(other))));
    }
}

void TestLanguageModel::embeddedMatchesFile()
{
    const QByteArray embedded = LanguageModel::embeddedModel();
    // Read in place: the program's own bytes, not a copy.
    QCOMPARE(LanguageModel::embeddedModel().constData(), embedded.constData());
    QCOMPARE(embedded, readFile(QStringLiteral(QUILLORY_LANGUAGE_MODEL)));
    const LanguageModel model(embedded);
    QCOMPARE(
        model.lineLogProbability(u"举头望明月"),
        LanguageModel(readFile(QStringLiteral(QUILLORY_LANGUAGE_MODEL))).lineLogProbability(u"举头望明月"));
}

QTEST_APPLESS_MAIN(TestLanguageModel)
#include "tst_language_model.moc"
