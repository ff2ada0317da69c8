/*
 * Leads the user through the test points: it asks for a pressure, waits until the reference holds
 * steady near the target, takes rounds of readings and grades their means. prepare() checks the
 * setup and copies the register rows into the record; runAsFound() calls it when needed, and
 * checkRatios() and grade() count on those rows. runPhase() takes each point through settle() and
 * sample(), whose Wait result tells it to go on, leave the point out or end the pass. Cancel and
 * skip are member flags, looked at before a reading and after a pause. Sources, shows and wall
 * time come in through VerificationCalls, while pauses and time limits go by the Clock.
 */
#include "verificationrun.h"

#include "link/numbers.h"
#include "referenceregister.h"
#include "stabilitydetector.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Verification {

namespace {

// Rounded, since a product that falls just below a whole number would lose a microsecond in a
// plain cast.
Clock::Micros micros(double seconds)
{
    return static_cast<Clock::Micros>(std::llround(seconds * 1e6));
}

double secondsOf(Clock::Micros us)
{
    return static_cast<double>(us) / 1e6;
}

// The number of decimals is chosen before rounding: 2.5 shows as 2.5, 12.4 as 12, and 9.96 as
// 10.0.
QString secondsText(double seconds)
{
    return QString::number(seconds, 'f', seconds < 10 ? 1 : 0);
}

// The share of a reference's accuracy a (in % of span) in a scale's value,
// in % of the scale's span: half the change of the scale between the
// fractions f - a and f + a, so a square-root law carries it as it
// carries the pressure (for a linear scale it is a itself).
double shareThrough(const Grading::Scale &scale, double fraction, double accuracyPct)
{
    const double a = accuracyPct / 100;
    // On a linear scale from 4 to 20, a fraction of 0.5 and an accuracy of 0.1 % give 12.016 and
    // 11.984. Half the difference is 0.016, which is 0.1 % of the 16 between the ends.
    return scale.percentOf(std::fabs(scale.at(fraction + a) - scale.at(fraction - a)) / 2);
}

} // namespace

Sample Sample::fromText(const QString &line)
{
    const std::optional<double> v = leadingNumberIfAny(line);
    // Infinity and NaN count as no number, so they cannot get into a mean. The line is kept either
    // way, and noNumber() quotes it.
    if (!v || !std::isfinite(*v))
        return {Kind::NoNumber, 0, line};
    return {Kind::Value, *v, line};
}

namespace Texts {

// The decimals follow the width, not the value, so the figures of one scale line up: a width of
// 100 gives 2, 2.5 gives 4, 25000 gives 0. A width of 0 or one that is not finite falls back to 2.
QString valueText(double value, double width)
{
    const double w = std::fabs(width);
    int decimals = 2;
    if (w > 0 && std::isfinite(w))
        decimals = std::clamp(4 - static_cast<int>(std::floor(std::log10(w))), 0, 6);
    QString text = QString::number(value, 'f', decimals);
    // Rounding can leave a bare minus sign: -0.001 with 2 decimals becomes -0.00, shown as 0.00.
    if (text.startsWith(QLatin1Char('-')) && text.toDouble() == 0)
        text.remove(0, 1);
    return text;
}

QString apply(const TestPoint &point, const QString &target, const QString &unit)
{
    return QStringLiteral("Point %1 (%2 % of span, %3): apply %4 %5.")
        .arg(point.index)
        .arg(Tolerances::decimalText(point.targetPct),
             point.direction == Direction::Up ? QStringLiteral("going up")
                                              : QStringLiteral("going down"),
             target, unit);
}

QString settling(const QString &applied, const QString &unit, double steadySeconds,
                 double holdSeconds)
{
    return QStringLiteral("The reference reads %1 %2, steady for %3 s of %4 s.")
        .arg(applied, unit, secondsText(steadySeconds), secondsText(holdSeconds));
}

QString outsideWindow(const QString &applied, const QString &target, const QString &unit)
{
    // The unit fills both places marked %2, so the applied value and the target are shown in the
    // same unit.
    return QStringLiteral("The reference reads %1 %2; the target is %3 %2. Adjust the pressure, "
                          "or skip the point.")
        .arg(applied, unit, target);
}

QString noAnswer(const QString &source, double waitedSeconds, double limitSeconds)
{
    return QStringLiteral("The %1 does not answer; waiting (%2 s of %3 s).")
        .arg(source, secondsText(waitedSeconds), secondsText(limitSeconds));
}

QString noNumber(const QString &source, const QString &line, double waitedSeconds,
                 double limitSeconds)
{
    QString shown = line.trimmed();
    if (shown.size() > 40)
        shown = shown.left(40) + QStringLiteral("...");
    // One arg call puts in the four texts together. The quoted line is whatever the source sent,
    // and with separate calls a %3 inside it would be taken for a place to fill.
    return QStringLiteral("The %1 sent no number (\"%2\"); waiting (%3 s of %4 s).")
        .arg(source, shown, secondsText(waitedSeconds), secondsText(limitSeconds));
}

QString taking(int reading, int of)
{
    return QStringLiteral("Taking reading %1 of %2.").arg(reading).arg(of);
}

QString abortedLost(const QString &source)
{
    return QStringLiteral("Aborted: the %1 was lost.").arg(source);
}

QString abortedSilent(const QString &source, double limitSeconds)
{
    return QStringLiteral("Aborted: the %1 gave no reading for %2 s.")
        .arg(source, secondsText(limitSeconds));
}

QString abortedByUser()
{
    return QStringLiteral("Aborted by the user.");
}

QString lowRatio(const ReferenceRecord &reference, double ratio)
{
    return QStringLiteral("The test accuracy ratio of the %1 %2 is %3:1, below %4:1.")
        .arg(referenceKindWords(reference.kind), reference.serial, QString::number(ratio, 'f', 1),
             QString::number(VerificationRun::MinimumRatio, 'f', 0));
}

} // namespace Texts

VerificationRun::VerificationRun(Clock &clock, const ReferenceRegister &references, RunSetup setup,
                                 VerificationCalls calls)
    : m_clock(clock), m_register(references), m_calls(std::move(calls))
{
    m_record.setup = std::move(setup);
}

// Refuses with false and the reason in m_refusal, or fills the record's references and warnings.
// What an earlier call left is cleared first, so a repeated call does not double the warnings. The
// register rows go into the record after the last check has passed, so a refusal leaves it without
// any.
bool VerificationRun::prepare()
{
    m_prepared = false;
    m_record.references.clear();
    m_record.warnings.clear();
    const RunSetup &s = m_record.setup;
    const auto refuse = [&](const QString &why) {
        m_refusal = why;
        return false;
    };
    if (const std::optional<QString> problem = setupProblem(s))
        return refuse(*problem);
    if (!m_calls.readReference || !m_calls.readInstrument)
        return refuse(QStringLiteral("The run has no way to read the reference or the "
                                     "instrument."));
    if (s.output && !m_calls.readMeter)
        return refuse(QStringLiteral("No multimeter is on the meter port to read the output."));

    // The order matters: the reference is asked for first and the meter second, and reference()
    // and meter() later tell the rows apart by position alone.
    QStringList serials{s.referenceSerial};
    if (s.output)
        serials << s.meterSerial;
    // The day comes from wallNow(), so a wall clock handed in with the calls also decides the date
    // the register is asked about.
    const ReferenceRegister::Lookup found = m_register.forRun(serials, wallNow().date());
    if (!found.refusal.isEmpty())
        return refuse(found.refusal);
    // An empty refusal is taken to mean that each serial number asked for has its row, which the
    // at() calls here and below need.
    const ReferenceRecord &ref = found.rows.at(0);
    if (ref.kind != ReferenceRecord::Kind::PressureReference)
        return refuse(QStringLiteral("The reference %1 is no pressure reference.").arg(ref.serial));
    if (s.output) {
        const ReferenceRecord &m = found.rows.at(1);
        if (m.kind != ReferenceRecord::Kind::Multimeter)
            return refuse(QStringLiteral("The reference %1 is no multimeter.").arg(m.serial));
        if (m.unit != s.output->unit)
            return refuse(QStringLiteral("The multimeter %1 is registered for %2; the output is "
                                         "in %3.")
                              .arg(m.serial, m.unit, s.output->unit));
    }
    m_record.references = found.rows;
    m_refusal.clear();
    // This reads the rows through reference() and meter(), so they must be in the record by now.
    checkRatios();
    m_prepared = true;
    return true;
}

// Null until prepare() has succeeded. The pointer leads into the record's list and must not be
// kept across another prepare(), which clears it.
const ReferenceRecord *VerificationRun::reference() const
{
    return m_record.references.isEmpty() ? nullptr : &m_record.references.at(0);
}

// Null as well when no multimeter reads the output, since there is then one row.
const ReferenceRecord *VerificationRun::meter() const
{
    return m_record.references.size() > 1 ? &m_record.references.at(1) : nullptr;
}

void VerificationRun::checkRatios()
{
    // The smallest ratio over the planned points of the tolerance (its
    // narrower side) to each reference's stated accuracy, both in % of span.
    // A point where the tolerance is 0 (% of reading at 0) or the reference
    // claims no error says nothing of the ratio.
    const RunSetup &s = m_record.setup;
    // Infinity remains when no point says anything of the ratio, and as it is not below the
    // minimum, no warning follows.
    double refRatio = std::numeric_limits<double>::infinity();
    double meterRatio = refRatio;
    for (double t : s.settings.plan.targetsPct) {
        const double applied = s.span.at(t);
        const Grading::Limits l = Grading::limitsAt(s.tolerance, s.span, applied);
        const double tol = std::min(l.above, l.below);
        if (tol <= 0)
            continue;
        const ReferenceRecord *ref = reference();
        // The accuracy is worked out in the reference's own unit: the pressure is divided by the
        // factor on the way in and the result multiplied by it on the way out, to be in the span's
        // unit for percentOf.
        const double refAcc = s.span.percentOf(
            Grading::accuracyAt(ref->accuracy, ref->fullScale, applied / s.referenceToSpan) *
            s.referenceToSpan);
        // A tolerance of 0.5 % against an accuracy of 0.1 % gives a ratio of 5; against 0.2 % it
        // gives 2.5, and the smaller one is kept.
        if (refAcc > 0)
            refRatio = std::min(refRatio, tol / refAcc);
        if (const ReferenceRecord *m = meter()) {
            // Nothing has been measured yet, so the meter's accuracy is taken at the output
            // expected for this pressure.
            const double expected = s.output->scale.at(s.span.fractionOf(applied));
            const double meterAcc =
                s.output->scale.percentOf(Grading::accuracyAt(m->accuracy, m->fullScale, expected));
            if (meterAcc > 0)
                meterRatio = std::min(meterRatio, tol / meterAcc);
        }
    }
    const auto warnIf = [&](const ReferenceRecord *r, double ratio) {
        // 4:1 itself, whatever the last bit of the arithmetic, is enough.
        if (!r || !(ratio < MinimumRatio * (1 - 1e-9)))
            return;
        const QString text = Texts::lowRatio(*r, ratio);
        m_record.warnings << text;
        if (m_calls.warn)
            m_calls.warn(text);
    };
    warnIf(reference(), refRatio);
    warnIf(meter(), meterRatio);
}

// A new as-found pass makes an earlier as-left one stale, so that is dropped first. When prepare()
// refuses, the result is a pass without points that keeps the default verdict Aborted and carries
// the refusal as its reason. The reference returned leads into the record, and the next call
// overwrites what it shows.
const PhaseResult &VerificationRun::runAsFound()
{
    m_record.asLeft.reset();
    if (!m_prepared && !prepare()) {
        PhaseResult r;
        r.started = r.ended = wallNow();
        r.abortReason = m_refusal;
        m_record.asFound = r;
        return *m_record.asFound;
    }
    m_record.asFound = runPhase(PhaseResult::Phase::AsFound);
    return *m_record.asFound;
}

// Needs an as-found pass that was not aborted; otherwise it returns nothing and leaves the record
// alone. It does not call prepare() again, so the setup and register rows of the as-found pass
// apply. An as-left pass that is itself aborted is still kept, and finalResult() then gives that
// one.
std::optional<PhaseResult> VerificationRun::runAsLeft()
{
    if (!m_record.asFound || m_record.asFound->verdict == RunVerdict::Aborted)
        return std::nullopt;
    m_record.asLeft = runPhase(PhaseResult::Phase::AsLeft);
    return m_record.asLeft;
}

// Each planned point ends up in the result, in order. After an abort the loop runs on just to add
// the remaining points as NotTaken with their targets filled in. showPoint is called for measured
// and skipped points, not for the one where the run broke off or those after it.
PhaseResult VerificationRun::runPhase(PhaseResult::Phase phase)
{
    const RunSetup &s = m_record.setup;
    PhaseResult r;
    r.phase = phase;
    r.started = wallNow();
    // Cleared here, or the cancel that ended an earlier pass would end this one at its first
    // point.
    m_cancelRequested = false;
    m_abortReason.clear();
    const QList<TestPoint> points = testPoints(s.settings.plan);
    bool aborted = false;
    for (const TestPoint &point : points) {
        PointResult pr;
        pr.point = point;
        pr.target = s.span.at(point.targetPct);
        if (aborted) {
            r.points << pr;
            continue;
        }
        // Cleared for each point, so one request skips one point and does not carry over to the
        // next.
        m_skipRequested = false;
        if (m_calls.showTarget)
            m_calls.showTarget(point, pr.target);
        status(Texts::apply(point, Texts::valueText(pr.target, s.span.width()), s.span.unit));

        QList<double> refs, readings, outputs;
        // From here on w decides: a result other than Done, from settling, a pause or a source,
        // ends the loop and is sorted out below it.
        Wait w = settle(pr.target);
        for (int i = 0; w == Wait::Done && i < s.settings.readingsPerPoint; ++i) {
            // The pause lies between readings, so 3 readings have 2 pauses and the first follows
            // directly on settling.
            if (i > 0)
                w = pauseFor(s.settings.sampleSeconds);
            if (w != Wait::Done)
                break;
            status(Texts::taking(i + 1, s.settings.readingsPerPoint));
            double ref = 0, reading = 0, output = 0;
            w = sample(Source::Reference, ref);
            if (w == Wait::Done)
                w = sample(Source::Instrument, reading);
            if (w == Wait::Done && s.output)
                w = sample(Source::Meter, output);
            if (w != Wait::Done)
                break;
            // Stored once the whole round has succeeded. This keeps the lists equally long, which
            // grade() needs because it pairs them by index.
            refs << ref;
            readings << reading;
            if (s.output)
                outputs << output;
        }
        // The point keeps its NotTaken status, and the readings already taken at it are dropped.
        if (w == Wait::Aborted) {
            aborted = true;
            r.points << pr;
            continue;
        }
        if (w == Wait::Skipped) {
            pr.status = PointResult::Status::Skipped;
        } else {
            pr.at = wallNow();
            // Reached with full lists: settingsProblem() demands at least one reading per point,
            // so the means have something to work on.
            grade(pr, refs, readings, outputs);
        }
        r.points << pr;
        if (m_calls.showPoint)
            m_calls.showPoint(pr);
    }
    if (aborted) {
        // Nothing is claimed of a run that did not end: the readings stay
        // on the record, the grades do not.
        for (PointResult &p : r.points) {
            p.readingVerdict = p.outputVerdict = p.verdict = Grading::Verdict::None;
        }
        r.verdict = RunVerdict::Aborted;
        r.abortReason = m_abortReason;
        status(m_abortReason);
    } else {
        // The verdict and both hysteresis figures come from a pass that reached its end; an
        // aborted one leaves the hysteresis empty.
        r.verdict = verdictOfPoints(r.points);
        r.hysteresisPctSpan = hysteresisOf(r.points, false);
        if (s.output)
            r.outputHysteresisPctSpan = hysteresisOf(r.points, true);
    }
    r.ended = wallNow();
    return r;
}

// Polls the reference until it has stayed within the stability band for the set time, inside the
// window around the target. There is no limit on how long the pressure may take to get there: just
// a reference that gives no reading counts against faultLimitSeconds.
VerificationRun::Wait VerificationRun::settle(double target)
{
    const RunSetup &s = m_record.setup;
    // The absolute width keeps the band and the window positive. With a span 200 wide, a band of
    // 0.05 % is 0.1 and a window of 2 % is 4, in the span's unit.
    const double width = std::fabs(s.span.width());
    StabilityDetector steady(s.settings.stableBandPctSpan / 100 * width,
                             micros(s.settings.stableSeconds));
    const double window = s.settings.targetWindowPctSpan / 100 * width;
    // The time of the first failure in an unbroken row of them; a usable value empties it, so
    // separate short gaps do not add up.
    std::optional<Clock::Micros> faultSince;
    for (;;) {
        // Cancel is looked at before skip, so it wins when both were asked for.
        if (m_cancelRequested) {
            m_abortReason = Texts::abortedByUser();
            return Wait::Aborted;
        }
        if (m_skipRequested)
            return Wait::Skipped;
        const Sample got = read(Source::Reference);
        // Taken after the read, which may itself take a while, so the time belongs to the value
        // just received.
        const Clock::Micros now = m_clock.now();
        if (got.kind == Sample::Kind::Lost) {
            m_abortReason = Texts::abortedLost(sourceWords(Source::Reference));
            return Wait::Aborted;
        }
        if (got.kind == Sample::Kind::Value) {
            faultSince.reset();
            const double applied = got.value * s.referenceToSpan;
            if (m_calls.showReference)
                m_calls.showReference(applied);
            if (std::fabs(applied - target) > window) {
                // Time spent steady at a wrong pressure must not count, so the detector starts
                // afresh once the pressure is inside the window.
                steady.reset();
                settling(VerificationCalls::Settling::OutsideWindow, 0);
                status(Texts::outsideWindow(Texts::valueText(applied, width),
                                            Texts::valueText(target, width), s.span.unit));
            } else {
                steady.add(now, applied);
                if (steady.stable(now)) {
                    settling(VerificationCalls::Settling::Stable, s.settings.stableSeconds);
                    return Wait::Done;
                }
                settling(VerificationCalls::Settling::Settling, secondsOf(steady.steadyFor(now)));
                status(Texts::settling(Texts::valueText(applied, width), s.span.unit,
                                       secondsOf(steady.steadyFor(now)), s.settings.stableSeconds));
            }
        } else {
            // What the pressure did during a gap is unknown, so the steady time starts over after
            // it.
            steady.reset();
            settling(VerificationCalls::Settling::NoReading, 0);
            if (!faultSince)
                faultSince = now;
            const double waited = secondsOf(now - *faultSince);
            // The limit is tested when a reading fails, so with 30 s the run ends on the first
            // failure at or after 30 s, not at that moment itself.
            if (waited >= s.settings.faultLimitSeconds) {
                m_abortReason = Texts::abortedSilent(sourceWords(Source::Reference),
                                                     s.settings.faultLimitSeconds);
                return Wait::Aborted;
            }
            status(got.kind == Sample::Kind::NoNumber
                       ? Texts::noNumber(sourceWords(Source::Reference), got.text, waited,
                                         s.settings.faultLimitSeconds)
                       : Texts::noAnswer(sourceWords(Source::Reference), waited,
                                         s.settings.faultLimitSeconds));
        }
        const Wait w = pauseFor(s.settings.pollSeconds);
        if (w != Wait::Done)
            return w;
    }
}

// Asks one source until it gives a value, with the same time limit for silence as settle(),
// counted anew in each call. value is written when the result is Done and is otherwise left as it
// was.
VerificationRun::Wait VerificationRun::sample(Source source, double &value)
{
    const Settings &set = m_record.setup.settings;
    std::optional<Clock::Micros> faultSince;
    for (;;) {
        if (m_cancelRequested) {
            m_abortReason = Texts::abortedByUser();
            return Wait::Aborted;
        }
        if (m_skipRequested)
            return Wait::Skipped;
        const Sample got = read(source);
        if (got.kind == Sample::Kind::Value) {
            value = got.value;
            if (source == Source::Instrument && m_calls.showInstrument)
                m_calls.showInstrument(value);
            return Wait::Done;
        }
        if (got.kind == Sample::Kind::Lost) {
            m_abortReason = Texts::abortedLost(sourceWords(source));
            return Wait::Aborted;
        }
        const Clock::Micros now = m_clock.now();
        if (!faultSince)
            faultSince = now;
        const double waited = secondsOf(now - *faultSince);
        if (waited >= set.faultLimitSeconds) {
            m_abortReason = Texts::abortedSilent(sourceWords(source), set.faultLimitSeconds);
            return Wait::Aborted;
        }
        status(got.kind == Sample::Kind::NoNumber
                   ? Texts::noNumber(sourceWords(source), got.text, waited, set.faultLimitSeconds)
                   : Texts::noAnswer(sourceWords(source), waited, set.faultLimitSeconds));
        const Wait w = pauseFor(set.pollSeconds);
        if (w != Wait::Done)
            return w;
    }
}

// Which request came in is read from the flags after the wait, cancel before skip as in the loops
// that call this. Callers must pass on a result other than Done, since it means the point is over.
VerificationRun::Wait VerificationRun::pauseFor(double seconds)
{
    m_clock.waitFor([this] { return interrupted(); }, micros(seconds));
    if (m_cancelRequested) {
        m_abortReason = Texts::abortedByUser();
        return Wait::Aborted;
    }
    return m_skipRequested ? Wait::Skipped : Wait::Done;
}

// Needs refs and readings of equal length with at least one entry, and the register rows prepare()
// stored. The error that is graded comes from the means; the errors of the single rounds serve for
// the spread in the uncertainty. Without output readings the output fields keep their defaults and
// the reading's verdict stands for the point.
void VerificationRun::grade(PointResult &p, const QList<double> &refs,
                            const QList<double> &readings, const QList<double> &outputs) const
{
    const RunSetup &s = m_record.setup;
    const double k = s.referenceToSpan;
    p.status = PointResult::Status::Measured;
    p.readings = static_cast<int>(refs.size());
    p.referenceMean = Grading::mean(refs);
    p.referenceSpread = Grading::standardDeviation(refs);
    p.applied = p.referenceMean * k;
    p.reading = Grading::mean(readings);
    p.readingSpread = Grading::standardDeviation(readings);
    // Expected values follow the pressure actually applied, not the target, so holding slightly
    // off target is not charged to the instrument. On a span of 0 to 200 with 101 applied for a
    // target of 100, the fraction is 0.505, and a linear display over the same range should show
    // 101.
    const double fraction = s.span.fractionOf(p.applied);
    p.readingExpected = s.display.scale.at(fraction);
    p.errorPctSpan = Grading::errorPercent(p.reading, p.readingExpected, s.display.scale);
    p.limits = Grading::limitsAt(s.tolerance, s.span, p.applied);

    // Paired errors: each reading against the reference read with it.
    QList<double> errors, outputErrors;
    // Pairing keeps a drift of the pressure out of the spread. With references 100.0 and 100.2 and
    // readings 100.1 and 100.3 on a linear 0 to 200 range, both errors are 0.05 % and their spread
    // is 0, though the readings themselves differ.
    for (qsizetype i = 0; i < refs.size(); ++i) {
        const double f = s.span.fractionOf(refs.at(i) * k);
        errors << Grading::errorPercent(readings.at(i), s.display.scale.at(f), s.display.scale);
        if (i < outputs.size() && s.output)
            outputErrors << Grading::errorPercent(outputs.at(i), s.output->scale.at(f),
                                                  s.output->scale);
    }
    const ReferenceRecord *ref = reference();
    // referenceMean is still in the reference's own unit, as the accuracy calculation wants it; k
    // then brings the result into the span's unit.
    const double refAccPct =
        s.span.percentOf(Grading::accuracyAt(ref->accuracy, ref->fullScale, p.referenceMean) * k);

    Grading::Budget b;
    // The accuracy is in % of the pressure span but the error in % of the display's, and under a
    // square-root law the two differ from point to point.
    b.referenceAccuracy = shareThrough(s.display.scale, fraction, refAccPct);
    b.resolution = s.display.scale.percentOf(s.display.resolution);
    b.spreadOfMean = Grading::standardDeviationOfMean(errors);
    p.uPctSpan = Grading::expandedUncertainty(b);
    p.readingVerdict = Grading::decide(p.errorPctSpan, p.limits, p.uPctSpan, s.rule);
    p.verdict = p.readingVerdict;

    if (s.output && !outputs.isEmpty()) {
        const Grading::Scale &o = s.output->scale;
        p.output = Grading::mean(outputs);
        p.outputSpread = Grading::standardDeviation(outputs);
        p.outputExpected = o.at(fraction);
        p.outputErrorPctSpan = Grading::errorPercent(*p.output, p.outputExpected, o);
        Grading::Budget ob;
        // The same pressure accuracy is carried through the output's scale here. The meter's
        // accuracy at the measured mean takes the place that the display's resolution has in the
        // other budget.
        ob.referenceAccuracy = shareThrough(o, fraction, refAccPct);
        if (const ReferenceRecord *m = meter())
            ob.meterAccuracy =
                o.percentOf(Grading::accuracyAt(m->accuracy, m->fullScale, *p.output));
        ob.spreadOfMean = Grading::standardDeviationOfMean(outputErrors);
        p.outputUPctSpan = Grading::expandedUncertainty(ob);
        // The output is held to the same limits as the reading, with its own error and uncertainty
        // in % of the output's span.
        p.outputVerdict = Grading::decide(p.outputErrorPctSpan, p.limits, p.outputUPctSpan, s.rule);
        // A good reading cannot make up for a bad output, nor the other way round.
        p.verdict = Grading::worse(p.readingVerdict, p.outputVerdict);
    }
}

void VerificationRun::settling(VerificationCalls::Settling state, double steadySeconds)
{
    if (m_calls.showSettling)
        m_calls.showSettling(state, steadySeconds, m_record.setup.settings.stableSeconds);
}

// Showing is optional here as in settling(): prepare() insists on the functions that read the
// sources, not on those that display.
void VerificationRun::status(const QString &text)
{
    if (m_calls.showStatus)
        m_calls.showStatus(text);
}

// Used for the times on the record and the day of the register lookup; durations are measured with
// m_clock.
QDateTime VerificationRun::wallNow() const
{
    return m_calls.wallClock ? m_calls.wallClock() : QDateTime::currentDateTime();
}

Sample VerificationRun::read(Source source) const
{
    const std::function<Sample()> &fn = source == Source::Reference    ? m_calls.readReference
                                        : source == Source::Instrument ? m_calls.readInstrument
                                                                       : m_calls.readMeter;
    // A source without a function counts as lost, which ends the pass as aborted; calling an empty
    // std::function would throw.
    return fn ? fn() : Sample::lost();
}

// The words carry no article, because the status and abort texts put "The" or "the" in front of
// them.
QString VerificationRun::sourceWords(Source source) const
{
    switch (source) {
    case Source::Reference:
        return QStringLiteral("pressure reference");
    case Source::Instrument:
        return QStringLiteral("instrument");
    case Source::Meter:
        break;
    }
    return QStringLiteral("multimeter");
}

} // namespace Verification
