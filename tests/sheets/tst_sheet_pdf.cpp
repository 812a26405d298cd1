/*
 * Writes real PDF sheets with the program's own hands and examines them from outside. Poppler's
 * command-line tools count pages, read text back, list images and draw page 1, while the file's
 * compressed streams are inflated here to look for drawing operators. Most tests take the same
 * path: document() turns a text into rows for m_hand, writeSheets() writes them into a temporary
 * folder, and helpers read the result. initTestCase() must run first, since it picks m_hand, the
 * first hand offered. The remaining tests check which form a hand gives for a character, and what
 * a failed or repeated write leaves on disk.
 */
#include "core/app_error.h"
#include "hands/hands.h"
#include "index/character_index.h"
#include "sheets/hand.h"
#include "sheets/sheet_writer.h"
#include "support/program_data.h"

#include <QDir>
#include <QImage>
#include <QProcess>
#include <QRawFont>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <zlib.h>

// Needed for the grid column in look_data().
Q_DECLARE_METATYPE(SheetGrid)

using namespace Qt::StringLiterals;

namespace {

// Returns what the tool prints to standard output. A tool that is missing, fails to start, runs
// past two minutes, crashes or exits with a code other than 0 ends in an AppError, so callers can
// take the output as complete.
QByteArray runTool(const QString &name, const QStringList &arguments)
{
    const QString program = QStandardPaths::findExecutable(name);
    if (program.isEmpty())
        throw AppError(u"%1 is missing (Debian poppler-utils, installed by scripts/setup)"_s.arg(name));
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0)
        throw AppError(u"%1 failed: %2"_s.arg(name, QString::fromUtf8(process.readAllStandardError())));
    return process.readAllStandardOutput();
}

// Reads the "Pages:" line from pdfinfo's report; multiline mode lets ^ and $ match around that one
// line. Without such a line the result is -1, which equals no expected count.
int pageCount(const QString &pdf)
{
    const QRegularExpressionMatch m =
        QRegularExpression(u"^Pages:\\s+(\\d+)$"_s, QRegularExpression::MultilineOption)
            .match(QString::fromUtf8(runTool(u"pdfinfo"_s, {pdf})));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// Page 0 reads the whole document; a positive page limits the tool to that page by naming it as
// both first and last. The closing "-" sends the text to standard output instead of a file.
QString pdfText(const QString &pdf, int page = 0)
{
    QStringList arguments{u"-enc"_s, u"UTF-8"_s};
    if (page > 0)
        arguments << u"-f"_s << QString::number(page) << u"-l"_s << QString::number(page);
    return QString::fromUtf8(runTool(u"pdftotext"_s, arguments << pdf << u"-"_s));
}

// Text as pdftotext reads it back. Qt's PDF writer names each glyph by the lowest code point the font
// maps to it, so an ideograph whose glyph the font shares with a radical (毛 and ⽑, 页 and ⻚) reads back as
// that radical; the sheet prints right, and this is what copying from it gives.
QString asPdfReadsIt(const QString &text, const QString &family)
{
    QFont font;
    font.setFamilies({family});
    const QRawFont raw = QRawFont::fromFont(font);
    QString radicals;
    // Covers the Unicode blocks of CJK and Kangxi radicals, U+2E80 up to U+2FFF, in rising order.
    // Their glyph list runs parallel to this string, so an index into one serves for the other,
    // and the first match is the lowest code point.
    for (char16_t c = 0x2E80; c < 0x3000; ++c)
        radicals += QChar(c);
    const QList<quint32> radicalGlyphs = raw.glyphIndexesForString(radicals);
    QString read;
    for (const QChar c : text) {
        const quint32 glyph = raw.glyphIndexesForString(QString(c)).value(0);
        // Glyph 0 means the font lacks the character. It has to be ruled out before the search, or
        // such a character would match the first radical the font lacks too.
        const qsizetype shared = glyph ? radicalGlyphs.indexOf(glyph) : -1;
        read += shared >= 0 ? radicals[shared] : c;
    }
    return read;
}

// Every compressed stream of the file inflated and joined: the pages' drawing operators among them.
QByteArray inflatedStreams(const QByteArray &pdf)
{
    QByteArray all;
    qsizetype at = 0;
    // A plain text search is enough to find the streams: it looks for the keyword and does not
    // parse the PDF's objects.
    while ((at = pdf.indexOf("stream", at)) >= 0) {
        at += 6;
        // "endstream" contains the keyword as well. After the step of 6, the three bytes before
        // the word start at at - 9; if they read "end", this is the close of a stream and not the
        // start of one.
        if (pdf.mid(at - 9, 3) == "end")
            continue;
        // The line break after the keyword is not part of the data, and inflate would reject it as
        // a header.
        while (at < pdf.size() && (pdf[at] == '\r' || pdf[at] == '\n'))
            ++at;
        const qsizetype end = pdf.indexOf("endstream", at);
        if (end < 0)
            break;
        // Zeroed fields make zlib use its own allocator; inflateInit reads them, so they must be
        // set before it.
        z_stream z{};
        inflateInit(&z);
        const QByteArray in = pdf.mid(at, end - at);
        z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(in.constData()));
        z.avail_in = uInt(in.size());
        char out[65536];
        int status = Z_OK;
        // The output comes in pieces of up to 64 KiB. The loop ends at the end of the stream or at
        // the first error, so a stream that is not zlib data stops at once and adds nothing but
        // the newline below.
        while (status == Z_OK) {
            z.next_out = reinterpret_cast<Bytef *>(out);
            z.avail_out = sizeof out;
            status = inflate(&z, Z_NO_FLUSH);
            // avail_out counts the bytes left free, so the difference is what this round wrote.
            all.append(out, qsizetype(sizeof out - z.avail_out));
        }
        inflateEnd(&z);
        // Keeps the last operator of one stream from running into the first of the next, which the
        // patterns searched for later rely on.
        all += '\n';
        at = end;
    }
    return all;
}

// Page 1 as poppler draws it.
QImage renderFirstPage(const QString &pdf, int dpi)
{
    // The image lands beside the PDF, in the test's temporary folder. With -singlefile the tool
    // adds .png to the prefix but no page number, so the name is known in advance.
    const QString prefix = pdf + u"-page"_s;
    runTool(u"pdftoppm"_s, {u"-png"_s, u"-r"_s, QString::number(dpi), u"-f"_s, u"1"_s, u"-l"_s, u"1"_s,
                            u"-singlefile"_s, pdf, prefix});
    return QImage(prefix + u".png"_s).convertToFormat(QImage::Format_RGB32);
}

// Neutral pixels darker than near-white. There is no lower limit, so the black of a model form
// passes too; callers have to allow for that.
bool isTraceGrey(QRgb p)
{
    const int r = qRed(p), g = qGreen(p), b = qBlue(p);
    return std::abs(r - g) < 8 && std::abs(g - b) < 8 && r < 235;
}

// Red stands clear of green and blue, which are about equal. The small threshold of 12 also
// catches pale lines, and grey or black ink fails it because its channels are level.
bool isGridRed(QRgb p)
{
    return qRed(p) - qGreen(p) > 12 && std::abs(qGreen(p) - qBlue(p)) < 8;
}

// Pixels of a kind within a rectangle given in millimetres.
QRect pixelsOf(const QImage &image, const QRectF &mm, const std::function<bool(QRgb)> &kind, int *count)
{
    // Pixels per millimetre, taking the image to be a page 210 mm wide. At 100 dpi that is 827 /
    // 210, about 3.94.
    const qreal k = image.width() / 210.0;
    // Rounded outwards to whole pixels and cut to the image, so pixel() is not asked for a point
    // outside it.
    const QRect area = QRectF(mm.topLeft() * k, mm.size() * k).toAlignedRect() & image.rect();
    QRect found;
    *count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (kind(image.pixel(x, y))) {
                ++*count;
                found |= QRect(x, y, 1, 1);
            }
        }
    }
    // The smallest rectangle around the matching pixels, empty when there are none; count tells
    // how many matched.
    return found;
}

// Trims a cell evenly to the given share of its width, to keep its border out of a pixel count.
// With 0.96, a 20 mm cell loses 0.4 mm on each side.
QRectF inner(const QRectF &cell, qreal share)
{
    const qreal d = cell.width() * (1 - share) / 2;
    return cell.adjusted(d, d, -d, -d);
}

} // namespace

// The temporary folder lives as long as the test object, so files of all tests gather in it; some
// tests write the same name again for each data row. m_hand is set once and then read.
class TestSheetPdf : public QObject {
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    Hand m_hand;

    QString path(const QString &name) const { return m_dir.filePath(name); }
    // Rows are built for m_hand, so the result has to be written with m_hand too; a test of
    // another hand must replace the rows. An empty text gives a document without rows.
    SheetDocument document(const QString &text, SheetGrid grid = SheetGrid::Tian, int traceCells = 2) const
    {
        SheetDocument d;
        d.title = u"练习纸"_s;
        d.options.grid = grid;
        d.options.traceCells = traceCells;
        QStringList characters;
        // Goes by code point, so that a character outside the basic plane, such as 𠀋, makes one
        // row and not two.
        for (const char32_t c : text.toUcs4())
            characters << QString::fromUcs4(&c, 1);
        // The :: reaches the program's character data, which the local list of the same name would
        // hide.
        d.rows = sheetRows(characters, ::characters().index(), m_hand);
        return d;
    }
    // The first n characters of the charts, in chart order.
    static QString charted(int n)
    {
        QString text;
        for (int i = 0; i < n; ++i)
            text += ::characters().index()->at(i).character;
        return text;
    }

private slots:
    void initTestCase();
    void theChartsHand_data();
    void theChartsHand();
    void everyHand_data();
    void everyHand();
    void pages_data();
    void pages();
    void headers_data();
    void headers();
    void formsAreVectorOutlines();
    void look_data();
    void look();
    void handsFillCellsAlike();
    void writeFailures_data();
    void writeFailures();
    void replacesWholeFile();
};

// A failed check here makes QTest skip the tests that follow, so they can rely on a valid folder,
// a loaded index and a hand.
void TestSheetPdf::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY(::characters().index());
    const QList<Hand> hands = sheetHands(*::characters().index());
    QVERIFY(!hands.isEmpty());
    m_hand = hands.front();
}

// The charts' own hand, offered first, traces each charted character as its chart cell shows it, and
// nothing the charts do not vouch for.
void TestSheetPdf::theChartsHand_data()
{
    QTest::addColumn<QString>("character");
    QTest::addColumn<QString>("glyph");
    QTest::addColumn<QString>("shows");
    QTest::addColumn<bool>("variant"); // shows is a lesser variant, which the row note calls one

    QTest::newRow("its own form") << u"明"_s << u"明"_s << QString() << false;
    // The glyph stays 发, since the font draws its traditional form under that code point; shows
    // records what the reader will see, which the caption then reports.
    QTest::newRow("kept traditional form") << u"发"_s << u"发"_s << u"發"_s << false;
    QTest::newRow("another kept traditional form") << u"碍"_s << u"碍"_s << u"礙"_s << false;
    QTest::newRow("a traditional form the review found") << u"为"_s << u"为"_s << u"為"_s << false;
    QTest::newRow("a variant kept") << u"只"_s << u"只"_s << u"衹"_s << true;
    QTest::newRow("a lesser sense's traditional form kept") << u"饥"_s << u"饥"_s << u"饑"_s << false;
    QTest::newRow("another character, a stand-in") << u"苔"_s << QString() << QString() << false;
    QTest::newRow("glyph of another sense") << u"面"_s << QString() << QString() << false;
    QTest::newRow("another glyph of another sense") << u"干"_s << QString() << QString() << false;
    QTest::newRow("missing from the font") << u"啰"_s << QString() << QString() << false;
    // 長 gets no form here although a glyph for 长 may well look like it: the charts do not list it,
    // so nothing vouches for the form.
    QTest::newRow("a traditional form typed") << u"長"_s << QString() << QString() << false;
    QTest::newRow("not a Chinese character") << u"a"_s << QString() << QString() << false;
}

void TestSheetPdf::theChartsHand()
{
    QFETCH(QString, character);
    QFETCH(QString, glyph);
    QFETCH(QString, shows);
    QFETCH(bool, variant);
    // Fixes which hand comes first, on which m_hand and the names in the expected headers depend.
    QCOMPARE(m_hand.name, u"刘建毛草"_s);
    const HandForm form = m_hand.formOf(character);
    QCOMPARE(form.glyph, glyph);
    QCOMPARE(form.shows, shows);
    QCOMPARE(form.variant, variant);
}

// The other hands trace what the hands table says: the character, else its Chinese traditional form, never
// a Japanese-only variant.
void TestSheetPdf::everyHand_data()
{
    QTest::addColumn<QString>("hand");
    QTest::addColumn<QString>("character");
    QTest::addColumn<QString>("glyph");
    QTest::addColumn<QString>("shows");
    QTest::addColumn<bool>("variant"); // shows is a lesser variant, which the row note calls one

    QTest::newRow("classical cursive, its own form")
        << u"衡山毛笔草书"_s << u"明"_s << u"明"_s << QString() << false;
    // Unlike the charts' hand, this one falls back to another code point: the glyph to draw is
    // itself 書, so glyph and shows agree.
    QTest::newRow("classical cursive, traditional form")
        << u"衡山毛笔草书"_s << u"书"_s << u"書"_s << u"書"_s << false;
    QTest::newRow("running script, traditional form")
        << u"衡山毛笔行书"_s << u"圆"_s << u"圓"_s << u"圓"_s << false;
    QTest::newRow("the standard traditional form Unihan lacks")
        << u"衡山毛笔草书"_s << u"勋"_s << u"勳"_s << u"勳"_s << false;
    // The traditional form found is not the standard one, so the row must be marked as a variant.
    QTest::newRow("a lesser variant, without the standard form")
        << u"衡山毛笔行书"_s << u"鳄"_s << u"鰐"_s << u"鰐"_s << true;
    QTest::newRow("a simplified-Chinese hand, its own form")
        << u"志莽行书"_s << u"书"_s << u"书"_s << QString() << false;
    QTest::newRow("no hand has it") << u"青柳疏石"_s << u"啰"_s << QString() << QString() << false;
}

void TestSheetPdf::everyHand()
{
    QFETCH(QString, hand);
    QFETCH(QString, character);
    QFETCH(QString, glyph);
    QFETCH(QString, shows);
    QFETCH(bool, variant);
    const QList<Hand> hands = sheetHands(*::characters().index());
    // One hand per entry of the hands table, so an entry that silently failed to become a hand is
    // noticed here.
    QCOMPARE(hands.size(), cursiveHands().size());
    const auto it = std::find_if(hands.begin(), hands.end(), [&](const Hand &h) { return h.name == hand; });
    QVERIFY(it != hands.end());
    const HandForm form = it->formOf(character);
    QCOMPARE(form.glyph, glyph);
    QCOMPARE(form.shows, shows);
    QCOMPARE(form.variant, variant);
}

void TestSheetPdf::pages_data()
{
    QTest::addColumn<int>("characters");
    QTest::addColumn<int>("pages");
    // Nine rows to an A4 page.
    QTest::newRow("one") << 1 << 1;
    QTest::newRow("a full page") << 9 << 1;
    QTest::newRow("one over") << 10 << 2;
    QTest::newRow("a long text") << 300 << 34;
}

void TestSheetPdf::pages()
{
    QFETCH(int, characters);
    QFETCH(int, pages);
    // The count in the name keeps the cases' files apart.
    const QString pdf = path(u"pages-%1.pdf"_s.arg(characters));
    writeSheets(pdf, document(charted(characters)), m_hand);
    QCOMPARE(pageCount(pdf), pages);
    // The last page carries the last character and tells where it stands.
    const QString last = pdfText(pdf, pages);
    // The print form is set in the serif face and the page line in the sans. Each has to be looked
    // up in its own font, since which radicals share a glyph depends on the font.
    QVERIFY2(last.contains(
                 asPdfReadsIt(::characters().index()->at(characters - 1).character, u"Noto Serif CJK SC"_s)),
             qPrintable(last));
    QVERIFY2(last.contains(asPdfReadsIt(u"第 %1 页，共 %1 页"_s.arg(pages), u"Noto Sans CJK SC"_s)),
             qPrintable(last));
}

void TestSheetPdf::headers_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("lines"); // each row's header, as pdftotext reads it
    QTest::newRow("a poem's line") << u"床前明月光"_s
                                   << QStringList{u"床 chuáng · 刘建毛草"_s, u"前 qián · 刘建毛草"_s,
                                                  u"明 míng · 刘建毛草"_s, u"月 yuè · 刘建毛草"_s,
                                                  u"光 guāng · 刘建毛草"_s};
    QTest::newRow("several readings, a traditional form")
        << u"发乐"_s
        << QStringList{u"发 fā、fà · 刘建毛草 · 此体写作“發”"_s, u"乐 lè、yuè · 刘建毛草 · 此体写作“樂”"_s};
    // A charted character keeps its reading although it cannot be traced; an uncharted one starts
    // with the hand's name and carries both notes.
    QTest::newRow("no fit form, and outside the common characters")
        << u"面長"_s
        << QStringList{u"面 miàn · 刘建毛草 · 刘建毛草无合适字形，不作描摹"_s,
                       u"長 刘建毛草 · 不在 3500 个常用汉字之中 · 刘建毛草无合适字形，不作描摹"_s};
}

void TestSheetPdf::headers()
{
    QFETCH(QString, text);
    QFETCH(QStringList, lines);
    const QString pdf = path(u"headers.pdf"_s);
    writeSheets(pdf, document(text), m_hand);
    // Whole lines are compared, so a header that is broken over two lines or runs into other text
    // is not found.
    const QStringList read = pdfText(pdf).split(u'\n', Qt::SkipEmptyParts);
    const QString serif = u"Noto Serif CJK SC"_s;
    const QString sans = u"Noto Sans CJK SC"_s;
    for (const QString &line : std::as_const(lines)) {
        // The print form in the serif face, the rest in the sans.
        const QString expected = asPdfReadsIt(line.left(1), serif) + asPdfReadsIt(line.mid(1), sans);
        QVERIFY2(read.contains(expected),
                 qPrintable(u"\"%1\" not in:\n%2"_s.arg(expected, read.join(u'\n'))));
    }
    // The footer joins the title set in document() with the page count.
    QVERIFY2(read.contains(asPdfReadsIt(u"练习纸 · 第 1 页，共 1 页"_s, sans)), qPrintable(read.join(u'\n')));
}

// The forms are filled outlines (curves), never pictures; a sheet without forms has no curves at all.
void TestSheetPdf::formsAreVectorOutlines()
{
    const QString withForms = path(u"forms.pdf"_s);
    const QString without = path(u"no-forms.pdf"_s);
    writeSheets(withForms, document(u"永"_s), m_hand);
    writeSheets(without, document(u"面𠀋"_s), m_hand);
    // In PDF content, six numbers followed by c draw a Bézier curve, and a filled outline of a
    // brush form cannot do without them.
    const QRegularExpression curve(u"(^|\\s)[-\\d.]+ [-\\d.]+ [-\\d.]+ [-\\d.]+ [-\\d.]+ [-\\d.]+ c\\s"_s);
    for (const QString &pdf : {withForms, without}) {
        QFile file(pdf);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray raw = file.readAll();
        QVERIFY2(!raw.contains("/Subtype /Image"), qPrintable(pdf));
        // pdfimages prints two lines of heading before its list, so two lines in all mean that
        // there is no image.
        QCOMPARE(runTool(u"pdfimages"_s, {u"-list"_s, pdf}).trimmed().split('\n').size(), 2); // header only
        // Latin-1 maps each byte to one character, so binary streams among the text do no harm to
        // the search.
        const QString content = QString::fromLatin1(inflatedStreams(raw));
        // Also proves that the streams were inflated: with nothing to read, the missing curves of
        // the second sheet would prove nothing.
        QVERIFY2(content.contains(u" re"_s), "the cells are drawn as rectangles");
        QCOMPARE(content.contains(curve), pdf == withForms);
    }
}

void TestSheetPdf::look_data()
{
    QTest::addColumn<SheetGrid>("grid");
    QTest::addColumn<int>("traceCells");
    QTest::newRow("田字格, one to trace") << SheetGrid::Tian << 1;
    QTest::newRow("田字格, two") << SheetGrid::Tian << 2;
    QTest::newRow("米字格, three") << SheetGrid::Mi << 3;
    QTest::newRow("米字格, two") << SheetGrid::Mi << 2;
}

// Page 1 as printed: the form in black and centred in the first cell as the model, pale grey and centred in
// as many cells after it as chosen to trace, the rest empty; the grid's diagonals only on 米字格; a row
// without a form gets the grey corner in those cells and nothing else.
void TestSheetPdf::look()
{
    // 明 has a form in m_hand and 面 has none, so the two rows show both kinds of line on one page.
    QFETCH(SheetGrid, grid);
    QFETCH(int, traceCells);
    const QString pdf = path(u"look.pdf"_s);
    writeSheets(pdf, document(u"明面"_s, grid, traceCells), m_hand);
    const QImage page = renderFirstPage(pdf, 100);
    // 210 mm at 100 dpi make 827 pixels. The conversion from millimetres in pixelsOf() holds for
    // this width and no other.
    QCOMPARE(page.width(), qRound(210 / 25.4 * 100));
    // Default geometry, to match a document that leaves its geometry untouched. If the two differ,
    // the rectangles below miss the printed cells.
    const SheetGeometry g;
    const qreal mmPerPixel = 210.0 / page.width();
    // The model and the cells to trace: with two to trace, cells 0 to 2 hold a form and the rest
    // are empty.
    const int formCells = 1 + traceCells;
    const auto isBlack = [](QRgb p) { return qGray(p) < 60; };
    for (int c = 0; c < g.columns(); ++c) {
        const QRectF cell = g.cellRect(0, c);
        int black = 0;
        const QRect model = pixelsOf(page, inner(cell, 0.96), isBlack, &black);
        // More than 20 pixels, so that a few stray ones do not count as a form.
        QCOMPARE(black > 20, c == 0);
        int grey = 0;
        const QRect trace = pixelsOf(page, inner(cell, 0.96), isTraceGrey, &grey);
        // The first cell is left out because the model's black also passes isTraceGrey.
        if (c > 0)
            QCOMPARE(grey > 20, c < formCells);
        // Pale enough to write over: in a trace or empty cell nothing, grid or form, is darker than the
        // grid's border.
        int dark = 0;
        pixelsOf(
            page, cell, [](QRgb p) { return qGray(p) < 140; }, &dark);
        QCOMPARE(dark > 0, c == 0);
        if (c < formCells) {
            // The centre of the ink's bounds, turned from pixels into millimetres, may lie up to 1
            // mm from the cell's centre, about 4 pixels here.
            const QPointF centre = QPointF((c == 0 ? model : trace).center()) * mmPerPixel;
            QVERIFY2(QLineF(centre, cell.center()).length() < 1.0, qPrintable(u"cell %1"_s.arg(c)));
        }
        int red = 0;
        // A 4 mm square, 3 mm in from the corner on both axes, lies on the diagonal and clear of
        // the border and, in a 20 mm cell, of the middle lines at 10 mm. Red in it can thus come
        // from a diagonal alone.
        pixelsOf(page, QRectF(cell.topLeft() + QPointF(3, 3), QSizeF(4, 4)), isGridRed, &red);
        if (c >= formCells) // a form may cover the diagonal
            QCOMPARE(red > 0, grid == SheetGrid::Mi);
        // A strip 1 mm high along the horizontal middle line, which both grids have. It starts 2
        // mm in, so the border cannot stand in for a missing line.
        int middleLine = 0;
        pixelsOf(page, QRectF(cell.left() + 2, cell.center().y() - 0.5, cell.width() - 4, 1), isGridRed,
                 &middleLine);
        if (c >= formCells)
            QVERIFY2(middleLine > 3, qPrintable(u"cell %1"_s.arg(c)));
    }
    for (int c = 0; c < g.columns(); ++c) {
        const QRectF cell = g.cellRect(1, c);
        int grey = 0;
        // The middle 70 percent leaves out the corner mark, which is grey itself. As isTraceGrey
        // accepts black, this rules out a model form as well.
        pixelsOf(page, inner(cell, 0.7), isTraceGrey, &grey);
        QCOMPARE(grey, 0);
        int corner = 0;
        // The mark is sought in a 1 mm square just inside the top left corner, and must appear in
        // the model and trace cells but not in the empty ones.
        pixelsOf(
            page, QRectF(cell.topLeft() + QPointF(0.5, 0.5), QSizeF(1, 1)),
            [](QRgb p) { return qGray(p) < 180; }, &corner);
        QCOMPARE(corner > 0, c < formCells);
    }
}

// Every hand's model forms fill their cells alike, however large the hand draws in its em: the median
// long side of the ink of a few characters (not those the hands are measured on) differs little between
// the hands.
void TestSheetPdf::handsFillCellsAlike()
{
    // Six characters fit on page 1, the one page that is rendered.
    const QString text = u"国家风云书法"_s;
    const SheetGeometry g;
    QList<qreal> medians;
    QStringList names;
    QStringList characters;
    for (const QChar c : text)
        characters << QString(c);
    for (const Hand &hand : sheetHands(*::characters().index())) {
        // Starts from a document without rows, since document() would build them for m_hand and
        // not for the hand under test.
        SheetDocument d = document(QString());
        d.rows = sheetRows(characters, ::characters().index(), hand);
        const QString pdf = path(u"fill-%1.pdf"_s.arg(hand.key));
        writeSheets(pdf, d, hand);
        const QImage page = renderFirstPage(pdf, 150);
        QList<qreal> sides;
        for (int r = 0; r < d.rows.size(); ++r) {
            // Row numbers stay those of the page even when a character without a form is passed
            // over.
            if (d.rows[r].form.glyph.isEmpty())
                continue;
            int black = 0;
            // The whole cell can be searched, border included, because the grid's lines are paler
            // than this limit.
            const QRect ink = pixelsOf(
                page, g.cellRect(r, 0), [](QRgb p) { return qGray(p) < 128; }, &black);
            sides << std::max(ink.width(), ink.height());
        }
        // Fewer than four forms would leave the median to chance, so a hand that lacks too many of
        // these characters fails.
        QVERIFY2(sides.size() >= 4, qPrintable(hand.name));
        std::sort(sides.begin(), sides.end());
        // With six forms this takes the fourth smallest side, in pixels; the unit does not matter,
        // as the medians are compared by ratio.
        medians << sides[sides.size() / 2];
        names << hand.name + u' ' + QString::number(sides[sides.size() / 2]);
    }
    QVERIFY(medians.size() >= 2);
    // The largest median may exceed the smallest by less than 15 percent: 100 against 114 pixels
    // passes, 100 against 116 fails.
    const auto [least, most] = std::minmax_element(medians.cbegin(), medians.cend());
    QVERIFY2(*most / *least < 1.15, qPrintable(names.join(u", ")));
}

void TestSheetPdf::writeFailures_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("text");
    QTest::newRow("a folder that does not exist") << u"missing/sheet.pdf"_s << u"明"_s;
    QTest::newRow("a folder in the way") << u"folder"_s << u"明"_s;
    // An empty text makes a document without rows. That has to fail before the existing file is
    // touched.
    QTest::newRow("nothing to print over a file") << u"kept.pdf"_s << QString();
}

// A failed write tells the user and leaves the folder as it was.
void TestSheetPdf::writeFailures()
{
    QFETCH(QString, target);
    QFETCH(QString, text);
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir(u"folder"_s));
    QFile kept(dir.filePath(u"kept.pdf"_s));
    QVERIFY(kept.open(QIODevice::WriteOnly) && kept.write("before") == 6);
    kept.close();
    // Taken once the folder and the file exist and before the write, so that a partial or
    // temporary file shows up as a new entry.
    const QStringList before = QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);

    // Stays empty if nothing is thrown, and that fails the test just as an error without a message
    // does.
    QString message;
    try {
        writeSheets(dir.filePath(target), document(text), m_hand);
    } catch (const AppError &e) {
        message = e.message();
    }
    QVERIFY2(!message.isEmpty(), "no error");
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
    QVERIFY(QFileInfo(dir.filePath(u"folder"_s)).isDir());
    QVERIFY(kept.open(QIODevice::ReadOnly));
    // The old content must survive whole, not just the file's name.
    QCOMPARE(kept.readAll(), QByteArray("before"));
}

void TestSheetPdf::replacesWholeFile()
{
    QTemporaryDir dir;
    const QString pdf = dir.filePath(u"练习纸-明.pdf"_s);
    QFile old(pdf);
    // One mebibyte of x, so that writing over the start of the old file instead of replacing it
    // would leave a long tail.
    QVERIFY(old.open(QIODevice::WriteOnly) && old.write(QByteArray(1 << 20, 'x')) == 1 << 20);
    old.close();
    writeSheets(pdf, document(u"明"_s), m_hand);
    // The finished sheet is the sole entry, so no temporary file is left beside it.
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList{u"练习纸-明.pdf"_s});
    QFile file(pdf);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    QVERIFY(bytes.startsWith("%PDF-"));
    // The end marker must close the file; remains of the old content after it would fail here and
    // in the search for x below.
    QVERIFY(bytes.trimmed().endsWith("%%EOF"));
    QVERIFY(!bytes.contains("xxxx"));
    QCOMPARE(pageCount(pdf), 1);
}

// Starts a full application, which the tests need because QFont and QRawFont depend on the GUI
// font system.
QTEST_MAIN(TestSheetPdf)
#include "tst_sheet_pdf.moc"
