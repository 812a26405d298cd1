/*
 * Works out a centred corner for each axis on its own: an 800-wide desktop at 0 and a 1000-wide
 * window give -100, which is raised to 0.
 */
#include "window_placement.h"

#include <QtGlobal>

QPoint centredTopLeft(const QRect &desktop, const QSize &outer)
{
    const int x = desktop.left() + (desktop.width() - outer.width()) / 2;
    const int y = desktop.top() + (desktop.height() - outer.height()) / 2;
    return {qMax(x, desktop.left()), qMax(y, desktop.top())};
}
