/*
 * Turns a point plan into the ordered test points, checks plans and setups before a run, and
 * reduces graded points to a verdict and a hysteresis figure. The checks nest: setupProblem ends
 * in settingsProblem, which starts with planProblem, and each gives back the first problem it
 * meets as a sentence, or nothing when the input can be used. testPoints, verdictOfPoints and
 * hysteresisOf check no ranges themselves, so a plan has to pass the checks before its points are
 * made. A Record stores no verdict of its own: it is looked up on request from the pass that
 * stands for the whole run.
 */
#include "verificationrecord.h"

#include <algorithm>
#include <cmath>

namespace Verification {

namespace {

bool finite(double v)
{
    return std::isfinite(v);
}

QString number(double v)
{
    return Tolerances::decimalText(v);
}

} // namespace

QString directionKey(Direction direction)
{
    return direction == Direction::Up ? QStringLiteral("up") : QStringLiteral("down");
}

// A count out of range gives an empty list, which planProblem then refuses. The lower limit of 2
// also keeps the divisor count - 1 from being 0.
QList<double> evenTargets(int count)
{
    QList<double> out;
    if (count < MinTargets || count > MaxTargets)
        return out;
    // Multiplying before dividing makes the last target exactly 100; a rounded step times i could
    // land just above it, and planProblem would refuse that. Count 5 gives 0, 25, 50, 75, 100.
    for (int i = 0; i < count; ++i)
        out << 100.0 * i / (count - 1);
    return out;
}

std::optional<QString> planProblem(const PointPlan &plan)
{
    const auto n = plan.targetsPct.size();
    if (n < MinTargets || n > MaxTargets)
        return QStringLiteral("A run takes %1 to %2 test points, not %3.")
            .arg(MinTargets)
            .arg(MaxTargets)
            .arg(n);
    for (qsizetype i = 0; i < n; ++i) {
        const double t = plan.targetsPct.at(i);
        // NaN compares false with both bounds, so it takes the finite test to catch it.
        if (!finite(t) || t < 0 || t > 100)
            return QStringLiteral("A test point lies from 0 to 100 % of the span, not at %1 %.")
                .arg(number(t));
        // Equal neighbours are refused too, so 0, 50, 50, 100 does not pass. testPoints relies on
        // the order, since it turns round at the last target.
        if (i > 0 && t <= plan.targetsPct.at(i - 1))
            return QStringLiteral("The test points must rise, each once.");
    }
    return std::nullopt;
}

// The index runs on through the turn. Targets 0, 50, 100 give points 1 to 5 at 0, 50, 100, 50, 0,
// the last two marked Down.
QList<TestPoint> testPoints(const PointPlan &plan)
{
    QList<TestPoint> out;
    int index = 0;
    for (double t : plan.targetsPct)
        out << TestPoint{++index, t, Direction::Up};
    if (plan.upAndDown) {
        for (qsizetype i = plan.targetsPct.size() - 2; i >= 0; --i)
            out << TestPoint{++index, plan.targetsPct.at(i), Direction::Down};
    }
    return out;
}

std::optional<QString> settingsProblem(const Settings &s)
{
    if (const std::optional<QString> p = planProblem(s.plan))
        return p;
    if (!finite(s.stableBandPctSpan) || s.stableBandPctSpan <= 0)
        return QStringLiteral("The stability band must be above 0 % of span.");
    if (!finite(s.stableSeconds) || s.stableSeconds < 0)
        return QStringLiteral("The stability time cannot be negative.");
    if (!finite(s.targetWindowPctSpan) || s.targetWindowPctSpan <= 0)
        return QStringLiteral("The window around a target must be above 0 % of span.");
    if (s.readingsPerPoint < 1 || s.readingsPerPoint > MaxReadingsPerPoint)
        return QStringLiteral("A point takes 1 to %1 readings.").arg(MaxReadingsPerPoint);
    // A sampleSeconds of 0 is let through, as readings may follow one another directly.
    // pollSeconds must be above 0, because the run's retry loops pause that long and would
    // otherwise spin.
    if (!finite(s.sampleSeconds) || s.sampleSeconds < 0 || !finite(s.pollSeconds) ||
        s.pollSeconds <= 0)
        return QStringLiteral("The pauses between readings must be above 0 s.");
    // The first failed reading has waited 0 s, so a limit of 0 would abort the run on it.
    if (!finite(s.faultLimitSeconds) || s.faultLimitSeconds <= 0)
        return QStringLiteral("The time allowed without a reading must be above 0 s.");
    return std::nullopt;
}

std::optional<QString> setupProblem(const RunSetup &s)
{
    if (!s.span.usable())
        return QStringLiteral("The instrument's range is not known (read its settings first).");
    // Errors are taken in % of this scale's span, so a width of 0 is refused. A falling scale
    // passes, and so does a resolution of 0.
    if (!finite(s.display.scale.low) || !finite(s.display.scale.high) ||
        s.display.scale.width() == 0 || !finite(s.display.resolution) || s.display.resolution < 0)
        return QStringLiteral("The instrument's display range is not known.");
    if (s.output) {
        const Grading::Scale &o = s.output->scale;
        if (!finite(o.low) || !finite(o.high) || o.width() == 0)
            return QStringLiteral("The output range is not known.");
        if (s.output->unit != QLatin1String("mA") && s.output->unit != QLatin1String("V"))
            return QStringLiteral("The output is measured in mA or V.");
        if (s.meterSerial.isEmpty())
            return QStringLiteral("The multimeter on the output needs its serial number.");
    }
    // The factor multiplies each reference reading: 0 would turn every pressure into 0, a negative
    // one would flip its sign.
    if (!finite(s.referenceToSpan) || s.referenceToSpan <= 0)
        return QStringLiteral("The reference's unit cannot be converted to the instrument's.");
    if (s.referenceSerial.isEmpty())
        return QStringLiteral("The pressure reference needs its serial number.");
    for (const Tolerances::Limit *l : {&s.tolerance.above, &s.tolerance.below}) {
        if (!finite(l->value) || l->value < 0)
            return QStringLiteral("The tolerance cannot be negative.");
        // Limits are not converted between units, so an absolute one must already be in the span's
        // unit.
        if (l->kind == Tolerances::Kind::Absolute && l->unit != s.span.unit)
            return QStringLiteral("The tolerance %1 is not in the instrument's unit (%2).")
                .arg(Tolerances::toleranceText(s.tolerance), s.span.unit);
    }
    return settingsProblem(s.settings);
}

QString methodWords(const RunSetup &s)
{
    // A blank text counts as none; any other is given back as entered, outer spaces included.
    if (!s.method.trimmed().isEmpty())
        return s.method;
    QStringList targets;
    for (double t : s.settings.plan.targetsPct)
        targets << number(t);
    QString words =
        QStringLiteral("Comparison with a pressure reference at %1 % of the calibrated span, %2. "
                       "At each point the applied pressure was held within %3 % of span for "
                       "%4 s, then %5 readings of the reference and of the instrument's display")
            .arg(targets.join(QStringLiteral(", ")),
                 s.settings.plan.upAndDown ? QStringLiteral("rising and falling")
                                           : QStringLiteral("rising"),
                 number(s.settings.stableBandPctSpan), number(s.settings.stableSeconds))
            .arg(s.settings.readingsPerPoint);
    if (s.output)
        words += QStringLiteral(" and of the analogue output (by multimeter)");
    words += QStringLiteral(" were taken and averaged.");
    return words;
}

// NotTaken leaves the switch for the last return. Without a default label a compiler can point out
// a status added later.
QString pointStatusKey(PointResult::Status status)
{
    switch (status) {
    case PointResult::Status::Measured:
        return QStringLiteral("measured");
    case PointResult::Status::Skipped:
        return QStringLiteral("skipped");
    case PointResult::Status::NotTaken:
        break;
    }
    return QStringLiteral("not taken");
}

QString runVerdictText(RunVerdict verdict)
{
    switch (verdict) {
    case RunVerdict::Pass:
        return QStringLiteral("pass");
    case RunVerdict::ConditionalPass:
        return QStringLiteral("conditional pass");
    case RunVerdict::ConditionalFail:
        return QStringLiteral("conditional fail");
    case RunVerdict::Fail:
        return QStringLiteral("fail");
    case RunVerdict::Incomplete:
        return QStringLiteral("incomplete");
    case RunVerdict::Aborted:
        break;
    }
    return QStringLiteral("aborted");
}

bool passed(RunVerdict verdict)
{
    return verdict == RunVerdict::Pass || verdict == RunVerdict::ConditionalPass;
}

// A failure outweighs a gap: Pass, Skipped, Fail gives Fail, while Pass, Skipped gives Incomplete.
// An empty list is Incomplete as well. Aborted does not come from here; runPhase sets it.
RunVerdict verdictOfPoints(const QList<PointResult> &points)
{
    Grading::Verdict worst = Grading::Verdict::None;
    bool missing = points.isEmpty();
    for (const PointResult &p : points) {
        // A measured point without a grade counts as missing, just like a skipped one.
        if (p.status != PointResult::Status::Measured || p.verdict == Grading::Verdict::None)
            missing = true;
        else
            worst = Grading::worse(worst, p.verdict);
    }
    switch (worst) {
    case Grading::Verdict::Fail:
        return RunVerdict::Fail;
    case Grading::Verdict::ConditionalFail:
        return RunVerdict::ConditionalFail;
    case Grading::Verdict::None:
        return RunVerdict::Incomplete;
    case Grading::Verdict::Pass:
    case Grading::Verdict::ConditionalPass:
        break;
    }
    // Nothing failed: a point without readings keeps the run from passing.
    if (missing)
        return RunVerdict::Incomplete;
    return worst == Grading::Verdict::Pass ? RunVerdict::Pass : RunVerdict::ConditionalPass;
}

std::optional<double> hysteresisOf(const QList<PointResult> &points, bool output)
{
    QList<Grading::DirectedError> errors;
    for (const PointResult &p : points) {
        // Points without readings still hold the default error of 0, which would pass for a real
        // one.
        if (p.status != PointResult::Status::Measured)
            continue;
        if (output && !p.output)
            continue;
        errors << Grading::DirectedError{p.point.targetPct, p.point.direction == Direction::Up,
                                         output ? p.outputErrorPctSpan : p.errorPctSpan};
    }
    return Grading::largestHysteresis(errors);
}

// The pointer leads into this record's own optional, so it is good until the record goes away or
// that pass is reset or replaced.
const PhaseResult *Record::finalResult() const
{
    if (asLeft)
        return &*asLeft;
    if (asFound)
        return &*asFound;
    return nullptr;
}

RunVerdict Record::verdict() const
{
    const PhaseResult *r = finalResult();
    return r ? r->verdict : RunVerdict::Aborted;
}

} // namespace Verification
