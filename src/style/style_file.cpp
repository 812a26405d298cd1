/*
 * Turns a packed style file into a StyleDefinition, or into a message about the first problem met.
 * parseStyleFile checks the header, inflates and decodes the rest, and hands the text to
 * parseStyleText. That sorts the lines into entries per section and sets the sheet text aside.
 * Only then are the sections read: name, palette, look, and last the sheet, whose @names are
 * replaced by colours already stored in the look. The lookup tables decide which keys exist, which
 * must be present and which names a sheet may use.
 */
#include "style_file.h"

#include <QHash>
#include <QStringDecoder>
#include <QStringList>

#include <algorithm>
#include <array>
#include <utility>
#include <zlib.h>

namespace {

// The style file's names and colours are ASCII; QChar::isLetter would take any script's letters.
bool isAsciiLetter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

bool isAsciiAlnum(QChar c)
{
    return isAsciiLetter(c) || (c >= u'0' && c <= u'9');
}

// A style is a few kilobytes; anything far larger is not a style file.
constexpr qsizetype MaxTextSize = 1 << 20;

// The result is false whatever is passed, so a bool function can report and leave in one
// statement; functions returning an optional call this and then return std::nullopt themselves. A
// null error pointer just drops the message.
bool fail(QString *error, const QString &why)
{
    if (error)
        *error = why;
    return false;
}

// Expects data to be one complete zlib stream with nothing behind it. The text is appended, so
// *out should start empty, and after a failure it may hold part of the text.
bool inflateText(const QByteArray &data, QByteArray *out, QString *error)
{
    z_stream stream{};
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
    stream.avail_in = static_cast<uInt>(data.size());
    if (inflateInit(&stream) != Z_OK)
        return fail(error, QStringLiteral("cannot start inflating"));

    std::array<char, 16384> chunk;
    int status = Z_OK;
    // inflate returns Z_OK only while it makes progress. When the input runs out before the
    // stream's end, the next call can do nothing and returns Z_BUF_ERROR, so truncated or empty
    // data ends the loop too.
    while (status == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef *>(chunk.data());
        stream.avail_out = static_cast<uInt>(chunk.size());
        status = inflate(&stream, Z_NO_FLUSH);
        // avail_out counts the bytes still free: with 16000 of 16384 left, 384 were written and
        // are appended.
        out->append(chunk.data(), qsizetype(chunk.size() - stream.avail_out));
        // Tested after each chunk, so a small file that expands enormously is stopped at most one
        // chunk past the limit.
        if (out->size() > MaxTextSize) {
            inflateEnd(&stream);
            return fail(error, QStringLiteral("style text too large"));
        }
    }
    // The message and the count of unread bytes are taken from the stream before inflateEnd
    // releases its state.
    const QString message = stream.msg ? QString::fromLatin1(stream.msg) : QString();
    const uInt leftOver = stream.avail_in;
    inflateEnd(&stream);

    if (status == Z_BUF_ERROR)
        return fail(error, QStringLiteral("compressed data ends early"));
    if (status != Z_STREAM_END)
        return fail(error, QStringLiteral("invalid compressed data: %1").arg(message));
    if (leftOver != 0)
        return fail(error, QStringLiteral("data after the compressed stream"));
    return true;
}

// Role names as written in the file, matched with case. buildPalette demands a bare entry for each
// row, so adding a role here makes style files without it fail to load.
const QHash<QString, QPalette::ColorRole> &paletteRoles()
{
    static const QHash<QString, QPalette::ColorRole> roles = {
        {QStringLiteral("Window"), QPalette::Window},
        {QStringLiteral("WindowText"), QPalette::WindowText},
        {QStringLiteral("Base"), QPalette::Base},
        {QStringLiteral("AlternateBase"), QPalette::AlternateBase},
        {QStringLiteral("ToolTipBase"), QPalette::ToolTipBase},
        {QStringLiteral("ToolTipText"), QPalette::ToolTipText},
        {QStringLiteral("PlaceholderText"), QPalette::PlaceholderText},
        {QStringLiteral("Text"), QPalette::Text},
        {QStringLiteral("Button"), QPalette::Button},
        {QStringLiteral("ButtonText"), QPalette::ButtonText},
        {QStringLiteral("BrightText"), QPalette::BrightText},
        {QStringLiteral("Light"), QPalette::Light},
        {QStringLiteral("Midlight"), QPalette::Midlight},
        {QStringLiteral("Dark"), QPalette::Dark},
        {QStringLiteral("Mid"), QPalette::Mid},
        {QStringLiteral("Shadow"), QPalette::Shadow},
        {QStringLiteral("Highlight"), QPalette::Highlight},
        {QStringLiteral("HighlightedText"), QPalette::HighlightedText},
        {QStringLiteral("Link"), QPalette::Link},
        {QStringLiteral("LinkVisited"), QPalette::LinkVisited},
    };
    return roles;
}

const QHash<QString, QPalette::ColorGroup> &paletteGroups()
{
    static const QHash<QString, QPalette::ColorGroup> groups = {
        {QStringLiteral("Active"), QPalette::Active},
        {QStringLiteral("Inactive"), QPalette::Inactive},
        {QStringLiteral("Disabled"), QPalette::Disabled},
    };
    return groups;
}

// Maps a key to a member pointer, so that one table serves both buildLook, which writes the field,
// and resolveSheet, which reads it. A new row becomes a required look key and a usable @name at
// once.
const QHash<QString, QColor StyleLook::*> &lookColours()
{
    static const QHash<QString, QColor StyleLook::*> colours = {
        {QStringLiteral("accent"), &StyleLook::accent},
        {QStringLiteral("accentHover"), &StyleLook::accentHover},
        {QStringLiteral("accentText"), &StyleLook::accentText},
        {QStringLiteral("focus"), &StyleLook::focus},
        {QStringLiteral("frame"), &StyleLook::frame},
        {QStringLiteral("bevel"), &StyleLook::bevel},
        {QStringLiteral("buttonHover"), &StyleLook::buttonHover},
        {QStringLiteral("buttonPressed"), &StyleLook::buttonPressed},
        {QStringLiteral("groupFrame"), &StyleLook::groupFrame},
        {QStringLiteral("groupTitle"), &StyleLook::groupTitle},
        {QStringLiteral("panel"), &StyleLook::panel},
        {QStringLiteral("statusBar"), &StyleLook::statusBar},
        {QStringLiteral("statusRule"), &StyleLook::statusRule},
        {QStringLiteral("scrollTrack"), &StyleLook::scrollTrack},
        {QStringLiteral("scrollThumb"), &StyleLook::scrollThumb},
        {QStringLiteral("scrollThumbHover"), &StyleLook::scrollThumbHover},
        {QStringLiteral("scrollArrow"), &StyleLook::scrollArrow},
    };
    return colours;
}

// Sizes are required like the colours but are not searched by resolveSheet, so a sheet that says
// @radius is rejected as naming an unknown colour.
const QHash<QString, int StyleLook::*> &lookMetrics()
{
    static const QHash<QString, int StyleLook::*> metrics = {
        {QStringLiteral("radius"), &StyleLook::radius},
        {QStringLiteral("scrollBarExtent"), &StyleLook::scrollBarExtent},
        {QStringLiteral("caretWidth"), &StyleLook::caretWidth},
    };
    return metrics;
}

std::optional<QColor> parseColour(const QString &text)
{
    // Only #rrggbb and #aarrggbb: names and other notations would make the palette hard to review.
    const auto isHexDigit = [](QChar c) {
        return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
    };
    // The length and '#' tests come first, so the digit test can start at the second character
    // even for an empty text.
    if ((text.size() != 7 && text.size() != 9) || !text.startsWith(u'#') ||
        !std::all_of(text.cbegin() + 1, text.cend(), isHexDigit))
        return std::nullopt;
    return QColor::fromString(text);
}

// Keeps alpha only where it matters: an opaque colour gives #rrggbb, one with alpha 0x80 gives
// #80rrggbb, the same two notations parseColour accepts.
QString colourText(const QColor &colour)
{
    return colour.name(colour.alpha() == 255 ? QColor::HexRgb : QColor::HexArgb);
}

// One key = value line; the 1-based line number is kept for error messages, since values are
// checked only after the whole text has been split.
struct Entry {
    int line;
    QString key;
    QString value;
};

bool buildPalette(const QList<Entry> &entries, QPalette *palette, QString *error)
{
    // A bare role sets every group; a Group.Role entry then overrides one group, wherever it stands.
    QHash<QPalette::ColorRole, bool> seen;
    // Holds pointers into entries, which must therefore stay unchanged until the function returns.
    QList<std::pair<const Entry *, QPalette::ColorGroup>> overrides;
    for (const Entry &entry : entries) {
        QString roleName = entry.key;
        std::optional<QPalette::ColorGroup> group;
        // "Disabled.Text" has its dot at 8, giving group "Disabled" and role "Text". A key without
        // a dot leaves group empty and is taken whole as the role.
        if (const qsizetype dot = entry.key.indexOf(u'.'); dot >= 0) {
            const auto g = paletteGroups().constFind(entry.key.left(dot));
            if (g == paletteGroups().cend())
                return fail(
                    error,
                    QStringLiteral("line %1: unknown colour group in '%2'").arg(entry.line).arg(entry.key));
            group = *g;
            roleName = entry.key.mid(dot + 1);
        }
        const auto role = paletteRoles().constFind(roleName);
        if (role == paletteRoles().cend())
            return fail(error,
                        QStringLiteral("line %1: unknown palette role '%2'").arg(entry.line).arg(roleName));
        const std::optional<QColor> colour = parseColour(entry.value);
        if (!colour)
            return fail(error, QStringLiteral("line %1: bad colour '%2'").arg(entry.line).arg(entry.value));
        if (group) {
            overrides.append({&entry, *group});
        } else {
            // Without a group argument setColor writes all groups, which is why overrides wait for
            // the second loop: applied at once, they would be lost to a bare entry further down.
            palette->setColor(*role, *colour);
            seen.insert(*role, true);
        }
    }
    // Only bare entries count as setting a role, so "Disabled.Text" alone still leaves Text
    // missing. The table is a hash, so which of several missing roles is reported first is not
    // fixed.
    for (auto it = paletteRoles().cbegin(); it != paletteRoles().cend(); ++it) {
        if (!seen.contains(it.value()))
            return fail(error, QStringLiteral("palette role '%1' not set").arg(it.key()));
    }
    for (const auto &[entry, group] : std::as_const(overrides)) {
        const QString roleName = entry->key.mid(entry->key.indexOf(u'.') + 1);
        // Role and colour were both checked in the first loop, so neither lookup can fail here. Of
        // two overrides for the same group and role, the later line wins.
        palette->setColor(group, paletteRoles().value(roleName), *parseColour(entry->value));
    }
    return true;
}

// Fills the look from its entries and then insists that each key of both tables occurred. A
// repeated key is accepted and its last value stays.
bool buildLook(const QList<Entry> &entries, StyleLook *look, QString *error)
{
    QHash<QString, bool> seen;
    for (const Entry &entry : entries) {
        if (const auto colourMember = lookColours().constFind(entry.key);
            colourMember != lookColours().cend()) {
            const std::optional<QColor> colour = parseColour(entry.value);
            if (!colour)
                return fail(error,
                            QStringLiteral("line %1: bad colour '%2'").arg(entry.line).arg(entry.value));
            look->*(*colourMember) = *colour;
        } else if (const auto metricMember = lookMetrics().constFind(entry.key);
                   metricMember != lookMetrics().cend()) {
            bool ok = false;
            const int value = entry.value.toInt(&ok);
            // toInt gives 0 for text that is no number, so ok is needed to tell "4px" from a real
            // 0. Both 0 and 64 are accepted.
            if (!ok || value < 0 || value > 64)
                return fail(error, QStringLiteral("line %1: bad size '%2'").arg(entry.line).arg(entry.value));
            look->*(*metricMember) = value;
        } else {
            return fail(error,
                        QStringLiteral("line %1: unknown look key '%2'").arg(entry.line).arg(entry.key));
        }
        seen.insert(entry.key, true);
    }
    for (const QString &key : lookColours().keys() + lookMetrics().keys()) {
        if (!seen.contains(key))
            return fail(error, QStringLiteral("look key '%1' not set").arg(key));
    }
    return true;
}

// Copies the sheet to *out with references replaced; look must be complete by then. Text before
// last has been copied already, and inserted colours are not searched again.
bool resolveSheet(const QString &sheet, const StyleLook &look, QString *out, QString *error)
{
    // A reference is @ and a name: a letter, then letters and digits.
    qsizetype last = 0;
    for (qsizetype at = sheet.indexOf(u'@'); at >= 0; at = sheet.indexOf(u'@', at + 1)) {
        qsizetype end = at + 1;
        // An '@' without a letter behind it is no reference and stays in the text as it is.
        if (end >= sheet.size() || !isAsciiLetter(sheet.at(end)))
            continue;
        // Takes the longest name: in "color:@accentText;" at is 6 and end becomes 17, so the name
        // is accentText and not accent followed by "Text".
        while (end < sheet.size() && isAsciiAlnum(sheet.at(end)))
            ++end;
        const QString name = sheet.mid(at + 1, end - at - 1);
        const auto member = lookColours().constFind(name);
        if (member == lookColours().cend())
            return fail(error, QStringLiteral("style sheet names unknown colour '@%1'").arg(name));
        out->append(QStringView(sheet).mid(last, at - last));
        out->append(colourText(look.*(*member)));
        last = end;
        // The loop searches on from at + 1, which is end, the first character after the name.
        at = end - 1;
    }
    out->append(QStringView(sheet).mid(last));
    return true;
}

} // namespace

std::optional<StyleDefinition> parseStyleText(const QString &text, QString *error)
{
    static const QString sheetHeader = QStringLiteral("[sheet]");
    const QStringList lines = text.split(u'\n');

    QHash<QString, QList<Entry>> sections;
    QString section;
    QString sheet;
    bool hasSheet = false;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // Trimming serves the key lines and headers only; the sheet is joined from the untrimmed
        // lines.
        const QString line = lines.at(i).trimmed();
        const int number = int(i + 1);
        if (line == sheetHeader) {
            // The sheet runs to the end of the text, verbatim, so its own '#' selectors are safe.
            sheet = lines.mid(i + 1).join(u'\n');
            hasSheet = true;
            break;
        }
        // Only a line that begins with '#' is a comment. In "accent = #102030 # rim" the tail is
        // part of the value, and the colour is rejected.
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            section = line.mid(1, line.size() - 2);
            if (section != u"style" && section != u"palette" && section != u"look") {
                fail(error, QStringLiteral("line %1: unknown section '%2'").arg(number).arg(section));
                return std::nullopt;
            }
            continue;
        }
        // The first '=' divides the line, so a value may contain more of them. The test below
        // catches both a missing '=' (-1) and an empty key (0).
        const qsizetype equals = line.indexOf(u'=');
        if (section.isEmpty() || equals <= 0) {
            fail(error, QStringLiteral("line %1: expected key = value inside a section").arg(number));
            return std::nullopt;
        }
        // A section header may occur more than once; its entries are gathered into one list in the
        // order of the text.
        sections[section].append({number, line.left(equals).trimmed(), line.mid(equals + 1).trimmed()});
    }

    StyleDefinition style;
    for (const Entry &entry : sections.value(QStringLiteral("style"))) {
        if (entry.key != u"name") {
            fail(error, QStringLiteral("line %1: unknown style key '%2'").arg(entry.line).arg(entry.key));
            return std::nullopt;
        }
        style.name = entry.value;
    }
    if (style.name.isEmpty()) {
        fail(error, QStringLiteral("the style has no name"));
        return std::nullopt;
    }
    // The header is required even when no sheet text follows it.
    if (!hasSheet) {
        fail(error, QStringLiteral("no [sheet] section"));
        return std::nullopt;
    }
    // The order matters: resolveSheet reads colours that buildLook has stored. The chain stops at
    // the first failure, so *error keeps that step's message.
    if (!buildPalette(sections.value(QStringLiteral("palette")), &style.palette, error) ||
        !buildLook(sections.value(QStringLiteral("look")), &style.look, error) ||
        !resolveSheet(sheet, style.look, &style.styleSheet, error))
        return std::nullopt;
    return style;
}

std::optional<StyleDefinition> parseStyleFile(const QByteArray &file, QString *error)
{
    const QByteArrayView header(StyleFileHeader);
    if (!file.startsWith(header)) {
        fail(error, QStringLiteral("not a style file (bad header)"));
        return std::nullopt;
    }
    QByteArray raw;
    if (!inflateText(file.mid(header.size()), &raw, error))
        return std::nullopt;

    QStringDecoder decoder(QStringDecoder::Utf8);
    // decode converts lazily, when its result becomes a QString, so hasError means something only
    // after this assignment.
    QString text = decoder.decode(raw);
    if (decoder.hasError()) {
        fail(error, QStringLiteral("style text is not UTF-8"));
        return std::nullopt;
    }
    // Key lines would lose a '\r' by trimming, but the sheet is kept verbatim and would carry it
    // along.
    text.remove(u'\r');
    return parseStyleText(text, error);
}
