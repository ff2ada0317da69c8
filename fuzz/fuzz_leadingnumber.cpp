// LeadingNumber and its companions on any text, against a reading of the
// rule made apart from the program's: blanks, tabs and line feeds taken out
// wherever they stand, then an optional sign, digits, at most one point and
// digits at the start, with at least one digit, converted by the C library
// (infinity for a number too large, as strtod gives it). A text without
// such a start has no number and reads 0.
//
// And the conversions of the number read: a count is it rounded half to
// even (as the C library rounds in its default mode), saturated at the int
// limits, 0 for NaN; a number written back as a plain decimal is digits
// with at most one point (no exponent) and reads back as itself.
#include "link/commands.h"
#include "link/numbers.h"

#include "fuzzsupport.h"

#include <QRegularExpression>

#include <cfenv>
#include <climits>
#include <cmath>
#include <cstdlib>

namespace {

std::optional<double> expectedNumber(const QString &text)
{
    QString t = text;
    t.remove(QLatin1Char(' '));
    t.remove(QLatin1Char('\t'));
    t.remove(QLatin1Char('\n'));
    static const QRegularExpression start(QStringLiteral("^([+-]?)([0-9]*)(\\.([0-9]*))?"));
    const QRegularExpressionMatch m = start.match(t);
    const QString whole = m.captured(2);
    const QString fraction = m.captured(4);
    if (whole.isEmpty() && fraction.isEmpty())
        return std::nullopt;
    const QByteArray number =
        (m.captured(1) == QLatin1String("-") ? QByteArray("-") : QByteArray()) +
        (whole.isEmpty() ? QByteArray("0") : whole.toLatin1()) + '.' + fraction.toLatin1() + '0';
    return std::strtod(number.constData(), nullptr);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString text = inputLatin1(data, size);
    const std::optional<double> any = leadingNumberIfAny(text);
    const std::optional<double> expected = expectedNumber(text);
    check(any.has_value() == expected.has_value());
    check(!any || *any == *expected);
    check(any || LeadingNumber(text) == 0.0);
    // The first six characters, as a value reply is read.
    check(leadingNumberIfAny(QStringView(text).left(6)) == expectedNumber(text.left(6)));

    const double v = LeadingNumber(text);
    const int count = countFromNumber(v);
    if (v >= static_cast<double>(INT_MAX))
        check(count == INT_MAX);
    else if (v <= static_cast<double>(INT_MIN))
        check(count == INT_MIN);
    else
        check(count == static_cast<int>(std::nearbyint(v)));

    if (std::isfinite(v)) {
        static const QRegularExpression plain(QStringLiteral("^-?[0-9]+(\\.[0-9]+)?$"));
        const QString written = Commands::plainNumber(v);
        check(plain.match(written).hasMatch());
        check(LeadingNumber(written) == v);
    }
    countsFromValue(v, static_cast<int>(size % 6));
    return 0;
}
