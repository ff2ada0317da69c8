#pragma once

#include "platform/clock.h"

#include <QList>

#include <optional>

// Tells when a pressure has settled: every reading over the last hold time
// lies within a band (the largest minus the smallest reading at most band
// wide), and the readings cover that whole time. A reading outside the band
// starts the count again from the readings that fit with it. Times are the
// clock's; the detector itself never waits.
class StabilityDetector
{
public:
    StabilityDetector(double band, Clock::Micros hold) : m_band(band), m_hold(hold) {}

    void add(Clock::Micros at, double value);
    // Forgets every reading (a fault in the readings, a new target).
    void reset() { m_readings.clear(); }

    bool stable(Clock::Micros now) const;
    // How long the readings kept within the band, up to now.
    Clock::Micros steadyFor(Clock::Micros now) const;
    // The mean of the readings that keep within the band; empty without any.
    std::optional<double> mean() const;
    std::optional<double> last() const;

    double band() const { return m_band; }
    Clock::Micros hold() const { return m_hold; }

private:
    struct Reading
    {
        Clock::Micros at;
        double value;
    };
    double m_band;
    Clock::Micros m_hold;
    QList<Reading> m_readings; // oldest first, all within the band
};
