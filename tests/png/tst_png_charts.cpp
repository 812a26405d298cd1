#include "png/png_decoder.h"

#include "support/png/png_builder.h"
#include "support/png/png_damage.h"
#include "support/png/reference_png.h"

#include <QFile>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

constexpr int chartCount = 22;

QByteArray readChart(int n)
{
    QFile file(QStringLiteral(QUILLORY_SOURCE_DIR "/assets/charts/PNGIMAGE_%1.png").arg(n));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// Our decoder against libpng on the real charts, whole and damaged.
class TestPngCharts : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void matchesLibpng_data();
    void matchesLibpng();
    void damagedChartsRefused_data();
    void damagedChartsRefused();

private:
    QList<QByteArray> m_charts; // chart n at n - 1
};

void TestPngCharts::initTestCase()
{
    for (int n = 1; n <= chartCount; ++n) {
        m_charts.append(readChart(n));
        QVERIFY2(!m_charts.constLast().isEmpty(), qPrintable(u"chart %1 is missing"_s.arg(n)));
    }
}

void TestPngCharts::matchesLibpng_data()
{
    QTest::addColumn<int>("chart");
    for (int n = 1; n <= chartCount; ++n)
        QTest::addRow("chart %d", n) << n;
}

void TestPngCharts::matchesLibpng()
{
    QFETCH(int, chart);
    const QByteArray &file = m_charts.at(chart - 1);
    const ReferencePng reference = decodeReferencePng(file);
    QVERIFY2(reference.error.isEmpty(), qPrintable(reference.error));

    // In one thread, in parts as the program decodes them, and in more parts than this machine has cores.
    for (const int threads : {1, 0, 4}) {
        const PngResult result = decodePng(file, threads);
        QVERIFY2(result, qPrintable(u"%1 (threads %2)"_s.arg(result.error).arg(threads)));
        QCOMPARE(firstDifference(result.image, toDisplayFormat(reference.image)), QString());
    }
}

void TestPngCharts::damagedChartsRefused_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("expected");

    // Damage that rebuilds the image data recompresses megabytes: three charts are enough for it, the
    // first, the one with the most pixels and the one with the fewest.
    const auto pixels = [this](int n) {
        const QByteArray &file = m_charts.at(n - 1);
        return qint64(readU32(file, 16)) * readU32(file, 20);
    };
    int largest = 1;
    int smallest = 1;
    for (int n = 2; n <= chartCount; ++n) {
        if (pixels(n) > pixels(largest))
            largest = n;
        if (pixels(n) < pixels(smallest))
            smallest = n;
    }

    for (int n = 1; n <= chartCount; ++n) {
        for (const PngDamage::Kind &kind : PngDamage::kinds()) {
            if (kind.recompresses && n != 1 && n != largest && n != smallest)
                continue;
            const PngDamage::Damaged damaged = kind.apply(m_charts.at(n - 1));
            if (damaged.applies)
                QTest::addRow("chart %d: %s", n, kind.name) << damaged.file << damaged.expected;
        }
    }
}

void TestPngCharts::damagedChartsRefused()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, expected);
    for (const int threads : {1, 0}) {
        const PngResult result = decodePng(file, threads);
        QVERIFY(result.image.isNull());
        QCOMPARE(result.error, expected);
    }

    const ReferencePng reference = decodeReferencePng(file);
    QVERIFY2(reference.image.isNull(), "libpng accepted the damaged file");
    QVERIFY(!reference.error.isEmpty());
}

QTEST_APPLESS_MAIN(TestPngCharts)
#include "tst_png_charts.moc"
