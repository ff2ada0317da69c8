#pragma once

// The arithmetic of the output calibration and the range pot set-up, apart
// from any window: the correction of one pass, its tolerances, the settle
// conditions, the square-root bits of parameter 42, and the band and pointer
// geometry of the pot indicator.
namespace CalibrationMath {

// One pass's correction of the two DAC counts from the readings at them.
struct Correction
{
    double Slope = 0; // meter units per DAC count
    int NewZeroCount = 0;
    int NewFsdCount = 0;
};

// Slope = (hi - lo) / (fsdCount - zeroCount); each count moves by the
// nearest whole number (halves to even) of counts that brings its reading to
// the target; a negative zero count becomes 0. When the readings give no
// usable slope (equal readings or counts) the counts stay as they are.
Correction correct(double zeroCount, double fsdCount, double loReading, double hiReading,
                   double zeroTarget, double fsdTarget);

// The tolerance of the LO check: the slope, or 2 x slope + 0.005 when the
// corrected zero count is exactly 3 (the 3-wire ranges that start at 0 V).
double loTolerance(double slope, int newZeroCount);
// Whether the checked readings end the calibration (both ends within their
// tolerance).
bool passConverged(const Correction &c, double zeroTarget, double fsdTarget, double loCheckReading,
                   double hiCheckReading);

// The settle conditions: a reading strictly nearer the zero target than the
// full-scale target, and the other way round.
bool nearerZero(double reading, double zeroTarget, double fsdTarget);
bool nearerFsd(double reading, double zeroTarget, double fsdTarget);

// Parameter 42 with the square-root choice in bits 0 and 1 (2: on, 1: off);
// bits 2 to 7 kept, higher bits cleared.
int squareRootWord(int parameter42, bool enable);

// The range pot's band: target +/- tolerance percent of the target.
struct Band
{
    double low = 0;
    double high = 0;
    bool inside(double reading) const { return low <= reading && reading <= high; }
};
Band potBand(double target, double tolerancePercent);

// The indicator: 47 segments 8 pixels apart, the centre one (24th from the
// left) at 192 pixels; a pointer's left edge moves 45 pixels per mA or V of
// deviation from the target.
inline constexpr int SegmentCount = 47;
inline constexpr int SegmentPitch = 8;
inline constexpr int CentreSegment = 24; // counted from 1 at the left
inline constexpr double CentreLeft = 192;
inline constexpr double PixelsPerUnit = 45;
double pointerLeft(double reading, double target);
// The left edge of the segment at a position from the left (1 to 47): the
// first at 8 pixels, the centre at 192.
inline constexpr int segmentLeft(int position)
{
    return position * SegmentPitch;
}

} // namespace CalibrationMath
