/*
 * Converts between pressures, applied bits and instrument replies, checks breakpoint cells and
 * works out corrected X bits. The functions keep no state and change none of their arguments:
 * correctPoint() takes the columns that xColumn() and yColumn() copy out of a table and returns a
 * new X column, which the caller must put back itself. Replies pass through LeadingNumber and
 * then, where a whole number is needed, countFromNumber. The text functions at the end build on
 * each other, and only shortestDecimal() is independent of the locale.
 */
#include "lintable.h"

#include "link/numbers.h"

#include <QLocale>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace Lin {

namespace {

// pi as the tool has always taken it.
constexpr double kPi = 3.14159265358979;

// Works in degrees with the same kPi as atanDeg, so the constant cancels when correctPoint() turns
// a slope into an angle and back.
double tanDeg(double a)
{
    return std::tan(a * kPi / 180.0);
}

double atanDeg(double v)
{
    return std::atan(v) / kPi * 180.0;
}

// Rounded half to even; at most 32767, with no lower limit.
int capped(double v)
{
    return std::min(countFromNumber(v), MaxCorrection);
}

} // namespace

// Any polarity other than 1 reads the negative side, here and in yColumn().
Column xColumn(const Table &table, int polarity)
{
    Column c{};
    for (int r = 0; r < 5; ++r)
        c[static_cast<size_t>(r)] = table[static_cast<size_t>(xIndex(polarity, r))];
    return c;
}

Column yColumn(const Table &table, int polarity)
{
    Column c{};
    for (int r = 0; r < 5; ++r)
        c[static_cast<size_t>(r)] = table[static_cast<size_t>(yIndex(polarity, r))];
    return c;
}

// Rounding down before taking the magnitude makes the sides differ: with a range of 30, a pressure
// of 1 gives 833 (from 833.3) but -1 gives 834.
int bitsFromPressure(double pressure, double range)
{
    if (!(range != 0) || !std::isfinite(range))
        return 0;
    const double bits = std::floor(pressure * FullScaleBits / range);
    if (std::isnan(bits))
        return 0;
    // The limit is tested on the double, because converting one too large for an int is undefined.
    // An infinite pressure therefore gives 32767.
    const double magnitude = std::fabs(bits);
    return magnitude > 32767 ? 32767 : static_cast<int>(magnitude);
}

double pressureFromBits(double bits, double range, int polarity)
{
    const double p = bits / FullScaleBits * range;
    return polarity == 1 ? p : -p;
}

int entryFromReply(const QString &reply)
{
    return countFromNumber(LeadingNumber(reply));
}

// Replies of 7000 and 19 give 7: the low four bits of 19 are 3, and 7000 / 10^3 = 7.
double rangeFromReplies(const QString &reply32, const QString &reply40)
{
    const double value = LeadingNumber(reply32);
    const int word = static_cast<std::int16_t>(countFromNumber(LeadingNumber(reply40)) & 0xFFFF);
    const int d = word & 15;
    return value / std::pow(10.0, d);
}

int chartScaleFor(int m)
{
    struct Step
    {
        int below;
        int scale;
    };
    // The limits must stay in rising order, as the first one above m decides: 44 gives 50, 45
    // gives 100.
    static constexpr Step steps[] = {{45, 50},    {95, 100},    {240, 250},   {450, 500},
                                     {950, 1000}, {2400, 2500}, {4500, 5000}, {30000, 25000}};
    for (const Step &s : steps)
        if (m < s.below)
            return s.scale;
    return m;
}

// The comparisons are written negated so that a NaN, as the value or as a neighbour, fails the
// check.
bool cellValid(double value, std::optional<double> previous, std::optional<double> next)
{
    if (!(value > 0) || !(value < 30000))
        return false;
    if (next && !(*next > value))
        return false;
    if (previous && !(*previous < value))
        return false;
    return true;
}

PointCorrection correctPoint(const Column &x, const Column &y, int c, double E)
{
    PointCorrection out;
    out.x = x;
    // The formulas divide by the segments' widths: every segment from the
    // origin on must rise.
    int before = 0;
    // Starting from 0 also demands a positive y[0], the width of the first segment, which has the
    // origin as its lower end.
    for (int v : y) {
        if (v <= before) {
            out.outcome = PointCorrection::Outcome::NotRising;
            return out;
        }
        before = v;
    }
    const auto X = [&](int i) { return static_cast<double>(x[static_cast<size_t>(i)]); };
    const auto Y = [&](int i) { return static_cast<double>(y[static_cast<size_t>(i)]); };

    if (c > y[4]) {
        // Beyond the last breakpoint: the last segment is extended to c and
        // breakpoint 4 moved so that it passes through the scaled value.
        const double T = ((X(4) - X(3)) / (Y(4) - Y(3)) * (c - Y(3)) + Y(3)) * (E + 100) / 100;
        // Multiplied in 64 bits, since a product such as 50000 x 50000 overflows a 32-bit int.
        const std::int64_t cx3 = static_cast<std::int64_t>(c) * x[3];
        const std::int64_t yx3 = static_cast<std::int64_t>(y[3]) * x[3];
        // With X 300 and 400 at Y 20000 and 25000, c = 26000 and E = 1, T is (120 + 20000) x 1.01
        // = 20321.2 and x4 is 567.7, stored as 568. With E = 0 the result is the old 400.
        const double x4 =
            ((T - Y(3)) * (Y(4) - Y(3)) + static_cast<double>(cx3) - static_cast<double>(yx3)) /
            (c - Y(3));
        out.x[4] = capped(x4);
        out.firstRow = 3;
        out.lastRow = 4;
        return out;
    }

    // Below the first breakpoint the correction is made as if at that breakpoint: f stays 0, the
    // angle comes to 0 and x[0] is simply scaled by (100 + E) / 100.
    if (c < y[0])
        c = y[0];
    // f becomes the row that ends the segment holding c; a c equal to a breakpoint belongs to the
    // segment below it.
    int f = 0;
    for (int i = 1; i <= 4; ++i)
        if (Y(i - 1) < c)
            f = i;
    const double Ya = f > 0 ? Y(f - 1) : 0.0;
    const double Xa = f > 0 ? X(f - 1) : 0.0;
    const double Yb = Y(f);
    const double Xb = X(f);
    const double D = Yb - Ya;
    // The angle runs from A2 at the lower end to A1 at the upper, so a breakpoint hit exactly
    // moves alone: X 100 and 200 at Y 5000 and 10000, with c = 10000 and E = 1, become 100 and
    // 202. In between both move, and the line joining them at c is the old value times (100 + E) /
    // 100, before rounding.
    const double A1 = atanDeg(Xa * E / (100 * D));
    const double A2 = -atanDeg(Xb * E / (100 * D));
    const double A = (A1 - A2) * (c - Ya) / D + A2;
    const double t = tanDeg(A);
    const double newXa = (100 + E) * Xa / 100 - (c - Ya) * t;
    const double newXb = (100 + E) * Xb / 100 - (c - Yb) * t;
    out.x[static_cast<size_t>(f)] = capped(newXb);
    if (f > 0) {
        out.x[static_cast<size_t>(f - 1)] = capped(newXa);
        out.firstRow = f - 1;
    } else {
        out.firstRow = 0;
    }
    out.lastRow = f;
    return out;
}

// The pressure limits are exclusive and the error limits inclusive: for a range of 20, P must stay
// below 20.2 while E may be exactly 2. A range of 0 allows nothing.
bool pointCorrectionAllowed(std::optional<double> P, std::optional<double> E, double range,
                            int polarity)
{
    if (!P || !E)
        return false;
    const double limit = range + range / 100;
    const bool inSide = polarity == 1 ? (0 < *P && *P < limit) : (-limit < *P && *P < 0);
    return inSide && *E >= -2 && *E <= 2;
}

// A gain of 10000 with errors of 0.05 and 0.15 becomes 10000 - 0.1 x 100 = 9990.
int tweakedGain(double gain, double positiveError, double negativeError)
{
    return countFromNumber(gain - (negativeError + positiveError) / 2 * 100);
}

// 12500 bits on the negative side of a range of 10 give -5, with a window from -5.2 to -4.8.
CalWindow calWindowFor(int appliedBits, int polarity, double range)
{
    const double a = polarity == 1 ? appliedBits : -appliedBits;
    CalWindow w;
    w.pressure = a / FullScaleBits * range;
    w.low = w.pressure - range / 50;
    w.high = w.pressure + range / 50;
    return w;
}

QString shortestDecimal(double value)
{
    if (!std::isfinite(value))
        return QStringLiteral("0");
    // 15 significant digits hide the last bit of a sum such as 1 - 0.05.
    QString text = QString::number(value, 'g', 15);
    // The 'g' format uses an exponent for very small and very large values. 0.00001 is written
    // again as "0.000010000000000" and trimmed to "0.00001"; the trimming stops at the point, so
    // zeros of the integer part stay.
    if (text.contains(QLatin1Char('e'))) {
        text = QString::number(value, 'f', 15);
        if (text.contains(QLatin1Char('.'))) {
            while (text.endsWith(QLatin1Char('0')))
                text.chop(1);
            if (text.endsWith(QLatin1Char('.')))
                text.chop(1);
        }
    }
    // Comes after the trimming because a tiny negative value only becomes "-0" there.
    if (text == QLatin1String("-0"))
        text = QStringLiteral("0");
    return text;
}

QString shortestDouble(double value)
{
    QString text = shortestDecimal(value);
    const QChar point = QLocale().decimalPoint().front();
    text.replace(QLatin1Char('.'), point);
    return text;
}

QString fixedDecimals(double value, int decimals)
{
    if (!std::isfinite(value))
        value = 0;
    // With 3 decimals -0.0004 becomes "-0.000": four zeros in six characters, the other two being
    // sign and point, which is what the test below looks for.
    QString text = QString::number(value, 'f', decimals);
    // A value that rounds to zero shows without its sign.
    if (text.startsWith(QLatin1Char('-')) && text.count(QLatin1Char('0')) == text.size() - 2)
        text.remove(0, 1);
    text.replace(QLatin1Char('.'), QLocale().decimalPoint().front());
    return text;
}

} // namespace Lin
