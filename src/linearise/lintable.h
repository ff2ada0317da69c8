#pragma once

#include <QString>

#include <array>
#include <optional>

// The instrument's breakpoint table and the arithmetic the re-linearising
// tool does on it, free of widgets so that tests and other programs call it
// directly.
//
// The table has 20 entries, entry k holding instrument parameter 43 + k:
// positive side X (correction bits) 0-4 and Y (applied bits) 5-9, negative
// side X 10-14 and Y 15-19. Both sides hold magnitudes; 25000 bits are the
// instrument's full-scale range (InstrumentRange, in its base unit) on
// either side.
namespace Lin {

inline constexpr int FirstParameter = 43;
inline constexpr int EntryCount = 20;
inline constexpr int RangeParameter = 32;
inline constexpr int DecimalsParameter = 40;
inline constexpr int FullScaleBits = 25000;
inline constexpr int MaxCorrection = 32767;

using Table = std::array<int, EntryCount>;
// Five values of one column of one side.
using Column = std::array<int, 5>;

// Polarity 1: the positive side, -1: the negative side.
inline int polarityBase(int polarity)
{
    return polarity == 1 ? 43 : 53;
}
// The table index of breakpoint row r's X and Y on a side.
inline int xIndex(int polarity, int row)
{
    return polarityBase(polarity) - FirstParameter + row;
}
inline int yIndex(int polarity, int row)
{
    return xIndex(polarity, row) + 5;
}
Column xColumn(const Table &table, int polarity);
Column yColumn(const Table &table, int polarity);

// |floor(pressure x 25000 / range)|: rounded down towards minus infinity,
// then the magnitude, as a 16-bit count (saturating at 32767; 0 when the
// range is not known yet).
int bitsFromPressure(double pressure, double range);
// bits / 25000 x range, negated for the negative side.
double pressureFromBits(double bits, double range, int polarity = 1);

// The value of a table entry from an instrument's reply line ("!VE 43" and
// on): the number at its start, rounded half to even (0 without a number).
int entryFromReply(const QString &reply);
// The range from the replies to "!VE 32" and "!VE 40": the value of 32
// divided by 10^d, d the low four bits of 40's value as a 16-bit word.
double rangeFromReplies(const QString &reply32, const QString &reply40);

// Half-height of the chart's vertical scale for a largest correction m:
// < 45 -> 50, < 95 -> 100, < 240 -> 250, < 450 -> 500, < 950 -> 1000,
// < 2400 -> 2500, < 4500 -> 5000, < 30000 -> 25000, otherwise m itself.
int chartScaleFor(int largestCorrection);

// A breakpoint cell is valid when its value lies within 1..29999 and the
// column rises strictly at it: above the row before (when there is one),
// below the row after (when there is one). Neighbours that hold no number
// count as 0.
bool cellValid(double value, std::optional<double> previous, std::optional<double> next);

// The point correction of one side: the certificate's error E (percent of
// reading) at the applied bits c changes the correction bits of the one or
// two breakpoints around c.
struct PointCorrection
{
    enum class Outcome {
        Changed,
        NotRising, // the side's applied bits do not rise from row 0 to 4 (or start at 0)
    };
    Outcome outcome = Outcome::Changed;
    Column x{};       // the side's new correction bits (the old ones where unchanged)
    int firstRow = 0; // the rows concerned: firstRow .. lastRow
    int lastRow = 0;
};
// X and Y of the side, c its applied bits, E the error. New values above
// 32767 become 32767; there is no lower limit (a value below 1 is refused
// by the cell's check once the user leaves it). A side whose applied bits do not
// rise strictly from a positive row 0 is left as it is (NotRising).
PointCorrection correctPoint(const Column &x, const Column &y, int c, double errorPercent);

// Whether "APPLY POINT CORRECTION" may be pressed: P a number within the
// side (0 < P < range x 1.01 on the positive side, mirrored on the negative
// side) and E a number within -2..2.
bool pointCorrectionAllowed(std::optional<double> pressure, std::optional<double> errorPercent,
                            double range, int polarity);

// The gain tweak: gain (hundredths of a percent) less the mean of the two
// full-scale errors in percent, x 100, rounded half to even.
int tweakedGain(double gain, double positiveError, double negativeError);

// The calibration window of a breakpoint: its pressure d (applied bits of
// the shown side, negated on the negative side) +/- 2 % of the range.
struct CalWindow
{
    double pressure = 0;
    double low = 0;
    double high = 0;
    bool contains(double reading) const { return !(reading > high || reading < low); }
};
CalWindow calWindowFor(int appliedBits, int polarity, double range);

// A double in its shortest decimal form (at most 15 significant digits, no
// exponent, no group separator) with "." as the decimal point: a text that
// LeadingNumber reads back.
QString shortestDecimal(double value);
// The same with the locale's decimal separator, for showing.
QString shortestDouble(double value);
// A value with exactly the given decimals and at least one integer digit
// ("####0.000", "###0.0000"); never "-0.000".
QString fixedDecimals(double value, int decimals);

// A running mean.
class Averager
{
public:
    void add(double value)
    {
        m_sum += value;
        ++m_count;
    }
    int count() const { return m_count; }
    double mean() const { return m_count > 0 ? m_sum / m_count : 0.0; }

private:
    double m_sum = 0;
    int m_count = 0;
};

} // namespace Lin
