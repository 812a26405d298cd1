/*
 * Checks the sheet layout functions on made-up data, without writing a PDF or loading a font.
 * Table-driven tests follow a sheet from start to end: the page is divided into rows and cells,
 * the choice of content becomes a list of characters, that list becomes rows with captions, and
 * the rows are counted into pages and named. A last group places a form's ink in a cell, first by
 * the em alone and then by the hand's typical ink. The character tests share one small index and
 * one small hand, built afresh in each test so that no state passes between them.
 */
#include "core/app_error.h"
#include "index/character_index.h"
#include "sheets/sheet_layout.h"

#include <QTest>
#include <QTransform>

// Makes the enum known to Qt's metatype system, through which addColumn and QFETCH store and read
// back a data column.
Q_DECLARE_METATYPE(SheetContent)

using namespace Qt::StringLiterals;

namespace {

// A few charted characters: one the hand writes as its traditional form, one as a variant, one it has
// no fit form for.
CharacterIndex fixtureIndex()
{
    // Tab-separated records after a header line. The third field is the chart number the tests
    // select by: 面 and 明 both stand in chart 12, in that order, and chart 13 has no record. 長 and
    // 𠀋 have no record either, which makes them the uncharted characters of the caption tests.
    const QByteArray index = "# header\n"
                             "发\tfā\t6\t10\t10\t16\t16\t30\t8\t30\t40\t0\t發\n"
                             "乐\tlè\t11\t10\t10\t16\t16\t30\t8\t30\t40\t0\t乐\n"
                             "面\tmiàn\t12\t10\t10\t16\t16\t30\t8\t30\t40\t1\t麵\n"
                             "明\tmíng\t12\t70\t10\t16\t16\t90\t8\t30\t40\t0\t明\n"
                             "月\tyuè\t21\t10\t10\t16\t16\t30\t8\t30\t40\t0\t月\n"
                             "只\tzhǐ\t22\t10\t10\t16\t16\t30\t8\t30\t40\t0\t衹\n"_ba;
    // Readings are separated by spaces here and joined with 、 in a caption, so "lè yuè" comes out
    // as lè、yuè.
    const QByteArray readings = "# header\n"
                                "发\tfā fà\t發 髮\t\n"
                                "乐\tlè yuè\t樂\t\n"
                                "面\tmiàn\t面 麵\t\n"
                                "明\tmíng\t\t\n"
                                "月\tyuè\t\t\n"
                                "只\tzhǐ zhī\t只 隻\t衹\n"_ba;
    return CharacterIndex(index, readings);
}

// A hand that knows a traditional form beyond the charted characters, as a later hand may.
Hand fixtureHand()
{
    Hand hand;
    hand.name = u"试笔"_s;
    // A form is the glyph to draw, then the character it looks like when that differs, then
    // whether that look is a variant. 发 is drawn with its own glyph but shows 發; 只 shows 衹 and is
    // marked as a variant.
    hand.formOf = [](const QString &c) -> HandForm {
        if (c == u"发"_s)
            return {c, u"發"_s};
        if (c == u"只"_s)
            return {c, u"衹"_s, true};
        // 長 is known to this hand but absent from the index, so being charted and having a form
        // can be tested apart.
        if (c == u"乐"_s || c == u"明"_s || c == u"月"_s || c == u"長"_s)
            return {c, {}};
        // An empty form means the hand cannot write the character. 面 and 𠀋 end up here, one
        // charted and one not.
        return {};
    };
    return hand;
}

} // namespace

// QTest runs each function once for every row that its _data partner adds, so a new case needs a
// row and no new code.
class TestSheetLayout : public QObject {
    Q_OBJECT
private slots:
    void geometry_data();
    void geometry();
    void characters_data();
    void characters();
    void rowsAndCaptions_data();
    void rowsAndCaptions();
    void pageCount_data();
    void pageCount();
    void fileName_data();
    void fileName();
    void glyphPlacement_data();
    void glyphPlacement();
    void glyphPlacementByTheHandsInk_data();
    void glyphPlacementByTheHandsInk();
    void typicalInk_data();
    void typicalInk();
};

// Expected counts worked by hand. For A4 with 20 mm cells, 180 mm of width holds 9 cells; 267 mm
// of height plus the 3 mm gap the last row saves, divided by 29 mm a row, gives 9.3, so 9 rows.
void TestSheetLayout::geometry_data()
{
    QTest::addColumn<QSizeF>("page");
    QTest::addColumn<qreal>("cell");
    QTest::addColumn<int>("columns");
    QTest::addColumn<int>("rows");
    // 15 mm margins; a row is a 6 mm header, the cells and a 3 mm gap, the last row without its gap.
    QTest::newRow("A4, 20 mm cells") << QSizeF(210, 297) << 20.0 << 9 << 9;
    // A row is now 24 mm high: 270 / 24 = 11.25 gives 11 rows, and 180 / 15 gives 12 columns.
    QTest::newRow("A4, 15 mm cells") << QSizeF(210, 297) << 15.0 << 12 << 11;
    QTest::newRow("A4 across") << QSizeF(297, 210) << 20.0 << 13 << 6;
    QTest::newRow("A5") << QSizeF(148, 210) << 20.0 << 5 << 6;
    // The height is the two margins, three rows of 26 mm and two gaps, 114 mm in all. It fits
    // exactly, so rounding must not lose the third row, while 0.1 mm less must.
    QTest::newRow("exactly 3 rows") << QSizeF(90, 30 + 3 * 26 + 2 * 3) << 20.0 << 3 << 3;
    QTest::newRow("a hair short of 3 rows") << QSizeF(90, 30 + 3 * 26 + 2 * 3 - 0.1) << 20.0 << 3 << 2;
    // 10 mm remain inside the margins, less than one cell. Both counts are then zero and the loops
    // in geometry() have nothing to visit.
    QTest::newRow("too small for a cell") << QSizeF(40, 40) << 20.0 << 0 << 0;
}

void TestSheetLayout::geometry()
{
    QFETCH(QSizeF, page);
    QFETCH(qreal, cell);
    QFETCH(int, columns);
    QFETCH(int, rows);
    // Margin, header height and gap keep their defaults, on which the expected counts of the table
    // rest.
    SheetGeometry g;
    g.page = page;
    g.cell = cell;
    QCOMPARE(g.columns(), columns);
    QCOMPARE(g.rowsPerPage(), rows);

    // The printable area: headers and cells must lie inside it, the footer below it.
    const QRectF inside = QRectF(QPointF(0, 0), page).adjusted(g.margin, g.margin, -g.margin, -g.margin);
    for (int r = 0; r < rows; ++r) {
        const QRectF header = g.headerRect(r);
        QVERIFY(inside.contains(header));
        QCOMPARE(header.height(), g.header);
        // Rows stack without overlap: a header starts one gap below the cells of the row before.
        if (r > 0)
            QCOMPARE(header.top(), g.cellRect(r - 1, 0).bottom() + g.gap);
        for (int c = 0; c < columns; ++c) {
            const QRectF box = g.cellRect(r, c);
            QVERIFY2(inside.contains(box), qPrintable(u"row %1, cell %2"_s.arg(r).arg(c)));
            QCOMPARE(box.size(), QSizeF(cell, cell));
            QCOMPARE(box.top(), header.bottom());
            if (c > 0)
                QCOMPARE(box.left(), g.cellRect(r, c - 1).right());
        }
        // Width left over is shared between both sides. On A4 across, 13 cells take 260 of 297 mm,
        // which leaves 18.5 mm on the left and on the right.
        if (columns > 0) // centred across the page
            QCOMPARE(g.cellRect(r, 0).left(), page.width() - g.cellRect(r, columns - 1).right());
    }
    // The footer has the bottom margin to itself, so a full page of rows cannot run into it.
    QVERIFY(g.footerRect().top() >= inside.bottom());
    QVERIFY(g.footerRect().bottom() <= page.height());
}

void TestSheetLayout::characters_data()
{
    QTest::addColumn<SheetContent>("content");
    QTest::addColumn<QString>("character");
    QTest::addColumn<int>("chart");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("rowsEach");
    QTest::addColumn<QStringList>("expected"); // empty: the user is told there is nothing to print

    const QString ming = u"明"_s;
    // A single character is repeated to the rows of one page, 9 here, and the rows-each setting
    // has no effect on it, as the next case shows with 3.
    QTest::newRow("one character fills a page")
        << SheetContent::Character << ming << 0 << QString() << 1 << QStringList(9, ming);
    QTest::newRow("one character fills a page, however many rows each")
        << SheetContent::Character << ming << 0 << QString() << 3 << QStringList(9, ming);
    QTest::newRow("a chart, each character two rows running")
        << SheetContent::Chart << QString() << 12 << QString() << 2
        << QStringList{u"面"_s, u"面"_s, ming, ming};
    // Repeats stay together, three rows of 王 before the first of 小; three characters at three rows
    // each make exactly one page of 9.
    QTest::newRow("a short text fills its page") << SheetContent::Text << QString() << 0 << u"王小明"_s << 3
                                                 << u"王 王 王 小 小 小 明 明 明"_s.split(u' ');
    QTest::newRow("rows each below one counts as one")
        << SheetContent::Text << QString() << 0 << u"王小"_s << 0 << QStringList{u"王"_s, u"小"_s};
    // Punctuation is dropped before repeating, so four times nothing must still end in the error.
    QTest::newRow("nothing to print stays nothing, repeated")
        << SheetContent::Text << QString() << 0 << u"，。"_s << 4 << QStringList();
    QTest::newRow("a chart in chart order")
        << SheetContent::Chart << QString() << 12 << QString() << 1 << QStringList{u"面"_s, ming};
    QTest::newRow("a chart without characters")
        << SheetContent::Chart << QString() << 13 << QString() << 1 << QStringList();
    QTest::newRow("a chart out of range")
        << SheetContent::Chart << QString() << 23 << QString() << 1 << QStringList();
    QTest::newRow("a poem keeps its order and repeats, not its punctuation")
        << SheetContent::Text << QString() << 0 << u"举头望明月，\n低头思故乡。"_s << 1
        << u"举 头 望 明 月 低 头 思 故 乡"_s.split(u' ');
    QTest::newRow("a name among other scripts")
        << SheetContent::Text << QString() << 0 << u"Wang 王小明 (2024)"_s << 1
        << QStringList{u"王"_s, u"小"_s, ming};
    // 𠀋 takes two UTF-16 units and must come through as one character, not as two halves. Being
    // outside the charts does not keep a character off the sheet.
    QTest::newRow("characters outside the common ones and the basic plane")
        << SheetContent::Text << QString() << 0 << u"長𠀋〇"_s << 1 << QStringList{u"長"_s, u"𠀋"_s, u"〇"_s};
    QTest::newRow("an empty text") << SheetContent::Text << QString() << 0 << QString() << 1 << QStringList();
    QTest::newRow("punctuation only")
        << SheetContent::Text << QString() << 0 << u"，。 abc 123"_s << 1 << QStringList();
}

void TestSheetLayout::characters()
{
    QFETCH(SheetContent, content);
    QFETCH(QString, character);
    QFETCH(int, chart);
    QFETCH(QString, text);
    QFETCH(int, rowsEach);
    QFETCH(QStringList, expected);
    const CharacterIndex index = fixtureIndex();
    // Both outcomes are legitimate: a list for rows that expect characters, an AppError with a
    // message for rows that expect none. An empty list returned without an error fails as well.
    try {
        // The 9 is the number of rows to a page, which decides how often a single character is
        // repeated.
        const QStringList found = sheetCharacters(content, character, chart, text, &index, 9, rowsEach);
        QVERIFY2(!expected.isEmpty(), "nothing to print, yet no error");
        QCOMPARE(found, expected);
    } catch (const AppError &e) {
        QVERIFY2(expected.isEmpty(), qPrintable(e.message()));
        QVERIFY(!e.message().isEmpty());
    }
}

void TestSheetLayout::rowsAndCaptions_data()
{
    QTest::addColumn<QString>("character");
    QTest::addColumn<bool>("charted");
    QTest::addColumn<QString>("glyph");
    QTest::addColumn<QString>("caption");

    // Caption parts are joined by " · ": readings first, then the hand's name, then notes on the
    // form or the character.
    QTest::newRow("charted, in the hand") << u"乐"_s << true << u"乐"_s << u"lè、yuè · 试笔"_s;
    QTest::newRow("written as its traditional form")
        << u"发"_s << true << u"发"_s << u"fā、fà · 试笔 · 此体写作“發”"_s;
    QTest::newRow("written as a variant, called one")
        << u"只"_s << true << u"只"_s << u"zhǐ、zhī · 试笔 · 此体写作异体“衹”"_s;
    QTest::newRow("charted, no fit form in the hand")
        << u"面"_s << true << QString() << u"miàn · 试笔 · 试笔无合适字形，不作描摹"_s;
    // Without a record there are no readings, so the caption starts with the hand's name.
    QTest::newRow("outside the common ones, in the hand")
        << u"長"_s << false << u"長"_s << u"试笔 · 不在 3500 个常用汉字之中"_s;
    // Both notes apply here, and their order is fixed: first that the character is uncharted, then
    // that it has no form.
    QTest::newRow("outside the common ones and the hand")
        << u"𠀋"_s << false << QString() << u"试笔 · 不在 3500 个常用汉字之中 · 试笔无合适字形，不作描摹"_s;
}

void TestSheetLayout::rowsAndCaptions()
{
    QFETCH(QString, character);
    QFETCH(bool, charted);
    QFETCH(QString, glyph);
    QFETCH(QString, caption);
    const CharacterIndex index = fixtureIndex();
    const Hand hand = fixtureHand();
    // The tested character comes second, after 明, so the row is also shown to be built from its
    // own character and not from the first one.
    const QList<SheetRow> rows = sheetRows({u"明"_s, character}, &index, hand);
    QCOMPARE(rows.size(), 2);
    const SheetRow &row = rows.back();
    QCOMPARE(row.character, character);
    QCOMPARE(row.charted, charted);
    QCOMPARE(row.readings.isEmpty(), !charted);
    QCOMPARE(row.form.glyph, glyph);
    QCOMPARE(rowCaption(row, hand.name), caption);
}

void TestSheetLayout::pageCount_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("perPage");
    QTest::addColumn<int>("pages");
    // Zero rows still count as one page, so a page total is at least 1.
    QTest::newRow("none still makes a page") << 0 << 9 << 1;
    QTest::newRow("one") << 1 << 9 << 1;
    QTest::newRow("a full page") << 9 << 9 << 1;
    QTest::newRow("one over") << 10 << 9 << 2;
    // 300 / 9 is 33.3, and the started page counts: 34.
    QTest::newRow("300 characters") << 300 << 9 << 34;
    // A page too small for a row gives zero rows per page; the count must then be 1 and not divide
    // by zero.
    QTest::newRow("no room for rows") << 5 << 0 << 1;
}

void TestSheetLayout::pageCount()
{
    QFETCH(int, rows);
    QFETCH(int, perPage);
    QFETCH(int, pages);
    QCOMPARE(sheetPageCount(rows, perPage), pages);
}

void TestSheetLayout::fileName_data()
{
    QTest::addColumn<SheetContent>("content");
    QTest::addColumn<QString>("character");
    QTest::addColumn<int>("chart");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("title");
    const QString cursive = u"草书"_s, running = u"行书"_s;
    // The script, cursive or running, goes into the title and not into the file name, so the same
    // character gives the same file name in either script.
    QTest::newRow("a character") << SheetContent::Character << u"长"_s << 0 << QString() << cursive
                                 << u"练习纸-长.pdf"_s << u"草书练习纸 · 长"_s;
    QTest::newRow("a character in a running hand") << SheetContent::Character << u"长"_s << 0 << QString()
                                                   << running << u"练习纸-长.pdf"_s << u"行书练习纸 · 长"_s;
    QTest::newRow("a chart") << SheetContent::Chart << QString() << 3 << QString() << cursive
                             << u"练习纸-图表C.pdf"_s << u"草书练习纸 · 图表 C"_s;
    // Chart numbers do not simply follow the alphabet: 3 is C, but 22 is Z, where counting letters
    // would give V.
    QTest::newRow("the last chart") << SheetContent::Chart << QString() << 22 << QString() << running
                                    << u"练习纸-图表Z.pdf"_s << u"行书练习纸 · 图表 Z"_s;
    // Four characters name a text. The title marks the cut with an ellipsis; the file name does
    // not.
    QTest::newRow("a poem by its first characters")
        << SheetContent::Text << QString() << 0 << u"床前明月光，疑是地上霜。"_s << cursive
        << u"练习纸-床前明月.pdf"_s << u"草书练习纸 · 床前明月…"_s;
    // Dots and slashes from the text must not reach the file name, or it would point to another
    // folder.
    QTest::newRow("a name, and no path signs") << SheetContent::Text << QString() << 0 << u"../王/小"_s
                                               << cursive << u"练习纸-王小.pdf"_s << u"草书练习纸 · 王小"_s;
    // With no character left to name it by, both the name and the title drop their separator too.
    QTest::newRow("nothing to name it by")
        << SheetContent::Text << QString() << 0 << u"，"_s << running << u"练习纸.pdf"_s << u"行书练习纸"_s;
}

void TestSheetLayout::fileName()
{
    QFETCH(SheetContent, content);
    QFETCH(QString, character);
    QFETCH(int, chart);
    QFETCH(QString, text);
    QFETCH(QString, script);
    QFETCH(QString, name);
    QFETCH(QString, title);
    QCOMPARE(sheetFileName(content, character, chart, text), name);
    QCOMPARE(sheetTitle(content, character, chart, text, script), title);
}

void TestSheetLayout::glyphPlacement_data()
{
    QTest::addColumn<QRectF>("ink");
    QTest::addColumn<qreal>("scale"); // cell millimetres per font unit
    // Font units: an em of 100 whose ink may overflow it; a 20 mm cell leaves 17.6 mm inside its margin.
    QTest::newRow("a wide flat stroke keeps the em's scale") << QRectF(10, -40, 80, 8) << 0.176;
    // An em of 100 units on 17.6 mm gives 0.176. Ink within the em keeps that scale, so a small
    // form stays small instead of being blown up to fill its cell.
    QTest::newRow("ink within the em") << QRectF(5, -90, 90, 95) << 0.176;
    // Ink longer than the em sets the scale itself: 17.6 / 160 = 0.11, and for the tall case below
    // 17.6 / 176 = 0.1.
    QTest::newRow("ink wider than the em shrinks") << QRectF(-20, -80, 160, 90) << 0.11;
    QTest::newRow("ink taller than the em shrinks") << QRectF(20, -120, 40, 176) << 0.1;
    QTest::newRow("a dot") << QRectF(45, -50, 3, 3) << 0.176;
}

// A hand whose forms are small in their em is drawn larger, one whose forms fill it smaller, so that every
// hand's typical form fills a cell alike; the ink still never leaves the cell.
void TestSheetLayout::glyphPlacementByTheHandsInk_data()
{
    QTest::addColumn<qreal>("typical"); // the hand's typical ink, as a share of its em
    QTest::addColumn<QRectF>("ink");
    QTest::addColumn<qreal>("longSide"); // of the placed ink, in cell millimetres

    // 17.6 mm of room; the charts' hand's typical form (0.9 em) fills 0.9 of it.
    QTest::newRow("a hand as the charts' hand") << 0.9 << QRectF(5, -90, 90, 60) << 15.84;
    // The hand is enlarged by 0.9 / 0.6 = 1.5, so 60 units become 60 × 0.176 × 1.5 = 15.84 mm, as
    // long as the typical form of the charts' hand.
    QTest::newRow("a hand of small forms, its typical form") << 0.6 << QRectF(20, -80, 60, 50) << 15.84;
    QTest::newRow("a hand of small forms, a small form stays smaller")
        << 0.6 << QRectF(30, -60, 30, 30) << 7.92;
    // Enlarged by 1.5 this ink would be 25.08 mm long, so the room caps it at 17.6.
    QTest::newRow("a hand of small forms, a large form still fits") << 0.6 << QRectF(0, -95, 95, 95) << 17.6;
    QTest::newRow("unmeasured: the em fills the room") << 0.0 << QRectF(5, -90, 90, 60) << 15.84;
}

void TestSheetLayout::glyphPlacementByTheHandsInk()
{
    QFETCH(qreal, typical);
    QFETCH(QRectF, ink);
    QFETCH(qreal, longSide);
    // Placed away from the origin, so a transform that scales but forgets to move the ink fails.
    const QRectF cell(40, 60, 20, 20);
    // The leading :: is needed because the test class has a member of the same name, which would
    // hide the function under test.
    const QRectF placed = ::glyphPlacement(ink, 100, cell, typical).mapRect(ink);
    QVERIFY2(qAbs(std::max(placed.width(), placed.height()) - longSide) < 0.01,
             qPrintable(QString::number(std::max(placed.width(), placed.height()))));
    // The 1.2 mm on each side is what 17.6 leaves of 20. Shrinking the ink by 0.001 lets a form
    // that fills the room exactly pass despite rounding.
    QVERIFY(cell.adjusted(1.2, 1.2, -1.2, -1.2).contains(placed.adjusted(0.001, 0.001, -0.001, -0.001)));
}

void TestSheetLayout::typicalInk_data()
{
    QTest::addColumn<QList<QRectF>>("inks");
    QTest::addColumn<qreal>("share");
    // Long sides 80, 60 and 70 have the median 70, which is 0.7 of an em of 100.
    QTest::newRow("the median long side, wide or tall")
        << QList<QRectF>{QRectF(0, 0, 80, 10), QRectF(0, 0, 10, 60), QRectF(0, 0, 70, 70)} << 0.7;
    // Long sides 50, 40 and 90 give 50. Counting the two empty forms as zero would pull the median
    // down to 40.
    QTest::newRow("forms without ink left out")
        << QList<QRectF>{QRectF(), QRectF(0, 0, 50, 40), QRectF(), QRectF(0, 0, 40, 30), QRectF(0, 0, 90, 90)}
        << 0.5;
    // Zero is also the value glyphPlacement takes as unmeasured, so a hand without ink falls back
    // to the scale of its em.
    QTest::newRow("no ink at all") << QList<QRectF>{QRectF(), QRectF()} << 0.0;
}

void TestSheetLayout::typicalInk()
{
    QFETCH(QList<QRectF>, inks);
    QFETCH(qreal, share);
    QCOMPARE(typicalInkShare(inks, 100), share);
}

void TestSheetLayout::glyphPlacement()
{
    QFETCH(QRectF, ink);
    QFETCH(qreal, scale);
    const QRectF cell(40, 60, 20, 20);
    // Called without a typical share, this must scale by the em alone, as for an unmeasured hand.
    const QTransform t = ::glyphPlacement(ink, 100, cell);
    const QRectF placed = t.mapRect(ink);
    // Equal scales on both axes keep the form's proportions.
    QCOMPARE(t.m11(), scale);
    QCOMPARE(t.m22(), scale);
    QCOMPARE(placed.center(), cell.center());
    QVERIFY(cell.adjusted(1.2, 1.2, -1.2, -1.2).contains(placed.adjusted(0.001, 0.001, -0.001, -0.001)));
}

// Runs without an application object, so the code tested here must not come to need fonts or other
// GUI services.
QTEST_APPLESS_MAIN(TestSheetLayout)
#include "tst_sheet_layout.moc"
