/*
 * Builds the contents of style files for tests in two stages, first as readable text and then as
 * packed bytes. The line lists feed compose(), which sets them under their section headings;
 * valid() does this with the full default lists, and pack() turns any such text into file bytes. A
 * test can alter one list or one string before composing and leave the rest complete.
 */
#pragma once

#include "style/style_file.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// A small but complete style text for tests, and packing as the build's stylepack does it.
namespace StyleText {

// Entries carry no line ends, since compose() joins them; the list is returned by value, so a
// caller may drop or replace a line freely.
inline QStringList paletteLines()
{
    return {
        QStringLiteral("Window = #202020"),
        QStringLiteral("WindowText = #f0f0f0"),
        QStringLiteral("Base = #101010"),
        QStringLiteral("AlternateBase = #181818"),
        QStringLiteral("ToolTipBase = #303030"),
        QStringLiteral("ToolTipText = #fafafa"),
        QStringLiteral("PlaceholderText = #a0a0a0"),
        QStringLiteral("Text = #eeeeee"),
        QStringLiteral("Button = #333333"),
        QStringLiteral("ButtonText = #ffffff"),
        QStringLiteral("BrightText = #ffffff"),
        QStringLiteral("Light = #444444"),
        QStringLiteral("Midlight = #3a3a3a"),
        QStringLiteral("Dark = #0a0a0a"),
        QStringLiteral("Mid = #2a2a2a"),
        QStringLiteral("Shadow = #000000"),
        QStringLiteral("Highlight = #aa0022"),
        QStringLiteral("HighlightedText = #ffffff"),
        QStringLiteral("Link = #ff8899"),
        QStringLiteral("LinkVisited = #dd99aa"),
    };
}

// Colours come first; the last three entries, radius, scrollBarExtent and caretWidth, are plain
// numbers.
inline QStringList lookLines()
{
    return {
        QStringLiteral("accent = #aa0022"),      QStringLiteral("accentHover = #bb1133"),
        QStringLiteral("accentText = #ffffff"),  QStringLiteral("focus = #ff7788"),
        QStringLiteral("frame = #050505"),       QStringLiteral("bevel = #555555"),
        QStringLiteral("buttonHover = #3c3c3c"), QStringLiteral("buttonPressed = #1c1c1c"),
        QStringLiteral("groupFrame = #4a4a4a"),  QStringLiteral("groupTitle = #ffaabb"),
        QStringLiteral("panel = #121314"),       QStringLiteral("statusBar = #1a1a1a"),
        QStringLiteral("statusRule = #660011"),  QStringLiteral("scrollTrack = #151515"),
        QStringLiteral("scrollThumb = #666666"), QStringLiteral("scrollThumbHover = #777777"),
        QStringLiteral("scrollArrow = #cccccc"), QStringLiteral("radius = 3"),
        QStringLiteral("scrollBarExtent = 16"),  QStringLiteral("caretWidth = 2"),
    };
}

inline QString compose(const QString &name, const QStringList &palette, const QStringList &look,
                       const QString &sheet)
{
    // All four values go in through one arg() call, so a %1 inside a name or sheet is not
    // substituted again. The sheet runs to the end of the text and brings its own final newline.
    return QStringLiteral("# test style\n[style]\nname = %1\n\n[palette]\n%2\n\n[look]\n%3\n\n[sheet]\n%4")
        .arg(name, palette.join(u'\n'), look.join(u'\n'), sheet);
}

inline QString valid(const QString &name = QStringLiteral("Night Slate"))
{
    // The @panel in this sheet names the panel entry of lookLines(), so the two must change
    // together.
    return compose(name, paletteLines(), lookLines(),
                   QStringLiteral("QScrollArea#View { background: @panel; }\n"));
}

// qCompress prefixes the zlib stream with its length; the style file carries the bare stream.
inline QByteArray zlibStream(const QByteArray &data)
{
    return qCompress(data, 9).mid(4);
}

inline QByteArray pack(const QString &text)
{
    // Only the text is compressed, as UTF-8; the header stays in plain bytes before it.
    return QByteArray(StyleFileHeader) + zlibStream(text.toUtf8());
}

} // namespace StyleText
