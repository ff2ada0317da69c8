#pragma once

#include "platform/clock.h"

#include <QObject>

#include <functional>

// A simulated hand pump: the pressure source of a simulated bench. Asked
// for a pressure, it moves there as a technician pumping and venting would,
// in steady strokes over a settling time, and then holds it exactly, so the
// reference that reads it settles. Its ticks are the clock's (every 100 ms),
// so it runs in real time under txsetup --simulate and in virtual time in
// the tests.
class SimHandPump : public QObject
{
    Q_OBJECT
public:
    // apply: where the pressure goes (the simulated instrument's ports).
    SimHandPump(Clock &clock, std::function<void(double pascal)> apply, QObject *parent = nullptr);

    // The time a move takes, whatever its size (default 2 s).
    void setSettlingTime(Clock::Micros t) { m_settling = t > 0 ? t : 1; }
    Clock::Micros settlingTime() const { return m_settling; }

    // Starts the move to this pressure from where the source stands now.
    void moveTo(double pascal);
    double pressure() const { return m_pressure; }
    double target() const { return m_target; }
    bool settled() const { return !m_ticks.isActive(); }

    static constexpr int TickMs = 100;

private:
    void tick();

    Clock &m_clock;
    std::function<void(double)> m_apply;
    ClockTimer m_ticks;
    Clock::Micros m_settling = Clock::ms(2000);
    Clock::Micros m_started = 0;
    double m_from = 0;
    double m_target = 0;
    double m_pressure = 0;
};
