/*
 * Checks and converts what is typed into the setting boxes, and works out the limits for relay
 * levels and spinners. The functions take the model and Utils as read-only input and return their
 * result, so storing a value, marking it and showing a message is left to the caller. The leave
 * functions return the text to show together with the refusals, and they check a replaced text
 * again because the replacement can itself break the other limit.
 */
#include "settingsrules.h"

#include "link/numbers.h"
#include "link/utils.h"

#include <cmath>

namespace SettingsRules {

// Besides text that is not a number, this refuses infinity and NaN, so callers can compare and
// scale the result without testing for them.
std::optional<double> localeNumber(const QString &text, const QLocale &locale)
{
    bool ok = false;
    const double v = locale.toDouble(text.trimmed(), &ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

// The limits come in counts and are scaled to the shown value: 10000 counts with two decimals
// allow up to 100, so "150" is refused as too high. The box then gets either the limit or the
// previous value, depending on the refusal mode.
Leave leaveRangeBox(const QString &text, double minCounts, double maxCounts, int decimals,
                    float previousCounts, RangeRefusal refusal, const QLocale &locale)
{
    Leave out{{}, {}, text};
    const double scale = std::pow(10.0, decimals);
    const auto limitText = [&](double counts) {
        return refusal == RangeRefusal::ShowLimit
                   ? countsToText(toSingleField(counts), decimals, locale)
                   : countsToText(previousCounts, decimals, locale);
    };
    std::optional<double> v = localeNumber(out.text, locale);
    if (!v) {
        // Refused like a value too high, with the previous value back.
        out.refuse(TooHigh, countsToText(previousCounts, decimals, locale));
        v = localeNumber(out.text, locale);
    } else if (*v > maxCounts / scale) {
        out.refuse(TooHigh, limitText(maxCounts));
        v = localeNumber(out.text, locale);
    }
    // Not an else branch: a previous value put back above can lie below the lower limit, and then
    // both refusals are recorded.
    if (v && *v < minCounts / scale) {
        out.refuse(TooLow, limitText(minCounts));
    }
    return out;
}

// Turns "12.34" with two decimals into 1234 counts. The result is empty if the text is no number
// or countsFromValue gives no result.
std::optional<float> countsOfText(const QString &text, int decimals, const QLocale &locale)
{
    const std::optional<double> v = localeNumber(text, locale);
    if (!v)
        return std::nullopt;
    const std::optional<int> counts = countsFromValue(*v, decimals);
    if (!counts)
        return std::nullopt;
    return static_cast<float>(*counts);
}

// Keeps a range end at the same fraction of full scale when the unit changes. For example 50
// shown, with a full scale of 1000 counts at one decimal, is half of 100; with a new full scale of
// 14504 it becomes 7252 counts. An unreadable text or a full scale of 0 gives 0.
float convertRangeEnd(const Utils &utils, const QString &shownText, std::int32_t fullScale0,
                      int decimals0, std::int32_t fullScale1, const QLocale &locale)
{
    const std::optional<double> shown = ValLocal(utils, shownText, locale);
    const double fs0 = static_cast<double>(fullScale0) / std::pow(10.0, decimals0);
    double ratio = 0;
    if (shown && fs0 != 0)
        ratio = *shown / fs0;
    if (!std::isfinite(ratio))
        ratio = 0;
    double counts = roundHalfEven(ratio * static_cast<double>(fullScale1));
    const double limit = static_cast<double>(fullScale1);
    // A text beyond the old full scale is held to the new one, with its sign kept.
    if (std::fabs(counts) > limit)
        counts = std::copysign(limit, counts);
    return toSingleField(counts);
}

// The bounds are shown values, not counts. They are not sorted: lo may be above hi for a reversed
// range, which leaveRelayLevel handles.
RelayRange relayRange(const SettingsModel &m, const Utils &utils)
{
    RelayRange r;
    r.decimals = relayDecimals(m, utils);
    const double scale = std::pow(10.0, r.decimals);
    if (m.DisplayMode != 0) {
        r.lo = toSingleField(m.DispLoCounts / scale);
        r.hi = toSingleField(m.DispHiCounts / scale);
    } else {
        r.lo = toSingleField(m.DpLoCounts / scale);
        r.hi = toSingleField(m.DpHiCounts / scale);
    }
    return r;
}

Leave leaveRelayLevel(const QString &text, const RelayRange &range, const QString &tooHigh,
                      const QString &tooLow, const QLocale &locale)
{
    Leave out{{}, {}, text};
    // Compared in single precision, as the bounds are: typing a bound itself
    // ("0.3" against 0.3f) is within the range.
    const auto value = [&]() -> std::optional<float> {
        const std::optional<double> v = localeNumber(out.text, locale);
        if (!v)
            return std::nullopt;
        return toSingleField(*v);
    };
    // The replacement texts are in shortest form, which reads back as the same single-precision
    // bound and so passes the second check.
    const QString hiText = shortestText(range.hi, locale);
    const QString loText = shortestText(range.lo, locale);
    if (range.hi > range.lo) {
        std::optional<float> v = value();
        if (!v || *v > range.hi) {
            out.refuse(tooHigh, hiText);
        }
        v = value();
        if (v && *v < range.lo) {
            out.refuse(tooLow, loText);
        }
    } else {
        // Reversed or empty range: hi is the lower limit here and lo the upper. With lo 100 and hi
        // 0, "120" is too high and becomes 100. A text that is no number gets the hi bound, as in
        // the other branch.
        std::optional<float> v = value();
        if (!v || *v < range.hi) {
            out.refuse(tooLow, hiText);
        }
        v = value();
        if (v && *v > range.lo) {
            out.refuse(tooHigh, loText);
        }
    }
    return out;
}

// Rows run relay 1 set, relay 1 reset, relay 2 set, relay 2 reset; in each pair "too high" comes
// first. Callers index by this order.
const std::array<std::array<QString, 2>, 4> &relayMessages()
{
    static const std::array<std::array<QString, 2>, 4> texts{{
        {QStringLiteral("Relay 1 Set value too high!"),
         QStringLiteral("Relay 1 Set value too low!")},
        {QStringLiteral("Relay 1 Reset value too high!"),
         QStringLiteral("Relay 1 Reset value too low!")},
        {QStringLiteral("Relay 2 Set value too high!"),
         QStringLiteral("Relay 2 Set value too low!")},
        {QStringLiteral("Relay 2 Reset value too high!"),
         QStringLiteral("Relay 2 Reset value too low!")},
    }};
    return texts;
}

Limits levelSpinnerLimits(const SettingsModel &m)
{
    // Sorted, so a reversed pressure range of 1000 to 0 counts still gives 0 to 1000.
    if (m.DisplayMode == 0)
        return {std::min(m.DpLoCounts, m.DpHiCounts), std::max(m.DpLoCounts, m.DpHiCounts)};
    if (m.DpHiCounts > m.DpLoCounts)
        return {m.DispLoCounts, m.DispHiCounts};
    return {m.DispHiCounts, m.DispLoCounts};
}

QString clampDelayText(const QString &text, float stored, const QLocale &locale)
{
    QString out = text;
    // The second pass is only for the stored delay that replaces an unreadable text, so it is
    // limited to 0 to 250 too.
    for (int pass = 0; pass < 2; ++pass) {
        const std::optional<double> v = localeNumber(out, locale);
        if (!v) {
            // No number: the stored delay, checked the same way.
            out = shortestText(stored, locale);
            continue;
        }
        if (*v > 250)
            out = QStringLiteral("250");
        if (*v < 0)
            out = QStringLiteral("0");
        return out;
    }
    return QStringLiteral("0"); // the stored delay was no number either
}

// Accepts 0 to 60 and returns tenths without rounding to whole ones: "2.5" gives 25 and "2.55"
// gives 25.5.
std::optional<float> filterTenthsOfText(const QString &text, const QLocale &locale)
{
    const std::optional<double> v = localeNumber(text, locale);
    if (!v || *v > 600 * 0.1 || *v < 0 * 0.1)
        return std::nullopt;
    return toSingleField(*v * 10);
}

QString filterText(float tenths, const QLocale &locale)
{
    // Narrowing to single precision removes the error of the multiplication: 3 tenths are
    // 0.30000000000000004 in double precision but show as 0.3.
    return shortestText(toSingleField(static_cast<double>(tenths) * 0.1), locale);
}

// Moves by one tenth, whatever the size of delta, and stops at 0 and 600: 599.5 goes up to 600. An
// empty result means no change, either at the end of the range or for a delta of 0.
std::optional<float> stepFilter(float tenths, int delta)
{
    if (delta < 0 && tenths >= 0.1f)
        return std::max(0.0f, tenths - 1);
    if (delta > 0 && tenths <= 599.9f)
        return std::min(600.0f, tenths + 1);
    return std::nullopt;
}

} // namespace SettingsRules
