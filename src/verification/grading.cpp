/*
 * Turns measured errors into verdicts with plain functions that share no state, so the arguments
 * alone decide each result. limitsAt brings both sides of a tolerance to % of span,
 * expandedUncertainty folds the standard uncertainties into one U, and decide weighs an error
 * against both. The statistics build on one another, from mean up to the deviation of the mean,
 * the form of spread a Budget takes. Hysteresis stands apart: it pairs errors by target and needs
 * no limits. The divisions by a width need one other than 0, which Span::usable can test for a
 * span.
 */
#include "grading.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace Grading {

double Span::percentOf(double difference) const
{
    // Only the magnitude of the width counts, so the sign of the difference survives on a falling
    // span: on 100..0 a difference of +1 gives +1 %, not -1 %.
    return difference / std::fabs(width()) * 100;
}

bool Span::usable() const
{
    // Finiteness is asked for separately because a NaN end also compares as unequal and would pass
    // the last test alone.
    return std::isfinite(low) && std::isfinite(high) && low != high;
}

double Scale::at(double fraction) const
{
    // The root of a negative fraction would be NaN, so anything below 0 is held at low. On a 4..20
    // scale a fraction of 0.25 gives 4 + 16 x 0.5 = 12. Without the root law nothing is held: a
    // fraction of -0.01 gives 3.84.
    if (squareRoot)
        fraction = fraction > 0 ? std::sqrt(fraction) : 0.0;
    return low + (high - low) * fraction;
}

double Scale::percentOf(double difference) const
{
    return difference / std::fabs(width()) * 100;
}

double errorPercent(double value, double ideal, const Scale &scale)
{
    return scale.percentOf(value - ideal);
}

double limitPercent(const Tolerances::Limit &limit, const Span &span, double applied)
{
    switch (limit.kind) {
    case Tolerances::Kind::PercentSpan:
        return limit.value;
    case Tolerances::Kind::PercentReading:
        // The share of the reading is first an amount in the span's unit, then a share of the
        // span: 0.5 % of reading at 50 on a span 0..200 is 0.25, which is 0.125 % of span.
        return span.percentOf(limit.value / 100 * std::fabs(applied));
    case Tolerances::Kind::Absolute:
        break;
    }
    return span.percentOf(limit.value);
}

Limits limitsAt(const Tolerances::Tolerance &tolerance, const Span &span, double applied)
{
    // The values follow the field order of Limits. Swapping them would still compile and would
    // exchange the two sides of an unequal tolerance.
    return {limitPercent(tolerance.above, span, applied),
            limitPercent(tolerance.below, span, applied)};
}

QString verdictText(Verdict verdict)
{
    switch (verdict) {
    case Verdict::None:
        break;
    case Verdict::Pass:
        return QStringLiteral("pass");
    case Verdict::ConditionalPass:
        return QStringLiteral("conditional pass");
    case Verdict::ConditionalFail:
        return QStringLiteral("conditional fail");
    case Verdict::Fail:
        return QStringLiteral("fail");
    }
    return QString();
}

Verdict worse(Verdict a, Verdict b)
{
    // The enumeration runs from the best to the worst verdict.
    if (a == Verdict::None)
        return b;
    if (b == Verdict::None)
        return a;
    // Only the position in the enumeration decides, so a new verdict has to be inserted at its
    // rank.
    return static_cast<int>(a) > static_cast<int>(b) ? a : b;
}

QString decisionRuleKey(DecisionRule rule)
{
    return rule == DecisionRule::GuardBand ? QStringLiteral("guard_band")
                                           : QStringLiteral("simple");
}

std::optional<DecisionRule> decisionRuleFromKey(const QString &key)
{
    // The match is exact, case included, and these words must stay the same as those
    // decisionRuleKey gives, or a stored key no longer reads back.
    if (key == QLatin1String("simple"))
        return DecisionRule::SimpleAcceptance;
    if (key == QLatin1String("guard_band"))
        return DecisionRule::GuardBand;
    return std::nullopt;
}

QString decisionRuleWords(DecisionRule rule)
{
    if (rule == DecisionRule::GuardBand)
        return QStringLiteral(
            "Guarded acceptance with a guard band w = U (ILAC-G8): a result passes when its "
            "error lies inside the tolerance by more than its expanded uncertainty U and fails "
            "when it lies outside by more than U. A result within U inside a limit is a "
            "conditional pass, one within U outside a limit a conditional fail.");
    return QStringLiteral(
        "Simple acceptance (ILAC-G8, shared risk): a result passes when its error lies within "
        "the tolerance, the limit itself included, and fails otherwise. The measurement "
        "uncertainty is stated but not taken into account.");
}

Verdict decide(double error, const Limits &limits, double u, DecisionRule rule)
{
    // How far the error stands inside the nearer limit (negative: outside).
    // Both sides count: with the guard band an error of 0 is only a
    // conditional pass when U is wider than one side of the tolerance.
    const double margin = std::min(limits.above - error, limits.below + error);
    // With no uncertainty there is no band to guard, so the guard band rule falls back to the
    // simple one here.
    if (rule == DecisionRule::SimpleAcceptance || u <= 0)
        return margin >= -OnLimit ? Verdict::Pass : Verdict::Fail;
    // The tests run from the inside outwards, so each needs only its lower bound. With limits of
    // 0.25 on both sides and u = 0.1, an error of 0.1 has margin 0.15 and passes, 0.2 has 0.05 and
    // passes conditionally, 0.3 has -0.05 and fails conditionally, 0.4 has -0.15 and fails.
    if (margin >= u - OnLimit)
        return Verdict::Pass;
    if (margin >= -OnLimit)
        return Verdict::ConditionalPass;
    if (margin >= -u - OnLimit)
        return Verdict::ConditionalFail;
    return Verdict::Fail;
}

double expandedUncertainty(const Budget &b)
{
    // A half-width a of a rectangular distribution has the standard uncertainty a / sqrt(3). The
    // resolution is a full step, twice its half-width, hence sqrt(12) below. The spread is a
    // standard deviation already and enters undivided. A reference accuracy of 0.03 alone gives
    // 0.0173 and so U = 0.0346.
    const double ref = b.referenceAccuracy / std::sqrt(3.0);
    const double meter = b.meterAccuracy / std::sqrt(3.0);
    const double res = b.resolution / std::sqrt(12.0);
    const double spread = b.spreadOfMean;
    return CoverageFactor * std::sqrt(ref * ref + meter * meter + res * res + spread * spread);
}

double accuracyAt(const Tolerances::Accuracy &accuracy, double fullScale, double reading)
{
    switch (accuracy.kind) {
    case Tolerances::Accuracy::Kind::PercentFullScale:
        // The result is an amount in the reference's unit, whereas a Budget takes % of span, so it
        // has to be converted before it goes in there.
        return accuracy.value / 100 * std::fabs(fullScale);
    case Tolerances::Accuracy::Kind::PercentReading:
        return accuracy.value / 100 * std::fabs(reading);
    case Tolerances::Accuracy::Kind::Absolute:
        break;
    }
    return accuracy.value;
}

double mean(const QList<double> &values)
{
    // Without this an empty list would divide 0 by 0 and give NaN.
    if (values.isEmpty())
        return 0;
    double sum = 0;
    for (double v : values)
        sum += v;
    return sum / static_cast<double>(values.size());
}

double standardDeviation(const QList<double> &values)
{
    if (values.size() < 2)
        return 0;
    const double m = mean(values);
    double sum = 0;
    for (double v : values)
        sum += (v - m) * (v - m);
    // For 1, 2, 3 the mean is 2 and the squares add up to 2, so the result is sqrt(2 / 2) = 1; the
    // deviation of the mean is then 1 / sqrt(3) = 0.577.
    return std::sqrt(sum / static_cast<double>(values.size() - 1));
}

double standardDeviationOfMean(const QList<double> &values)
{
    if (values.size() < 2)
        return 0;
    return standardDeviation(values) / std::sqrt(static_cast<double>(values.size()));
}

QList<Hysteresis> hysteresisAt(const QList<DirectedError> &errors)
{
    // The last error of each target and direction (a target is measured once
    // each way in a run).
    std::map<double, std::pair<std::optional<double>, std::optional<double>>> byTarget;
    for (const DirectedError &e : errors) {
        // The first access creates a slot with both directions empty. Targets are matched as exact
        // doubles, so two that differ in the last bit are never paired.
        auto &slot = byTarget[e.targetPct];
        (e.up ? slot.first : slot.second) = e.error;
    }
    QList<Hysteresis> out;
    // The map runs by ascending target, which gives the result its order. A target with one
    // direction still empty is dropped.
    for (const auto &[target, pair] : byTarget) {
        if (pair.first && pair.second)
            out << Hysteresis{target, std::fabs(*pair.first - *pair.second)};
    }
    return out;
}

std::optional<double> largestHysteresis(const QList<DirectedError> &errors)
{
    const QList<Hysteresis> each = hysteresisAt(errors);
    // An empty result keeps "no target measured both ways" apart from a measured hysteresis of 0.
    if (each.isEmpty())
        return std::nullopt;
    double largest = 0;
    for (const Hysteresis &h : each)
        largest = std::max(largest, h.value);
    return largest;
}

} // namespace Grading
