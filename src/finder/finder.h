#pragma once

class QMainWindow;

// Adds the character finder and the enlarged view to the main window: Ctrl+F and the chart view's
// context menu open a find box over the chart page; a double-click on a pair in the chart shows that
// character large. Finds the window's controls by name and changes none of their own behaviour.
void attachFinder(QMainWindow *window);
