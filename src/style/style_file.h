#pragma once

#include <QByteArray>
#include <QColor>
#include <QPalette>
#include <QString>
#include <optional>

// Colours and metrics of the parts a palette cannot describe: accents, frames, the chart panel.
struct StyleLook {
    QColor accent;           // default-button rim, chosen page tab, pressed thumb
    QColor accentHover;      // chosen page tab under the mouse
    QColor accentText;       // text on an accent fill
    QColor focus;            // focus rings
    QColor frame;            // outer line of buttons, tabs and fields
    QColor bevel;            // top inner line of raised parts
    QColor buttonHover;      // button face under the mouse
    QColor buttonPressed;    // button face while held down
    QColor groupFrame;       // group box rim
    QColor groupTitle;       // group box caption
    QColor panel;            // behind the charts
    QColor statusBar;        // status bar face
    QColor statusRule;       // line above the status bar
    QColor scrollTrack;      // scroll bar groove
    QColor scrollThumb;      // scroll bar handle
    QColor scrollThumbHover; // handle under the mouse
    QColor scrollArrow;      // arrow glyphs on the scroll bar buttons
    int radius = 0;          // corner radius of buttons and tabs
    int scrollBarExtent = 0; // width of a vertical scroll bar
    int caretWidth = 0;      // text caret width
};

struct StyleDefinition {
    QString name;
    QPalette palette;
    StyleLook look;
    QString styleSheet; // with every @colour reference already replaced
};

// Every file starts with this ASCII header; a zlib stream holding the UTF-8 style text follows.
inline constexpr char StyleFileHeader[] = "VCL_STYLE 2.0";

// Reads a packed style file. On failure returns nothing and, if asked, says why in *error.
std::optional<StyleDefinition> parseStyleFile(const QByteArray &file, QString *error = nullptr);

// Reads the unpacked style text (sections [style], [palette], [look], then [sheet] to the end).
std::optional<StyleDefinition> parseStyleText(const QString &text, QString *error = nullptr);
