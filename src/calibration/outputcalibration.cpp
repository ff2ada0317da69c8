/*
 * Tunes the two DAC counts of an instrument's output against a multimeter, in passes that measure,
 * correct and check. run() identifies and prepares the instrument, hands over to runPasses() and
 * then cleans up according to how the passes ended. Within a pass, settle() waits for the meter at
 * one end, CalibrationMath turns the two readings into new counts, and both ends are measured
 * again at those. The steps are tied together by the abort flag in Utils, which OutputService also
 * raises when no other stop is set there; m_gaveUp tells a reached limit from an abort.
 */
#include "outputcalibration.h"

#include "meterlink.h"
#include "outputservice.h"

#include "link/commands.h"
#include "link/instrument.h"
#include "link/numbers.h"
#include "link/transport.h"
#include "link/utils.h"

using Commands::NumberForm;

// The five collaborators are held by reference and must outlive this object; the controls are
// moved in and owned here.
OutputCalibration::OutputCalibration(Transport &transport, Instrument &instrument, MeterLink &meter,
                                     OutputService &service, Utils &utils,
                                     OutputCalibrationControls controls)
    : m_transport(transport), m_instrument(instrument), m_meter(meter), m_service(service),
      m_utils(utils), m_controls(std::move(controls))
{
}

// Raises the flag and returns at once; the run notices it at its next aborted() check or in a
// meter read that polls it. run() clears the flag when it starts, so an abort raised before that
// is forgotten.
void OutputCalibration::abort()
{
    m_utils.DacSetupAbort = true;
}

bool OutputCalibration::aborted() const
{
    return m_utils.DacSetupAbort;
}

bool OutputCalibration::startupAborted() const
{
    // Before the passes a failed exchange alone does not stop the run (the
    // transport has told the user); an abort meanwhile does.
    return m_utils.DacSetupAbort && m_transport.fFailRx;
}

// Calling an empty std::function throws std::bad_function_call, so a control is tested before it
// is called, here and wherever else one is used.
void OutputCalibration::setStatus(const QString &text) const
{
    if (m_controls.setStatus)
        m_controls.setStatus(text);
}

void OutputCalibration::setProgress(int value) const
{
    if (m_controls.setProgress)
        m_controls.setProgress(value);
}

// An older instrument gets no command here: the caller must already have written the wanted zero
// count, and this gives the output time to follow it.
void OutputCalibration::toZeroLevel(bool testOutputs)
{
    if (testOutputs)
        m_transport.SendNRecieve(Commands::testLevelCommand(1));
    else
        SettleWait();
}

void OutputCalibration::SettleWait()
{
    // An older instrument's output settles for 22 s after a change.
    m_transport.WaitSeconds(22);
}

// Takes one reading and drops it. It reports nothing back and, unlike settle(), does not ask
// readingUnwanted, so callers have to look at aborted() themselves afterwards.
void OutputCalibration::unusedReading()
{
    m_meter.ReadMeter([this] { return aborted(); });
}

OutputCalibration::Outcome OutputCalibration::run(const OutputConfig::Record &record)
{
    return run(record, Limits());
}

OutputCalibration::Outcome OutputCalibration::run(const OutputConfig::Record &record, Limits limits)
{
    m_record = record;
    m_limits = limits;
    m_running = true;
    m_gaveUp = false;
    m_lastPass.reset();
    m_utils.DacSetupAbort = false;
    m_service.beginRun();
    setProgress(10);
    if (m_controls.setCaption)
        m_controls.setCaption(QStringLiteral("Initialising"));
    setStatus(QStringLiteral("Checking firmware version"));

    // Must precede the read of id(), which decides for the whole run how the output is driven to
    // its ends.
    m_instrument.IdentifyInstrument();
    const bool testOutputs = m_instrument.id().ExtendedFeatures;
    bool normal = !startupAborted();
    // With test outputs this block is skipped, so backupFilled() stays false as beginRun() left it
    // and the ending has nothing to restore.
    if (normal && !testOutputs) {
        setStatus(QStringLiteral("Backing up instrument settings"));
        m_service.keepOutputSettings();
        normal = !startupAborted();
        // The standard set replaces the user's settings only when they are
        // safely kept.
        if (normal && m_service.backupFilled()) {
            m_service.ApplyStandardOutputSettings();
            normal = !startupAborted();
        }
    }
    if (normal) {
        setStatus(QStringLiteral("Setting square root option"));
        // setSquareRootOption() takes the reply to this command from the transport's Buffer, so no
        // other exchange may come between the two.
        if (m_transport.SendNRecieve(Commands::viewCommand(42, NumberForm::TwoDigit)))
            setSquareRootOption();
        else
            normal = !startupAborted();
        if (normal)
            normal = !startupAborted();
    }

    // A stop during preparation counts as aborted passes, so it goes through the same cleanup
    // below.
    const Passes passes = normal ? runPasses(testOutputs) : Passes::Aborted;
    if (passes == Passes::Converged) {
        // Test outputs need nothing more after convergence: step 14 of the last pass has already
        // sent level 0.
        if (!testOutputs) {
            setStatus(QStringLiteral("Restoring current settings"));
            m_service.RestoreOutputSettings();
        }
    } else {
        setStatus(QStringLiteral("Aborting Setup Process."));
        // An ended run leaves no output forced to a test level.
        if (testOutputs)
            m_transport.SendNRecieve(Commands::testLevelCommand(0));
        // Asks whether a whole backup exists, not how far the replacement got. If only two of the
        // four standard values went out, all four saved ones are still sent back.
        if (m_service.backupFilled())
            m_service.RestoreOutputSettings();
    }
    m_running = false;
    // Read after the restore, so a refused write there can still turn a converged run into
    // Aborted. An abort also takes precedence over a reached limit.
    if (m_utils.DacSetupAbort)
        return Outcome::Aborted;
    return m_gaveUp ? Outcome::NotConverged : Outcome::Success;
}

// Builds the new word from the one the instrument holds. A reply without a leading number leaves
// the parameter unwritten; an empty squareRoot control counts as "do not enable", and the word is
// still written.
void OutputCalibration::setSquareRootOption()
{
    const std::optional<double> word = leadingNumberIfAny(m_transport.Buffer);
    if (!word)
        return;
    const int now = countFromNumber(*word);
    const bool enable = m_controls.squareRoot && m_controls.squareRoot(now);
    const QString c = Commands::setCommand(42, NumberForm::TwoDigit,
                                           CalibrationMath::squareRootWord(now, enable));
    if (m_transport.SendNRecieve(c))
        m_service.refused(c);
    m_instrument.SaveCalibration();
}

// Reads the meter until a reading lies nearer the wanted end than the other, so a value still left
// over from the previous end is not taken as the result. An empty result means an abort, a read
// without a value or the reading limit; only the limit sets m_gaveUp.
std::optional<double> OutputCalibration::settle(bool testOutputs, int level, bool towardsFsd)
{
    const double zero = m_record.ZeroTarget, fsd = m_record.FsdTarget;
    for (int readings = 1;; ++readings) {
        m_transport.WaitSeconds(2);
        const std::optional<double> reading = m_meter.ReadMeter([this] {
            return aborted() || (m_controls.readingUnwanted && m_controls.readingUnwanted());
        });
        if (testOutputs)
            m_transport.SendNRecieve(Commands::testLevelCommand(level));
        if (aborted() || !reading)
            return std::nullopt;
        if (towardsFsd ? CalibrationMath::nearerFsd(*reading, zero, fsd)
                       : CalibrationMath::nearerZero(*reading, zero, fsd))
            return reading;
        // The count includes the reading just judged: with a limit of 3, the third reading may
        // still be accepted, and only if it is not does the loop give up. Zero switches the limit
        // off.
        if (m_limits.maxSettleReadings > 0 && readings >= m_limits.maxSettleReadings) {
            m_gaveUp = true; // an output that does not move towards this end
            return std::nullopt;
        }
    }
}

// Without test outputs a pass waits at least 97 s: four settling waits of 22 s, four settle loops
// of at least 2 s each, and 1 s after the zeroing. With test outputs the 22 s waits fall away and
// 9 s remain, meter and command time not counted.
OutputCalibration::Passes OutputCalibration::runPasses(bool testOutputs)
{
    // An empty settle() result does not say why it is empty, so m_gaveUp is looked at when the
    // lambda is called.
    const auto failed = [this] { return m_gaveUp ? Passes::GaveUp : Passes::Aborted; };
    // Only the first pass starts from the record, for instance at 550 and 3600 for 4-20mA; a later
    // one starts from the counts the pass before it corrected.
    double zeroCount = m_record.DefaultZeroDac;
    double fsdCount = m_record.DefaultFsdDac;
    for (int pass = 1;; ++pass) {
        OutputCalibrationPass p;
        p.number = pass;
        p.zeroCount = zeroCount;
        p.fsdCount = fsdCount;
        // 1. - 2.
        if (m_controls.setCaption)
            m_controls.setCaption(PassCaption + QString::number(pass));
        setStatus(QStringLiteral("Downloading Default Zero settings"));
        m_instrument.ZeroInstrument();
        if (aborted())
            return Passes::Aborted;
        m_transport.WaitSeconds(1);
        setProgress(20);
        // 3.
        if (!testOutputs)
            unusedReading();
        if (aborted())
            return Passes::Aborted;
        // 4.
        m_service.WriteZeroDac(countFromNumber(zeroCount));
        // The DAC writes return nothing, so a refusal shows here only through the abort flag;
        // without the check the pass would measure at a count the instrument did not take.
        if (aborted())
            return Passes::Aborted;
        if (pass == 1)
            setStatus(QStringLiteral("Downloading Default FSD settings"));
        m_service.WriteFsdDac(countFromNumber(fsdCount));
        if (aborted())
            return Passes::Aborted;
        // 5.
        setStatus(QStringLiteral("Awaiting Zero Value from Meter"));
        toZeroLevel(testOutputs);
        if (aborted())
            return Passes::Aborted;
        setProgress(40);
        // 6.
        const std::optional<double> lo = settle(testOutputs, 1, false);
        if (!lo)
            return failed();
        p.loReading = *lo;
        // 7.
        setStatus(QStringLiteral("Awaiting FSD Value from Meter"));
        if (testOutputs) {
            m_transport.SendNRecieve(Commands::testLevelCommand(3));
        } else {
            unusedReading();
            // Without test outputs the output rests at the count in parameter 0026, so the FSD
            // count is put there for a while to bring the output to its upper end.
            m_service.WriteZeroDac(countFromNumber(fsdCount));
            if (aborted())
                return Passes::Aborted;
            SettleWait();
        }
        if (aborted())
            return Passes::Aborted;
        // 8.
        const std::optional<double> hi = settle(testOutputs, 3, true);
        if (!hi)
            return failed();
        p.hiReading = *hi;
        setProgress(60);
        // 9.
        const CalibrationMath::Correction c = CalibrationMath::correct(
            zeroCount, fsdCount, *lo, *hi, m_record.ZeroTarget, m_record.FsdTarget);
        p.correction = c;
        // 10.
        setStatus(QStringLiteral("Checking corrected DAC HI reading"));
        if (testOutputs) {
            m_service.WriteFsdDac(c.NewFsdCount);
            m_transport.SendNRecieve(Commands::testLevelCommand(3));
        } else {
            unusedReading();
            m_service.WriteFsdDac(c.NewFsdCount);
            // The corrected FSD count goes into both parameters: 0027 keeps it, while 0026 holds
            // it only to drive the output high for the check. Step 12 then replaces it with the
            // corrected zero count.
            m_service.WriteZeroDac(c.NewFsdCount);
            SettleWait();
        }
        if (aborted())
            return Passes::Aborted;
        setProgress(80);
        // 11.
        const std::optional<double> hiCheck = settle(testOutputs, 3, true);
        if (!hiCheck)
            return failed();
        p.hiCheck = *hiCheck;
        if (m_controls.showHiCheck)
            m_controls.showHiCheck(*hiCheck);
        // 12.
        setStatus(QStringLiteral("Checking corrected DAC LO reading"));
        if (!testOutputs)
            unusedReading();
        if (aborted())
            return Passes::Aborted;
        // On an older instrument this also ends the high level that parameter 0026 was holding, so
        // it has to come before the wait in toZeroLevel().
        m_service.WriteZeroDac(c.NewZeroCount);
        toZeroLevel(testOutputs);
        if (aborted())
            return Passes::Aborted;
        setProgress(100);
        // 13.
        const std::optional<double> loCheck = settle(testOutputs, 1, false);
        if (!loCheck)
            return failed();
        p.loCheck = *loCheck;
        if (m_controls.showLoCheck)
            m_controls.showLoCheck(*loCheck);
        // 14.
        if (testOutputs)
            m_transport.SendNRecieve(Commands::testLevelCommand(0));
        // A pass aborted here is not recorded, and lastPass() keeps the pass completed before it,
        // if there was one.
        if (aborted())
            return Passes::Aborted;
        // 15. - 16.
        zeroCount = c.NewZeroCount;
        fsdCount = c.NewFsdCount;
        p.converged = CalibrationMath::passConverged(c, m_record.ZeroTarget, m_record.FsdTarget,
                                                     *loCheck, *hiCheck);
        // Stored before the callback runs, so a passEnded handler that asks lastPass() gets this
        // same pass.
        m_lastPass = p;
        if (m_controls.passEnded)
            m_controls.passEnded(p);
        if (p.converged)
            return Passes::Converged;
        // Convergence is tested first, so the last allowed pass can still succeed: with maxPasses
        // 3, giving up follows only a third pass that missed.
        if (m_limits.maxPasses > 0 && pass >= m_limits.maxPasses) {
            m_gaveUp = true;
            return Passes::GaveUp;
        }
    }
}
