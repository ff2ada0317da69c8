#pragma once

// Round tick steps for the axes of the program's charts (the trend plot of
// the live display, the breakpoint chart of the re-linearising tool), without
// widgets.
//
// A step is 1, 2, 2.5 or 5 times a power of ten: the smallest of them that
// puts at most maxIntervals intervals across the axis. With ticks anchored at
// 0 the ticks then fall on round values wherever the axis starts.
namespace ChartTicks {

struct Step
{
    double step = 1;
    // Decimals a label needs to show every tick exactly (0.25: 2, 50: 0).
    int decimals = 0;
};

// A span that is not a positive finite number gets the step 1.
Step roundStep(double span, int maxIntervals);

} // namespace ChartTicks
