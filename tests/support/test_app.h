#pragma once

#include "app/application.h"
#include "core/app_error.h"

#include <QStringList>
#include <QtTest>

// The control of the window with the given objectName; a missing one ends the test run at once.
template <typename T> T *findControl(const QWidget *window, const char *name)
{
    auto *found = window->findChild<T *>(QString::fromLatin1(name));
    if (!found)
        qFatal("no control %s", name);
    return found;
}

// Runs a QtTest object inside the program's own application object, with every error box captured into
// `errors` instead of opening a modal loop.
#define QUILLORY_TEST_MAIN(TestClass)                                                                        \
    int main(int argc, char **argv)                                                                          \
    {                                                                                                        \
        Application app(argc, argv);                                                                         \
        app.setTitle(QStringLiteral("Quillory"));                                                            \
        TestClass test;                                                                                      \
        app.setErrorSink([&test](const QString &text) { test.errors.append(text); });                        \
        return QTest::qExec(&test, argc, argv);                                                              \
    }
