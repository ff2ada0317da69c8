#pragma once

#include "settingsmodel.h"

#include <QLocale>
#include <QString>
#include <QStringList>

#include <optional>

struct Utils;

// The editing rules of the first tab as plain functions: the limits and
// messages of the range, relay, delay and filter boxes, the unit change in
// proportion to full scale, the relay ranges and the spinner limits. The tab
// calls them with the texts of its boxes and shows what they return.
//
// Texts typed by the user are read by the locale's own number conversion
// (group separators where the locale puts them, its decimal separator), as
// the boxes show their numbers; the unit change reads the range boxes with
// ValLocal, which takes "." and "," alike. A text that is no finite number
// is no number.
namespace SettingsRules {

inline const QString TooHigh = QStringLiteral("Value too high!");
inline const QString TooLow = QStringLiteral("Value too low!");
inline const QString FilterRange = QStringLiteral("Value must be 0.0 to 60.0");
inline const QString SqrtNotAvailable = QStringLiteral("Square root scaling not available.");
inline const QString UseDisplayRange = QStringLiteral("Use Display High & Low to scale range.");

// A box's text as a number by the locale's rules; empty when it is none.
std::optional<double> localeNumber(const QString &text, const QLocale &locale = QLocale());

// What leaving a box (or re-validating it) does: the messages to show, in
// order, the box's text after each of them, and the text it is left with.
struct Leave
{
    QStringList messages;
    QStringList texts;
    QString text;

    void refuse(const QString &message, const QString &replacement)
    {
        messages << message;
        texts << replacement;
        text = replacement;
    }
};

// The range boxes dplo, dphi (limit passed: the box shows that limit) and
// dslo, dshi (the box shows its previous value again). Limits in counts, d
// the decimal places. A text that is no number is refused like a value too
// high, and the previous value comes back.
enum class RangeRefusal { ShowLimit, ShowPrevious };
Leave leaveRangeBox(const QString &text, double minCounts, double maxCounts, int decimals,
                    float previousCounts, RangeRefusal refusal, const QLocale &locale = QLocale());

// counts = the number in text x 10^d, halves to even; empty when the text
// holds no number or the counts are too large for a count.
std::optional<float> countsOfText(const QString &text, int decimals,
                                  const QLocale &locale = QLocale());

// The unit change: a range end shown in unit u0 (text read with ValLocal)
// carried to unit u1 in proportion to the two full scales, rounded, and
// clamped to +/- the new full scale. A text that is no number, or a full
// scale of zero, gives 0.
float convertRangeEnd(const Utils &utils, const QString &shownText, std::int32_t fullScale0,
                      int decimals0, std::int32_t fullScale1, const QLocale &locale = QLocale());

// The range the relay levels lie in, as 32-bit floats: the display range in
// display modes 1 and 2, the pressure range in mode 0; lo and hi are the
// values at the low and high end of the pressure span (hi < lo: falling).
struct RelayRange
{
    float lo = 0;
    float hi = 0;
    int decimals = 0;
};
RelayRange relayRange(const SettingsModel &model, const Utils &utils);

// The leave-validation of one relay level box. A rising range (hi > lo)
// clamps a value above hi to hi ("too high") and then one below lo to lo
// ("too low"); a falling or empty range clamps below hi to hi ("too low")
// and then above lo to lo ("too high"). A text that is no number fails the
// first test. Bounds are shown in their shortest single-precision form.
Leave leaveRelayLevel(const QString &text, const RelayRange &range, const QString &tooHigh,
                      const QString &tooLow, const QLocale &locale = QLocale());
// The four boxes' messages, in the order Relay1Set, Relay1Reset, Relay2Set,
// Relay2Reset: {too high, too low}.
const std::array<std::array<QString, 2>, 4> &relayMessages();

// Limits in counts of the relay level spinners: in mode 0 the smaller and
// the larger pressure end; in the scaled modes the display ends in the
// orientation of the pressure range (lower may then be above upper, and the
// spinner cannot move a level).
struct Limits
{
    float lower = 0;
    float upper = 0;
};
Limits levelSpinnerLimits(const SettingsModel &model);

// One delay box brought into 0..250: above 250 gives "250", below 0 gives
// "0", no number gives the stored delay (then checked the same way).
QString clampDelayText(const QString &text, float stored, const QLocale &locale = QLocale());

// The filter box's text as tenths of a second (not rounded) when it lies in
// 0.0..60.0; empty otherwise (also for no number).
std::optional<float> filterTenthsOfText(const QString &text, const QLocale &locale = QLocale());
// The filter shown for its tenths.
QString filterText(float tenths, const QLocale &locale = QLocale());
// One spinner step of the filter, one tenth: down while at 0.1 tenths or
// more, up while at 599.9 or less; empty at a limit. A step never leaves
// 0..600 tenths (a fraction of a tenth typed near a limit stops there).
std::optional<float> stepFilter(float tenths, int delta);

} // namespace SettingsRules
