#include "viewer/chart_widget.h"

#include <QPainter>
#include <QSignalSpy>
#include <QtTest>

#include <atomic>
#include <stdexcept>
#include <thread>

using namespace Qt::StringLiterals;

namespace {

// A small chart: white, a black square near the top left.
QImage smallChart(QColor square = Qt::black)
{
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter(&image).fillRect(QRect(5, 5, 10, 10), square);
    return image;
}

// The same chart drawn at the scale asked, its square in a colour of its own so that it is told apart.
QImage sharpChart(double scale, QColor square = Qt::blue, QSize size = {40, 30})
{
    QImage image((QSizeF(size) * scale).toSize(), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.scale(scale, scale);
    p.fillRect(QRect(5, 5, 10, 10), square);
    p.end();
    image.setDevicePixelRatio(scale);
    return image;
}

QColor centreColour(ChartWidget &widget)
{
    return widget.grab().toImage().pixelColor(QPoint(10, 10) * widget.devicePixelRatioF());
}

} // namespace

class TestChartWidget : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void sharpChartAtTheScreensScale();
    void failedSharpChartLeavesTheChart_data();
    void failedSharpChartLeavesTheChart();
    void olderRequestDropped();
    void keptSharpChartShownAtOnce();

private:
    bool scaled() const { return m_widget->devicePixelRatioF() > 1; }
    void waitForPainter();

    std::unique_ptr<ChartWidget> m_widget;
    std::atomic<int> m_calls = 0;
};

void TestChartWidget::init()
{
    m_widget = std::make_unique<ChartWidget>();
    m_calls = 0;
    m_widget->setImage(smallChart());
    m_widget->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_widget.get()));
}

void TestChartWidget::cleanup()
{
    m_widget.reset();
}

// Lets a painter started on the widget's thread run and its result arrive.
void TestChartWidget::waitForPainter()
{
    m_widget->repaint();
    QTest::qWait(150);
}

void TestChartWidget::sharpChartAtTheScreensScale()
{
    QSignalSpy shown(m_widget.get(), &ChartWidget::sharpImageShown);
    m_widget->setImage(smallChart(), u"a"_s, [this](double scale) {
        ++m_calls;
        return sharpChart(scale);
    });
    QCOMPARE(m_widget->size(), QSize(40, 30));
    if (!scaled()) {
        // Shown pixel for pixel: nothing to draw again.
        waitForPainter();
        QCOMPARE(m_calls.load(), 0);
        QVERIFY(m_widget->sharpImage().isNull());
        QCOMPARE(centreColour(*m_widget), QColor(Qt::black));
        return;
    }
    QTRY_VERIFY(!m_widget->sharpImage().isNull());
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.front().front().toString(), u"a"_s);
    QCOMPARE(m_widget->sharpImage().devicePixelRatio(), m_widget->devicePixelRatioF());
    QCOMPARE(m_widget->image(), smallChart()); // what the chart is, whatever is on screen
    QCOMPARE(centreColour(*m_widget), QColor(Qt::blue));
    // Device pixel for device pixel: the square's edge is as sharp as it was drawn.
    const QImage screen = m_widget->grab().toImage();
    QCOMPARE(screen.pixelColor(9, 9), QColor(Qt::white));
    QCOMPARE(screen.pixelColor(10, 10), QColor(Qt::blue));
    QCOMPARE(m_calls.load(), 1);
}

void TestChartWidget::failedSharpChartLeavesTheChart_data()
{
    QTest::addColumn<int>("failure");
    QTest::newRow("the painter throws") << 0;
    QTest::newRow("a chart of another size") << 1;
    QTest::newRow("nothing drawn") << 2;
}

// Whatever goes wrong in drawing it sharp, the chart stays on screen, magnified.
void TestChartWidget::failedSharpChartLeavesTheChart()
{
    QFETCH(int, failure);
    m_widget->setImage(smallChart(), u"a"_s, [this, failure](double scale) -> QImage {
        ++m_calls;
        if (failure == 0)
            throw std::runtime_error("no font");
        if (failure == 1)
            return sharpChart(scale, Qt::blue, {41, 30});
        return {};
    });
    waitForPainter();
    QCOMPARE(m_calls.load(), scaled() ? 1 : 0);
    QVERIFY(m_widget->sharpImage().isNull());
    QCOMPARE(centreColour(*m_widget), QColor(Qt::black));
    // Not asked again at every paint.
    waitForPainter();
    QCOMPARE(m_calls.load(), scaled() ? 1 : 0);
}

// A chart drawn for the chart shown before never covers the one shown now.
void TestChartWidget::olderRequestDropped()
{
    if (!scaled())
        QSKIP("nothing is drawn at scale 1");
    m_widget->setImage(smallChart(), u"a"_s, [](double scale) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        return sharpChart(scale, Qt::red);
    });
    m_widget->repaint(); // starts the slow one
    m_widget->setImage(smallChart(Qt::darkGray), u"b"_s,
                       [](double scale) { return sharpChart(scale, Qt::green); });
    QTRY_VERIFY(!m_widget->sharpImage().isNull());
    QTest::qWait(300);
    QCOMPARE(centreColour(*m_widget), QColor(Qt::green));
}

void TestChartWidget::keptSharpChartShownAtOnce()
{
    if (!scaled())
        QSKIP("nothing is drawn at scale 1");
    const auto painter = [this](QColor colour) {
        return [this, colour](double scale) {
            ++m_calls;
            return sharpChart(scale, colour);
        };
    };
    m_widget->setImage(smallChart(), u"a"_s, painter(Qt::blue));
    QTRY_VERIFY(!m_widget->sharpImage().isNull());
    m_widget->setImage(smallChart(), u"b"_s, painter(Qt::green));
    QTRY_VERIFY(!m_widget->sharpImage().isNull());
    QCOMPARE(m_calls.load(), 2);
    m_widget->setImage(smallChart(), u"a"_s, painter(Qt::blue));
    m_widget->repaint();
    QVERIFY(!m_widget->sharpImage().isNull()); // no wait
    QCOMPARE(centreColour(*m_widget), QColor(Qt::blue));
    QCOMPARE(m_calls.load(), 2);
}

QTEST_MAIN(TestChartWidget)
#include "tst_chart_widget.moc"
