#pragma once

#include <QObject>
#include <QPointer>

#include <cstdint>
#include <functional>
#include <limits>

// The clock seam: monotonic time, timers and waits that keep the window live.
//
// Every pause, line limit and tick of the program goes through a Clock, so the
// program runs on real time (QtClock) and the test suite on virtual time
// (VirtualClock) with the same code. Times are microseconds since the clock
// was made.
class ClockTimer;

class Clock
{
public:
    using Micros = std::int64_t;
    static constexpr Micros Forever = std::numeric_limits<Micros>::max();

    virtual ~Clock() = default;

    // Monotonic time since the clock was made; never jumps backwards.
    virtual Micros now() const = 0;

    // Calls fn once when the clock reaches dueAt (or at once when it is past),
    // from the event loop. Dropped when context is destroyed first.
    virtual void callAt(Micros dueAt, QObject *context, std::function<void()> fn) = 0;

    // Blocks in the event loop until condition() is true or the clock reaches
    // deadline; returns condition()'s last value. Window events, timers and
    // received bytes are delivered meanwhile. Waits nest.
    virtual bool waitUntil(const std::function<bool()> &condition, Micros deadline) = 0;

    // Lets pending window events run once, without waiting.
    virtual void yieldEvents() = 0;

    // Convenience forms.
    void callAfter(Micros delay, QObject *context, std::function<void()> fn)
    {
        callAt(now() + delay, context, std::move(fn));
    }
    bool waitFor(const std::function<bool()> &condition, Micros timeout)
    {
        return waitUntil(condition, timeout == Forever ? Forever : now() + timeout);
    }
    // A plain pause of the given seconds while the window stays live.
    void pause(double seconds)
    {
        waitFor([] { return false; }, static_cast<Micros>(seconds * 1e6));
    }
    double seconds() const { return static_cast<double>(now()) / 1e6; }

    static constexpr Micros ms(std::int64_t m) { return m * 1000; }
};

// A repeating or single-shot timer on a Clock; ticks arrive from the event
// loop, also while a wait or a modal message box runs.
class ClockTimer : public QObject
{
    Q_OBJECT
public:
    ClockTimer(Clock &clock, QObject *parent = nullptr);

    void setInterval(int milliseconds) { m_intervalMs = milliseconds; }
    int interval() const { return m_intervalMs; }
    void setSingleShot(bool single) { m_singleShot = single; }
    bool isSingleShot() const { return m_singleShot; }

    // Enabled/disabled in the sense of a classic window timer: start() arms
    // the first tick one interval from now; stop() disarms.
    void start();
    void start(int milliseconds)
    {
        setInterval(milliseconds);
        start();
    }
    void stop();
    bool isActive() const { return m_active; }
    void setEnabled(bool on) { on ? start() : stop(); }

signals:
    void timeout();

private:
    void arm();

    Clock &m_clock;
    int m_intervalMs = 0;
    bool m_singleShot = false;
    bool m_active = false;
    std::uint64_t m_generation = 0;
};
