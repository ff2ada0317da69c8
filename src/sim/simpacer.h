#pragma once

#include "platform/clock.h"

#include <QByteArray>
#include <QObject>

#include <deque>
#include <functional>
#include <optional>

// Times the characters of a simulated line in both directions on a clock:
// one character time each, one after the other in each direction. A device's
// answer counts from the moment the character it answers was due, not from
// when the timer got round to it, so timer latency on the real clock does
// not add up along an exchange (on the virtual clock the two are the same).
// Characters still on their way when the line opens or closes are dropped.
//
// Each direction keeps its characters in order in a queue: every timer
// delivers, in order, all that were due by its own time. A real clock's
// timers, armed in whole milliseconds one after the other, may fire in
// another order than their due times when arming them was held up (a
// loaded machine); the characters still cross in order.
class SimPacer
{
public:
    explicit SimPacer(Clock &clock) : m_clock(clock) {}

    Clock &clock() const { return m_clock; }
    Clock::Micros charTime() const { return m_charTime; }
    void setCharTime(Clock::Micros t) { m_charTime = t; }

    // The line opened or closed: whatever is on its way is dropped.
    void newSession()
    {
        ++m_session;
        m_toDeviceQueue.clear();
        m_toHostQueue.clear();
    }
    // Both directions idle from the given time on.
    void idleFrom(Clock::Micros t) { m_toDeviceFree = m_toHostFree = t; }

    // Host to device: deliver(c) runs when each character has crossed.
    void toDevice(QObject *context, const QByteArray &data, std::function<void(char)> deliver);
    // Device to host, starting delay after now (or after the character being
    // delivered to the device) or after what is already on its way.
    void toHost(QObject *context, const QByteArray &data, Clock::Micros delay,
                std::function<void(char)> deliver);

    // How much later than due the characters after which the line to the
    // host fell idle (the ends of the device's answers) left, summed since
    // the pacer was made: the device's own delay to the host from timer
    // latency (0 on the virtual clock). A benchmark takes it out of its
    // figures.
    Clock::Micros sendLateness() const { return m_sendLateness; }

private:
    struct Pending
    {
        Clock::Micros due;
        char c;
        std::function<void(char)> deliver;
    };
    // Delivers the queue's characters due by `by`, in order.
    void deliverToDevice(Clock::Micros by);
    void deliverToHost(Clock::Micros by);

    Clock &m_clock;
    std::deque<Pending> m_toDeviceQueue;
    std::deque<Pending> m_toHostQueue;
    Clock::Micros m_charTime = 1042;
    quint64 m_session = 0;
    Clock::Micros m_toDeviceFree = 0;           // when the host's transmitter is free again
    Clock::Micros m_toHostFree = 0;             // when the device's transmitter is free again
    std::optional<Clock::Micros> m_deliveredAt; // due time of the character being delivered
    Clock::Micros m_sendLateness = 0;
};
