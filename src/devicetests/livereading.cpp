/*
 * Turns a raw reply into display text, and that text into a number and its count of decimals. The
 * functions keep no state, and readingDecimals() counts only in text that readingValue() accepts.
 */
#include "livereading.h"

QString withReadingBlank(const QString &buffer)
{
    if (buffer.isEmpty() || buffer.front() == QLatin1Char('-'))
        return buffer;
    return QLatin1Char(' ') + buffer;
}

QString displayTextOf(const QString &reading)
{
    if (reading.endsWith(QLatin1Char('\r')))
        return reading.left(reading.size() - 1);
    return reading;
}

std::optional<double> readingValue(QStringView reading)
{
    const QStringView t = reading.trimmed();
    qsizetype i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == QLatin1Char('-') || t[i] == QLatin1Char('+'))) {
        negative = t[i] == QLatin1Char('-');
        ++i;
    }
    // At most a display's worth of digits: a longer text is no reading.
    constexpr int kMaxDigits = 12;
    double whole = 0;
    double scale = 1;
    int digits = 0;
    bool point = false;
    for (; i < t.size(); ++i) {
        const QChar c = t[i];
        if (c == QLatin1Char('.') && !point) {
            point = true;
        } else if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            if (++digits > kMaxDigits)
                return std::nullopt;
            // Digits are gathered as a whole number and divided once at the end: "12.34" gives
            // 1234 and a scale of 100. Twelve digits fit a double exactly, so only the division
            // rounds.
            whole = whole * 10 + (c.unicode() - '0');
            if (point)
                scale *= 10;
        } else {
            return std::nullopt;
        }
    }
    // Empty text, a lone sign or a lone point ends here.
    if (digits == 0)
        return std::nullopt;
    const double v = whole / scale;
    return negative ? -v : v;
}

int readingDecimals(QStringView reading)
{
    if (!readingValue(reading))
        return 0;
    const QStringView t = reading.trimmed();
    const qsizetype point = t.indexOf(QLatin1Char('.'));
    // "-1.250" has six characters with the point at index 2, which gives 3.
    return point < 0 ? 0 : static_cast<int>(t.size() - point - 1);
}
