/*
 * Draws the rows of a SheetDocument in one hand as a PDF and saves it. writeSheets() opens a
 * QSaveFile, paintSheets() sets up the page and runs through the pages, and SheetPainter draws
 * each row: header text, grid and the glyph outlines taken from the hand's font data. Positions
 * stay in millimetres until just before drawing, when they are turned into device units. The
 * target file is replaced only by the commit at the end, so a failure leaves an earlier file as it
 * was.
 */
#include "sheet_writer.h"

#include "core/app_error.h"

#include <QCoreApplication>
#include <QDir>
#include <QHash>
#include <QPageSize>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <QRawFont>
#include <QSaveFile>

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("Sheets", text);
}

constexpr int resolution = 1200; // device units per inch; fine enough that no coordinate visibly rounds
// The value cancels out as long as the font, typicalInkShare() and glyphPlacement() are all given
// this same one.
constexpr qreal fontEm = 100;    // the size outlines are taken at, before they are scaled into a cell

// Pale red lines, as on the printed practice paper people know; pale enough not to fight the ink.
const QColor borderInk(0xd4, 0x8a, 0x8a);
const QColor guideInk(0xe6, 0xb0, 0xb0);
// Light enough that a black stroke over it stands out, dark enough to see in a cheap print.
const QColor traceInk(0xbe, 0xbe, 0xbe);
const QColor modelInk(Qt::black);       // the first cell shows the form in full, as a printed 字帖 does
const QColor noteInk(0x8c, 0x8c, 0x8c); // the grey of the charts' marked cells
const QColor captionInk(0x50, 0x50, 0x50);

QFont sheetFont(const QString &family, qreal points)
{
    QFont font;
    font.setFamilies({family, QStringLiteral("Noto Serif CJK SC"), QStringLiteral("Noto Sans CJK SC")});
    font.setPointSizeF(points);
    return font;
}

// Holds references to the painter, document and hand, which have to outlive it, and keeps each
// outline once made, since the same glyph can fill row after row.
class SheetPainter {
public:
    SheetPainter(QPainter &painter, const SheetDocument &document, const Hand &hand)
        : m_painter(painter), m_document(document), m_hand(hand), m_font(hand.fontData, fontEm),
          m_mm(QTransform::fromScale(resolution / 25.4, resolution / 25.4))
    {
        // Measured in the body because outline() needs m_font and m_outlines, and m_outlines is
        // declared after m_typicalInk. Samples the font lacks give empty bounds, which
        // typicalInkShare() skips.
        QList<QRectF> inks;
        for (const QChar c : inkSample())
            inks << outline(QString(c)).boundingRect();
        m_typicalInk = typicalInkShare(inks, fontEm);
    }

    void paintPage(int page, int pages)
    {
        const SheetGeometry &g = m_document.geometry;
        const int perPage = g.rowsPerPage();
        for (int r = 0; r < perPage; ++r) {
            // With 9 rows a page, page 1 starts at row 9; the last page stops where the rows run
            // out.
            const qsizetype at = qsizetype(page) * perPage + r;
            if (at >= m_document.rows.size())
                break;
            paintRow(r, m_document.rows[at]);
        }
        m_painter.setFont(sheetFont(QStringLiteral("Noto Sans CJK SC"), 7));
        m_painter.setPen(noteInk);
        m_painter.drawText(m_mm.mapRect(g.footerRect()), Qt::AlignHCenter | Qt::AlignVCenter,
                           tr("%1 · 第 %2 页，共 %3 页").arg(m_document.title).arg(page + 1).arg(pages));
    }

private:
    qreal units(qreal mm) const { return mm * resolution / 25.4; }

    void paintRow(int r, const SheetRow &row)
    {
        const SheetGeometry &g = m_document.geometry;
        const QRectF header = m_mm.mapRect(g.headerRect(r).adjusted(0, 0, 0, -0.8));
        m_painter.setFont(sheetFont(QStringLiteral("Noto Serif CJK SC"), 11));
        m_painter.setPen(Qt::black);
        QRectF used;
        m_painter.drawText(header, Qt::AlignLeft | Qt::AlignBottom, row.character, &used);
        m_painter.setFont(sheetFont(QStringLiteral("Noto Sans CJK SC"), 7));
        m_painter.setPen(captionInk);
        m_painter.drawText(header.adjusted(used.width() + units(2), 0, 0, -units(0.4)),
                           Qt::AlignLeft | Qt::AlignBottom, rowCaption(row, m_hand.name));

        const QPainterPath form = outline(row.form.glyph);
        // The model cell, then the cells to trace.
        const int formCells = std::clamp(1 + m_document.options.traceCells, 0, g.columns());
        for (int c = 0; c < g.columns(); ++c) {
            const QRectF cell = g.cellRect(r, c);
            paintGrid(cell);
            // Past the model and trace cells, 3 with the default options, a cell keeps its bare
            // grid for writing in.
            if (c >= formCells)
                continue;
            if (form.isEmpty())
                paintMark(cell);
            else
                paintForm(form, cell, c == 0 ? modelInk : traceInk);
        }
    }

    void paintGrid(const QRectF &cell)
    {
        const QRectF box = m_mm.mapRect(cell);
        QPen guide(guideInk, units(0.15), Qt::DashLine);
        m_painter.setPen(guide);
        // paintMark() leaves its grey brush set, and without this drawRect() below would fill the
        // next cell with it.
        m_painter.setBrush(Qt::NoBrush);
        const QPointF c = box.center();
        m_painter.drawLine(QPointF(box.left(), c.y()), QPointF(box.right(), c.y()));
        m_painter.drawLine(QPointF(c.x(), box.top()), QPointF(c.x(), box.bottom()));
        if (m_document.options.grid == SheetGrid::Mi) {
            m_painter.drawLine(box.topLeft(), box.bottomRight());
            m_painter.drawLine(box.topRight(), box.bottomLeft());
        }
        m_painter.setPen(QPen(borderInk, units(0.3)));
        m_painter.drawRect(box);
    }

    void paintForm(const QPainterPath &form, const QRectF &cell, const QColor &ink)
    {
        m_painter.save();
        m_painter.setPen(Qt::NoPen);
        m_painter.setBrush(ink);
        // The left transform applies first: outline units to millimetres in the cell, then to
        // device units. save() and restore() undo it, because the other drawing maps its own
        // coordinates.
        m_painter.setTransform(glyphPlacement(form.boundingRect(), fontEm, cell, m_typicalInk) * m_mm);
        m_painter.drawPath(form);
        m_painter.restore();
    }

    // The charts' sign for a cell without the hand's form: a grey corner.
    void paintMark(const QRectF &cell)
    {
        const qreal side = cell.width() / 6;
        QPainterPath corner;
        corner.moveTo(cell.topLeft());
        corner.lineTo(cell.left() + side, cell.top());
        corner.lineTo(cell.left(), cell.top() + side);
        corner.closeSubpath();
        m_painter.setPen(Qt::NoPen);
        m_painter.setBrush(noteInk);
        m_painter.drawPath(m_mm.map(corner));
    }

    QPainterPath outline(const QString &glyph)
    {
        if (glyph.isEmpty() || !m_font.isValid())
            return {};
        // Failed lookups are kept as empty paths too, so a missing glyph is looked up once.
        const auto cached = m_outlines.constFind(glyph);
        if (cached != m_outlines.cend())
            return *cached;
        // Glyph 0 is the font's sign for a missing character, and several glyphs would mean no
        // single form; both give an empty path, which paintRow() shows as the grey corner.
        const QList<quint32> glyphs = m_font.glyphIndexesForString(glyph);
        const QPainterPath path =
            glyphs.size() == 1 && glyphs.front() != 0 ? m_font.pathForGlyph(glyphs.front()) : QPainterPath();
        m_outlines.insert(glyph, path);
        return path;
    }

    QPainter &m_painter;
    const SheetDocument &m_document;
    const Hand &m_hand;
    QRawFont m_font;
    QTransform m_mm; // millimetres to device units
    qreal m_typicalInk = 0;
    QHash<QString, QPainterPath> m_outlines;
};

} // namespace

bool paintSheets(QIODevice *device, const SheetDocument &document, const Hand &hand,
                 const SheetProgress &progress)
{
    QPdfWriter writer(device);
    writer.setResolution(resolution);
    // Size and margins have to be set before begin(), which starts the first page. The writer's
    // margins are zero since the geometry counts from the paper's corner and has its own.
    writer.setPageSize(QPageSize(document.geometry.page, QPageSize::Millimeter));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    writer.setTitle(document.title);
    writer.setCreator(QStringLiteral("Quillory"));
    QPainter painter;
    if (!painter.begin(&writer))
        return false;
    SheetPainter sheet(painter, document, hand);
    const int pages = sheetPageCount(int(document.rows.size()), document.geometry.rowsPerPage());
    for (int page = 0; page < pages; ++page) {
        if (page > 0)
            writer.newPage();
        sheet.paintPage(page, pages);
        if (progress)
            progress(page + 1, pages);
    }
    // Ending the painter completes the PDF, so it has to happen before writeSheets() commits the
    // file.
    return painter.end();
}

void writeSheets(const QString &path, const SheetDocument &document, const Hand &hand,
                 const SheetProgress &progress)
{
    // Without this check an empty document would still give one page with a footer, as
    // sheetPageCount() is at least 1.
    if (document.rows.isEmpty())
        throw AppError(tr("没有要打印的字"));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw AppError(tr("无法保存练习纸到 %1：%2").arg(QDir::toNativeSeparators(path), file.errorString()));
    if (!paintSheets(&file, document, hand, progress) || !file.commit()) {
        // Read before cancelWriting(), which puts its own error text in place of the real one.
        const QString reason = file.errorString();
        file.cancelWriting();
        throw AppError(tr("无法保存练习纸到 %1：%2").arg(QDir::toNativeSeparators(path), reason));
    }
}
