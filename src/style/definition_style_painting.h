#pragma once

#include "style/style_file.h"

#include <QIcon>
#include <QStyle>

class QPainter;
class QStyleOption;
class QStyleOptionButton;
class QStyleOptionGroupBox;
class QStyleOptionSlider;
class QStyleOptionTab;

// The drawing of single elements for DefinitionStyle, kept apart from its dispatch and metrics.
namespace DefinitionStylePainting {

// Room left free at the end of every page tab, so the tabs stand apart like separate buttons.
inline constexpr int TabGap = 3;

void buttonPanel(QPainter *p, const QStyleOptionButton &option, const StyleLook &look);
void tabShape(QPainter *p, const QStyleOptionTab &option, const StyleLook &look);
void tabLabel(QPainter *p, const QStyleOptionTab &option, const StyleLook &look, const QStyle *style);
void scrollBar(QPainter *p, const QStyleOptionSlider &option, const StyleLook &look, const QStyle *style,
               const QWidget *widget);
void sunkenFrame(QPainter *p, const QStyleOption &option, int lineWidth, const StyleLook &look);
void groupBox(QPainter *p, const QStyleOptionGroupBox &option, int captionBand, const StyleLook &look);
void statusBar(QPainter *p, const QStyleOption &option, const StyleLook &look);
void itemBackground(QPainter *p, const QStyleOption &option, const StyleLook &look);
void focusRect(QPainter *p, const QStyleOption &option, const StyleLook &look);
void tabPane(QPainter *p, const QStyleOption &option, const StyleLook &look);

// Icons of the message boxes, drawn in the style's own colours.
QIcon messageIcon(QStyle::StandardPixmap kind, const QPalette &palette, const StyleLook &look);

} // namespace DefinitionStylePainting
