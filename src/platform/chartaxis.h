#pragma once

class QValueAxis;

// A value axis of the program's charts set to a range with round ticks
// (chartticks.h): anchored at 0, so they fall on round values wherever the
// range starts, and labelled with the decimals the step needs.
namespace ChartAxis {

// Ticks placed by step from 0 rather than a fixed number of them.
void useRoundTicks(QValueAxis *axis);
// The range low..high with the round step for at most maxIntervals.
void setRange(QValueAxis *axis, double low, double high, int maxIntervals);

} // namespace ChartAxis
