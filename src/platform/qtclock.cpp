#include "qtclock.h"

#include <QCoreApplication>
#include <QTimer>

QtClock::QtClock()
{
    m_elapsed.start();
}

Clock::Micros QtClock::now() const
{
    return m_elapsed.nsecsElapsed() / 1000;
}

static int millisUntil(Clock::Micros from, Clock::Micros to)
{
    if (to <= from)
        return 0;
    const Clock::Micros ms = (to - from + 999) / 1000; // never wake early
    return ms > std::numeric_limits<int>::max() ? std::numeric_limits<int>::max()
                                                : static_cast<int>(ms);
}

void QtClock::callAt(Micros dueAt, QObject *context, std::function<void()> fn)
{
    QPointer<QObject> guard(context);
    const bool guarded = context != nullptr;
    QTimer::singleShot(millisUntil(now(), dueAt), Qt::PreciseTimer, QCoreApplication::instance(),
                       [guard, guarded, fn = std::move(fn)] {
                           if (!guarded || guard)
                               fn();
                       });
}

bool QtClock::waitUntil(const std::function<bool()> &condition, Micros deadline)
{
    // Each pass blocks until at least one event has arrived: a received byte,
    // a timer tick, a user event or the wake-up timer at the deadline. Nothing
    // spins while the instrument is silent.
    QTimer wake;
    wake.setSingleShot(true);
    wake.setTimerType(Qt::PreciseTimer);
    while (!condition()) {
        const Micros t = now();
        if (t >= deadline)
            return condition();
        if (deadline != Forever)
            wake.start(millisUntil(t, deadline));
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

void QtClock::yieldEvents()
{
    QCoreApplication::processEvents();
}
