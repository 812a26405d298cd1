#include "app/fonts.h"
#include "app/translations.h"
#include "style/style_registry.h"
#include "support/window_test.h"
#include "ui/chart_page.h"
#include "viewer/chart_view.h"

#include <QContextMenuEvent>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QGlyphRun>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTextLayout>
#include <QToolTip>

using namespace Qt::StringLiterals;

namespace {

// The faces that draw the text in the font, in the order of its runs.
QStringList facesDrawing(const QString &text, const QFont &font)
{
    QTextLayout layout(text, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    QStringList faces;
    for (const QGlyphRun &run : layout.glyphRuns())
        faces << run.rawFont().familyName();
    return faces;
}

const QString ScFace = u"Noto Sans CJK SC"_s;

} // namespace

// The interface speaks Simplified Chinese whatever the locale (the test runs under C.UTF-8) and whatever
// fonts are installed: a brush face is, as a calligrapher has them. The window as the program shows it,
// in its own style.
class TestUiFont : public WindowTest {
    Q_OBJECT
private slots:
    void initTestCase();
    void controlsDrawChineseInTheScFace_data();
    void controlsDrawChineseInTheScFace();
    void menuAndTooltipDrawInTheScFace();
    void captionFitsItsBand();
    void qtDialogsSpeakChinese();
};

void TestUiFont::initTestCase()
{
    QCOMPARE(qgetenv("LANG"), QByteArray("C.UTF-8"));
    // Without a brush face on the system this test would prove nothing.
    QVERIFY(QFontDatabase::families().contains(u"KouzanBrushFont"_s));
    installFonts();
    QVERIFY(installQtTranslations());
    StyleRegistry &styles = applicationStyles();
    styles.registerResources();
    QVERIFY(styles.apply(u"Ruby Graphite"_s));
}

void TestUiFont::controlsDrawChineseInTheScFace_data()
{
    QTest::addColumn<QByteArray>("control");
    QTest::newRow("the chart page's caption") << QByteArray("chartHandCaption");
    QTest::newRow("a button") << QByteArray("quitButton");
    QTest::newRow("a link label") << QByteArray("handicraftsLink");
    QTest::newRow("the status bar") << QByteArray("statusNote");
}

void TestUiFont::controlsDrawChineseInTheScFace()
{
    QFETCH(QByteArray, control);
    const auto *label = child<QWidget>(control.constData());
    const QString text = label->property("text").toString();
    QVERIFY(!text.isEmpty());
    // 直 and 骨 are drawn differently in Japanese forms; the control's own Chinese is in the same face.
    QString chinese;
    for (const QChar c : text)
        chinese += c.script() == QChar::Script_Han ? QString(c) : QString();
    QCOMPARE(facesDrawing(u"直骨"_s + chinese, label->font()), QStringList{ScFace});
}

void TestUiFont::menuAndTooltipDrawInTheScFace()
{
    const QPoint at(5, 5);
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, view()->viewport()->mapToGlobal(at));
    QApplication::sendEvent(view()->viewport(), &event);
    auto *menu = view()->findChild<QMenu *>(u"FinderChartMenu"_s);
    QVERIFY(menu);
    QCOMPARE(facesDrawing(u"直骨查找汉字"_s, menu->font()), QStringList{ScFace});
    menu->close();
    QCOMPARE(facesDrawing(u"直骨繁体"_s, QToolTip::font()), QStringList{ScFace});
}

// The caption on the chart page's title line keeps within its band, as a brush face would not.
void TestUiFont::captionFitsItsBand()
{
    const auto *caption = child<QLabel>("chartHandCaption");
    const QRect ink = caption->fontMetrics().tightBoundingRect(caption->text());
    QVERIFY2(ink.height() <= caption->height(),
             qPrintable(u"%1 > %2"_s.arg(ink.height()).arg(caption->height())));
}

// Qt's own buttons and dialogs speak Chinese too, whatever the locale.
void TestUiFont::qtDialogsSpeakChinese()
{
    QDialogButtonBox buttons(QDialogButtonBox::Save | QDialogButtonBox::Cancel | QDialogButtonBox::Ok);
    QCOMPARE(buttons.button(QDialogButtonBox::Save)->text(), u"保存"_s);
    QCOMPARE(buttons.button(QDialogButtonBox::Cancel)->text(), u"取消"_s);
    QCOMPARE(buttons.button(QDialogButtonBox::Ok)->text(), u"确定"_s);
    QCOMPARE(QCoreApplication::translate("QFileDialog", "&Save"), u"保存(&S)"_s);
}

QUILLORY_TEST_MAIN(TestUiFont)
#include "tst_ui_font.moc"
