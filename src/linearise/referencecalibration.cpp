/*
 * Runs one point calibration from the click to the written breakpoint. run() opens the reference
 * port, hands over to calibrate() and gives port and tool back whatever the outcome. calibrate()
 * waits for OK, averages paired readings of instrument and reference, checks the reference average
 * against the breakpoint's window and passes both averages on as bits. The wait is ended by flags
 * that pressOk() and pressCancel() set while it runs, so both must be reachable during it.
 */
#include "referencecalibration.h"

#include "lintable.h"

#include "link/commands.h"
#include "link/numbers.h"
#include "link/transport.h"
#include "platform/clock.h"
#include "platform/prompts.h"
#include "platform/serialline.h"

namespace {

const QString kReferenceLine = QStringLiteral("9600,N,8,1");

} // namespace

ReferenceCalibration::ReferenceCalibration(Clock &clock, Transport &transport, Prompts &prompts,
                                           const Utils &utils, SerialLine *referencePort,
                                           LinTableTransfer &transfer,
                                           ReferenceCalibrationCalls calls)
    : m_clock(clock), m_transport(transport), m_prompts(prompts), m_utils(utils),
      m_port(referencePort), m_transfer(transfer), m_calls(std::move(calls))
{
}

bool ReferenceCalibration::openReferencePort(Ref::Device device, int portNumber)
{
    if (device == Ref::Device::Manual || !m_port)
        return true;
    // Closed first, so that the number and line settings are applied to a closed port and take
    // effect at open().
    m_port->close();
    m_port->setPortNumber(portNumber);
    m_port->setLineSettings(kReferenceLine);
    const bool opened = m_port->open();
    // Drops what was already waiting, so that old bytes are not taken for the answer to the first
    // reading.
    m_port->discardInput();
    return opened;
}

void ReferenceCalibration::closeReferencePort(Ref::Device device)
{
    if (device == Ref::Device::Manual || !m_port)
        return;
    m_port->discardInput();
    m_port->close();
}

QString ReferenceCalibration::readReference(Ref::Device device, int polarity)
{
    if (device == Ref::Device::Manual)
        return Ref::ManualMarker;
    // With no port the reading is empty, which calibrate() treats as a device that does not
    // answer.
    if (!m_port)
        return {};
    return Ref::readReference(*m_port, m_clock, device, polarity);
}

QString ReferenceCalibration::readInstrument()
{
    const std::optional<QString> reply = m_transport.replyTo(QLatin1String(Commands::Measurement));
    // Positions count from zero, so 14 is the fifteenth character; a reply of 14 characters or
    // fewer gives an empty text.
    return reply ? reply->mid(14, 6) : QString();
}

void ReferenceCalibration::showInstruction(const QString &text)
{
    if (m_calls.showInstruction)
        m_calls.showInstruction(text);
}

void ReferenceCalibration::showAverages(const QString &reference, const QString &instrument)
{
    if (m_calls.showAverages)
        m_calls.showAverages(reference, instrument);
}

void ReferenceCalibration::showReading(int n, int count)
{
    if (m_calls.showReading)
        m_calls.showReading(n, count);
}

ReferenceCalibration::Outcome ReferenceCalibration::run(const Request &request)
{
    // The result is not needed here: calibrate() asks the port itself whether it is open and tells
    // the reason if not.
    openReferencePort(request.device, request.referencePort);
    Outcome outcome = Outcome::NoPoint;
    if (request.row < 0 || request.row > 4) {
        m_prompts.tell(QStringLiteral("Please click on the break point you wish to calibrate"));
    } else {
        m_running = true;
        if (m_calls.setCalibrating)
            m_calls.setCalibrating(true);
        outcome = calibrate(request);
    }
    closeReferencePort(request.device);
    // Also called when no row was selected, so the callback must accept false without a true
    // before it. running() still answers true during this call.
    if (m_calls.setCalibrating)
        m_calls.setCalibrating(false);
    m_running = false;
    return outcome;
}

ReferenceCalibration::Outcome ReferenceCalibration::calibrate(const Request &request)
{
    if (request.device != Ref::Device::Manual && m_port && !m_port->isOpen()) {
        // Told once, with the device and the reason, before the engineer
        // applies a pressure; not as a reference that does not answer.
        m_prompts.message(
            Prompts::Message{QStringLiteral("The reference port cannot be opened. %1: %2")
                                 .arg(m_port->portLabel(), m_port->errorString()),
                             Prompts::Buttons::Ok, Prompts::Icon::Warning,
                             QStringLiteral("Reference port"), QString()});
        showInstruction({});
        return Outcome::CommsFailed;
    }
    const double range = request.range;
    const Lin::CalWindow window = Lin::calWindowFor(request.appliedBits, request.polarity, range);
    showInstruction(QStringLiteral("Apply ") + Lin::shortestDouble(window.low) +
                    QStringLiteral(" to ") + Lin::shortestDouble(window.high) + QLatin1Char(' ') +
                    request.unit + QStringLiteral("\r\n") +
                    QStringLiteral("The press OK button to calibrate point."));
    const auto clearLabels = [this] {
        showInstruction({});
        showAverages({}, {});
        showReading(0, 0);
    };

    // Cleared just before the wait, so that a press left from an earlier calibration cannot start
    // or end this one.
    m_okPressed = false;
    m_cancelPressed = false;
    m_clock.waitUntil([this] { return m_okPressed || m_cancelPressed; }, Clock::Forever);
    if (m_calls.okTaken)
        m_calls.okTaken();
    // The wait can end with neither flag set; that is handled as a cancel, so readings start only
    // after a real OK.
    if (!m_okPressed)
        m_cancelPressed = true; // nothing more can come (or the tool is closing)
    // Tested after OK, so CANCEL wins when both were pressed.
    if (m_cancelPressed) {
        clearLabels();
        return Outcome::Cancelled;
    }

    const bool manual = request.device == Ref::Device::Manual;
    Lin::Averager ref, inst;
    for (int i = 1; i <= request.readings; ++i) {
        const QString r = readInstrument();
        const QString s = readReference(request.device, request.polarity);
        if (s.isEmpty())
            m_prompts.tell(QStringLiteral("Reference device not responding."));
        // A silent reference gives both messages, a silent instrument only this one. One missing
        // reading ends the calibration; the averages are never taken over fewer pairs than asked
        // for.
        if (s.isEmpty() || r.isEmpty()) {
            m_prompts.tell(QStringLiteral("Please fix your communications, and try again."));
            showInstruction({}); // the last averages stay
            return Outcome::CommsFailed;
        }
        ref.add(LeadingNumber(s));
        // Turned into pressure before averaging, so that the figure shown can be compared with the
        // reference; the average is turned back into bits for the write.
        inst.add(Lin::pressureFromBits(LeadingNumber(r), range));
        showAverages(manual ? QStringLiteral("Manual")
                            : QStringLiteral("Ref = ") + Lin::fixedDecimals(ref.mean(), 4),
                     QStringLiteral("740s = ") + Lin::fixedDecimals(inst.mean(), 4));
        showReading(i, request.readings);
        // Looked at once per pass, after both readings are in, so a CANCEL takes effect when the
        // current pair is done.
        if (m_cancelPressed) {
            m_prompts.tell(QStringLiteral("Calibration Cancelled by user!"),
                           Prompts::Icon::Warning);
            clearLabels();
            return Outcome::Cancelled;
        }
    }
    double refAverage = ref.mean();
    const double instAverage = inst.mean();
    // The mean gathered in the loop came from the manual marker and has no meaning; the typed
    // value replaces it ahead of the window check, so manual entry is held to the same limits.
    if (manual) {
        const std::optional<QString> typed =
            m_prompts.input(QStringLiteral("Please enter your reference reading."),
                            QStringLiteral("Manual Input"), QString());
        refAverage = typed ? ValLocal(m_utils, *typed).value_or(0.0) : 0.0;
    }

    Outcome outcome = Outcome::OutOfRange;
    // The reference is what gets checked, not the instrument, because the instrument's own error
    // is what this calibration corrects.
    if (!window.contains(refAverage)) {
        m_prompts.tell(QStringLiteral("Sorry, your applied pressure is out of the required range "
                                      "to calibrate this break point."));
    } else {
        // The instrument's average becomes X and the reference's becomes Y; swapping them would
        // reverse the correction.
        outcome = writePoint(request, Lin::bitsFromPressure(instAverage, range),
                             Lin::bitsFromPressure(refAverage, range));
    }
    clearLabels();
    return outcome;
}

ReferenceCalibration::Outcome ReferenceCalibration::writePoint(const Request &request, int x, int y)
{
    const LinTableTransfer::WriteOutcome written =
        m_transfer.writePoint(request.polarity, request.row, x, y);
    // The tool shows what the instrument holds now, whatever came of the write.
    if (m_calls.readBack)
        m_calls.readBack();
    switch (written) {
    case LinTableTransfer::WriteOutcome::Done:
        return Outcome::Written;
    case LinTableTransfer::WriteOutcome::NotKept:
        return Outcome::NotKept;
    // The transfer's writePoint() does not return this value; it is listed so that the switch
    // covers the whole enumeration.
    case LinTableTransfer::WriteOutcome::NotComplete:
    case LinTableTransfer::WriteOutcome::Failed:
        break;
    }
    return Outcome::WriteFailed;
}
