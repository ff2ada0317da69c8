#include "chartaxis.h"

#include "chartticks.h"

#include <QValueAxis>

namespace ChartAxis {

void useRoundTicks(QValueAxis *axis)
{
    axis->setTickType(QValueAxis::TicksDynamic);
    axis->setTickAnchor(0);
}

void setRange(QValueAxis *axis, double low, double high, int maxIntervals)
{
    const ChartTicks::Step s = ChartTicks::roundStep(high - low, maxIntervals);
    // The axis lays its ticks out at each change: the range and the step
    // go in the order that never asks it for more ticks than either end
    // state has (a scale from -50..50 to -5000..5000 at the old step of 25
    // would make 400 of them).
    if (s.step >= axis->tickInterval()) {
        axis->setTickInterval(s.step);
        axis->setRange(low, high);
    } else {
        axis->setRange(low, high);
        axis->setTickInterval(s.step);
    }
    axis->setLabelFormat(QStringLiteral("%.") + QString::number(s.decimals) + QLatin1Char('f'));
}

} // namespace ChartAxis
