#include "charts/chart_catalogue.h"
#include "style/style_registry.h"
#include "support/window_test.h"
#include "viewer/chart_view.h"
#include "viewer/chart_widget.h"
#include "viewer/letter_list.h"

#include <QFile>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QWheelEvent>

#include <cstring>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#if defined(__SANITIZE_ADDRESS__)
#define QUILLORY_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUILLORY_SANITIZED 1
#endif
#endif

namespace {

// Each letter change decodes a whole chart; the sanitized build decodes several times slower, so it
// makes a tenth of the changes there. Its leak checker watches every one of them instead of the
// resident size, which the sanitizer's own quarantine of freed memory makes meaningless.
#ifdef QUILLORY_SANITIZED
constexpr int LetterChanges = 1'000;
constexpr bool MeasureResidentSize = false;
#else
constexpr int LetterChanges = 10'000;
constexpr bool MeasureResidentSize = true;
#endif
constexpr int WarmUpChanges = 300;
constexpr qint64 MaxGrowthKb = 2048;

// Resident memory in kB as the kernel counts it, after handing freed heap pages back to it so that
// only memory still in use counts.
qint64 residentKb()
{
#ifdef __GLIBC__
    malloc_trim(0);
#endif
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}

// Byte for byte, padding and unused alpha bytes included: stricter than QImage's own comparison and,
// at ten thousand charts, much faster.
bool sameBytes(const QImage &a, const QImage &b)
{
    return a.format() == b.format() && a.size() == b.size() && a.bytesPerLine() == b.bytesPerLine() &&
           memcmp(a.constBits(), b.constBits(), size_t(a.sizeInBytes())) == 0;
}

} // namespace

// A long random session in one window: letters chosen by click, arrow key and type-ahead, mixed with
// wheel turns over several controls and switches between the pages. After every change the chart on
// screen must be the selected letter's chart, and the view's offset inside its range.
class TestSoak : public WindowTest {
    Q_OBJECT
private:
    QList<QImage> charts; // decoded once, index = chart number - 1
    QRandomGenerator random{20140410};
    qint64 now = 10'000;
    int changes = 0;    // actions that choose a letter
    int newLetters = 0; // ...of which chose another letter than the one selected
    int checked = 0;

    void prepareWindow() override
    {
        list()->setClock([this] { return now; });
    }
    QTabWidget *pages() const { return child<QTabWidget>("pages"); }

    void showChartsPage()
    {
        if (pages()->currentIndex() != 0)
            switchPage(0);
    }
    void switchPage(int index)
    {
        QTabBar *bar = pages()->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(index).center());
    }

    void clickLetter(int row)
    {
        showChartsPage();
        list()->scrollToItem(list()->item(row));
        const QRect rect = list()->visualItemRect(list()->item(row));
        QTest::mouseClick(list()->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
    }
    void pressKey()
    {
        static const Qt::Key keys[] = {Qt::Key_Down, Qt::Key_Down, Qt::Key_Up,       Qt::Key_Up,
                                       Qt::Key_Home, Qt::Key_End,  Qt::Key_PageDown, Qt::Key_PageUp};
        showChartsPage();
        QTest::keyClick(list(), keys[random.bounded(int(std::size(keys)))]);
    }
    // A letter after a long pause, often quick follow-ups that match nothing, now and then Backspace.
    void typeAhead()
    {
        showChartsPage();
        const int roll = random.bounded(10);
        now += roll < 7 ? 500 + random.bounded(2000) : random.bounded(500);
        if (roll == 9) {
            QTest::keyClick(list(), Qt::Key_Backspace);
        } else {
            const QString letters = chartLetters().join(QString()) + QStringLiteral("iouv");
            const QChar letter = letters.at(random.bounded(int(letters.size())));
            QTest::keyClick(list(), random.bounded(2) ? letter.toLatin1() : letter.toLower().toLatin1());
        }
    }
    void turnWheel()
    {
        static const char *const over[] = {"chartView", "letterList", "quitButton", "pages"};
        QWidget *target = child<QWidget>(over[random.bounded(int(std::size(over)))]);
        const QPointF pos = target->mapTo(window.get(), target->rect().center());
        const QPoint delta(0, (random.bounded(2) ? 120 : -120) * (1 + random.bounded(3)));
        QWheelEvent event(pos, window->mapToGlobal(pos), QPoint(), delta, Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QGuiApplication::sendEvent(window->windowHandle(), &event);
    }

    // One letter change by a random means, then up to three cheap actions.
    void step()
    {
        const int rowBefore = list()->currentRow();
        switch (random.bounded(3)) {
        case 0:
            clickLetter(random.bounded(ChartCount));
            break;
        case 1:
            pressKey();
            break;
        default:
            typeAhead();
            break;
        }
        ++changes;
        if (list()->currentRow() != rowBefore)
            ++newLetters;
        verifyScreen();
        for (int i = random.bounded(4); i > 0; --i) {
            if (random.bounded(3))
                turnWheel();
            else
                switchPage(random.bounded(pages()->count()));
        }
        // Let the window repaint, as it would between the user's actions.
        QCoreApplication::processEvents();
        QVERIFY2(
            view()->offset() >= 0 && view()->offset() <= view()->largestOffset(),
            qPrintable(QStringLiteral("offset %1 of %2").arg(view()->offset()).arg(view()->largestOffset())));
    }

    void verifyScreen()
    {
        const int row = list()->currentRow();
        if (row < 0)
            return; // nothing chosen yet: chart A from the start stays
        ++checked;
        if (!sameBytes(image()->image(), charts.at(row)))
            QFAIL(qPrintable(QStringLiteral("after change %1, %2 is selected but another chart is shown")
                                 .arg(changes)
                                 .arg(chartLetters().at(row))));
        QCOMPARE(view()->widget()->height(), charts.at(row).height() - 2);
    }

private slots:
    void initTestCase()
    {
        auto &styles = applicationStyles();
        styles.registerResources();
        QVERIFY(styles.apply(QStringLiteral("Ruby Graphite")));
        for (int n = 1; n <= ChartCount; ++n)
            charts.append(loadChart(n));
    }

    void thousandsOfChanges()
    {
        while (newLetters < WarmUpChanges) {
            step();
            if (QTest::currentTestFailed())
                return;
        }
        QCoreApplication::processEvents();
        const qint64 before = residentKb();
        const int objectsBefore = int(window->findChildren<QObject *>().size());

        // Most actions choose another letter; a session where they stop doing so has failed.
        while (newLetters < LetterChanges && changes < 3 * LetterChanges) {
            step();
            if (QTest::currentTestFailed())
                return;
        }
        showChartsPage();
        QCoreApplication::processEvents();
        verifyScreen();
        const qint64 after = residentKb();

        QCOMPARE(int(window->findChildren<QObject *>().size()), objectsBefore);
        QVERIFY2(newLetters >= LetterChanges,
                 qPrintable(QStringLiteral("%1 of %2").arg(newLetters).arg(changes)));
        QVERIFY2(checked >= LetterChanges, qPrintable(QString::number(checked)));
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join(u'\n')));
        qInfo("%d letters chosen (%d of them another letter than before), %d charts checked; "
              "resident memory %lld kB after warm-up, %lld kB at the end",
              changes, newLetters, checked, before, after);
        if (MeasureResidentSize) {
            QVERIFY(before > 0 && after > 0);
            QVERIFY2(after - before < MaxGrowthKb,
                     qPrintable(QStringLiteral("resident memory grew by %1 kB").arg(after - before)));
        }
    }
};

QUILLORY_TEST_MAIN(TestSoak)
#include "tst_soak.moc"
