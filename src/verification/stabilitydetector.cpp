#include "stabilitydetector.h"

#include <algorithm>

void StabilityDetector::add(Clock::Micros at, double value)
{
    m_readings << Reading{at, value};
    // Drop the oldest readings until the rest fit in the band with the new
    // one; those that fit keep their time, so a pressure that steps inside
    // the band does not start the count again.
    const auto fits = [&] {
        double lo = value, hi = value;
        for (const Reading &r : m_readings) {
            lo = std::min(lo, r.value);
            hi = std::max(hi, r.value);
        }
        return hi - lo <= m_band;
    };
    while (m_readings.size() > 1 && !fits())
        m_readings.removeFirst();
    // Readings older than the hold time before the one that starts it are
    // no longer needed; keep the latest of them, which proves the start.
    while (m_readings.size() > 2 && m_readings.at(1).at <= at - m_hold)
        m_readings.removeFirst();
}

Clock::Micros StabilityDetector::steadyFor(Clock::Micros now) const
{
    if (m_readings.isEmpty())
        return 0;
    return std::max<Clock::Micros>(0, now - m_readings.first().at);
}

bool StabilityDetector::stable(Clock::Micros now) const
{
    return !m_readings.isEmpty() && steadyFor(now) >= m_hold;
}

std::optional<double> StabilityDetector::mean() const
{
    if (m_readings.isEmpty())
        return std::nullopt;
    double sum = 0;
    for (const Reading &r : m_readings)
        sum += r.value;
    return sum / static_cast<double>(m_readings.size());
}

std::optional<double> StabilityDetector::last() const
{
    if (m_readings.isEmpty())
        return std::nullopt;
    return m_readings.last().value;
}
