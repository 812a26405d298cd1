/*
 * Measures contrast ratios between colour pairs of the shipped style and fails where a pair falls
 * below its minimum. The formula itself is first checked against known ratios. Each data function
 * then lists foreground and background pairs taken from the palette or the look, and the test of
 * the same name computes the ratio row by row. All of them read one copy of the style, loaded on
 * first use.
 */
#include "style/style_registry.h"

#include <QTest>
#include <cmath>

// Legibility of the shipped style, measured on the palette and look inside the embedded style file.
namespace {

// Undoes the sRGB curve for one 8-bit channel, giving linear light from 0 to 1. Values up to 10
// take the straight part near black; 0x77 is 119 / 255 = 0.467 and becomes about 0.184.
double channel(int value)
{
    const double c = value / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// Relative luminance and contrast ratio as WCAG 2 defines them.
double luminance(const QColor &colour)
{
    // Alpha is left out, so a colour is measured as if it were opaque. The three weights add up to
    // 1, which puts white at 1 and black at 0.
    const QColor rgb = colour.toRgb();
    return 0.2126 * channel(rgb.red()) + 0.7152 * channel(rgb.green()) + 0.0722 * channel(rgb.blue());
}

// The lighter colour always goes on top, so the order of the arguments is free and the result is
// at least 1. The 0.05 also keeps the divisor above zero for black: white on black gives 1.05 /
// 0.05 = 21.
double contrast(const QColor &a, const QColor &b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Text must reach AA for normal-size text; marks that are not text (focus rings, scroll handles)
// must reach the 3:1 WCAG asks of user-interface components.
constexpr double TextMinimum = 4.5;
constexpr double MarkMinimum = 3.0;

const StyleDefinition &shipped()
{
    // The registry lives only inside this lambda, so the definition is copied out rather than kept
    // by pointer. A style that is not found yields a default definition, which initTestCase()
    // catches by its name.
    static const StyleDefinition style = [] {
        StyleRegistry registry;
        registry.registerResources();
        const StyleDefinition *found = registry.find(QStringLiteral("Ruby Graphite"));
        return found ? *found : StyleDefinition{};
    }();
    return style;
}

// Keys are compared by content, as QByteArray. A key missing from this table gives an invalid
// colour, whose channels read as black and could pass a contrast check, so the tests using these
// colours check isValid() first.
QColor lookColour(const char *key)
{
    const StyleLook &look = shipped().look;
    const QHash<QByteArray, QColor> colours = {
        {"accent", look.accent},           {"accentHover", look.accentHover},
        {"accentText", look.accentText},   {"focus", look.focus},
        {"buttonHover", look.buttonHover}, {"buttonPressed", look.buttonPressed},
        {"groupTitle", look.groupTitle},   {"panel", look.panel},
        {"statusBar", look.statusBar},     {"scrollTrack", look.scrollTrack},
        {"scrollThumb", look.scrollThumb}, {"scrollThumbHover", look.scrollThumbHover},
        {"scrollArrow", look.scrollArrow},
    };
    return colours.value(key);
}

} // namespace

// Qt Test pairs each function with its _data namesake, runs that first and then calls the test
// once per row. The column names and types must therefore match the QFETCH lines.
class TestStyleContrast : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void formula_data();
    void formula();
    void paletteText_data();
    void paletteText();
    void drawnText_data();
    void drawnText();
    void marks_data();
    void marks();
};

void TestStyleContrast::initTestCase()
{
    // A failure here keeps Qt Test from running the other functions, so no ratio is measured on an
    // empty style.
    QCOMPARE(shipped().name, QStringLiteral("Ruby Graphite"));
}

void TestStyleContrast::formula_data()
{
    QTest::addColumn<QColor>("a");
    QTest::addColumn<QColor>("b");
    QTest::addColumn<double>("ratio");

    QTest::newRow("black on white") << QColor(Qt::black) << QColor(Qt::white) << 21.0;
    QTest::newRow("same colour") << QColor(0x2b, 0x2d, 0x31) << QColor(0x2b, 0x2d, 0x31) << 1.0;
    // Reference pair: #777777 on white just misses AA.
    QTest::newRow("grey 77 on white") << QColor(0x77, 0x77, 0x77) << QColor(Qt::white) << 4.48;
    QTest::newRow("order does not matter") << QColor(Qt::white) << QColor(0x77, 0x77, 0x77) << 4.48;
}

void TestStyleContrast::formula()
{
    QFETCH(QColor, a);
    QFETCH(QColor, b);
    QFETCH(double, ratio);
    // The tolerance covers expected values rounded to two places: #777777 on white is 1.05 /
    // 0.2345, about 4.478, against the 4.48 in the table.
    QVERIFY2(std::abs(contrast(a, b) - ratio) < 0.01, qPrintable(QString::number(contrast(a, b))));
}

void TestStyleContrast::paletteText_data()
{
    QTest::addColumn<QPalette::ColorGroup>("group");
    QTest::addColumn<QPalette::ColorRole>("text");
    QTest::addColumn<QPalette::ColorRole>("background");

    // Every role the window draws text with, on the role it is drawn on.
    const struct {
        const char *name;
        QPalette::ColorRole text;
        QPalette::ColorRole background;
    } pairs[] = {
        {"labels, page tabs, captions", QPalette::WindowText, QPalette::Window},
        {"list entries and essay", QPalette::Text, QPalette::Base},
        {"alternate rows", QPalette::Text, QPalette::AlternateBase},
        {"placeholder", QPalette::PlaceholderText, QPalette::Base},
        {"buttons and tabs", QPalette::ButtonText, QPalette::Button},
        {"selection", QPalette::HighlightedText, QPalette::Highlight},
        {"tool tips", QPalette::ToolTipText, QPalette::ToolTipBase},
        {"links on a page", QPalette::Link, QPalette::Window},
        {"links in a text box", QPalette::Link, QPalette::Base},
        {"visited links", QPalette::LinkVisited, QPalette::Base},
    };
    // Each of the ten pairs is measured in all three groups, which makes thirty rows. Disabled
    // text is held to the same minimum, although WCAG exempts inactive controls.
    const struct {
        const char *name;
        QPalette::ColorGroup group;
    } groups[] = {
        {"active", QPalette::Active}, {"inactive", QPalette::Inactive}, {"disabled", QPalette::Disabled}};

    for (const auto &group : groups) {
        for (const auto &pair : pairs)
            QTest::addRow("%s: %s", group.name, pair.name) << group.group << pair.text << pair.background;
    }
}

void TestStyleContrast::paletteText()
{
    QFETCH(QPalette::ColorGroup, group);
    QFETCH(QPalette::ColorRole, text);
    QFETCH(QPalette::ColorRole, background);

    const QPalette &palette = shipped().palette;
    const double ratio = contrast(palette.color(group, text), palette.color(group, background));
    // The message is rounded but the comparison is not, so a ratio of 4.498 fails while being
    // printed as 4.50:1.
    QVERIFY2(ratio >= TextMinimum, qPrintable(QStringLiteral("%1:1").arg(ratio, 0, 'f', 2)));
}

void TestStyleContrast::drawnText_data()
{
    QTest::addColumn<QColor>("text");
    QTest::addColumn<QColor>("background");

    // Text the style draws on its own colours rather than on palette pairs.
    const QPalette &palette = shipped().palette;
    // These rows use the active group only, unlike paletteText_data().
    const QColor buttonText = palette.color(QPalette::Active, QPalette::ButtonText);
    const QColor windowText = palette.color(QPalette::Active, QPalette::WindowText);
    QTest::newRow("chosen page tab") << lookColour("accentText") << lookColour("accent");
    QTest::newRow("chosen page tab under the mouse") << lookColour("accentText") << lookColour("accentHover");
    QTest::newRow("button under the mouse") << buttonText << lookColour("buttonHover");
    QTest::newRow("button held down") << buttonText << lookColour("buttonPressed");
    QTest::newRow("group box caption")
        << lookColour("groupTitle") << palette.color(QPalette::Active, QPalette::Window);
    QTest::newRow("status bar") << windowText << lookColour("statusBar");
    // List entries and buttons share buttonHover, so a new value has to suit Text and ButtonText
    // here and the focus ring in marks_data().
    QTest::newRow("list entry under the mouse")
        << palette.color(QPalette::Active, QPalette::Text) << lookColour("buttonHover");
}

void TestStyleContrast::drawnText()
{
    QFETCH(QColor, text);
    QFETCH(QColor, background);
    // Catches a mistyped look key before its colour enters the ratio.
    QVERIFY(text.isValid() && background.isValid());
    const double ratio = contrast(text, background);
    QVERIFY2(ratio >= TextMinimum, qPrintable(QStringLiteral("%1:1").arg(ratio, 0, 'f', 2)));
}

void TestStyleContrast::marks_data()
{
    QTest::addColumn<QColor>("mark");
    QTest::addColumn<QColor>("background");

    const QPalette &palette = shipped().palette;
    // The single focus colour must stand out from four backgrounds: button, hovered button, window
    // and list base.
    QTest::newRow("focus ring on a button")
        << lookColour("focus") << palette.color(QPalette::Active, QPalette::Button);
    QTest::newRow("focus ring on a hovered button") << lookColour("focus") << lookColour("buttonHover");
    QTest::newRow("focus rim round a list")
        << lookColour("focus") << palette.color(QPalette::Active, QPalette::Window);
    QTest::newRow("focus mark in a list")
        << lookColour("focus") << palette.color(QPalette::Active, QPalette::Base);
    // The track is the background for both handle colours and the arrows, so changing it moves
    // three ratios at once.
    QTest::newRow("scroll handle") << lookColour("scrollThumb") << lookColour("scrollTrack");
    QTest::newRow("scroll handle under the mouse")
        << lookColour("scrollThumbHover") << lookColour("scrollTrack");
    QTest::newRow("scroll arrows") << lookColour("scrollArrow") << lookColour("scrollTrack");
    // Plain white stands in for the chart, so this row depends on the panel colour alone; the
    // panel must be dark enough to reach 3:1.
    QTest::newRow("charts against their panel") << QColor(Qt::white) << lookColour("panel");
}

void TestStyleContrast::marks()
{
    QFETCH(QColor, mark);
    QFETCH(QColor, background);
    QVERIFY(mark.isValid() && background.isValid());
    const double ratio = contrast(mark, background);
    QVERIFY2(ratio >= MarkMinimum, qPrintable(QStringLiteral("%1:1").arg(ratio, 0, 'f', 2)));
}

// No application object is created, so these tests must keep to plain values such as colours and
// palettes and build no widgets.
QTEST_APPLESS_MAIN(TestStyleContrast)
#include "tst_style_contrast.moc"
