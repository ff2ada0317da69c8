#pragma once

#include <QString>
#include <QStringView>

#include <optional>

// The texts a technician types for a verification: the tolerance of the
// instrument under test and the stated accuracy of a reference, and the
// plain decimal numbers in them.
//
// Tolerance:  "0.25%span", "0.5%reading", "2Pa" (an absolute value in the
//             instrument's unit), each optionally "+-"/"±" signed, or two
//             limits "+0.3%span/-0.2%span" when the limit above (reading too
//             high) differs from the one below.
// Accuracy:   "0.01%FS", "0.02%reading", or an absolute value "0.05" with or
//             without its unit ("0.05Pa", "0.002mA").
// Letters are taken in either case and blanks between the parts are
// allowed. A number is digits with at most one decimal point ("." or ","),
// no sign inside a limit, no exponent, no group separators.
namespace Tolerances {

// A decimal number as above, with an optional leading "-" (the whole text,
// blanks around it allowed); empty for anything else or a value that is not
// finite.
std::optional<double> parseDecimal(QStringView text);
// The shortest text that parseDecimal reads back as the same value, "." as
// the decimal point, never in exponent form.
QString decimalText(double value);

// One limit of a tolerance: how its value is meant.
enum class Kind {
    PercentSpan,    // % of the calibrated span
    PercentReading, // % of the applied value
    Absolute,       // in the instrument's unit
};

struct Limit
{
    double value = 0; // never negative
    Kind kind = Kind::PercentSpan;
    QString unit; // Absolute only: the unit as written ("Pa", "mm H2O")

    bool operator==(const Limit &) const = default;
};

// How far a reading may stand above and below the value it should show.
struct Tolerance
{
    Limit above;
    Limit below;

    bool symmetric() const { return above == below; }
    bool operator==(const Tolerance &) const = default;
};

std::optional<Limit> parseLimit(QStringView text);
std::optional<Tolerance> parseTolerance(QStringView text);
// "0.25%span", "+0.3%span/-0.2%span", "2Pa": what parseTolerance reads back.
QString limitText(const Limit &limit);
QString toleranceText(const Tolerance &tolerance);
// "%span", "%reading" or the unit: the kind as the JSON record gives it.
QString kindText(const Limit &limit);

// The stated accuracy of a reference.
struct Accuracy
{
    enum class Kind {
        PercentFullScale, // % of the reference's full scale
        PercentReading,   // % of its reading
        Absolute,         // in its own unit
    };
    double value = 0; // never negative
    Kind kind = Kind::Absolute;
    QString unit; // Absolute only, as written; empty: the reference's unit

    bool operator==(const Accuracy &) const = default;
};

std::optional<Accuracy> parseAccuracy(QStringView text);
// "0.01%FS", "0.02%reading", "0.05Pa" / "0.05": what parseAccuracy reads back.
QString accuracyText(const Accuracy &accuracy);

} // namespace Tolerances
