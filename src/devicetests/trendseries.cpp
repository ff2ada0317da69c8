/*
 * Keeps a sliding window of points for drawing and running totals for the figures. add feeds both,
 * but dropping old points leaves the count, sum, minimum and maximum alone, so the figures cover
 * the whole run and valueRange only the points still held.
 */
#include "trendseries.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

void TrendSeries::clear()
{
    m_points.clear();
    m_count = 0;
    m_sum = 0;
    m_min = std::numeric_limits<double>::infinity();
    m_max = -std::numeric_limits<double>::infinity();
    m_decimals = 0;
}

void TrendSeries::add(double t, double value, int decimals)
{
    if (!std::isfinite(value) || !std::isfinite(t))
        return;
    m_points.emplace_back(t, value);
    // Trimming from the front relies on t never decreasing. At t = 400 the points before 100 s go.
    while (!m_points.empty() &&
           (m_points.front().x() < t - WindowSeconds || m_points.size() > MaxPoints))
        m_points.pop_front();
    ++m_count;
    m_sum += value;
    m_min = std::min(m_min, value);
    m_max = std::max(m_max, value);
    m_decimals = std::max(m_decimals, decimals);
}

TrendSeries::Range TrendSeries::timeRange() const
{
    // A latest time of 4 s gives 0 to 10, one of 400 s gives 100 to 400.
    const double end = std::max(latest(), 10.0);
    return {std::max(0.0, end - WindowSeconds), end};
}

TrendSeries::Range TrendSeries::valueRange() const
{
    if (m_points.empty())
        return {0.0, 1.0};
    double low = m_points.front().y();
    double high = low;
    for (const QPointF &p : m_points) {
        low = std::min(low, p.y());
        high = std::max(high, p.y());
    }
    const double spread = high - low;
    // Values from 10 to 20 give 9 to 21. A flat line at 100 gives 99 to 101 and one at 0 gives
    // -0.5 to 0.5, so the axis keeps some height.
    const double margin = spread > 0 ? spread / 10 : std::max(std::abs(high) / 100, 0.5);
    return {low - margin, high + margin};
}

QString trendFiguresText(const TrendSeries &series, const QString &unit, const QLocale &locale)
{
    const QStringList names{QStringLiteral("Min"), QStringLiteral("Max"), QStringLiteral("Mean")};
    // An empty run has an infinite minimum and maximum, which must not reach the label.
    if (series.isEmpty())
        return names.join(QLatin1Char('\n'));
    QLocale plain = locale;
    plain.setNumberOptions(QLocale::OmitGroupSeparator);
    const double values[] = {series.minimum(), series.maximum(), series.mean()};
    QStringList lines;
    for (int i = 0; i < 3; ++i) {
        QString line = names[i] + QLatin1Char(' ') +
                       plain.toString(values[i], 'f', std::min(series.decimals(), 12));
        if (!unit.isEmpty())
            line += QLatin1Char(' ') + unit;
        lines << line;
    }
    return lines.join(QLatin1Char('\n'));
}
