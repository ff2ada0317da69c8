#pragma once

#include "platform/clock.h"
#include "verificationrecord.h"

#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>

class ReferenceRegister;

namespace Verification {

// One reading of a source (the pressure reference, the instrument's "!L",
// the multimeter) as the caller got it.
struct Sample
{
    enum class Kind {
        Value,    // a number
        NoNumber, // a line came, but holds no number ("Error", "----")
        NoAnswer, // nothing came in time
        Lost,     // the device is gone (its port closed, the transport gave up)
    };
    Kind kind = Kind::NoAnswer;
    double value = 0;
    QString text; // the line as it came, for the status

    static Sample of(double v) { return {Kind::Value, v, {}}; }
    static Sample noAnswer() { return {Kind::NoAnswer, 0, {}}; }
    static Sample lost() { return {Kind::Lost, 0, {}}; }
    // A reply line read as a number: the number at its start (blanks
    // skipped, "." the decimal point), NoNumber when it holds none.
    static Sample fromText(const QString &line);
};

// What a verification run shows, and how it reads its three sources. The
// window and txsetup-cli each fill it; any show callback may be left empty.
struct VerificationCalls
{
    // The run's state in words ("Apply 250 Pa ...", "Waiting ...").
    std::function<void(const QString &status)> showStatus;
    // A new point: its target in % of span and in the span's unit.
    std::function<void(const TestPoint &point, double target)> showTarget;
    // Each reading of the reference while it settles, in the span's unit.
    std::function<void(double applied)> showReference;
    // How the reference settles after each of its readings: outside the
    // target window, steady for some seconds of the hold time, stable (the
    // readings follow), or no usable reading.
    enum class Settling { OutsideWindow, Settling, Stable, NoReading };
    std::function<void(Settling state, double steadySeconds, double holdSeconds)> showSettling;
    // Each reading of the instrument, in the display's unit, as it is taken.
    std::function<void(double reading)> showInstrument;
    // A point finished (measured or skipped).
    std::function<void(const PointResult &result)> showPoint;
    // A warning that goes on the record too (a low test accuracy ratio).
    std::function<void(const QString &warning)> warn;

    // The pressure reference's reading, in its own unit.
    std::function<Sample()> readReference;
    // The instrument's live reading ("!L" through the transport).
    std::function<Sample()> readInstrument;
    // The multimeter on the output; empty when no meter is on its port.
    std::function<Sample()> readMeter;

    // The date and time of day (local); empty: the computer's.
    std::function<QDateTime()> wallClock;
};

// A verification run of one instrument: as found, then (after an
// adjustment made by the user with the program's own functions) as left.
//
// At each test point it shows the target, follows the reference until its
// readings are stable and near the target, then takes the readings of the
// reference, the instrument and the meter and grades them. It only reads:
// nothing is written to the instrument. Every wait goes through the clock
// and ends early on cancel() and skipPoint(), which the window's buttons
// (or txsetup-cli's signals) call while the run waits.
class VerificationRun
{
public:
    VerificationRun(Clock &clock, const ReferenceRegister &references, RunSetup setup,
                    VerificationCalls calls);

    // Checks the setup and looks up its references; false with the reason
    // in refusal() when the run cannot start (an unknown or expired
    // reference, a setup that makes no sense). Warns (and records) a test
    // accuracy ratio below 4:1.
    bool prepare();
    QString refusal() const { return m_refusal; }

    // The as-found pass; prepare() must have succeeded.
    const PhaseResult &runAsFound();
    // The as-left pass, after the user adjusted the unit; only after an
    // as-found pass that was not aborted.
    std::optional<PhaseResult> runAsLeft();

    // Ask the pass in progress to skip the current point (recorded as
    // skipped; the run can then not pass) or to end (aborted).
    void skipPoint() { m_skipRequested = true; }
    void cancel() { m_cancelRequested = true; }

    const Record &record() const { return m_record; }

    // The ratio below which a reference is warned of.
    static constexpr double MinimumRatio = 4.0;

private:
    enum class Source { Reference, Instrument, Meter };
    enum class Wait { Done, Skipped, Aborted };

    PhaseResult runPhase(PhaseResult::Phase phase);
    Wait settle(double target);
    Wait sample(Source source, double &value);
    Wait pauseFor(double seconds);
    void grade(PointResult &result, const QList<double> &reference, const QList<double> &readings,
               const QList<double> &outputs) const;
    void checkRatios();
    bool interrupted() const { return m_cancelRequested || m_skipRequested; }

    void status(const QString &text);
    void settling(VerificationCalls::Settling state, double steadySeconds);
    QDateTime wallNow() const;
    Sample read(Source source) const;
    QString sourceWords(Source source) const;

    const ReferenceRecord *reference() const;
    const ReferenceRecord *meter() const;

    Clock &m_clock;
    const ReferenceRegister &m_register;
    VerificationCalls m_calls;
    Record m_record;
    QString m_refusal;
    QString m_abortReason;
    bool m_prepared = false;
    bool m_skipRequested = false;
    bool m_cancelRequested = false;
};

// The texts the run shows; values come as shown (valueText).
namespace Texts {
// A value with five significant digits of the span's width, no exponent.
QString valueText(double value, double spanWidth);
QString apply(const TestPoint &point, const QString &target, const QString &unit);
QString settling(const QString &applied, const QString &unit, double steadySeconds,
                 double holdSeconds);
QString outsideWindow(const QString &applied, const QString &target, const QString &unit);
QString noAnswer(const QString &source, double waitedSeconds, double limitSeconds);
QString noNumber(const QString &source, const QString &line, double waitedSeconds,
                 double limitSeconds);
QString taking(int reading, int of);
QString abortedLost(const QString &source);
QString abortedSilent(const QString &source, double limitSeconds);
QString abortedByUser();
QString lowRatio(const ReferenceRecord &reference, double ratio);
} // namespace Texts

} // namespace Verification
