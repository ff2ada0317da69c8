#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The options of txsetup-cli's two calibration commands:
//
//   calibrate-output [--meter-port DEVICE|N] [--square-root on|off]
//                    [--max-passes N]
//   hp-config --range 1|2|6|8|9.999 --unit-id ID
//
// Kept apart from the general options (clioptions.h), whose parser hands
// over each option it does not know.
namespace Cli {

enum class Command;

struct CalibrationOptions
{
    // calibrate-output. The meter port as --port names the instrument's: a
    // port number 1 to 8 or a device path; neither: the meter port txsetup
    // last used.
    bool meterPortGiven = false;
    int meterPortNumber = 0;
    QString meterPortDevice;
    // The square-root option written into parameter 42; empty: as the
    // instrument has it (on when bits 0 and 1 hold 2).
    std::optional<bool> squareRoot;
    // The passes before the run ends as not converged (the window's run has
    // no limit: its user aborts).
    static constexpr int DefaultMaxPasses = 10;
    static constexpr int MostPasses = 1000;
    int maxPasses = DefaultMaxPasses;
    bool maxPassesGiven = false;

    // hp-config: the range option 0-4 ("1.000  bar" .. "9.999  bar") and the
    // unit ID as "High Pressure Range Selection" takes it.
    std::optional<int> range;
    std::optional<QString> unitId;
};

// One argument looked at: whether it is a calibration option (taken, with
// its value when it has one), and what is wrong with it.
struct OptionTaken
{
    bool taken = false;
    QString error;
};
// Looks at arguments[i]; a value in the next argument moves i on.
OptionTaken takeCalibrationOption(const QStringList &arguments, qsizetype &i,
                                  CalibrationOptions &options);
// What is wrong with the calibration options given for this command (empty:
// nothing).
QString checkCalibrationOptions(Command command, const CalibrationOptions &options, bool simulate);

} // namespace Cli
