#pragma once

#include "tolerance.h"

#include <QList>
#include <QString>

#include <optional>

// The arithmetic of a verification run, as plain functions: where a test
// point lies in the calibrated span, what the display and the analogue
// output should show for an applied pressure, the errors in % of span, the
// tolerance limits at a point, the expanded uncertainty and the verdict by
// the decision rule.
//
// Every error, limit and uncertainty here is in % of a span: a reading's in
// % of the span its display covers (for a display in engineering units the
// calibrated span itself), an output's in % of the output's span. A limit
// and an uncertainty found for the pressure span hold unchanged for the
// display and the output, which cover the same span.
namespace Grading {

// The calibrated span: the pressure range low..high of the instrument, in
// its unit. A falling span (high below low) is allowed; 0 % is always low.
struct Span
{
    double low = 0;
    double high = 0;
    QString unit;

    double width() const { return high - low; }
    // The value at pct % of the span.
    double at(double pct) const { return low + pct / 100 * width(); }
    // Where value lies: 0 at low, 1 at high.
    double fractionOf(double value) const { return (value - low) / width(); }
    // A difference in the span's unit as % of the span (its magnitude).
    double percentOf(double difference) const;
    bool usable() const;
};

// What a display or an output shows over the span: low at 0 %, high at
// 100 %, in between linear or following the square-root law (the value at
// fraction f is low + (high - low) x sqrt(f); nothing below low).
struct Scale
{
    double low = 0;
    double high = 0;
    bool squareRoot = false;

    double at(double fraction) const;
    double width() const { return high - low; }
    // A difference as % of the scale's span (its magnitude).
    double percentOf(double difference) const;
};

// An error in % of the scale's span: positive when value stands above ideal.
double errorPercent(double value, double ideal, const Scale &scale);

// The limits at one point, in % of span, both magnitudes: a positive error
// may reach above, a negative one below.
struct Limits
{
    double above = 0;
    double below = 0;
};
// A % of span limit as it stands, a % of reading one taken of the applied
// value (so it is 0 at an applied 0), an absolute one (in the span's unit)
// as its share of the span.
double limitPercent(const Tolerances::Limit &limit, const Span &span, double applied);
Limits limitsAt(const Tolerances::Tolerance &tolerance, const Span &span, double applied);

enum class Verdict {
    None, // no verdict: no readings (skipped, aborted)
    Pass,
    ConditionalPass,
    ConditionalFail,
    Fail,
};
// "pass", "conditional pass", "conditional fail", "fail"; "" for None.
QString verdictText(Verdict verdict);
// The worse of two verdicts (None counts as no verdict: the other one).
Verdict worse(Verdict a, Verdict b);

enum class DecisionRule {
    SimpleAcceptance, // within the limits passes
    GuardBand,        // guard band w = U (ILAC-G8)
};
QString decisionRuleKey(DecisionRule rule); // "simple", "guard_band"
std::optional<DecisionRule> decisionRuleFromKey(const QString &key);
// The rule in words, for the certificate.
QString decisionRuleWords(DecisionRule rule);

// An error on the limit itself counts as within it. Values closer to a
// limit than this (in % of span) count as on it, so that an error shown as
// 0.2500 against 0.25 passes whatever the last bit of the arithmetic says.
inline constexpr double OnLimit = 1e-9;

// The verdict of one error against its limits, u the expanded uncertainty:
// simple acceptance passes within the limits and fails outside them; with
// the guard band an error more than u inside the limits passes, one more
// than u outside them fails, one within u inside a limit is a conditional
// pass and one within u outside it a conditional fail.
Verdict decide(double error, const Limits &limits, double u, DecisionRule rule);

// The standard uncertainties of one point, each in % of span.
struct Budget
{
    double referenceAccuracy = 0; // the reference's stated accuracy a (half-width)
    double meterAccuracy = 0;     // the multimeter's (outputs only)
    double resolution = 0;        // the instrument's resolution r (readings only)
    double spreadOfMean = 0;      // standard deviation of the mean of the errors
};
// U (k = 2) = 2 sqrt((a_ref/sqrt3)^2 + (a_meter/sqrt3)^2 + (r/sqrt12)^2 + s_mean^2).
double expandedUncertainty(const Budget &budget);
inline constexpr double CoverageFactor = 2.0;

// A reference's stated accuracy a at one reading, in the reference's unit:
// % of its full scale, % of the reading (its magnitude), or absolute.
double accuracyAt(const Tolerances::Accuracy &accuracy, double fullScale, double reading);

double mean(const QList<double> &values);
// The sample standard deviation (n - 1); 0 for fewer than two values.
double standardDeviation(const QList<double> &values);
// The standard deviation of the mean: s / sqrt(n); 0 for fewer than two.
double standardDeviationOfMean(const QList<double> &values);

// One measured error of a run for the hysteresis: the target (% of span),
// whether it was reached going up, and the error (% of span).
struct DirectedError
{
    double targetPct = 0;
    bool up = true;
    double error = 0;
};
// |error going up - error going down| at each target measured both ways,
// in target order; the run's hysteresis is the largest of them (empty when
// no target was measured both ways).
struct Hysteresis
{
    double targetPct = 0;
    double value = 0;
};
QList<Hysteresis> hysteresisAt(const QList<DirectedError> &errors);
std::optional<double> largestHysteresis(const QList<DirectedError> &errors);

} // namespace Grading
