#pragma once

#include "calibrationmath.h"
#include "outputconfig.h"

#include <QString>

#include <functional>
#include <optional>

class Instrument;
class MeterLink;
class OutputService;
class Transport;
struct Utils;

// One pass of the automatic output calibration, as it ended.
struct OutputCalibrationPass
{
    int number = 0;
    double zeroCount = 0; // the counts the pass measured at
    double fsdCount = 0;
    double loReading = 0; // the settled readings at them
    double hiReading = 0;
    CalibrationMath::Correction correction;
    double loCheck = 0; // the readings at the corrected counts
    double hiCheck = 0;
    bool converged = false; // both ends within their tolerance
};

// What the automatic output calibration shows, asks and checks: the
// "Final Settings" tab gives its controls, txsetup-cli its standard error
// and command line. Any of them may be left empty.
struct OutputCalibrationControls
{
    // Shows.
    std::function<void(const QString &)> setStatus;  // the current step (AutoStatus)
    std::function<void(const QString &)> setCaption; // phase and pass (ProgressCaption)
    // 10 at the start, then 20 to 100 in each pass (ProgressBar1); given
    // before the next command goes out, so a bar should follow it later.
    std::function<void(int)> setProgress;
    std::function<void(double)> showHiCheck; // the checked HI reading (MeterHi)
    std::function<void(double)> showLoCheck; // the checked LO reading (MeterLo)
    std::function<void(const OutputCalibrationPass &)> passEnded;
    // Asks: whether to enable the square-root option, given parameter 42 as
    // the instrument holds it (the tab: "Enable Square Root Option" chosen).
    std::function<bool(int parameter42)> squareRoot;
    // Checks: a settle loop's pending reading is no longer wanted (the tab:
    // its supply list is enabled again, so no function is running).
    std::function<bool()> readingUnwanted;
};

// The automatic output calibration ("Auto Set DAC Output") without a widget:
// finds the two DAC counts (parameters 0026 and 0027) at which the output
// gives the targets of the chosen range, against the multimeter, in passes
// until both ends are within tolerance or the run is aborted. An instrument
// with test outputs is driven to its ends with "!T1" / "!T3"; an older one
// has its output settings replaced for the run (OutputService) and settles
// for 22 s after each change of its output.
//
// The abort is the program-wide DacSetupAbort (it also shortens the
// transport's retries); a write the instrument refuses aborts too. The
// window runs without limits (the user aborts); txsetup-cli gives up after
// a number of passes, or when a settle loop takes too many readings, and
// then ends the run as an abort does: output released, settings restored.
class OutputCalibration
{
public:
    enum class Outcome { Success, Aborted, NotConverged };

    // The run's name in the history of changes.
    static inline const QString OperationName = QStringLiteral("Automatic output calibration");

    struct Limits
    {
        int maxPasses = 0;         // 0: passes until it converges
        int maxSettleReadings = 0; // 0: a settle loop reads until it settles
    };

    OutputCalibration(Transport &transport, Instrument &instrument, MeterLink &meter,
                      OutputService &service, Utils &utils, OutputCalibrationControls controls);

    // The whole run from the identification to its ending; the outcome is
    // Aborted whenever DacSetupAbort is set at the end.
    Outcome run(const OutputConfig::Record &record, Limits limits);
    Outcome run(const OutputConfig::Record &record); // without limits, as the window runs it
    // "Abort DAC Setup": the run ends at its next check.
    void abort();
    bool running() const { return m_running; }
    // The last pass measured in the last run.
    const std::optional<OutputCalibrationPass> &lastPass() const { return m_lastPass; }

    static inline const QString PassCaption =
        QStringLiteral("Auto Output Calibration Progress      PASS ");

private:
    enum class Passes { Converged, Aborted, GaveUp };
    bool aborted() const;
    bool startupAborted() const;
    void setStatus(const QString &text) const;
    void setProgress(int value) const;
    void setSquareRootOption();
    // The settling wait of an older instrument's output.
    void SettleWait();
    // The output at its zero: the test level where the instrument has test
    // outputs, else the settling wait after a zero count was written.
    void toZeroLevel(bool testOutputs);
    Passes runPasses(bool testOutputs);
    std::optional<double> settle(bool testOutputs, int level, bool towardsFsd);
    void unusedReading();

    Transport &m_transport;
    Instrument &m_instrument;
    MeterLink &m_meter;
    OutputService &m_service;
    Utils &m_utils;
    OutputCalibrationControls m_controls;
    OutputConfig::Record m_record;
    Limits m_limits;
    bool m_running = false;
    bool m_gaveUp = false;
    std::optional<OutputCalibrationPass> m_lastPass;
};
