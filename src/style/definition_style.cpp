/*
 * Answers Qt's questions about sizes, rectangles and painting, taking over the elements that carry
 * the look and leaving the rest to Fusion. The metric, size and rectangle methods settle where
 * things go and the draw methods fill those places, so a condition that picks out an element in
 * one group has to match the other. The draw methods check the option's type and hand it to the
 * painting functions with the look in m_definition, which is set at construction and only read
 * afterwards. A case that ends in break goes on to QProxyStyle.
 */
#include "definition_style.h"

#include "style/definition_style_painting.h"

#include <QAbstractItemView>
#include <QFontInfo>
#include <QFrame>
#include <QMessageBox>
#include <QStyleFactory>
#include <QStyleOption>
#include <QTabBar>
#include <QTabWidget>

namespace Paint = DefinitionStylePainting;

namespace {

// The page control sits 4 pixels inside its own edge and leaves its pages 1 pixel below the tab row.
constexpr int PaneMargin = 4;
// Page tabs are as tall as the push buttons, so the two kinds of button read as one family.
constexpr int ButtonHeight = 25;
// Counted twice in a tab's width, once on either side of the text.
constexpr int TabPadding = 12;

// Only tabs above their pages become buttons. Tabs on the other sides fail this test in sizing,
// layout and painting alike, so Fusion handles them throughout.
bool isNorth(QTabBar::Shape shape)
{
    return shape == QTabBar::RoundedNorth || shape == QTabBar::TriangularNorth;
}

// A null widget, or one that is not a tab widget, counts as not in document mode, because
// qobject_cast gives null for both.
bool inDocumentMode(const QWidget *widget)
{
    const auto *tabs = qobject_cast<const QTabWidget *>(widget);
    return tabs && tabs->documentMode();
}

} // namespace

// The proxy style takes ownership of the Fusion style made here, so nothing else has to delete it.
DefinitionStyle::DefinitionStyle(StyleDefinition definition)
    : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))), m_definition(std::move(definition))
{
}

QPalette DefinitionStyle::standardPalette() const
{
    return m_definition.palette;
}

// Replaces the whole palette, so colours set in it beforehand do not survive.
void DefinitionStyle::polish(QPalette &palette)
{
    palette = m_definition.palette;
}

void DefinitionStyle::polish(QWidget *widget)
{
    QProxyStyle::polish(widget);
    // With WA_Hover Qt repaints the widget as the mouse enters, moves and leaves. Without it the
    // hover colours of the tabs could appear late or stay behind.
    if (qobject_cast<QTabBar *>(widget))
        widget->setAttribute(Qt::WA_Hover, true);
    // The items are painted on the viewport, not on the view itself, so the viewport is what needs
    // the attribute.
    if (auto *view = qobject_cast<QAbstractItemView *>(widget))
        view->viewport()->setAttribute(Qt::WA_Hover, true);
}

// Hover is only for this style's highlights; another style taking over gets the widgets back as they were.
void DefinitionStyle::unpolish(QWidget *widget)
{
    if (qobject_cast<QTabBar *>(widget))
        widget->setAttribute(Qt::WA_Hover, false);
    if (auto *view = qobject_cast<QAbstractItemView *>(widget))
        view->viewport()->setAttribute(Qt::WA_Hover, false);
    // The base comes last here and first in polish, so the two undo each other in reverse order.
    QProxyStyle::unpolish(widget);
}

// Both subControlRect and drawComplexControl take the band from here, so the contents start where
// the painted caption ends. QFontInfo gives pixels even for a font set in points: 12 pixels make a
// band of 14. Without a widget the line height of the option's font stands in.
int DefinitionStyle::captionBand(const QStyleOption *option, const QWidget *widget) const
{
    // As high as the caption's characters plus a pixel above and below, the way the window is laid out.
    return widget ? QFontInfo(widget->font()).pixelSize() + 2 : option->fontMetrics.height();
}

int DefinitionStyle::pixelMetric(PixelMetric metric, const QStyleOption *option, const QWidget *widget) const
{
    const StyleLook &look = m_definition.look;
    switch (metric) {
    case PM_ScrollBarExtent:
        return look.scrollBarExtent;
    // Keeps the thumb large enough to grab however long the content is.
    case PM_ScrollBarSliderMin:
        return 24;
    case PM_TextCursorWidth:
        return look.caretWidth;
    // The 2 matches sunkenFrame, which draws its second line only for widths above 1. PE_Frame
    // asks for this same metric, so the space reserved and the rim painted agree.
    case PM_DefaultFrameWidth:
        // Lists and text boxes get a two-line sunken rim.
        if (qobject_cast<const QAbstractScrollArea *>(widget))
            return 2;
        break;
    // Zero keeps a default button the same size as the others, and stops tabs from shifting when
    // chosen or overlapping their neighbours. The gap between tabs comes from TabGap instead.
    case PM_ButtonDefaultIndicator:
    case PM_ButtonShiftHorizontal:
    case PM_TabBarTabShiftHorizontal:
    case PM_TabBarTabShiftVertical:
    case PM_TabBarBaseOverlap:
    case PM_TabBarTabOverlap:
    case PM_TabBarBaseHeight:
        return 0;
    // A pressed button's label moves down by one pixel and, with the horizontal shift at 0, not
    // sideways.
    case PM_ButtonShiftVertical:
        return 1;
    case PM_LayoutLeftMargin:
    case PM_LayoutTopMargin:
    case PM_LayoutRightMargin:
    case PM_LayoutBottomMargin:
        // Message boxes get room to breathe; the window itself is laid out by hand.
        if (qobject_cast<const QMessageBox *>(widget))
            return 16;
        break;
    default:
        break;
    }
    return QProxyStyle::pixelMetric(metric, option, widget);
}

int DefinitionStyle::styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                               QStyleHintReturn *returnData) const
{
    switch (hint) {
    // Zero turns these off: scroll bars keep a place of their own instead of floating over the
    // content and fading, and a scroll area's frame goes around its bars as well as its contents.
    case SH_ScrollBar_Transient:
    case SH_DialogButtonBox_ButtonsHaveIcons:
    case SH_DitherDisabledText:
    case SH_EtchDisabledText:
    case SH_ScrollView_FrameOnlyAroundContents:
        return 0;
    // The first of these lets the selection cover an item's icon as well as its text.
    case SH_ItemView_ShowDecorationSelected:
    case SH_UnderlineShortcut:
    case SH_MessageBox_CenterButtons:
        return 1;
    case SH_TabBar_Alignment:
        return Qt::AlignLeft;
    case SH_TabBar_ElideMode:
        return Qt::ElideNone;
    default:
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
}

QSize DefinitionStyle::sizeFromContents(ContentsType type, const QStyleOption *option, const QSize &size,
                                        const QWidget *widget) const
{
    // The size Qt passes in is ignored for text tabs. With text 50 wide and a font 17 high, the
    // tab is 50 + 24 + TabGap wide and max(25, 23) = 25 high; a font 22 high makes it 28. Tabs
    // with an icon keep Fusion's size, just as drawControl leaves their labels to Fusion.
    if (type == CT_TabBarTab) {
        const auto *tab = qstyleoption_cast<const QStyleOptionTab *>(option);
        if (tab && isNorth(tab->shape) && tab->icon.isNull()) {
            const int text = tab->fontMetrics.horizontalAdvance(tab->text);
            return {text + 2 * TabPadding + Paint::TabGap, qMax(ButtonHeight, tab->fontMetrics.height() + 6)};
        }
    }
    return QProxyStyle::sizeFromContents(type, option, size, widget);
}

QRect DefinitionStyle::subElementRect(SubElement element, const QStyleOption *option,
                                      const QWidget *widget) const
{
    switch (element) {
    case SE_TabWidgetTabBar:
    case SE_TabWidgetTabPane:
    case SE_TabWidgetTabContents: {
        const auto *frame = qstyleoption_cast<const QStyleOptionTabWidgetFrame *>(option);
        if (!frame || !isNorth(frame->shape) || inDocumentMode(widget))
            break;
        // A row of button tabs above the pages, no folder shape joining them.
        const QRect r = frame->rect;
        // QRect::bottom() is the last row inside, hence the odd ones and twos. In a 400 x 300
        // frame at 0,0 with a tab bar of 250 x 25, the bar covers rows 1 to 25, row 26 stays empty
        // and the pane covers rows 27 to 299. A bar wider than 392 is cut to that.
        const QRect bar(r.left() + PaneMargin, r.top() + 1,
                        qMin(frame->tabBarSize.width(), r.width() - 2 * PaneMargin),
                        frame->tabBarSize.height());
        const QRect pane(r.left(), bar.bottom() + 2, r.width(), r.bottom() - bar.bottom() - 1);
        // Only the bar needs mirroring for right-to-left layouts, since the pane spans the full
        // width.
        if (element == SE_TabWidgetTabBar)
            return visualRect(frame->direction, r, bar);
        if (element == SE_TabWidgetTabPane)
            return pane;
        // The extra pixel at the top keeps the pages below the rule that tabPane draws along the
        // pane's first row.
        return pane.adjusted(PaneMargin, 1, -PaneMargin, -PaneMargin);
    }
    default:
        break;
    }
    return QProxyStyle::subElementRect(element, option, widget);
}

QRect DefinitionStyle::subControlRect(ComplexControl control, const QStyleOptionComplex *option,
                                      SubControl sub, const QWidget *widget) const
{
    // A group box with a check box stays with Fusion here and in drawComplexControl, which tests
    // the same flag.
    if (control == CC_GroupBox && !(option->subControls & SC_GroupBoxCheckBox)) {
        const auto *box = qstyleoption_cast<const QStyleOptionGroupBox *>(option);
        const int band = captionBand(option, widget);
        switch (sub) {
        case SC_GroupBoxFrame:
            return option->rect;
        case SC_GroupBoxContents:
            // For a 200 x 100 box with a band of 14 this leaves 196 x 84.
            return option->rect.adjusted(2, band, -2, -2);
        // The 8 pixels on the left are the same offset at which groupBox paints the caption.
        case SC_GroupBoxLabel:
            if (box)
                return {option->rect.left() + 8, option->rect.top(),
                        box->fontMetrics.horizontalAdvance(box->text), band};
            break;
        default:
            break;
        }
    }
    return QProxyStyle::subControlRect(control, option, sub, widget);
}

void DefinitionStyle::drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                                    const QWidget *widget) const
{
    const StyleLook &look = m_definition.look;
    switch (element) {
    case PE_PanelButtonCommand:
        if (const auto *button = qstyleoption_cast<const QStyleOptionButton *>(option)) {
            Paint::buttonPanel(painter, *button, look);
            return;
        }
        break;
    case PE_Frame:
        // The width is asked through proxy(), so a style wrapped around this one can still change
        // it.
        Paint::sunkenFrame(painter, *option, proxy()->pixelMetric(PM_DefaultFrameWidth, option, widget),
                           look);
        return;
    case PE_PanelStatusBar:
        Paint::statusBar(painter, *option, look);
        return;
    // Returning without painting suppresses Fusion's boxes around status bar items and its line
    // under the tabs.
    case PE_FrameStatusBarItem:
    case PE_FrameTabBarBase:
        return;
    case PE_FrameFocusRect:
        Paint::focusRect(painter, *option, look);
        return;
    case PE_PanelItemViewItem:
        Paint::itemBackground(painter, *option, look);
        return;
    case PE_FrameTabWidget:
        // The same conditions as in subElementRect, so the rule is drawn only where the pane was
        // laid out for it.
        if (const auto *frame = qstyleoption_cast<const QStyleOptionTabWidgetFrame *>(option);
            frame && isNorth(frame->shape) && !inDocumentMode(widget)) {
            Paint::tabPane(painter, *option, look);
            return;
        }
        break;
    default:
        break;
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

void DefinitionStyle::drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                                  const QWidget *widget) const
{
    const StyleLook &look = m_definition.look;
    switch (element) {
    case CE_PushButton:
        // Bevel and label only: the focus mark is part of the bevel, not a dotted rectangle over the text.
        if (const auto *button = qstyleoption_cast<const QStyleOptionButton *>(option);
            button && !(button->features & (QStyleOptionButton::Flat | QStyleOptionButton::HasMenu))) {
            // Going through proxy() leads back to the CE_PushButtonBevel case below. Flat buttons
            // and buttons with a menu skip both cases, so Fusion draws them whole.
            proxy()->drawControl(CE_PushButtonBevel, button, painter, widget);
            // The option is const and the label needs a smaller rectangle, so it gets a copy.
            QStyleOptionButton label = *button;
            label.rect = proxy()->subElementRect(SE_PushButtonContents, button, widget);
            proxy()->drawControl(CE_PushButtonLabel, &label, painter, widget);
            return;
        }
        break;
    case CE_PushButtonBevel:
        if (const auto *button = qstyleoption_cast<const QStyleOptionButton *>(option);
            button && !(button->features & (QStyleOptionButton::Flat | QStyleOptionButton::HasMenu))) {
            Paint::buttonPanel(painter, *button, look);
            return;
        }
        break;
    case CE_TabBarTabShape:
        if (const auto *tab = qstyleoption_cast<const QStyleOptionTab *>(option);
            tab && isNorth(tab->shape)) {
            Paint::tabShape(painter, *tab, look);
            return;
        }
        break;
    case CE_TabBarTabLabel:
        if (const auto *tab = qstyleoption_cast<const QStyleOptionTab *>(option);
            tab && isNorth(tab->shape) && tab->icon.isNull()) {
            Paint::tabLabel(painter, *tab, look, proxy());
            return;
        }
        break;
    // Styled panels go back through PE_Frame and take their width from pixelMetric. Plain panels
    // are handled only when sunken; raised ones, boxes and lines go to Fusion.
    case CE_ShapedFrame:
        if (const auto *frame = qstyleoption_cast<const QStyleOptionFrame *>(option)) {
            const bool sunken = frame->state & State_Sunken;
            if (frame->frameShape == QFrame::StyledPanel) {
                proxy()->drawPrimitive(PE_Frame, frame, painter, widget);
                return;
            }
            if (sunken && (frame->frameShape == QFrame::Panel || frame->frameShape == QFrame::WinPanel)) {
                // Qt defines WinPanel as 2 pixels wide whatever the line width says.
                const int width = frame->frameShape == QFrame::WinPanel ? 2 : frame->lineWidth;
                Paint::sunkenFrame(painter, *frame, width, look);
                return;
            }
        }
        break;
    default:
        break;
    }
    QProxyStyle::drawControl(element, option, painter, widget);
}

void DefinitionStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex *option,
                                         QPainter *painter, const QWidget *widget) const
{
    const StyleLook &look = m_definition.look;
    switch (control) {
    case CC_ScrollBar:
        if (const auto *bar = qstyleoption_cast<const QStyleOptionSlider *>(option)) {
            // The painter function asks the style passed here for the places of the arrows and the
            // thumb, which subControlRect leaves to Fusion.
            Paint::scrollBar(painter, *bar, look, proxy(), widget);
            return;
        }
        break;
    case CC_GroupBox:
        if (const auto *box = qstyleoption_cast<const QStyleOptionGroupBox *>(option);
            box && !(box->subControls & SC_GroupBoxCheckBox)) {
            Paint::groupBox(painter, *box, captionBand(option, widget), look);
            return;
        }
        break;
    default:
        break;
    }
    QProxyStyle::drawComplexControl(control, option, painter, widget);
}

QIcon DefinitionStyle::standardIcon(StandardPixmap icon, const QStyleOption *option,
                                    const QWidget *widget) const
{
    switch (icon) {
    case SP_MessageBoxCritical:
    case SP_MessageBoxWarning:
    case SP_MessageBoxInformation:
    case SP_MessageBoxQuestion:
        // Built anew on every call, from the style file's palette and not from that of the option.
        return Paint::messageIcon(icon, m_definition.palette, m_definition.look);
    default:
        return QProxyStyle::standardIcon(icon, option, widget);
    }
}
