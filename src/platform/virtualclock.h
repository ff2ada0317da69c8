#pragma once

#include "clock.h"

#include <map>
#include <utility>

// The test suite's clock. Time stands still until something waits; a wait
// delivers pending Qt events, then jumps straight to the next due callback
// (a simulated byte, a timer tick, a scripted probe) or to its deadline. A
// 97-second operation therefore runs in milliseconds and every run is the
// same.
class VirtualClock final : public Clock
{
public:
    Micros now() const override { return m_now; }
    void callAt(Micros dueAt, QObject *context, std::function<void()> fn) override;
    bool waitUntil(const std::function<bool()> &condition, Micros deadline) override;
    void yieldEvents() override;

    // Lets the given time pass, firing everything due on the way.
    void advance(Micros delta) { pause(static_cast<double>(delta) / 1e6); }
    // Fires everything that is due, then advances until nothing is scheduled
    // or the limit is reached.
    void runUntilIdle(Micros limit = ms(600000));
    bool hasPending() const { return !m_queue.empty(); }

private:
    struct Entry
    {
        QPointer<QObject> context;
        bool guarded;
        std::function<void()> fn;
    };
    bool fireNextDue(Micros upTo);

    Micros m_now = 0;
    std::uint64_t m_sequence = 0;
    std::map<std::pair<Micros, std::uint64_t>, Entry> m_queue;
};
