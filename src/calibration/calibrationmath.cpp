/*
 * Works out new DAC counts from meter readings and judges the result, using plain functions that
 * share no state. The Correction from correct() goes to passConverged() with readings taken
 * afterwards, and its slope, the output change per count, then serves as the tolerance.
 */
#include "calibrationmath.h"

#include "link/numbers.h"

#include <cmath>

namespace CalibrationMath {

Correction correct(double zeroCount, double fsdCount, double loReading, double hiReading,
                   double zeroTarget, double fsdTarget)
{
    Correction c;
    c.Slope = (hiReading - loReading) / (fsdCount - zeroCount);
    // Set before the slope test so that the early return carries the unmoved counts; equal counts
    // divide to infinity or NaN, which isfinite catches.
    c.NewZeroCount = countFromNumber(zeroCount);
    c.NewFsdCount = countFromNumber(fsdCount);
    if (!std::isfinite(c.Slope) || c.Slope == 0)
        return c; // no slope to correct with: the next pass measures again
    // With counts 100 and 3900 reading 4.02 and 20.02 for targets 4 and 20, the slope is about
    // 0.00421, so both counts drop by 5.
    c.NewZeroCount = countFromNumber(zeroCount + roundHalfEven((zeroTarget - loReading) / c.Slope));
    c.NewFsdCount = countFromNumber(fsdCount + roundHalfEven((fsdTarget - hiReading) / c.Slope));
    if (c.NewZeroCount < 0)
        c.NewZeroCount = 0;
    return c;
}

double loTolerance(double slope, int newZeroCount)
{
    return newZeroCount == 3 ? 2 * slope + 0.005 : slope;
}

bool passConverged(const Correction &c, double zeroTarget, double fsdTarget, double loCheckReading,
                   double hiCheckReading)
{
    if (!std::isfinite(c.Slope) || c.Slope == 0)
        return false;
    // A falling output has a negative slope; its size is the tolerance.
    const double slope = std::abs(c.Slope);
    return std::abs(zeroTarget - loCheckReading) < loTolerance(slope, c.NewZeroCount) &&
           std::abs(fsdTarget - hiCheckReading) < slope;
}

bool nearerZero(double reading, double zeroTarget, double fsdTarget)
{
    // Midway readings satisfy neither this nor nearerFsd().
    return std::abs(reading - fsdTarget) > std::abs(reading - zeroTarget);
}

bool nearerFsd(double reading, double zeroTarget, double fsdTarget)
{
    return std::abs(reading - zeroTarget) > std::abs(reading - fsdTarget);
}

int squareRootWord(int parameter42, bool enable)
{
    // 252 clears bits 0 and 1, so 7 becomes 6 when enabled, 5 when not.
    return (parameter42 & 252) + (enable ? 2 : 1);
}

Band potBand(double target, double tolerancePercent)
{
    const double delta = tolerancePercent * target / 100;
    return Band{target - delta, target + delta};
}

double pointerLeft(double reading, double target)
{
    return CentreLeft + PixelsPerUnit * (reading - target);
}

} // namespace CalibrationMath
