#include "clock.h"

ClockTimer::ClockTimer(Clock &clock, QObject *parent) : QObject(parent), m_clock(clock) {}

void ClockTimer::start()
{
    m_active = true;
    ++m_generation; // forget ticks armed by an earlier start
    arm();
}

void ClockTimer::stop()
{
    m_active = false;
    ++m_generation;
}

void ClockTimer::arm()
{
    const std::uint64_t generation = m_generation;
    m_clock.callAfter(Clock::ms(m_intervalMs), this, [this, generation] {
        if (!m_active || generation != m_generation)
            return;
        if (m_singleShot)
            m_active = false;
        else
            arm(); // the next tick is due one interval after this one was due
        emit timeout();
    });
}
