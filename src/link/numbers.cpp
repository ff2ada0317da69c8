/*
 * Converts between text, doubles and whole instrument counts, in both directions. Reply text is
 * filtered by leadingNumberIfAny, and countFromNumber can turn the result into an int. User text
 * goes through ValLocal and then countsFromValue, while countsToText leads back to display text
 * through shortestText. The functions keep no state of their own, but ValLocal depends on
 * Utils::DecimalComma agreeing with the locale it is given: otherwise it swaps in the separator
 * that the locale does not use.
 */
#include "numbers.h"

#include "utils.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <limits>
#include <string>
#include <string_view>
#include <system_error>

namespace {

bool skipped(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n');
}

// QChar::isDigit would also accept digits of other scripts, which the narrowing to char in
// leadingNumberIfAny would turn into wrong characters.
bool asciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

} // namespace

std::optional<double> leadingNumberIfAny(QStringView text)
{
    // Gather the characters of the number, without the skipped ones, into a
    // plain ASCII text and let from_chars (locale-free) convert it.
    std::string number;
    bool signSeen = false;
    bool pointSeen = false;
    bool digitSeen = false;
    for (const QChar c : text) {
        if (skipped(c))
            continue;
        if (asciiDigit(c)) {
            number += static_cast<char>(c.unicode());
            digitSeen = true;
        } else if (c == QLatin1Char('.') && !pointSeen) {
            number += '.';
            pointSeen = true;
        } else if ((c == QLatin1Char('-') || c == QLatin1Char('+')) && !signSeen && !pointSeen &&
                   !digitSeen) {
            // from_chars accepts a leading minus but no plus, so a plus is noted in signSeen and
            // left out of the text.
            if (c == QLatin1Char('-'))
                number += '-';
            signSeen = true;
        } else {
            break;
        }
    }
    // Past this check number holds at least one digit, which the back() and front() calls below
    // need. "-." ends here.
    if (!digitSeen)
        return std::nullopt;
    if (number.back() == '.')
        number.pop_back(); // "12." is 12
    double value = 0;
    const char *first = number.data();
    const char *last = first + number.size();
    const auto [ptr, ec] = std::from_chars(first, last, value, std::chars_format::fixed);
    // On this error from_chars leaves value untouched, so the sign and the size are worked out
    // from the text itself.
    if (ec == std::errc::result_out_of_range) {
        // A digit string too long for a double: a huge one (a digit other
        // than 0 before the point) reads as infinity rather than a wrong
        // finite value; a tiny one (hundreds of zeros after the point) as
        // zero, the nearest double.
        const bool negative = number.front() == '-';
        // Without a point find gives npos, and min turns that into the full length.
        const std::string_view whole(number.data(), std::min(number.find('.'), number.size()));
        const bool huge = whole.find_first_of("123456789") != std::string_view::npos;
        return huge ? (negative ? -HUGE_VAL : HUGE_VAL) : (negative ? -0.0 : 0.0);
    }
    if (ec != std::errc() || ptr != last)
        return 0.0; // cannot happen for the texts built above
    return value;
}

double LeadingNumber(QStringView text)
{
    return leadingNumberIfAny(text).value_or(0.0);
}

bool decimalCommaFor(const QLocale &locale)
{
    bool ok = false;
    const double v = locale.toDouble(QStringLiteral("1.2"), &ok);
    return !ok || v == 12.0;
}

std::optional<double> ValLocal(const Utils &utils, const QString &text, const QLocale &locale)
{
    QString t = text.trimmed();
    if (utils.DecimalComma)
        t.replace(QLatin1Char('.'), QLatin1Char(','));
    else
        t.replace(QLatin1Char(','), QLatin1Char('.'));
    QLocale strict = locale;
    // Set on a copy, so the caller's other number options still apply.
    strict.setNumberOptions(locale.numberOptions() | QLocale::RejectGroupSeparator);
    bool ok = false;
    const double v = strict.toDouble(t, &ok);
    // QLocale reads "inf" and "nan" as valid numbers, so ok alone does not keep them out.
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

double roundHalfEven(double x)
{
    if (!std::isfinite(x))
        return x;
    const double lower = std::floor(x);
    const double diff = x - lower;
    if (diff < 0.5)
        return lower;
    if (diff > 0.5)
        return lower + 1.0;
    // Reached only on an exact half. For -2.5 lower is -3, which is odd, so the result is -2.
    return std::fmod(lower, 2.0) == 0.0 ? lower : lower + 1.0;
}

int countFromNumber(double x)
{
    if (std::isnan(x))
        return 0;
    const double r = roundHalfEven(x);
    // The limits are tested before the cast, because converting a double outside the int range is
    // undefined. Infinities pass through roundHalfEven unchanged and are caught here too.
    if (r >= static_cast<double>(INT_MAX))
        return INT_MAX;
    if (r <= static_cast<double>(INT_MIN))
        return INT_MIN;
    return static_cast<int>(r);
}

std::optional<int> countsFromValue(double value, int decimals)
{
    if (!std::isfinite(value))
        return std::nullopt;
    if (value == 0.0)
        return 0;
    // The shortest digits that read back as value, in the form
    // "[-]d.ddddde[+-]xx": these are the digits the user typed.
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    if (res.ec != std::errc())
        return std::nullopt;
    const std::string text(buf, res.ptr);
    const bool negative = text.front() == '-';
    const std::size_t e = text.find('e');
    std::string digits;
    for (std::size_t i = negative ? 1 : 0; i < e; ++i)
        if (text[i] != '.')
            digits += text[i];
    // For 2.345 at 2 decimals the text is "2.345e+00": digits is "2345", exponent 0 and point 3.
    // The loop makes whole 234, and the dropped 5 is a tie that stays at the even 234.
    const long long exponent = std::stoll(text.substr(e + 1));
    // value = 0.digits x 10^point, counted in digits from the left.
    const long long point = exponent + 1 + decimals;
    // This also bounds the loop below to ten digits, so whole cannot overflow.
    if (point > 10)
        return std::nullopt; // at least 10^10 counts: no int holds it
    long long whole = 0;
    std::size_t i = 0;
    // Places beyond the last digit are filled with zeros: 5 at 2 decimals has the single digit "5"
    // and point 3, giving 500.
    for (; static_cast<long long>(i) < point; ++i)
        whole = whole * 10 + (i < digits.size() ? digits[i] - '0' : 0);
    // The first dropped digit decides; on a 5 the rest tells a tie.
    bool up = false;
    // A negative point means less than a tenth of a count, which rounds to 0; without the test,
    // digits[0] would be taken for the first dropped digit. At point 0 it really is that digit: at
    // 2 decimals, 0.006 gives 1 and the tie 0.005 gives 0.
    if (point >= 0 && i < digits.size()) {
        const int first = digits[i] - '0';
        bool restNonZero = false;
        for (std::size_t j = i + 1; j < digits.size(); ++j)
            restNonZero = restNonZero || digits[j] != '0';
        up = first > 5 || (first == 5 && (restNonZero || whole % 2 != 0));
    }
    if (up)
        ++whole;
    if (negative)
        whole = -whole;
    // Checked after rounding and with the sign applied, so a carry past INT_MAX is refused while
    // INT_MIN itself is still accepted.
    if (whole > INT_MAX || whole < INT_MIN)
        return std::nullopt;
    return static_cast<int>(whole);
}

std::optional<int> countsFromText(const Utils &utils, const QString &text, int decimals,
                                  const QLocale &locale)
{
    const std::optional<double> v = ValLocal(utils, text, locale);
    if (!v)
        return std::nullopt;
    return countsFromValue(*v, decimals);
}

QString shortestText(float value, const QLocale &locale)
{
    if (!std::isfinite(value))
        return locale.toString(static_cast<double>(value));
    if (value == 0.0f)
        value = 0.0f; // no "-0"
    // Enough for a float in fixed form, which needs about 50 characters at most; a double could
    // need hundreds.
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
    if (res.ec != std::errc())
        return QString();
    QString out;
    // Only the point and the minus are localized; digits stay ASCII and no group separators are
    // added.
    for (const char *p = buf; p != res.ptr; ++p) {
        if (*p == '.')
            out += locale.decimalPoint();
        else if (*p == '-')
            out += locale.negativeSign();
        else
            out += QLatin1Char(*p);
    }
    return out;
}

QString countsToText(double counts, int decimals, const QLocale &locale)
{
    const double shown = counts / std::pow(10.0, decimals);
    // Tested before the clamp, which cannot order a NaN.
    if (std::isnan(shown))
        return shortestText(0.0f, locale);
    constexpr double most = std::numeric_limits<float>::max();
    // Clamping comes before the narrowing, since a double beyond the float range has no defined
    // conversion; infinities become the largest float. 155 counts at 1 decimal show "15.5" where
    // the point is the separator.
    return shortestText(static_cast<float>(std::clamp(shown, -most, most)), locale);
}
