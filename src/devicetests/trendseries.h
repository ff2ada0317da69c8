#pragma once

#include <QLocale>
#include <QPointF>
#include <QString>

#include <deque>
#include <limits>

// The readings of one live run for the trend plot, without widgets: the
// points of the last five minutes (at most MaxPoints of them, the oldest
// dropped first) and the minimum, maximum and mean of the whole run, with the
// number of decimals the display showed.
class TrendSeries
{
public:
    static constexpr double WindowSeconds = 300.0;
    // The live loop refreshes at most every 0.1 s: five minutes of it.
    static constexpr int MaxPoints = 3000;

    void clear();
    // A reading at t seconds since the run started (t never decreases),
    // shown with that many decimals.
    void add(double t, double value, int decimals = 0);

    const std::deque<QPointF> &points() const { return m_points; }
    bool isEmpty() const { return m_count == 0; }
    long long count() const { return m_count; }
    double minimum() const { return m_min; }
    double maximum() const { return m_max; }
    double mean() const { return m_count ? m_sum / static_cast<double>(m_count) : 0.0; }
    // The most decimals any reading of the run showed (the display's own).
    int decimals() const { return m_decimals; }
    // The newest time, 0 when empty.
    double latest() const { return m_points.empty() ? 0.0 : m_points.back().x(); }

    struct Range
    {
        double low;
        double high;
    };
    // The time axis: the five minutes up to the newest point (from 0 while
    // the run is younger).
    Range timeRange() const;
    // The value axis over the points shown, with a margin of a tenth of the
    // spread on each side (a flat line gets a margin of its own).
    Range valueRange() const;

private:
    std::deque<QPointF> m_points;
    long long m_count = 0;
    double m_sum = 0;
    double m_min = std::numeric_limits<double>::infinity();
    double m_max = -std::numeric_limits<double>::infinity();
    int m_decimals = 0;
};

// The figures beside the plot, one a line: "Min", "Max" and "Mean" of the run
// with the display's decimals and the unit ("Min 12.50 Pa"); an empty unit
// adds none; an empty run shows the three words alone.
QString trendFiguresText(const TrendSeries &series, const QString &unit,
                         const QLocale &locale = QLocale());
