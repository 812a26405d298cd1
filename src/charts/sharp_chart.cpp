/*
 * Redraws one chart of a set at a larger scale from font outlines and checks the result against
 * the positions stored in the set's index. The chart's PNG supplies the size, the legend flag and
 * the hand's size through readChartRecord; the index supplies the characters, their forms and
 * their boxes. These become a ChartSheet and a CursiveChoices table for paintChart. Any mismatch
 * or lack ends in an AppError rather than an image.
 */
#include "charts/sharp_chart.h"

#include "charts/chart_catalogue.h"
#include "charts/chart_painter.h"
#include "core/app_error.h"
#include "core/embedded_resource.h"
#include "hands/hands.h"

#include <QtEndian>

#include <cctype>
#include <cmath>
#include <exception>
#include <memory>

namespace {

// The print face and the regular-script stand-in, cut to what the charts draw with them.
const QString PrintFont = QStringLiteral(":/hands/chart-print.otf");
const QString FallbackFont = QStringLiteral(":/hands/chart-fallback.ttf");

// An empty resource counts as absent here, since neither a font nor an index can be used without
// bytes.
QByteArray requiredResource(const QString &path)
{
    bool found = false;
    QByteArray bytes = embeddedResource(path, &found);
    if (!found || bytes.isEmpty())
        throw AppError(QStringLiteral("Resource %1 not found").arg(path));
    return bytes;
}

// A number after "key=" in the record, or fallback when it has none.
double recordValue(const QByteArray &record, const QByteArray &key, double fallback)
{
    // The leading space keeps a key from matching the tail of a longer one, so the record has to
    // start with a space too. With " size=1.08 legend=1" and the key "size", the match is at 0,
    // the number begins at 0 + 4 + 2 = 6 and "1.08" is read. Only digits and points are taken, so
    // a signed value yields the fallback.
    const qsizetype at = record.indexOf(' ' + key + '=');
    if (at < 0)
        return fallback;
    qsizetype end = at + key.size() + 2;
    const qsizetype begin = end;
    while (end < record.size() &&
           (std::isdigit(static_cast<unsigned char>(record[end])) || record[end] == '.'))
        ++end;
    bool ok = false;
    const double value = record.mid(begin, end - begin).toDouble(&ok);
    return ok ? value : fallback;
}

// Upper-case first letter of a reading, its tone mark taken off.
QChar initialOf(const QString &reading)
{
    // Decomposition splits "ā" into "a" and a combining macron, so the front character is the bare
    // letter, returned as "A". An empty reading gives a null QChar, which the caller rejects.
    const QString plain = reading.normalized(QString::NormalizationForm_D);
    return plain.isEmpty() ? QChar() : plain.front().toUpper();
}

// Gives 0 unless the text is exactly one code point. Counting in UCS-4 lets a character outside
// the basic plane, two UTF-16 units long, pass as one.
char32_t codeOf(const QString &text)
{
    const QList<uint> codes = text.toUcs4();
    return codes.size() == 1 ? codes.front() : 0;
}

// Reads left, top, width and height from four consecutive fields. The caller must have checked
// that they exist.
QRect rectAt(const QStringList &fields, int first)
{
    return QRect(fields[first].toInt(), fields[first + 1].toInt(), fields[first + 2].toInt(),
                 fields[first + 3].toInt());
}

// Where the index places one character's two glyphs, kept in index order for the comparison after
// painting.
struct IndexedCell {
    char32_t code = 0;
    QRect print;
    QRect cursive;
};

} // namespace

// Width and height are written before the layout chunk is found, so the record's contents count
// only when this returns true.
bool readChartRecord(const QByteArray &png, ChartRecord *record)
{
    // Signature, then chunks of length, type, data and CRC; IHDR first. The decoder checks the file
    // itself: this only looks for the generator's layout chunk.
    if (png.size() < 33 || !png.startsWith("\x89PNG\r\n\x1a\n"))
        return false;
    // The 33 bytes checked above are the 8 of the signature and the 25 of a whole IHDR chunk:
    // length, type, 13 data bytes and CRC. Its width therefore sits at 8 + 8 = 16 and its height
    // at 20.
    const auto *bytes = reinterpret_cast<const unsigned char *>(png.constData());
    record->width = int(qFromBigEndian<quint32>(bytes + 16));
    record->height = int(qFromBigEndian<quint32>(bytes + 20));
    qsizetype at = 8;
    while (at + 12 <= png.size()) {
        const quint32 length = qFromBigEndian<quint32>(bytes + at);
        const QByteArray type = png.mid(at + 4, 4);
        // Subtracting from the bytes left, rather than adding to the length, keeps a huge length
        // from wrapping round. The layout chunk has to come before the pixel data, as the search
        // ends at the first IDAT.
        if (length > quint32(png.size() - at - 12) || type == "IDAT" || type == "IEND")
            return false;
        if (type == "qlYt") {
            // The added space lets recordValue and the legend test find a key that stands first in
            // the text.
            const QByteArray text = ' ' + png.mid(at + 8, length);
            record->legendLine = text.contains(" legend=");
            record->handSize = recordValue(text, "size", 1.0);
            return record->width > 0 && record->height > 0;
        }
        // A chunk takes 12 bytes beside its data: 4 each for length, type and CRC.
        at += 12 + length;
    }
    return false;
}

QImage paintSharpChart(const QString &set, int chart, double scale)
{
    ChartRecord record;
    if (!readChartRecord(chartResourceBytes(set, chartResourceName(chart)), &record))
        throw AppError(QStringLiteral("chart %1 of %2 carries no layout record").arg(chart).arg(set));

    // The set's index: the chart's characters in order, their readings, what each cell shows and where.
    const bool isDefault = set == defaultChartSet();
    const QByteArray index = requiredResource(isDefault ? QStringLiteral(":/finder/charts/index.tsv")
                                                        : QStringLiteral(":/finder/%1/index.tsv").arg(set));
    ChartSheet sheet{chart, {}};
    CursiveChoices choices;
    std::vector<IndexedCell> cells;
    for (const QByteArray &line : index.split('\n')) {
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        const QStringList f = QString::fromUtf8(line).split(u'\t');
        // The fields are the character, its reading, the chart number, the print box (3 to 6), the
        // cursive box (7 to 10), the kind and the form.
        if (f.size() != 13)
            throw AppError(QStringLiteral("the index of %1 has a malformed line").arg(set));
        if (f[2].toInt() != chart)
            continue;
        const char32_t code = codeOf(f[0]);
        const QChar letter = initialOf(f[1]);
        const int kind = f[11].toInt();
        if (code == 0 || letter.isNull() || kind < 0 || kind > 3)
            throw AppError(QStringLiteral("the index of %1 has a malformed line").arg(set));
        // A group opens whenever the letter differs from the previous line's, so the index must
        // keep a chart's lines together by initial. A letter that came back later would start a
        // second group.
        if (sheet.groups.empty() || sheet.groups.back().letter != letter)
            sheet.groups.push_back({letter, {}});
        sheet.groups.back().pairs.push_back({code, f[1]});
        const char32_t form = codeOf(f[12]);
        // The glyph each kind draws: the character's own, or the form the index names (the needed
        // traditional form, another hand's code point, or the charts' own hand's standing in).
        const auto k = CursiveChoice::Kind(kind);
        // On the default set an Own cell draws the character itself. On another hand's set it
        // draws the form in the last field, which must then be filled in; Fallback cells may leave
        // it empty.
        const bool ownGlyph =
            k == CursiveChoice::Kind::Fallback || (k == CursiveChoice::Kind::Own && isDefault);
        const char32_t glyph = ownGlyph ? code : form;
        if (glyph == 0)
            throw AppError(QStringLiteral("the index of %1 names no form for %2").arg(set, f[0]));
        choices.insert(code, CursiveChoice{k, glyph, form});
        cells.push_back({code, rectAt(f, 3), rectAt(f, 7)});
    }
    if (cells.empty())
        throw AppError(QStringLiteral("the index of %1 has no cell on chart %2").arg(set).arg(chart));

    PaintedChart painted;
    try {
        // The fonts belong to this thread: the painter may run on any.
        const GlyphSource cursive(
            QList<QByteArray>{requiredResource(QStringLiteral(":/finder/fonts/cursive-subset.ttf"))});
        const GlyphSource print(QList<QByteArray>{requiredResource(PrintFont)});
        const GlyphSource fallback(QList<QByteArray>{requiredResource(FallbackFont)});
        std::unique_ptr<GlyphSource> hand;
        // ChartFonts holds bare pointers, so the sources it names, hand included, must outlive the
        // paintChart call.
        ChartFonts fonts;
        fonts.cursive = &cursive;
        fonts.print = &print;
        fonts.fallback = &fallback;
        if (!isDefault) {
            const QByteArray handFont = handFontData(set);
            if (handFont.isEmpty())
                throw AppError(QStringLiteral("the font of %1 is missing").arg(set));
            hand = std::make_unique<GlyphSource>(QList<QByteArray>{handFont});
            fonts.hand = hand.get();
            fonts.handSize = record.handSize;
            fonts.handName = handName(set);
        }
        ChartPaint paint;
        paint.legendLine = record.legendLine;
        paint.scale = scale;
        paint.format = QImage::Format_RGB32;
        painted = paintChart(sheet, QSize(record.width, record.height), fonts, choices, paint);
    } catch (const AppError &) {
        // An AppError already carries text for the user and passes unchanged; other exceptions are
        // wrapped with the chart and set below.
        throw;
    } catch (const std::exception &e) {
        throw AppError(QStringLiteral("chart %1 of %2 cannot be drawn: %3")
                           .arg(chart)
                           .arg(set, QString::fromUtf8(e.what())));
    }
    // Every glyph where the index has it: else the magnified chart would not be the chart users point at.
    const auto near = [](const QRect &a, const QRect &b) {
        // Each edge may be one chart pixel off: a left edge of 101 against 100 passes, 102 does
        // not.
        return std::abs(a.left() - b.left()) <= 1 && std::abs(a.top() - b.top()) <= 1 &&
               std::abs(a.right() - b.right()) <= 1 && std::abs(a.bottom() - b.bottom()) <= 1;
    };
    for (size_t i = 0; i < cells.size(); ++i) {
        // Entries and cells are paired by position, which relies on the painter returning its
        // entries in the order of the sheet.
        const IndexEntry &e = painted.entries[i];
        if (e.code != cells[i].code || !near(e.print, cells[i].print) || !near(e.cursive, cells[i].cursive))
            throw AppError(QStringLiteral("chart %1 of %2 does not match its index at %3")
                               .arg(chart)
                               .arg(set, QString::fromUcs4(&e.code, 1)));
    }
    // At scale 2 a chart 600 pixels wide has 1200 device pixels; the ratio makes Qt still lay it
    // out as 600.
    painted.image.setDevicePixelRatio(scale);
    return std::move(painted.image);
}
