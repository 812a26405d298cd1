/*
 * Works out what a practice sheet holds and where it lies, without drawing anything.
 * sheetCharacters() picks the characters, sheetRows() joins to each its readings and the hand's
 * form, and rowCaption() puts that into words. SheetGeometry lays the rows out in millimetres,
 * while typicalInkShare() measures a hand so that glyphPlacement() can size its glyphs to match
 * other hands. The functions keep no state, and one Han filter decides for the rows, file name and
 * title of a text what counts as a character.
 */
#include "sheet_layout.h"

#include "charts/chart_catalogue.h"
#include "core/app_error.h"
#include "index/character_index.h"

#include <QCoreApplication>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("Sheets", text);
}

// A pale margin around the form keeps it off the cell's border, where the pen would meet the grid.
constexpr qreal glyphMarginShare = 0.06;
// The typical ink of the charts' hand, as a share of its em: every hand is sized to fill a cell as it does.
constexpr qreal referenceInkShare = 0.9;

// Walks code points, not QChars, so that a character stored as a surrogate pair stays whole. Order
// and repeats are kept: "床，床a" gives 床 and 床.
QStringList chineseCharacters(const QString &text)
{
    QStringList characters;
    for (const char32_t c : text.toUcs4()) {
        if (QChar::script(c) == QChar::Script_Han)
            characters << QString::fromUcs4(&c, 1);
    }
    return characters;
}

// What a sheet is of, in a few characters: "长", "图表 C", the start of a text.
QString sheetSubject(SheetContent content, const QString &character, int chart, const QString &text,
                     bool *cut = nullptr)
{
    // An empty result tells the callers to use a name without a subject. cut is written for a text
    // only, so the caller sets it beforehand.
    switch (content) {
    case SheetContent::Character:
        return chineseCharacters(character).value(0);
    case SheetContent::Chart:
        return chart >= 1 && chart <= ChartCount ? tr("图表 %1").arg(chartLetters().value(chart - 1))
                                                 : QString();
    case SheetContent::Text: {
        // The first few characters name a poem or a name well enough.
        const QStringList characters = chineseCharacters(text);
        if (cut)
            *cut = characters.size() > 4;
        return characters.mid(0, 4).join(QString());
    }
    }
    return {};
}

} // namespace

int SheetGeometry::columns() const
{
    return std::max(0, int(std::floor((page.width() - 2 * margin) / cell)));
}

// With the defaults this is (297 - 30 + 3) / 29 = 9.3, so 9 rows; columns() likewise gives 180 /
// 20 = 9.
int SheetGeometry::rowsPerPage() const
{
    // The last row needs no gap below it.
    return std::max(0, int(std::floor((page.height() - 2 * margin + gap) / (header + cell + gap))));
}

QRectF SheetGeometry::headerRect(int row) const
{
    const qreal left = (page.width() - columns() * cell) / 2;
    return QRectF(left, margin + row * (header + cell + gap), columns() * cell, header);
}

QRectF SheetGeometry::cellRect(int row, int column) const
{
    const QRectF head = headerRect(row);
    return QRectF(head.left() + column * cell, head.bottom(), cell, cell);
}

QRectF SheetGeometry::footerRect() const
{
    return QRectF(margin, page.height() - margin, page.width() - 2 * margin, margin / 2);
}

namespace {
QStringList eachRepeated(const QStringList &characters, int times)
{
    QStringList rows;
    rows.reserve(characters.size() * std::max(times, 1));
    for (const QString &c : characters)
        for (int i = 0; i < std::max(times, 1); ++i)
            rows << c;
    return rows;
}
} // namespace

QStringList sheetCharacters(SheetContent content, const QString &character, int chart, const QString &text,
                            const CharacterIndex *index, int rowsPerPage, int rowsEach)
{
    switch (content) {
    case SheetContent::Character:
        // Other marks around the character are filtered out first, so "长。" passes, while "长短" and
        // an empty string throw.
        if (chineseCharacters(character).size() != 1)
            throw AppError(tr("请选一个汉字"));
        return QStringList(std::max(rowsPerPage, 1), chineseCharacters(character).front());
    case SheetContent::Chart: {
        QStringList characters;
        if (index) {
            for (const CharacterEntry &e : index->entries()) {
                if (e.chart == chart)
                    characters << e.character;
            }
        }
        if (characters.isEmpty())
            throw AppError(tr("没有可打印的图表"));
        return eachRepeated(characters, rowsEach);
    }
    case SheetContent::Text: {
        const QStringList characters = chineseCharacters(text);
        if (characters.isEmpty())
            throw AppError(tr("文本里没有汉字，请输入要练习的字"));
        return eachRepeated(characters, rowsEach);
    }
    }
    return {};
}

QList<SheetRow> sheetRows(const QStringList &characters, const CharacterIndex *index, const Hand &hand)
{
    QList<SheetRow> rows;
    rows.reserve(characters.size());
    for (const QString &character : characters) {
        SheetRow row;
        row.character = character;
        const int entry = index ? index->find(character) : -1;
        row.charted = entry >= 0;
        if (row.charted)
            row.readings = index->at(entry).readings;
        if (hand.formOf)
            row.form = hand.formOf(character);
        rows << row;
    }
    return rows;
}

QString rowCaption(const SheetRow &row, const QString &handName)
{
    QStringList parts;
    if (!row.readings.isEmpty())
        parts << row.readings.join(u'、');
    parts << handName;
    if (!row.charted)
        parts << tr("不在 3500 个常用汉字之中");
    if (row.form.glyph.isEmpty())
        parts << tr("%1无合适字形，不作描摹").arg(handName);
    else if (!row.form.shows.isEmpty() && row.form.shows != row.character)
        parts << (row.form.variant ? tr("此体写作异体“%1”") : tr("此体写作“%1”")).arg(row.form.shows);
    return parts.join(QStringLiteral(" · "));
}

int sheetPageCount(int rows, int rowsPerPage)
{
    if (rowsPerPage <= 0)
        return 1;
    // Rounds up in whole numbers: 10 rows at 9 a page give 18 / 9 = 2, and no rows still give 1.
    return std::max(1, (rows + rowsPerPage - 1) / rowsPerPage);
}

QString sheetFileName(SheetContent content, const QString &character, int chart, const QString &text)
{
    // "图表 C" reads well in a title; a file name is easier to type without its space.
    const QString subject = sheetSubject(content, character, chart, text).remove(u' ');
    // A text's subject holds Han characters only, so a slash or dot the user typed never gets into
    // the name.
    return subject.isEmpty() ? tr("练习纸.pdf") : tr("练习纸-%1.pdf").arg(subject);
}

QString sheetTitle(SheetContent content, const QString &character, int chart, const QString &text,
                   const QString &script)
{
    bool cut = false;
    const QString subject = sheetSubject(content, character, chart, text, &cut);
    if (subject.isEmpty())
        return tr("%1练习纸").arg(script);
    return tr("%1练习纸 · %2%3").arg(script, subject, cut ? QStringLiteral("…") : QString());
}

QTransform glyphPlacement(const QRectF &ink, qreal em, const QRectF &cell, qreal typicalShare)
{
    // A hand whose ink typically fills 0.45 of its em has its em of 100 counted as 50, which
    // doubles the scale below.
    if (typicalShare > 0)
        em *= typicalShare / referenceInkShare;
    const qreal room = std::min(cell.width(), cell.height()) * (1 - 2 * glyphMarginShare);
    qreal scale = em > 0 ? room / em : 1;
    // In a 20 mm cell room is 17.6, so an em of 100 gives 0.176; ink 120 wide lowers that to
    // 0.147. Ink with no width or height is left out to avoid dividing by zero.
    if (ink.width() > 0 && ink.height() > 0)
        scale = std::min({scale, room / ink.width(), room / ink.height()});
    // The steps apply to a point in the reverse order of these calls: the ink's centre goes to the
    // origin, is scaled there, then moves to the cell's centre.
    QTransform transform;
    transform.translate(cell.center().x(), cell.center().y());
    transform.scale(scale, scale);
    transform.translate(-ink.center().x(), -ink.center().y());
    return transform;
}

// SheetPainter walks this one QChar at a time, so a character outside the Basic Multilingual Plane
// would be split in two and must not be added.
QStringView inkSample()
{
    return u"永天地人山水日月中大小上下江河明春花白石林心思家字学生";
}

qreal typicalInkShare(const QList<QRectF> &inks, qreal em)
{
    std::vector<qreal> sides;
    for (const QRectF &ink : inks)
        if (!ink.isEmpty())
            sides.push_back(std::max(ink.width(), ink.height()));
    if (sides.empty() || em <= 0)
        return 0;
    // nth_element() puts the median in place without a full sort, so it is read only afterwards.
    // With 4 sides this is index 2, the larger of the middle two.
    const auto middle = sides.begin() + qsizetype(sides.size() / 2);
    std::nth_element(sides.begin(), middle, sides.end());
    return *middle / em;
}
