#pragma once

#include <QApplication>
#include <QIcon>
#include <QString>
#include <functional>

// The application object: keeps the application title and is the default error handler for every
// exception that escapes an event handler.
class Application : public QApplication {
    Q_OBJECT
public:
    using ErrorSink = std::function<void(const QString &text)>;

    Application(int &argc, char **argv);
    ~Application() override;

    static Application *instance();

    QString title() const { return m_title; }
    void setTitle(const QString &title) { m_title = title; }

    // Shows the message the way the user reads every failure: error icon, one OK button, the
    // application title as caption.
    void showError(const QString &message);
    // Tests capture error boxes here instead of running a modal loop.
    void setErrorSink(ErrorSink sink) { m_errorSink = std::move(sink); }

    bool notify(QObject *receiver, QEvent *event) override;

private:
    QString m_title;
    ErrorSink m_errorSink;
};

// The program icon in all its embedded sizes; the window has none of its own and shows this one.
QIcon applicationIcon();

// Message text as the error box shows it: a full stop is added after a letter, digit or any other
// character whose code lies above that of ".", but for a Chinese sentence end (。！？).
QString errorBoxText(const QString &message);

// Runs an event handler's body; an exception it throws goes to the default error handler and the
// program carries on. Used at every handler boundary so that no exception unwinds through Qt.
void runHandler(const std::function<void()> &body);
