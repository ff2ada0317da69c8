/*
 * Moves a pressure from its recorded start to a target by elapsed clock time, so a late tick still
 * lands on the curve.
 */
#include "simhandpump.h"

#include <algorithm>

SimHandPump::SimHandPump(Clock &clock, std::function<void(double pascal)> apply, QObject *parent)
    : QObject(parent), m_clock(clock), m_apply(std::move(apply)), m_ticks(clock, this)
{
    m_ticks.setInterval(TickMs);
    connect(&m_ticks, &ClockTimer::timeout, this, &SimHandPump::tick);
}

void SimHandPump::moveTo(double pascal)
{
    // A move begun mid-stroke continues from the pressure reached so far.
    m_from = m_pressure;
    m_target = pascal;
    m_started = m_clock.now();
    m_ticks.start();
}

void SimHandPump::tick()
{
    const double done = std::clamp(
        static_cast<double>(m_clock.now() - m_started) / static_cast<double>(m_settling), 0.0, 1.0);
    // Eased at both ends: a stroke starts and ends slowly.
    const double eased = done * done * (3 - 2 * done);
    m_pressure = done >= 1 ? m_target : m_from + (m_target - m_from) * eased;
    // Stopped before the callback runs, so a moveTo() made from it keeps its ticks.
    if (done >= 1)
        m_ticks.stop();
    if (m_apply)
        m_apply(m_pressure);
}
