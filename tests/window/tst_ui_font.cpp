#include "app/fonts.h"
#include "app/translations.h"
#include "finder/pair_tooltip.h"
#include "hands/hands.h"
#include "index/character_data.h"
#include "index/character_index.h"
#include "style/style_registry.h"
#include "support/program_data.h"
#include "support/window_test.h"
#include "ui/chart_page.h"
#include "viewer/chart_view.h"

#include <QContextMenuEvent>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QGlyphRun>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QTextBlock>
#include <QTextDocument>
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

// Bands of rows with ink, top to bottom, in a letter drawn in the font: ǚ reads when its caron, its
// diaeresis and the u are three bands, not two marks run together over the u.
int inkBands(const QString &letter, const QFont &font)
{
    QImage image(200, 200, QImage::Format_Grayscale8);
    image.fill(255);
    {
        QPainter painter(&image);
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(QPoint(20, 150), letter);
    }
    int bands = 0;
    bool inInk = false;
    for (int y = 0; y < image.height(); ++y) {
        bool ink = false;
        for (int x = 0; x < image.width() && !ink; ++x)
            ink = qGray(image.pixel(x, y)) < 220; // any ink the eye sees joins marks
        bands += ink && !inInk ? 1 : 0;
        inInk = ink;
    }
    return bands;
}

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
    void readingsKeepTheirMarksApart_data();
    void readingsKeepTheirMarksApart();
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

// Where readings stand in small type, the list of the find box and a pair's tooltip, ǚ and ǘ keep their
// marks apart in the size they are drawn at.
void TestUiFont::readingsKeepTheirMarksApart_data()
{
    QTest::addColumn<QString>("letter");
    QTest::newRow("ǚ") << u"ǚ"_s;
    QTest::newRow("ǘ") << u"ǘ"_s;
    QTest::newRow("ǜ") << u"ǜ"_s;
}

void TestUiFont::readingsKeepTheirMarksApart()
{
    QFETCH(QString, letter);
    QTest::keyClick(view(), Qt::Key_F, Qt::ControlModifier);
    const auto *matches = view()->findChild<QWidget *>(u"FinderMatches"_s);
    QVERIFY(matches);
    QCOMPARE(inkBands(letter, matches->font()), 3);

    // The tooltip as rich text in the tooltip's font: the reading's own size.
    QVERIFY(characters().index());
    const CharacterIndex &index = *characters().index();
    QTextDocument tip;
    tip.setDefaultFont(QToolTip::font());
    tip.setHtml(pairToolTip(index.at(index.find(u"女"_s)), chartHandKey()));
    QFont reading;
    for (QTextBlock block = tip.begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (it.fragment().text().contains(u"nǚ"_s))
                reading = it.fragment().charFormat().font();
    QVERIFY(reading.pixelSize() > 0 || reading.pointSizeF() > 0);
    QCOMPARE(inkBands(letter, reading), 3);
}

QUILLORY_TEST_MAIN(TestUiFont)
#include "tst_ui_font.moc"
