/*
 * Turns failures into error boxes and builds the window icon from embedded images. Exceptions
 * reach showError by two routes: notify catches those thrown while Qt delivers an event, and
 * runHandler catches those thrown by the body it is given. Both handle AppError and
 * std::exception; other types pass through.
 */
#include "application.h"

#include "core/app_error.h"
#include "png/embedded_png.h"

#include <QMessageBox>

Application::Application(int &argc, char **argv) : QApplication(argc, argv) {}

Application::~Application() = default;

Application *Application::instance()
{
    // Null when there is no application object or it is not this class, so runHandler tests the
    // result before use.
    return qobject_cast<Application *>(QCoreApplication::instance());
}

void Application::showError(const QString &message)
{
    const QString text = errorBoxText(message);
    if (m_errorSink) {
        m_errorSink(text);
        return;
    }
    QMessageBox box(QMessageBox::Critical, m_title, text, QMessageBox::Ok, activeWindow());
    // An address or a file name in the message can be copied from it.
    box.setTextInteractionFlags(Qt::TextSelectableByMouse);
    box.exec();
}

bool Application::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const AppError &e) {
        showError(e.message());
    } catch (const std::exception &e) {
        showError(QString::fromLocal8Bit(e.what()));
    }
    // After an exception the event is reported to Qt as not handled.
    return false;
}

QIcon applicationIcon()
{
    QIcon icon;
    for (const int size : {128, 64, 48, 32, 16}) {
        const QImage image = embeddedPng(QStringLiteral(":/images/icon/quillory_%1.png").arg(size));
        if (!image.isNull())
            icon.addPixmap(QPixmap::fromImage(image));
    }
    return icon;
}

QString errorBoxText(const QString &message)
{
    // A Chinese sentence end is an end as well: a Latin stop after it would be a second one.
    static const QString chineseEnds = QStringLiteral("。！？");
    // The empty test comes first because back() needs a character. A message ending in ")" (0x29)
    // or "." (0x2E) stays as it is; one ending in "e" gets the stop.
    if (!message.isEmpty() && message.back().unicode() > u'.' && !chineseEnds.contains(message.back()))
        return message + u'.';
    return message;
}

void runHandler(const std::function<void()> &body)
{
    try {
        body();
    } catch (const AppError &e) {
        if (auto *app = Application::instance())
            app->showError(e.message());
    } catch (const std::exception &e) {
        if (auto *app = Application::instance())
            app->showError(QString::fromLocal8Bit(e.what()));
    }
}
