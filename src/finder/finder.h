#pragma once

#include <functional>

class FinderController;
class QMainWindow;

// Adds the character finder and the enlarged view to the main window: Ctrl+F and the chart view's
// context menu open a find box over the chart page; a double-click on a pair in the chart shows that
// character large; Ctrl+D or the find box's pen opens the drawing pad. Finds the window's controls by
// name and changes none of their own behaviour; asks the window to show a chart through selectLetter.
// The window tells the returned controller which chart is on screen (FinderController::setShownChart).
// Returns null when the window lacks the chart page's controls or has a finder already.
FinderController *attachFinder(QMainWindow *window, std::function<void(int chart)> selectLetter);
