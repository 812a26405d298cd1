// Linked into a program to time its start: once the first frame is painted, the program writes its
// resident memory (KiB) on a line of its own and quits. Nothing else of the program changes. With
// STARTUP_SMAPS set to a file name it first copies /proc/self/smaps there, to see which mappings the
// memory is in.
#include "support/resident_memory.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace {

class FirstPaint : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!m_seen && event->type() == QEvent::Paint) {
            m_seen = true;
            // After the paint events of this frame have all been delivered and the frame flushed.
            QTimer::singleShot(0, qApp, [] {
                if (const char *to = std::getenv("STARTUP_SMAPS")) {
                    std::ifstream smaps("/proc/self/smaps");
                    std::ofstream(to) << smaps.rdbuf();
                }
                std::printf("%ld\n", residentKiB());
                std::fflush(stdout);
                QCoreApplication::quit();
            });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool m_seen = false;
};

void watchFirstPaint()
{
    qApp->installEventFilter(new FirstPaint(qApp));
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(watchFirstPaint)
