#pragma once

#include <QString>
#include <QStringList>

#include <optional>

class Processes;
class SettingsStore;

// The launch rules of txsetup, free of widgets so that tests call them
// directly.
//
// txsetup runs only when its command line ends with "BypassUpdate" (exact
// case), the word that relauncher appends after it has looked for an update.
// Any other command line, the empty one included, hands over to relauncher
// and ends; when relauncher cannot be started the program runs on in normal
// mode.
//
// "The command line as received" is the program's arguments after its own
// name, joined with single blanks (receivedCommandLine()); quoting of the
// original command line is not kept.
//
// The updater is started without any shell: the program is the folder of
// txsetup + "/relauncher" (".exe" on Windows) and its one argument is the
// folder (native separators), a separator, the program's name without
// extension, "|" and the command line as received. Blanks in the folder or
// the arguments therefore cannot split or inject anything.
//
// The calibration-mode token is the setting "CalibrationToken" in section
// "Config" of the application "txsetup"; default "OpenTrimMode", matched with
// exact case anywhere in LaunchArguments. An empty stored value counts as the
// default, so a blank setting can never switch calibration mode on for every
// command line.
namespace Startup {

inline const QString BypassWord = QStringLiteral("BypassUpdate");
inline const QString TokenKey = QStringLiteral("CalibrationToken");
inline const QString DefaultToken = QStringLiteral("OpenTrimMode");

// The program's arguments (QCoreApplication::arguments(), the program name
// first) as one command line: the arguments after the name joined by blanks.
QString receivedCommandLine(const QStringList &arguments);

// The updater to start, as a program and its single argument.
struct UpdaterCall
{
    QString program;
    QStringList arguments;
};

// What the launch decides before anything is shown.
struct Decision
{
    bool handOff = false;    // start the updater (and end when it starts)
    UpdaterCall updater;     // meaningful when handOff
    QString LaunchArguments; // the command line less the bypass word
};

// programPath: the full path of the running txsetup
// (QCoreApplication::applicationFilePath()).
Decision decide(const QString &commandLine, const QString &programPath);
UpdaterCall updaterCall(const QString &commandLine, const QString &programPath);

// Runs the decision: starts the updater when it must. Returns nullopt when
// the program must end now (the updater was started), otherwise the
// LaunchArguments to run with (empty when the updater could not be started).
std::optional<QString> initialise(const QString &commandLine, const QString &programPath,
                                  Processes &processes);

QString calibrationToken(const SettingsStore &settings);
bool isCalibrationMode(const QString &launchArguments, const QString &token);

// The simulated instrument of "--simulate", from the program's arguments:
// "--sim-issue=TEXT" picks its firmware issue (the last one counts);
// "--sim-unranged" makes it a high-pressure unit not ranged yet, of issue
// "E740B03" unless --sim-issue= names another high-pressure one ("E740B..").
struct SimulatedUnit
{
    QString issue; // empty: the simulator's own default
    bool unranged = false;
    // Why an option was not followed (--sim-unranged with an issue that is
    // not high pressure); empty when all were.
    QString note;
};
SimulatedUnit simulatedUnit(const QStringList &arguments);

} // namespace Startup
