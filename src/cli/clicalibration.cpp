/*
 * Runs two calibration procedures from the command line and turns their results into an exit code
 * and a JSON object. calibrateOutput() opens the meter line, builds the meter, service and
 * calibration objects on its stack, ties device loss to an abort and reports each pass as it ends.
 * hpConfig() reads the instrument first and goes on to the configuration only when the unit waits
 * for its range. The Context supplies the devices and output functions; print and err are called
 * without a test and must be set, while progress may be empty.
 */
#include "clicalibration.h"

#include "clioptions.h"

#include "calibration/hpconfig.h"
#include "calibration/meterlink.h"
#include "calibration/optionbits.h"
#include "calibration/outputcalibration.h"
#include "calibration/outputservice.h"
#include "history/changelog.h"
#include "history/readingfeed.h"
#include "link/instrument.h"
#include "link/transport.h"
#include "link/utils.h"
#include "platform/clock.h"
#include "platform/datafolders.h"
#include "platform/prompts.h"
#include "platform/serialline.h"
#include "settings/settingsmodel.h"
#include "settings/settingstransfer.h"

#include <QJsonArray>

#include <memory>

namespace {

const QString kMeterLineSettings = QStringLiteral("9600,N,8,1");

QString fourDecimals(double value)
{
    return QString::number(value, 'f', 4);
}

// The counts come in pairs: those the readings were taken at, and those the correction worked out.
// Readings go in unrounded, unlike the four decimals of the printed line.
QJsonObject passJson(const OutputCalibrationPass &p)
{
    return QJsonObject{{QStringLiteral("pass"), p.number},
                       {QStringLiteral("zeroCountBefore"), p.zeroCount},
                       {QStringLiteral("fsdCountBefore"), p.fsdCount},
                       {QStringLiteral("loReading"), p.loReading},
                       {QStringLiteral("hiReading"), p.hiReading},
                       {QStringLiteral("zeroCountAfter"), p.correction.NewZeroCount},
                       {QStringLiteral("fsdCountAfter"), p.correction.NewFsdCount},
                       {QStringLiteral("loCheck"), p.loCheck},
                       {QStringLiteral("hiCheck"), p.hiCheck},
                       {QStringLiteral("converged"), p.converged}};
}

} // namespace

QString CliCalibration::defaultBackupFolder()
{
    return programDataFolder() + QStringLiteral("/output-backups");
}

void CliCalibration::progress(const QString &text) const
{
    if (m_c.progress)
        m_c.progress(text);
}

int CliCalibration::calibrateOutput(QJsonObject &result)
{
    if (!m_c.meter) {
        m_c.err(QStringLiteral("txsetup-cli: no meter port to calibrate with"));
        result.insert(QStringLiteral("error"), QStringLiteral("no meter port"));
        return Cli::InstrumentFailed;
    }
    SerialLine &line = *m_c.meter;
    line.setPortNumber(line.portNumber() > 0 ? line.portNumber() : 2);
    line.setLineSettings(kMeterLineSettings);
    if (!line.open()) {
        const QString text = QStringLiteral("cannot open the meter port %1: %2")
                                 .arg(m_c.meterName, line.errorString());
        m_c.err(QStringLiteral("txsetup-cli: ") + text);
        result.insert(QStringLiteral("error"), text);
        return Cli::InstrumentFailed;
    }
    line.setRts(true);

    ClockTimer timer5(m_c.clock);
    MeterLink meter(m_c.clock, line, timer5, m_c.prompts, m_c.utils);
    OutputService service(m_c.transport, m_c.instrument, m_c.prompts, m_c.utils);
    service.store().setFolder(m_c.settings
                                  ? OutputService::folderFrom(*m_c.settings, defaultBackupFolder())
                                  : defaultBackupFolder());
    // Dereferenced without a test, so the table must hold an entry for the two-wire supply at
    // range 0.
    const OutputConfig::Record record = *OutputConfig::record(OutputConfig::Supply::TwoWire, 0);

    QJsonArray passes;
    OutputCalibrationControls controls;
    controls.setStatus = [this](const QString &text) { progress(text); };
    controls.passEnded = [&](const OutputCalibrationPass &p) {
        progress(QString());
        const QString unit = record.OutputUnitWord;
        // Each arg() call fills the lowest markers left, so the calls must follow the numbering:
        // the pair of texts fills %2 and %3, and the next count goes to %4. The unit, %3, appears
        // four times and is filled in everywhere at once.
        m_c.err(QStringLiteral("pass %1: LO %2 %3 at count %4, HI %5 %3 at count %6; corrected "
                               "to %7 and %8; checked LO %9 %3, HI %10 %3: %11")
                    .arg(p.number)
                    .arg(fourDecimals(p.loReading), unit)
                    .arg(p.zeroCount)
                    .arg(fourDecimals(p.hiReading))
                    .arg(p.fsdCount)
                    .arg(p.correction.NewZeroCount)
                    .arg(p.correction.NewFsdCount)
                    .arg(fourDecimals(p.loCheck), fourDecimals(p.hiCheck),
                         p.converged ? QStringLiteral("within tolerance")
                                     : QStringLiteral("not within tolerance")));
        passes.append(passJson(p));
    };
    const std::optional<bool> squareRoot = m_c.options.squareRoot;
    controls.squareRoot = [squareRoot](int parameter42) {
        // Without --square-root the low two bits decide: 6 & 3 is 2 and gives true, 7 & 3 is 3 and
        // gives false.
        return squareRoot.value_or((parameter42 & 3) == 2);
    };
    OutputCalibration calibration(m_c.transport, m_c.instrument, meter, service, m_c.utils,
                                  controls);

    // Nobody is there to press "Abort DAC Setup": a lost instrument or
    // meter ends the run.
    bool lost = false;
    // Sets lost as well as aborting, because a loss can come before run() has started, when there
    // is no outcome yet to show it.
    const auto loseDevice = [&] {
        lost = true;
        calibration.abort();
    };
    int silences = 0;
    // The connections below use this object as their context, so they end when it is destroyed. It
    // is declared after the counter, the flag and the calibration that the lambdas refer to, so it
    // goes before them; the line itself outlives this function.
    QObject guard;
    QObject::connect(&line, &SerialLine::received, &guard, [&] { silences = 0; });
    QObject::connect(&meter, &MeterLink::stillSilent, &guard, [&] {
        // Received data sets the count back to 0, so it takes three reminders with nothing between
        // them to reach the limit; a slow meter that still answers in between does not.
        if (++silences >= MeterSilences)
            loseDevice();
    });
    QObject::connect(&meter, &MeterLink::portLost, &guard, loseDevice);
    m_c.transport.setTabReset(loseDevice);

    // The calibration record of the run, with the meter's lines, as the
    // window makes it.
    std::unique_ptr<ReadingFeed> readings;
    if (m_c.changeLog) {
        readings = std::make_unique<ReadingFeed>(m_c.clock, *m_c.changeLog);
        readings->watch(line, LineRecorder::Source::Meter);
        m_c.changeLog->beginOperation(OutputCalibration::OperationName);
    }
    // The supply choice "2  Wire" switches auto-zero off; its single range
    // is "4-20mA".
    OptionBits::switchAutoZeroOff(m_c.transport);
    // Starts as Aborted so that a loss while auto-zero is being switched off, which skips the run,
    // is reported as an abort.
    OutputCalibration::Outcome outcome = OutputCalibration::Outcome::Aborted;
    if (!lost)
        outcome = calibration.run(
            record, OutputCalibration::Limits{m_c.options.maxPasses, MaxSettleReadings});
    progress(QString());
    // The handler refers to local variables of this function while the transport lives on, so it
    // must be removed before returning.
    m_c.transport.setTabReset({});
    // The record knows two endings: a run that did not converge is closed as aborted too, though
    // the JSON result and the exit code tell them apart.
    if (m_c.changeLog)
        m_c.changeLog->endOperation(outcome == OutputCalibration::Outcome::Success
                                        ? QStringLiteral("success")
                                        : QStringLiteral("aborted"));
    // The feed watches the line, so it is let go before the line closes, and after the operation
    // has been ended.
    readings.reset();
    line.close();

    result.insert(QStringLiteral("range"), QStringLiteral("4-20mA"));
    result.insert(QStringLiteral("passes"), passes);
    const std::optional<OutputCalibrationPass> &last = calibration.lastPass();
    if (last) {
        result.insert(QStringLiteral("zeroCount"), last->correction.NewZeroCount);
        result.insert(QStringLiteral("fsdCount"), last->correction.NewFsdCount);
        result.insert(QStringLiteral("meterLo"), last->loCheck);
        result.insert(QStringLiteral("meterHi"), last->hiCheck);
    }
    // lost is tested beside the outcome, so a loss wins even if run() returned something else.
    if (lost || outcome == OutputCalibration::Outcome::Aborted) {
        result.insert(QStringLiteral("outcome"), QStringLiteral("aborted"));
        return Cli::InstrumentFailed;
    }
    const QString counts =
        last ? QStringLiteral("zero count %1, full-scale count %2 (LO %3 mA, HI %4 mA)")
                   .arg(last->correction.NewZeroCount)
                   .arg(last->correction.NewFsdCount)
                   .arg(fourDecimals(last->loCheck), fourDecimals(last->hiCheck))
             : QString();
    if (outcome == OutputCalibration::Outcome::NotConverged) {
        const QString text =
            QStringLiteral("the calibration did not converge in %1 pass(es)").arg(passes.size());
        result.insert(QStringLiteral("outcome"), QStringLiteral("not converged"));
        result.insert(QStringLiteral("error"), text);
        m_c.err(QStringLiteral("txsetup-cli: ") + text +
                (last ? QStringLiteral("; left at ") + counts : QString()));
        return Cli::NotConverged;
    }
    result.insert(QStringLiteral("outcome"), QStringLiteral("success"));
    m_c.print(QStringLiteral("SUCCESS: %1 after %2 pass(es)").arg(counts).arg(passes.size()));
    return Cli::Done;
}

bool CliCalibration::readSettings(bool *highPressurePending)
{
    SettingsModel model;
    SettingsTransfer transfer(m_c.transport, m_c.instrument, m_c.utils, model);
    m_c.utils.OperationRunning = true;
    int step = 0;
    const SettingsTransfer::ReadOutcome outcome = transfer.readSettings(
        [&] { progress(QStringLiteral("reading %1/%2").arg(++step).arg(ReadOrder.size())); },
        nullptr, nullptr);
    progress(QString());
    // The read counts as good only if no reply failed and OperationRunning, raised above, is still
    // set; the flag is dropped again on both paths.
    const bool good = !m_c.transport.fFailRx && m_c.utils.OperationRunning;
    m_c.utils.OperationRunning = false;
    if (!good)
        return false;
    // The first tab fills its controls, and its custom-units list's handler
    // identifies the instrument once more.
    m_c.instrument.IdentifyInstrument();
    // The unit is pending only when all three conditions hold. The read made from the
    // configuration hook passes null and skips this, and after a failed transfer the caller's
    // value stays untouched.
    if (highPressurePending)
        *highPressurePending = isHighPressureFirmware(m_c.instrument.id().FirmwareIssue) &&
                               outcome.haveHexReplies &&
                               !highPressureRangesConfigured(replyDigits(model.Param40Reply));
    // Tested again because the identification above is one more exchange that can fail.
    return !m_c.transport.fFailRx;
}

int CliCalibration::hpConfig(QJsonObject &result)
{
    // Both options are dereferenced without a test; checkCalibrationOptions() refuses hp-config
    // when either is missing. The range is an index into HighPressure::ranges(), not a pressure.
    const int option = *m_c.options.range;
    const QString unitId = *m_c.options.unitId;
    const QString range = HighPressure::ranges().at(static_cast<size_t>(option)).caption;
    result.insert(QStringLiteral("range"), range);
    result.insert(QStringLiteral("unitId"), unitId);

    // "Read from Tx": the button reads "Config.H.P.Ranging" only for a
    // high-pressure unit whose range is not configured.
    bool pending = false;
    if (!readSettings(&pending))
        return Cli::InstrumentFailed;
    // Ends the command before the option bits are read or the configuration starts, so a unit of
    // another kind keeps its settings.
    if (!pending) {
        const QString text =
            QStringLiteral("the instrument (%1) is no high-pressure unit waiting for its range; "
                           "nothing was written")
                .arg(m_c.instrument.id().FirmwareIssue.trimmed());
        m_c.err(QStringLiteral("txsetup-cli: ") + text);
        result.insert(QStringLiteral("error"), text);
        return Cli::InstrumentFailed;
    }
    // Opening "Final Settings" reads its option boxes.
    const OptionBits::Boxes boxes = OptionBits::read(m_c.instrument);
    // The boxes decide below whether a write is sent, so they must come from a read that did not
    // fail.
    if (m_c.transport.fFailRx)
        return Cli::InstrumentFailed;

    HighPressure::RunHooks hooks;
    hooks.readSettings = [this] { return readSettings(nullptr); };
    hooks.disableZeroLimit = [&] {
        // "Disable Zero Limit Check" gets checked; a box already checked
        // sends nothing.
        if (!boxes.zeroLimitDisabled)
            OptionBits::writeZeroLimitDisabled(m_c.instrument, true);
        // The step fails when the reply is missing, and also when the instrument answered but
        // refused.
        return !m_c.transport.fFailRx && !m_c.transport.lastReplyRefused();
    };
    int step = 0;
    hooks.stepDone = [&] {
        progress(QStringLiteral("configuring %1/%2").arg(++step).arg(HighPressure::StepCount));
    };
    const bool done = HighPressure::configure(m_c.transport, m_c.instrument, option, unitId, hooks);
    progress(QString());
    // Inserted before the failure check, so a run that broke off shows configured as false.
    result.insert(QStringLiteral("configured"), done);
    if (!done) {
        m_c.prompts.message(
            {HighPressure::ProblemText, Prompts::Buttons::Ok, Prompts::Icon::Warning, QString()});
        return Cli::InstrumentFailed;
    }
    m_c.print(QStringLiteral("configured for %1, unit ID %2").arg(range.simplified(), unitId));
    return Cli::Done;
}
