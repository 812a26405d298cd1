#pragma once

#include "style/style_file.h"

#include <QProxyStyle>

// Draws the application in the look of one style file. It keeps Fusion's geometry and replaces the parts
// that carry the look: buttons, page tabs drawn as buttons, scroll bars, frames, group boxes, the status bar,
// item selection, focus marks and message box icons, all in the colours of a style file.
class DefinitionStyle : public QProxyStyle {
    Q_OBJECT
public:
    explicit DefinitionStyle(StyleDefinition definition);

    const StyleDefinition &definition() const { return m_definition; }

    QPalette standardPalette() const override;
    void polish(QPalette &palette) override;
    void polish(QWidget *widget) override;
    void unpolish(QWidget *widget) override;
    using QProxyStyle::polish;
    using QProxyStyle::unpolish;

    int pixelMetric(PixelMetric metric, const QStyleOption *option, const QWidget *widget) const override;
    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returnData) const override;
    QSize sizeFromContents(ContentsType type, const QStyleOption *option, const QSize &size,
                           const QWidget *widget) const override;
    QRect subElementRect(SubElement element, const QStyleOption *option,
                         const QWidget *widget) const override;
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex *option, SubControl sub,
                         const QWidget *widget) const override;

    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget) const override;
    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex *option, QPainter *painter,
                            const QWidget *widget) const override;
    QIcon standardIcon(StandardPixmap icon, const QStyleOption *option, const QWidget *widget) const override;

private:
    int captionBand(const QStyleOption *option, const QWidget *widget) const;

    StyleDefinition m_definition;
};
