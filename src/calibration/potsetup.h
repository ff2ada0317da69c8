#pragma once

#include "outputconfig.h"

#include <QString>

#include <functional>

class Instrument;
class MeterLink;
class OutputService;
class Transport;

// What the range pot set-up shows and checks: the "Final Settings" tab
// gives its controls. Any of them may be left empty.
struct PotSetupControls
{
    // The instrument has been identified, by the set-up or its abort: the
    // square-root options go off.
    std::function<void()> began;
    std::function<void(const QString &)> setStatus; // the current step (AutoStatus, shown)
    // The adjustment runs: the pot button reads "ABORT Pot Setup", the
    // supply and range lists are off.
    std::function<void()> adjusting;
    // The instruction to the technician (PotMessage); an empty one clears
    // the message and shows it.
    std::function<void(const QString &)> setInstruction;
    std::function<void(double left)> placePointers; // both pointers' left edge, in pixels
    // Each meter reading of the adjustment, with the band it must come into
    // (shown while the technician turns VR3).
    std::function<void(double reading, double low, double high)> showReading;
    std::function<void()> inBand;      // all segments bright green, "SUCCESS!!" in dark green
    std::function<void()> passed;      // "Auto Set DAC Output" on, pot button off, supply list on
    std::function<void()> abortBegins; // the pot button reads "Set Range Pot VR3" again
    // "Pot Setup Aborted." has been shown: "Auto Set DAC Output", the range
    // list and the pot button off, the supply list on.
    std::function<void()> aborted;
    // Checks: the set-up is no longer wanted (the tab: its supply list is
    // enabled again, or the main window closed).
    std::function<bool()> stopped;
};

// The range pot set-up ("Set Range Pot VR3") of a voltage output, without a
// widget: drives the output to full scale and guides the technician turning
// VR3 until a reading within 2 % of the range's full scale is confirmed by
// another one 0.4 s later. An older instrument has its output settings
// replaced for the run (OutputService). The abort is asked for while the
// set-up runs (the second click of its button, a refused write) and done by
// abort() once the set-up has returned, so that the abort's exchanges never
// cross one of the set-up's on the wire.
class PotSetup
{
public:
    // The set-up's name in the history of changes.
    static inline const QString OperationName = QStringLiteral("Range pot set-up");

    PotSetup(Transport &transport, Instrument &instrument, MeterLink &meter, OutputService &service,
             PotSetupControls controls);

    // The set-up; true when VR3 passed. It stops at its next check once an
    // abort was asked for or stopped() turns true.
    bool run(const OutputConfig::Record &record);
    bool running() const { return m_running; }
    // Asks the running set-up to stop; abortRequested() stays true until
    // the next run.
    void requestAbort() { m_abortRequested = true; }
    bool abortRequested() const { return m_abortRequested; }
    // The abort itself: identifies the instrument, then releases the output
    // (test outputs) or writes an older instrument's settings back.
    void abort();

    // The guided adjustment; true when the reading has passed, false when
    // the set-up was stopped meanwhile.
    bool PotAdjustLoop(double target, double tolerance);

private:
    bool aborted() const;
    bool runSteps();
    void setStatus(const QString &text) const;
    void setInstruction(const QString &text) const;

    Transport &m_transport;
    Instrument &m_instrument;
    MeterLink &m_meter;
    OutputService &m_service;
    PotSetupControls m_controls;
    OutputConfig::Record m_record;
    bool m_running = false;
    bool m_abortRequested = false;
};
