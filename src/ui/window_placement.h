#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

// Top-left corner that centres a window of the given outer size on the desktop rectangle (halves rounded
// toward zero), moved back to the desktop's left or top edge where it would start beyond it.
QPoint centredTopLeft(const QRect &desktop, const QSize &outer);
