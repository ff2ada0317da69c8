#pragma once

#include "lintabletransfer.h"
#include "referencedevice.h"

#include <QString>

#include <functional>

class Clock;
class Prompts;
class SerialLine;
class Transport;
struct Utils;

// What "Calibrate Point" shows and asks of the tool, as plain callbacks;
// any of them may be left empty.
struct ReferenceCalibrationCalls
{
    // true: the calibration holds the tool (everything but "OK" and
    // "CANCEL" off, those two on); false: it gives it back ("OK" and
    // "CANCEL" off, the rest on).
    std::function<void(bool calibrating)> setCalibrating;
    // "OK" was taken: its button goes off.
    std::function<void()> okTaken;
    // The instruction line; empty clears it.
    std::function<void(const QString &text)> showInstruction;
    // The running averages ("Ref = 1.0000" or "Manual", "740s = 1.0192");
    // empty texts clear them.
    std::function<void(const QString &reference, const QString &instrument)> showAverages;
    // How far the readings are: reading n of count has been taken; (0, 0)
    // clears it.
    std::function<void(int n, int count)> showReading;
    // The breakpoint went to the instrument (or failed on the way): read
    // the whole table back and show it.
    std::function<void()> readBack;
};

// "Calibrate Point" of the re-linearising tool, without a widget: the
// engineer applies a pressure close to a breakpoint's and presses OK; the
// calibration averages readings of the instrument ("!M") and of a pressure
// reference on the reference port (or takes one typed reading), checks the
// applied pressure against the breakpoint's +/- 2 % of the range, writes the
// breakpoint's new X (the instrument) and Y (the reference), stores the
// calibration and has the table read back.
//
// The reference port is open only while one calibration runs. A silent
// reference, a lost instrument, CANCEL and a pressure out of the window all
// end it without a write, each told.
class ReferenceCalibration
{
public:
    // referencePort: nullptr when there is none (a device then never answers).
    ReferenceCalibration(Clock &clock, Transport &transport, Prompts &prompts, const Utils &utils,
                         SerialLine *referencePort, LinTableTransfer &transfer,
                         ReferenceCalibrationCalls calls = {});

    void setCalls(ReferenceCalibrationCalls calls) { m_calls = std::move(calls); }

    // One calibration as the tool stands when "Calibrate Point" is clicked.
    struct Request
    {
        int polarity = 1;    // the side shown
        int row = -1;        // breakpoint row 0..4 of that side; anything else: none selected
        int appliedBits = 0; // the row's applied bits as the grid shows them
        double range = 0;    // the instrument's range in its base unit
        QString unit;        // the base unit's text
        Ref::Device device = Ref::Device::Mrx2x1;
        int referencePort = 3; // port number 1..8
        int readings = 20;     // readings to average
    };
    enum class Outcome {
        NoPoint,     // no breakpoint selected (told)
        Cancelled,   // CANCEL before OK (nothing told) or during the readings (told)
        CommsFailed, // the reference or the instrument did not answer (told)
        OutOfRange,  // the applied pressure is outside the breakpoint's window (told)
        Written,     // the breakpoint was written and stored
        NotKept,     // the table could not be kept and the user chose not to write
        WriteFailed, // a write or the store failed or was refused (told)
    };
    // Waits for OK or CANCEL (pressOk(), pressCancel()) while the event loop runs.
    Outcome run(const Request &request);

    bool running() const { return m_running; }
    void pressOk() { m_okPressed = true; }
    void pressCancel() { m_cancelPressed = true; }

    // The reference port for one calibration: opened at 9600 baud with its
    // input discarded, and closed (nothing for manual entry). False when it
    // does not open: the calibration then tells which device and why, and
    // ends before its first exchange.
    bool openReferencePort(Ref::Device device, int portNumber);
    void closeReferencePort(Ref::Device device);
    // One reading of the reference on the shown side (empty: no answer;
    // Ref::ManualMarker for manual entry).
    QString readReference(Ref::Device device, int polarity);
    // The instrument's temperature-compensated bits: characters 15 to 20 of
    // the "!M" reply (empty when the exchange failed or the reply is short).
    QString readInstrument();

private:
    Outcome calibrate(const Request &request);
    Outcome writePoint(const Request &request, int x, int y);
    void showInstruction(const QString &text);
    void showAverages(const QString &reference, const QString &instrument);
    void showReading(int n, int count);

    Clock &m_clock;
    Transport &m_transport;
    Prompts &m_prompts;
    const Utils &m_utils;
    SerialLine *m_port;
    LinTableTransfer &m_transfer;
    ReferenceCalibrationCalls m_calls;
    bool m_running = false;
    bool m_okPressed = false;
    bool m_cancelPressed = false;
};
