#pragma once

#include "support/test_app.h"
#include "ui/main_window.h"

#include <memory>

class ChartView;
class ChartWidget;
class LetterList;

// The fixture of the tests that drive the real window: every test function gets a fresh MainWindow,
// shown and exposed, and fails when an error box it did not clear opened during it. Error boxes are
// captured into `errors` by QUILLORY_TEST_MAIN.
class WindowTest : public QObject {
    Q_OBJECT
public:
    QStringList errors;

protected:
    template <typename T> T *child(const char *name) const { return findControl<T>(window.get(), name); }
    LetterList *list() const;
    ChartView *view() const;
    ChartWidget *image() const;
    // The chart view's vertical offset.
    int offset() const;
    // Selects a letter in the list as a click would.
    void choose(const QString &letter) const;

    // Called with the new window before it is shown, and after it is gone.
    virtual void prepareWindow() {}
    virtual void windowClosed() {}

    // What init() does; for a test class that declares an init() of its own. QtTest runs only private
    // slots, so that one cannot call the fixture's.
    void openWindow();

    std::unique_ptr<MainWindow> window;

private slots:
    void init() { openWindow(); }
    void cleanup();
};
