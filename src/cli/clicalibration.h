#pragma once

#include "clicalibrationoptions.h"

#include <QJsonObject>
#include <QString>

#include <functional>

class ChangeLog;
class Clock;
class Instrument;
class Prompts;
class SerialLine;
class SettingsStore;
class Transport;
struct Utils;

// txsetup-cli's two calibration commands, running the procedures the "Final
// Settings" tab runs, with the same wire:
//
// calibrate-output: the supply choice "2  Wire" (auto-zero off) and the
// automatic output calibration of its "4-20mA" range against the multimeter
// on the meter port. Each pass is told on standard error. The run gives up
// (not converged) after --max-passes passes, or when a settle loop takes
// MaxSettleReadings readings, and then ends as an abort does: the output
// released, an older instrument's settings written back. The instrument lost
// (the transport's message), the meter silent for MeterSilences reminders in
// a row or its port lost abort the run. One calibration record for the run,
// as the window makes it, with the meter's lines.
//
// hp-config: the gestures of the window in order: "Read from Tx" (which
// finds an unconfigured high-pressure unit; any other is refused with
// nothing written), opening "Final Settings" (the option bits), and the
// configuration run of "High Pressure Range Selection".
class CliCalibration
{
public:
    struct Context
    {
        Clock &clock;
        Transport &transport;
        Instrument &instrument;
        Prompts &prompts;
        Utils &utils;
        const Cli::CalibrationOptions &options;
        SerialLine *meter = nullptr;             // calibrate-output: the meter's line, not yet open
        QString meterName;                       // how the user named it
        const SettingsStore *settings = nullptr; // the kept output settings' folder
        ChangeLog *changeLog = nullptr;
        std::function<void(const QString &)> print;    // a line of the result
        std::function<void(const QString &)> err;      // a line on standard error
        std::function<void(const QString &)> progress; // overwriting progress (may be empty)
    };

    static constexpr int MaxSettleReadings = 30;
    static constexpr int MeterSilences = 3;

    explicit CliCalibration(Context context) : m_c(std::move(context)) {}

    // Each returns the exit code and fills the JSON result.
    int calibrateOutput(QJsonObject &result);
    int hpConfig(QJsonObject &result);

    // The default folder of the kept output settings when the setting
    // "Config/Output Backup Folder" is empty: the window's, in the program's
    // data folder, so that each finds what the other kept.
    static QString defaultBackupFolder();

private:
    // "Read from Tx" as the first tab makes it; false when the instrument
    // was lost. highPressurePending: the unit waits for its range.
    bool readSettings(bool *highPressurePending);
    void progress(const QString &text) const;

    Context m_c;
};
