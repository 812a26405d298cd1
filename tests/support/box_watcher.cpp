// Linked only into test builds of the program: reports every message box and the main window on stderr
// and closes them, so that a start-up can be checked from outside without anyone at the keyboard.
#include "app/application.h"
#include "style/style_registry.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QMainWindow>
#include <QMessageBox>
#include <QTimer>
#include <cstdio>

namespace {
void report(const QString &line)
{
    // The text goes in as an argument, so a percent sign in a title is not taken as a format. The
    // flush gets the line out before the program closes.
    std::fprintf(stderr, "%s\n", line.toUtf8().constData());
    std::fflush(stderr);
}

// Sits on the application object and so sees the events of the objects in its thread. It acts on
// Show alone and returns false throughout, so the program handles its events as usual.
class BoxWatcher : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Show)
            return false;
        if (auto *box = qobject_cast<QMessageBox *>(watched)) {
            QStringList buttons;
            const QList<QAbstractButton *> all = box->buttons();
            for (const QAbstractButton *button : all)
                buttons.append(button->text());
            // Gives a line such as BOX|Error|Some text|&Close|critical. One arg() call fills all
            // markers at once, so a %1 inside the box text is not replaced.
            report(QStringLiteral("BOX|%1|%2|%3|%4")
                       .arg(box->windowTitle(), box->text(), buttons.join(u','),
                            box->icon() == QMessageBox::Critical ? u"critical"_qs : u"other"_qs));
            // The box is still being shown at this point, so closing waits for the event loop.
            // With the box as context, the timer is dropped if the box is destroyed first.
            QTimer::singleShot(0, box, [box] { box->done(0); });
        } else if (auto *window = qobject_cast<QMainWindow *>(watched);
                   window && window->objectName() == u"mainWindow") {
            const bool styled = applicationStyles().isActive();
            QStringList iconSizes;
            const QList<QSize> sizes = window->windowIcon().availableSizes();
            for (const QSize &size : sizes)
                iconSizes.append(QString::number(size.width()));
            report(QStringLiteral("WINDOW|%1|%2|icon %3")
                       .arg(window->windowTitle(), styled ? u"styled"_qs : u"unstyled"_qs,
                            iconSizes.join(u',')));
            QTimer::singleShot(0, window, [window] { window->close(); });
        }
        return false;
    }
};

void installBoxWatcher()
{
    // The application owns the watcher as its parent.
    qApp->installEventFilter(new BoxWatcher(qApp));
}
} // namespace

// Runs while the application object is constructed, so the program needs no call of its own.
Q_COREAPP_STARTUP_FUNCTION(installBoxWatcher)
