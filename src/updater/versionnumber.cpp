/*
 * Turns a version text into one number by cutting it at the first three dots, checking each part
 * and summing in steps of 100.
 */
#include "versionnumber.h"

#include <QStringList>

#include <cmath>

namespace {

bool allDigits(QStringView part)
{
    if (part.isEmpty())
        return false;
    for (QChar c : part)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

// A part as a number: digits, and for the fourth part an optional fraction.
std::optional<double> partValue(QStringView part, bool mayHaveFraction)
{
    const qsizetype dot = part.indexOf(QLatin1Char('.'));
    if (dot >= 0) {
        if (!mayHaveFraction || !allDigits(part.left(dot)) || !allDigits(part.mid(dot + 1)))
            return std::nullopt;
    } else if (!allDigits(part)) {
        return std::nullopt;
    }
    bool ok = false;
    const double v = part.toDouble(&ok);
    // A part with hundreds of digits is too large for a double and ends here.
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

} // namespace

std::optional<double> VersionNumber(const QString &text)
{
    const QStringView t(text);
    QList<QStringView> parts;
    qsizetype from = 0;
    while (parts.size() < 3) {
        const qsizetype dot = t.indexOf(QLatin1Char('.'), from);
        if (dot < 0)
            return std::nullopt; // fewer than four parts
        parts.append(t.mid(from, dot - from));
        from = dot + 1;
    }
    parts.append(t.mid(from));

    double number = 0;
    for (int i = 0; i < 4; ++i) {
        const std::optional<double> v = partValue(parts.at(i), i == 3);
        if (!v)
            return std::nullopt;
        // For "4.8.0.4.5" the number grows from 4 to 408, 40800 and 4080004.5.
        number = number * 100 + *v;
    }
    if (!std::isfinite(number))
        return std::nullopt;
    return number;
}
