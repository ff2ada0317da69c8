#pragma once

#include <QString>

#include <array>

// The process-wide flags and tables that several parts of the program read
// and set. One instance is made in main() and handed to whoever needs it.
struct Utils
{
    // The settings controls' change handlers react; cleared while the
    // program sets those controls itself.
    bool EditEventsEnabled = true;
    // A long or continuous operation runs; clearing it asks its loop to stop.
    bool OperationRunning = false;
    // Abort request of the automatic output calibration; also limits
    // SendNRecieve to two tries.
    bool DacSetupAbort = false;
    // A WaitSeconds pause is running (the main window will not close).
    bool WaitInProgress = false;
    // The main window has finished loading; port selectors ignore clicks
    // until then.
    bool StartupDone = false;
    // The user's locale writes decimals with a comma.
    bool DecimalComma = false;
    // The hidden calibration mode is on.
    bool CalibrationMode = false;
    // The option bits are being read into the check boxes of the final
    // settings tab; their handlers must not write them back.
    bool LoadingOptionFlags = false;
    // A measurement of the ADC test is pending (the main window will not close).
    bool MeasureRequested = false;

    // The option word (parameter 42) as last read, and whether it allows
    // square-root scaling (bit value 2). Refreshed by the settings read, the
    // display-mode handling and the data file upload.
    int OptionBits = 0;
    bool SqrtAvailable = false;

    // Unit text appended to the full-scale text, per pressure-unit index.
    std::array<QString, 8> UnitSuffix{};
    // Decimal places of each pressure unit, from parameters 40 and 41.
    std::array<int, 8> UnitDecimals{};
};
