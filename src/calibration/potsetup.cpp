/*
 * Guides a technician through setting VR3 by driving the output to full scale and reading the
 * meter until it shows a value inside a band. run() identifies the instrument and hands over to
 * runSteps(), which prepares the output, calls PotAdjustLoop() and puts the output back.
 * ExtendedFeatures separates instruments driven by a test level command from older ones whose
 * settings are kept, replaced and restored. Stopping is cooperative: the steps poll aborted() and
 * return false, and abort() is a separate call that releases the output.
 */
#include "potsetup.h"

#include "calibrationmath.h"
#include "meterlink.h"
#include "outputservice.h"

#include "link/commands.h"
#include "link/instrument.h"
#include "link/numbers.h"
#include "link/transport.h"

PotSetup::PotSetup(Transport &transport, Instrument &instrument, MeterLink &meter,
                   OutputService &service, PotSetupControls controls)
    : m_transport(transport), m_instrument(instrument), m_meter(meter), m_service(service),
      m_controls(std::move(controls))
{
}

bool PotSetup::aborted() const
{
    // The request stays set until the next run, while stopped() is asked afresh at each check;
    // either one ends the run.
    return m_abortRequested || (m_controls.stopped && m_controls.stopped());
}

void PotSetup::setStatus(const QString &text) const
{
    if (m_controls.setStatus)
        m_controls.setStatus(text);
}

void PotSetup::setInstruction(const QString &text) const
{
    if (m_controls.setInstruction)
        m_controls.setInstruction(text);
}

bool PotSetup::run(const OutputConfig::Record &record)
{
    m_record = record;
    m_running = true;
    // Cleared before the refusal hook goes in, or a request left from an earlier run would stop
    // this one at its first check.
    m_abortRequested = false;
    // A write refused while the set-up runs asks for its abort.
    m_service.setStopOnRefusal([this] { requestAbort(); });
    m_instrument.IdentifyInstrument();
    if (m_controls.began)
        m_controls.began();
    const bool passed = runSteps();
    // Taken off before returning, so that a write refused later, during abort(), does not raise a
    // request here.
    m_service.setStopOnRefusal({});
    m_running = false;
    return passed;
}

void PotSetup::abort()
{
    m_instrument.IdentifyInstrument();
    if (m_controls.began)
        m_controls.began();
    const bool testOutputs = m_instrument.id().ExtendedFeatures;
    if (m_controls.abortBegins)
        m_controls.abortBegins();
    if (testOutputs)
        m_transport.SendNRecieve(Commands::testLevelCommand(0)); // output back to normal
    else
        m_service.RestoreOutputSettings();
    setStatus(QStringLiteral("Pot Setup Aborted."));
    if (m_controls.aborted)
        m_controls.aborted();
}

bool PotSetup::runSteps()
{
    const bool testOutputs = m_instrument.id().ExtendedFeatures;
    m_service.beginRun();
    // 1.
    if (!testOutputs) {
        setStatus(QStringLiteral("Reverting to standard settings"));
        // The user's settings must be kept before they are overwritten; if keeping them fails, the
        // standard ones are not applied.
        if (m_service.keepOutputSettings())
            m_service.ApplyStandardOutputSettings();
    }
    // 2.
    if (m_controls.adjusting)
        m_controls.adjusting();
    if (aborted())
        return false;
    // 3.
    setStatus(QStringLiteral("Zeroing Instrument"));
    m_instrument.ZeroInstrument();
    m_transport.WaitSeconds(1);
    if (aborted())
        return false;
    // 4.
    if (!testOutputs)
        m_meter.ReadMeter([this] { return aborted(); });
    if (aborted())
        return false;
    // 5.
    const int fsd = countFromNumber(m_record.DefaultFsdDac);
    // Both kinds get the same full-scale count, but an older instrument takes it through
    // WriteZeroDac and gets no test level command.
    if (testOutputs) {
        m_service.WriteFsdDac(fsd);
        if (aborted())
            return false;
        m_transport.SendNRecieve(Commands::testLevelCommand(3));
    } else {
        m_service.WriteZeroDac(fsd);
    }
    if (aborted())
        return false;
    // 6.
    setStatus(QStringLiteral("Adjusting to FSD output voltage"));
    m_transport.WaitSeconds(5);
    if (aborted())
        return false;
    // 7.
    if (!PotAdjustLoop(m_record.FsdTarget, 2) || aborted())
        return false;
    // 8. The output goes back to normal (test outputs) or the user's
    // settings come back (older instruments).
    if (testOutputs)
        m_transport.SendNRecieve(Commands::testLevelCommand(0));
    else
        m_service.RestoreOutputSettings();
    // A write refused during the restore also asks for the abort, so the pass is announced only
    // after this check.
    if (aborted())
        return false;
    // 9.
    setStatus(QStringLiteral("VR3 NOW WITHIN LIMITS"));
    if (m_controls.passed)
        m_controls.passed();
    return true;
}

// Sets no limit on the number of readings: the loop ends with a confirmed pass, an abort, or a
// meter read that returns nothing.
bool PotSetup::PotAdjustLoop(double target, double tolerance)
{
    const CalibrationMath::Band band = CalibrationMath::potBand(target, tolerance);
    setInstruction(QString());
    const auto read = [this, band] {
        const std::optional<double> reading = m_meter.ReadMeter([this] { return aborted(); });
        if (reading && m_controls.showReading)
            m_controls.showReading(*reading, band.low, band.high);
        return reading;
    };
    const auto place = [this, target](double reading) {
        if (m_controls.placePointers)
            m_controls.placePointers(CalibrationMath::pointerLeft(reading, target));
    };
    for (;;) {
        const std::optional<double> reading = read();
        if (!reading)
            return false;
        place(*reading);
        if (m_instrument.id().ExtendedFeatures)
            m_transport.SendNRecieve(Commands::testLevelCommand(3)); // keeps full scale
        if (aborted())
            return false;
        // With a band of 9.8 to 10.2, a reading of 10.3 asks for clockwise and starts the loop
        // again, while 10.2 itself is let through both tests to the confirming reads.
        if (*reading > band.high) {
            setInstruction(QStringLiteral("ADJUST VR3 CLOCKWISE"));
            continue;
        }
        if (*reading < band.low) {
            setInstruction(QStringLiteral("ADJUST VR3 ANTI-CLOCKWISE"));
            continue;
        }
        const std::optional<double> second = read();
        if (!second)
            return false;
        // This reading changes just the message and the pointers; the third one, after the 0.4 s
        // wait, decides whether the loop returns.
        if (band.inside(*second)) {
            setInstruction(QStringLiteral("PASS (do not adjust further)"));
            place(*second);
        }
        m_transport.WaitSeconds(0.4);
        if (aborted())
            return false;
        const std::optional<double> third = read();
        if (!third)
            return false;
        if (band.inside(*third)) {
            if (m_controls.inBand)
                m_controls.inBand();
            return true;
        }
    }
}
