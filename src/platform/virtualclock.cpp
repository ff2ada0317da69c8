/*
 * Runs scheduled callbacks in simulated time: m_now moves only when a callback fires or a wait
 * reaches its deadline. callAt() fills a queue ordered by due time and runs nothing itself. The
 * waiting methods drain that queue through fireNextDue().
 */
#include "virtualclock.h"

#include <QCoreApplication>

void VirtualClock::callAt(Micros dueAt, QObject *context, std::function<void()> fn)
{
    if (dueAt < m_now)
        dueAt = m_now;
    // The sequence number keeps callbacks with equal due times in the order they were queued.
    m_queue.emplace(std::make_pair(dueAt, m_sequence++),
                    Entry{QPointer<QObject>(context), context != nullptr, std::move(fn)});
}

bool VirtualClock::fireNextDue(Micros upTo)
{
    if (m_queue.empty())
        return false;
    auto first = m_queue.begin();
    if (first->first.first > upTo)
        return false;
    m_now = std::max(m_now, first->first.first);
    Entry entry = std::move(first->second);
    // Erased before it runs, since fn() may schedule or wait and so change the queue.
    m_queue.erase(first);
    // A callback whose context was destroyed is dropped, yet still counts as fired.
    if (!entry.guarded || entry.context)
        entry.fn();
    return true;
}

bool VirtualClock::waitUntil(const std::function<bool()> &condition, Micros deadline)
{
    for (;;) {
        QCoreApplication::processEvents();
        if (condition())
            return true;
        if (fireNextDue(m_now)) // everything already due goes first
            continue;
        if (fireNextDue(deadline))
            continue;
        // Nothing more can happen before the deadline.
        if (deadline == Forever)
            return false; // would wait for ever: give up instead of hanging the test
        m_now = std::max(m_now, deadline);
        QCoreApplication::processEvents();
        return condition();
    }
}

void VirtualClock::yieldEvents()
{
    QCoreApplication::processEvents();
    while (fireNextDue(m_now)) {
    }
}

void VirtualClock::runUntilIdle(Micros limit)
{
    // The clock stays at the last callback fired; it does not move on to end.
    const Micros end = m_now + limit;
    while (fireNextDue(end))
        QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}
