#pragma once
// Work that waits for a window's first paint: what the first look does not need is done right
// after it (FirstPaint::After). For the start-up benchmark (bench/startup.sh), with
// MAVO_REPORT_FIRST_PAINT set in the environment, the moment of the first paint is printed on
// stdout (nanoseconds of the wall clock) and the program quits. Header-only, so that the bare
// Qt program the benchmark compares against uses the very same code.

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <ctime>
#include <functional>
#include <utility>

namespace FirstPaint {

class TWatcher : public QObject {
public:
    TWatcher(QWidget *window, std::function<void()> then) : QObject(window), m_window(window), m_then(std::move(then))
    {
        // The paint events of the window and of its controls alike: a window covered by an
        // opaque picture gets none of its own.
        QCoreApplication::instance()->installEventFilter(this);
    }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && m_then && watched->isWidgetType()
            && static_cast<QWidget *>(watched)->window() == m_window) {
            QCoreApplication::instance()->removeEventFilter(this);
            // The whole window is painted and flushed within this one repaint: go on right
            // after it.
            QTimer::singleShot(0, m_window, std::exchange(m_then, {}));
            deleteLater();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget *m_window;
    std::function<void()> m_then;
};

// Calls then() once, right after window has been painted next (for the first time, when it
// is not shown yet).
inline void After(QWidget *window, std::function<void()> then)
{
    new TWatcher(window, std::move(then));
}

inline void ReportOnFirstPaint(QWidget *window)
{
    if (!qEnvironmentVariableIsSet("MAVO_REPORT_FIRST_PAINT"))
        return;
    After(window, [] {
        timespec now{};
        clock_gettime(CLOCK_REALTIME, &now);
        std::printf("%lld\n", static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
        std::fflush(stdout);
        QCoreApplication::exit(0);
    });
}

} // namespace FirstPaint
