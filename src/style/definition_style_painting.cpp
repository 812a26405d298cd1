/*
 * Paints the single parts of the look: buttons, tabs, scroll bars, frames, group boxes, items and
 * message icons. The functions keep no state between calls: the rectangle, the state flags and the
 * palette come from the style option, the remaining colours and the corner radius from the
 * StyleLook. Push buttons and tabs first choose a face and a rim from their state, then share
 * raisedFace and focusRing. Those helpers leave their pen and brush set, so their callers save and
 * restore the painter around them and turn antialiasing on first. Parts are layered from the
 * bottom up, with focus marks last.
 */
#include "definition_style_painting.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QStyleOption>
#include <algorithm>

namespace DefinitionStylePainting {

namespace {

// A one-pixel line drawn through pixel centres stays crisp at any scale.
QRectF lineRect(const QRect &r)
{
    // A 10 x 10 rectangle at 0,0 becomes an outline from 0.5 to 9.5, so a one-pixel pen covers
    // exactly the outermost pixels and nothing beyond them.
    return QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5);
}

// Sets the alpha outright, on a scale of 0 to 255, instead of multiplying what is there. The
// colour is passed by value, so the look's own colour stays as it is.
QColor withAlpha(QColor colour, int alpha)
{
    colour.setAlpha(alpha);
    return colour;
}

// Group box captions show no access key, so "&&" is a literal ampersand and a single one is dropped.
QString withoutMnemonics(const QString &text)
{
    QString plain;
    plain.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        // The index moves on only when the current character is an ampersand, and the one after it
        // is then copied whatever it is. So "&File" gives "File", "A && B" gives "A & B", and a
        // lone ampersand at the end stops the loop.
        if (text.at(i) == u'&' && ++i >= text.size())
            break;
        plain.append(text.at(i));
    }
    return plain;
}

bool enabled(const QStyleOption &option)
{
    return option.state & QStyle::State_Enabled;
}

// The raised face shared by push buttons and page tabs.
void raisedFace(QPainter *p, const QRect &rect, const QColor &face, const QColor &rim, bool pressed,
                bool active, const StyleLook &look)
{
    const QRectF r = lineRect(rect);
    const qreal radius = look.radius;
    // Pressed is tested before active, here and for the line below the rim. A disabled face that
    // is not pressed stays flat and gets no such line.
    if (pressed || !active) {
        p->setBrush(face);
    } else {
        // A faint fall from top to bottom is enough to read as raised without looking glossy.
        QLinearGradient fall(r.topLeft(), r.bottomLeft());
        fall.setColorAt(0, face.lighter(107));
        fall.setColorAt(1, face.darker(104));
        p->setBrush(fall);
    }
    p->setPen(QPen(rim, 1));
    p->drawRoundedRect(r, radius, radius);

    // The line under the rim starts beyond the rounded corners: a radius of 3 keeps it 4 pixels
    // away from either side.
    const qreal inset = radius + 1;
    // Dark under the upper rim reads as a shadow falling into a pressed face, the bevel colour as
    // light on a raised one.
    if (pressed) {
        p->setPen(withAlpha(look.frame, 160));
        p->drawLine(QPointF(r.left() + inset, r.top() + 1), QPointF(r.right() - inset, r.top() + 1));
    } else if (active) {
        p->setPen(look.bevel);
        p->drawLine(QPointF(r.left() + inset, r.top() + 1), QPointF(r.right() - inset, r.top() + 1));
    }
}

void focusRing(QPainter *p, const QRect &rect, const QColor &colour, const StyleLook &look, int width = 1)
{
    // The ring lies inside the rim, so its corners are tighter; the clamp keeps a square look at 0
    // instead of -1.
    const qreal radius = qMax(0, look.radius - 1);
    p->setBrush(Qt::NoBrush);
    p->setPen(QPen(colour, width));
    // The pen's whole width inside the ring's pixels, 2 px in from the edge.
    const qreal half = 0.5 * width;
    // For a width of 2 the line runs 3 pixels in from the edge and covers the third and fourth
    // pixels.
    p->drawRoundedRect(QRectF(rect.adjusted(2, 2, -2, -2)).adjusted(half, half, -half, -half), radius,
                       radius);
}

void chevron(QPainter *p, const QRectF &box, Qt::ArrowType direction, const QColor &colour)
{
    // A quarter of the shorter side, but at least 3. A 16 x 16 box gives 4, so the arrow is 8
    // pixels across and 4 deep, centred in the box.
    const qreal size = qMax<qreal>(3, qMin(box.width(), box.height()) / 4);
    const QPointF c = box.center();
    QPolygonF points;
    switch (direction) {
    case Qt::UpArrow:
        points << QPointF(c.x() - size, c.y() + size / 2) << QPointF(c.x(), c.y() - size / 2)
               << QPointF(c.x() + size, c.y() + size / 2);
        break;
    case Qt::DownArrow:
        points << QPointF(c.x() - size, c.y() - size / 2) << QPointF(c.x(), c.y() + size / 2)
               << QPointF(c.x() + size, c.y() - size / 2);
        break;
    case Qt::LeftArrow:
        points << QPointF(c.x() + size / 2, c.y() - size) << QPointF(c.x() - size / 2, c.y())
               << QPointF(c.x() + size / 2, c.y() + size);
        break;
    // Takes the right arrow, along with anything that is not one of the three directions above.
    default:
        points << QPointF(c.x() - size / 2, c.y() - size) << QPointF(c.x() + size / 2, c.y())
               << QPointF(c.x() - size / 2, c.y() + size);
        break;
    }
    p->setBrush(Qt::NoBrush);
    p->setPen(QPen(colour, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p->drawPolyline(points);
}

} // namespace

void buttonPanel(QPainter *p, const QStyleOptionButton &option, const StyleLook &look)
{
    const bool on = enabled(option);
    // State_On makes a checked button look held down for as long as it stays checked.
    const bool pressed = option.state & (QStyle::State_Sunken | QStyle::State_On);
    // Pressed rules out hover, so a button under the mouse still shows the pressed colour while it
    // is held.
    const bool hover = on && !pressed && (option.state & QStyle::State_MouseOver);
    const bool isDefault = on && (option.features & QStyleOptionButton::DefaultButton);

    QColor face = option.palette.color(QPalette::Button);
    if (on && pressed)
        face = look.buttonPressed;
    else if (hover)
        face = look.buttonHover;

    p->save();
    p->setRenderHint(QPainter::Antialiasing, true);
    // A disabled button keeps the palette's face, and its rim is never the accent, because
    // isDefault requires it to be enabled.
    raisedFace(p, option.rect, face, isDefault ? look.accent : look.frame, pressed, on, look);
    if (isDefault) {
        // A second ruby line inside the rim marks the button that Enter presses.
        p->setBrush(Qt::NoBrush);
        p->setPen(QPen(withAlpha(look.accent, 110), 1));
        const qreal radius = qMax(0, look.radius - 1);
        p->drawRoundedRect(lineRect(option.rect.adjusted(1, 1, -1, -1)), radius, radius);
    }
    // From the edge inwards, the rim takes the first pixel, the default line the second and the
    // ring the third, so all three can show at once.
    if (on && (option.state & QStyle::State_HasFocus))
        focusRing(p, option.rect, look.focus, look);
    p->restore();
}

void tabShape(QPainter *p, const QStyleOptionTab &option, const StyleLook &look)
{
    const bool on = enabled(option);
    const bool selected = option.state & QStyle::State_Selected;
    const bool pressed = on && (option.state & QStyle::State_Sunken);
    const bool hover = on && (option.state & QStyle::State_MouseOver);
    // Leaves the strip that sizeFromContents added on the right unpainted. Tabs do not overlap, so
    // this is what separates one button from the next.
    const QRect rect = option.rect.adjusted(0, 0, -TabGap, 0);

    QColor face = option.palette.color(QPalette::Button);
    QColor rim = look.frame;
    // Selection wins over press, and press over hover. A disabled tab keeps the palette's face
    // even when selected, though raisedFace still draws it as pressed.
    if (selected && on) {
        face = hover ? look.accentHover : look.accent;
        rim = look.accent.darker(150);
    } else if (pressed) {
        face = look.buttonPressed;
    } else if (hover) {
        face = look.buttonHover;
    }

    p->save();
    p->setRenderHint(QPainter::Antialiasing, true);
    // The chosen page reads as a button held down in ruby; the others stay raised and grey.
    raisedFace(p, rect, face, rim, selected || pressed, on && !selected, look);
    if (on && (option.state & QStyle::State_HasFocus))
        // Two pixels wide: the tab bar is reached by Tab, and a hairline on ruby is easily missed.
        focusRing(p, rect, selected ? look.accentText : look.focus, look, 2);
    p->restore();
}

void tabLabel(QPainter *p, const QStyleOptionTab &option, const StyleLook &look, const QStyle *style)
{
    const bool on = enabled(option);
    const bool selected = option.state & QStyle::State_Selected;
    // drawItemText takes a palette role, not a colour. The chosen colour therefore goes into the
    // WindowText role of a local copy, and the text is drawn with that role.
    QPalette palette = option.palette;
    QColor text = palette.color(QPalette::ButtonText);
    if (on && selected)
        text = look.accentText;
    palette.setColor(QPalette::WindowText, text);
    // Trimmed as in tabShape, so the text is centred on the painted face and not on the face plus
    // its gap.
    const QRect rect = option.rect.adjusted(0, 0, -TabGap, 0);
    style->drawItemText(p, rect, Qt::AlignCenter | Qt::TextShowMnemonic, palette, on, option.text,
                        QPalette::WindowText);
}

void scrollBar(QPainter *p, const QStyleOptionSlider &option, const StyleLook &look, const QStyle *style,
               const QWidget *widget)
{
    const bool horizontal = option.orientation == Qt::Horizontal;
    // With nothing to scroll the bar counts as off even when enabled: its arrows turn faint and no
    // thumb is drawn.
    const bool on = enabled(option) && option.maximum > option.minimum;
    const QRect rect = option.rect;

    p->save();
    p->fillRect(rect, look.scrollTrack);
    // A hairline parts the bar from the content beside it.
    p->setPen(look.frame);
    if (horizontal)
        p->drawLine(rect.topLeft(), rect.topRight());
    else
        p->drawLine(rect.topLeft(), rect.bottomLeft());

    // Turned on only after the hairline, which runs along whole coordinates and would otherwise
    // blur over two rows of pixels.
    p->setRenderHint(QPainter::Antialiasing, true);
    // Returns pressed and hover for one part. activeSubControls names the part being used, so the
    // state flags of the whole bar light up that part alone.
    const auto partState = [&](QStyle::SubControl part) {
        const bool active = on && (option.activeSubControls & part);
        return std::pair{active && (option.state & QStyle::State_Sunken),
                         active && (option.state & QStyle::State_MouseOver)};
    };

    const struct {
        QStyle::SubControl part;
        Qt::ArrowType arrow;
    } buttons[] = {
        {QStyle::SC_ScrollBarSubLine, horizontal ? Qt::LeftArrow : Qt::UpArrow},
        {QStyle::SC_ScrollBarAddLine, horizontal ? Qt::RightArrow : Qt::DownArrow},
    };
    for (const auto &button : buttons) {
        QRect r = style->subControlRect(QStyle::CC_ScrollBar, &option, button.part, widget);
        // A style may give the bar no arrow buttons; such a part is skipped.
        if (!r.isValid())
            continue;
        // Steps past the hairline, so that a pressed or hovered fill does not cover it.
        r = horizontal ? r.adjusted(0, 1, 0, 0) : r.adjusted(1, 0, 0, 0);
        const auto [pressed, hover] = partState(button.part);
        if (pressed)
            p->fillRect(r, look.accent);
        else if (hover)
            p->fillRect(r, look.buttonHover);
        chevron(p, r, button.arrow, on ? look.scrollArrow : withAlpha(look.scrollArrow, 90));
    }

    const QRect slider =
        style->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, widget);
    if (on && slider.isValid()) {
        const auto [pressed, hover] = partState(QStyle::SC_ScrollBarSlider);
        const int across = horizontal ? rect.height() : rect.width();
        // For a bar 16 pixels across the inset is 4, and the thumb runs from 4.5 to 12.5. The half
        // pixels centre it in the 15 pixels beside the hairline rather than in the whole width.
        const int inset = qMax(2, across / 4);
        const QRectF thumb = horizontal ? QRectF(slider).adjusted(1, inset + 0.5, -1, -inset + 0.5)
                                        : QRectF(slider).adjusted(inset + 0.5, 1, -inset + 0.5, -1);
        // Half the shorter side makes the ends fully round.
        const qreal radius = qMin(thumb.width(), thumb.height()) / 2;
        p->setPen(Qt::NoPen);
        p->setBrush(pressed ? look.accent : hover ? look.scrollThumbHover : look.scrollThumb);
        p->drawRoundedRect(thumb, radius, radius);
    }
    p->restore();
}

void sunkenFrame(QPainter *p, const QStyleOption &option, int lineWidth, const StyleLook &look)
{
    const bool focused = enabled(option) && (option.state & QStyle::State_HasFocus);
    p->save();
    p->setBrush(Qt::NoBrush);
    p->setPen(focused ? look.focus : look.frame);
    // With a one-pixel pen drawRect reaches one pixel beyond the width it is given, hence the -1:
    // a 10 x 10 frame stays within its own pixels.
    p->drawRect(option.rect.adjusted(0, 0, -1, -1));
    // Two lines are the most that is drawn; a larger width leaves the space inside them bare.
    if (lineWidth > 1) {
        p->setPen(option.palette.color(QPalette::Dark));
        p->drawRect(option.rect.adjusted(1, 1, -2, -2));
    }
    p->restore();
}

void groupBox(QPainter *p, const QStyleOptionGroupBox &option, int captionBand, const StyleLook &look)
{
    const QRect rect = option.rect;
    const QString caption = withoutMnemonics(option.text);
    const int captionLeft = rect.left() + 8;
    // Measured with the option's metrics, while the text is drawn in the font the painter already
    // has, so the two must belong to the same font.
    const int captionWidth = option.fontMetrics.horizontalAdvance(caption);

    p->save();
    // The rim runs through the middle of the caption band and breaks around the caption.
    QRegion clip(rect);
    // Cutting the gap out of the clip, instead of painting over the rim, lets whatever lies behind
    // the box show through. A caption 40 wide in a box at 0 leaves a gap from 4 to 52. Without a
    // caption the rim stays whole.
    if (!caption.isEmpty())
        clip -= QRegion(captionLeft - 4, rect.top(), captionWidth + 8, captionBand);
    p->setClipRegion(clip);
    p->setRenderHint(QPainter::Antialiasing, true);
    p->setBrush(Qt::NoBrush);
    p->setPen(look.groupFrame);
    // A band of 14 puts the top of the rim 7 pixels down.
    const QRectF frame = lineRect(rect.adjusted(0, captionBand / 2, 0, 0));
    p->drawRoundedRect(frame, look.radius, look.radius);
    // The caption sits in the very area that was cut out, so it would not appear with the clip
    // still on.
    p->setClipping(false);

    if (!caption.isEmpty()) {
        // Centre the ink of the caption on a baseline of our own: the band is only as high as the
        // characters, and a line box would take the tall ascent of whichever fallback face draws them.
        // Its top row stays clear of the window's edge even where the ink is as high as the band.
        const QRect ink = option.fontMetrics.tightBoundingRect(caption);
        // The ink rectangle is relative to the baseline, so its top is usually negative. With a
        // band of 14 and ink 10 high starting at -9, top is 2 and the baseline 11; ink as high as
        // the band starts at 1.
        const int top = rect.top() + std::max(1, (captionBand - ink.height()) / 2);
        const int baseline = top - ink.top();
        p->setPen(enabled(option) ? look.groupTitle
                                  : option.palette.color(QPalette::Disabled, QPalette::WindowText));
        p->drawText(QPoint(captionLeft, baseline), caption);
    }
    p->restore();
}

void statusBar(QPainter *p, const QStyleOption &option, const StyleLook &look)
{
    p->fillRect(option.rect, look.statusBar);
    // The rule goes over the fill's first row, so it has to come second.
    p->setPen(look.statusRule);
    p->drawLine(option.rect.topLeft(), option.rect.topRight());
}

void itemBackground(QPainter *p, const QStyleOption &option, const StyleLook &look)
{
    // A plain option without item data gives null here; only the item's own brush is then skipped.
    const auto *item = qstyleoption_cast<const QStyleOptionViewItem *>(&option);
    if (item && item->backgroundBrush.style() != Qt::NoBrush)
        p->fillRect(option.rect, item->backgroundBrush);

    // The group follows the window, so a selection in a window that is not active takes the
    // palette's inactive highlight.
    const QPalette::ColorGroup group = !enabled(option)                        ? QPalette::Disabled
                                       : (option.state & QStyle::State_Active) ? QPalette::Active
                                                                               : QPalette::Inactive;
    // Selection is tested first, so a chosen item does not change under the mouse.
    if (option.state & QStyle::State_Selected) {
        p->fillRect(option.rect, option.palette.color(group, QPalette::Highlight));
        // A brighter edge on the left lets the chosen entry read at a glance.
        p->fillRect(QRect(option.rect.topLeft(), QSize(3, option.rect.height())),
                    group == QPalette::Active
                        ? look.accentHover
                        : option.palette.color(group, QPalette::Highlight).lighter(130));
    } else if (enabled(option) && (option.state & QStyle::State_MouseOver)) {
        // Partly transparent, so an item's own background still shows through while the mouse is
        // over it.
        p->fillRect(option.rect, withAlpha(look.buttonHover, 150));
    }
}

void focusRect(QPainter *p, const QStyleOption &option, const StyleLook &look)
{
    // On a selected item the mark lies over the highlight, so it borrows the colour meant to be
    // read there, slightly thinned.
    const QColor colour = (option.state & QStyle::State_Selected)
                              ? withAlpha(option.palette.color(QPalette::HighlightedText), 170)
                              : look.focus;
    p->save();
    p->setBrush(Qt::NoBrush);
    p->setPen(colour);
    // One pixel in from the edge, with one more off the far sides for drawRect: an item 20 wide is
    // marked at pixels 1 and 18.
    p->drawRect(option.rect.adjusted(1, 1, -2, -2));
    p->restore();
}

void tabPane(QPainter *p, const QStyleOption &option, const StyleLook &look)
{
    // The pages are not folders under their tabs: a single rule sets them off from the row of buttons.
    p->save();
    p->setPen(look.groupFrame);
    // The 4 pixels at either end line the rule up with the tab row and the pages, which are inset
    // by PaneMargin.
    p->drawLine(option.rect.topLeft() + QPoint(4, 0), option.rect.topRight() - QPoint(4, 0));
    p->restore();
}

namespace {

// Changes the painter without restoring it, which suits messageIcon, whose painter serves one
// pixmap and then ends.
void paintMessageIcon(QPainter *p, QStyle::StandardPixmap kind, int size, const QPalette &palette,
                      const StyleLook &look)
{
    p->setRenderHint(QPainter::Antialiasing, true);
    const qreal s = size;
    // Shapes are fractions of the size, so one drawing serves them all. The margin of 6 percent
    // leaves room for the outline: 32 pixels give a box from 1.92 to 30.08.
    const QRectF box(s * 0.06, s * 0.06, s * 0.88, s * 0.88);
    // The floor of 2 matters for the small icons: 16 / 11 would be about 1.5, while 64 gives 5.8.
    const qreal stroke = qMax<qreal>(2, s / 11);

    if (kind == QStyle::SP_MessageBoxWarning) {
        QPainterPath triangle;
        triangle.moveTo(box.center().x(), box.top());
        triangle.lineTo(box.right(), box.bottom());
        triangle.lineTo(box.left(), box.bottom());
        triangle.closeSubpath();
        p->setPen(QPen(look.focus.darker(130), 1));
        p->setBrush(look.focus);
        p->drawPath(triangle);
        p->setPen(QPen(look.frame, stroke, Qt::SolidLine, Qt::RoundCap));
        const qreal x = box.center().x();
        p->drawLine(QPointF(x, box.top() + s * 0.32), QPointF(x, box.top() + s * 0.58));
        // The round cap turns this single point into a dot as wide as the stroke above it.
        p->drawPoint(QPointF(x, box.top() + s * 0.72));
        return;
    }

    const bool critical = kind == QStyle::SP_MessageBoxCritical;
    p->setPen(QPen(critical ? look.accent.darker(140) : look.focus, 1));
    // The critical icon is filled with the accent; the question and information icons share the
    // palette's button colour.
    p->setBrush(critical ? look.accent : palette.color(QPalette::Button));
    p->drawEllipse(box);

    const QPointF c = box.center();
    const qreal arm = s * 0.18;
    if (critical) {
        p->setPen(QPen(look.accentText, stroke, Qt::SolidLine, Qt::RoundCap));
        p->drawLine(c + QPointF(-arm, -arm), c + QPointF(arm, arm));
        p->drawLine(c + QPointF(-arm, arm), c + QPointF(arm, -arm));
        return;
    }
    QFont font;
    // Set in pixels so that the sign grows with the icon and not with the screen's resolution: 32
    // gives 18.
    font.setPixelSize(qRound(s * 0.55));
    font.setBold(true);
    p->setFont(font);
    p->setPen(palette.color(QPalette::ButtonText));
    p->drawText(box, Qt::AlignCenter,
                kind == QStyle::SP_MessageBoxQuestion ? QStringLiteral("?") : QStringLiteral("i"));
}

} // namespace

QIcon messageIcon(QStyle::StandardPixmap kind, const QPalette &palette, const StyleLook &look)
{
    QIcon icon;
    // Each size is painted afresh instead of scaled, so the smallest lines stay at least 2 pixels
    // wide.
    for (const int size : {16, 24, 32, 48, 64, 128}) {
        QPixmap pixmap(size, size);
        // A new pixmap's contents are undefined, and the corners around the shape are never
        // painted.
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        paintMessageIcon(&painter, kind, size, palette, look);
        // The painter has to let go of the pixmap before the icon takes it.
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

} // namespace DefinitionStylePainting
