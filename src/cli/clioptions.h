#pragma once

#include "clicalibrationoptions.h"
#include "cliverifyoptions.h"

#include <QString>
#include <QStringList>

#include <optional>

// The command line of txsetup-cli:
//
//   txsetup-cli [--port DEVICE|N | --simulate [--sim-issue=ISSUE]] [--json]
//               [--yes] [--no-history] COMMAND [FILE] [--calibration]
//   txsetup-cli [options] monitor COMMAND [FILE]
//   txsetup-cli --help | --version
//
// Commands: identify, read, save FILE, load FILE [--calibration], zero,
// report FILE, compare FILE, calibrate-output, hp-config (their options in
// clicalibrationoptions.h), verify, references add|list|remove, certificate
// verify FILE (cliverifyoptions.h); "monitor" before one of them prints the
// line traffic of that command. Options may stand anywhere.
namespace Cli {

// Exit codes.
enum Exit : int {
    Done = 0,
    InstrumentFailed = 1, // the instrument failed or refused, or the port cannot be used
    Usage = 2,            // the command line is wrong
    FileProblem = 3,      // a file could not be read, was corrupt, or could not be written
    NotConverged = 4,     // calibrate-output: the calibration did not converge
    // verify: 1 a device was lost, 3 refused input (an expired or unknown
    // reference), 4 the run completed and failed.
    RunFailed = 4,
};

enum class Command {
    Identify,
    Read,
    Save,
    Load,
    Zero,
    Report,
    Compare,
    CalibrateOutput,
    HpConfig,
    Verify,      // a verification run (cliverifyoptions.h)
    References,  // the register of references: add, list, remove
    Certificate, // certificate verify FILE
};

struct Options
{
    bool help = false;
    bool version = false;
    Command command = Command::Identify;
    QString file;         // save, load, report, compare
    bool monitor = false; // print the line traffic of the command
    bool json = false;
    bool yes = false;         // answer the calibration-data question with OK
    bool calibration = false; // load: write the calibration block when it is for this unit
    bool simulate = false;
    QString simIssue;
    bool noHistory = false; // change the instrument without recording it
    // --port: a port number 1 to 8 (the user's word, mapped as txsetup maps
    // it) or a device path; neither: the instrument port stored by txsetup.
    int portNumber = 0;
    QString portDevice;
    CalibrationOptions calibrationCommand; // calibrate-output, hp-config
    VerifyOptions verifyCommand;           // verify, references, certificate
};

struct Parsed
{
    std::optional<Options> options; // empty: a usage error
    QString error;                  // what is wrong, for standard error
};

// Parses the arguments after the program name. Never fails on any input
// other than by returning an error.
Parsed parse(const QStringList &arguments);

// The command's name on the command line ("identify", ...).
QString commandName(Command command);
// Whether a command takes a FILE.
bool takesFile(Command command);
// Whether a command changes the instrument (and is recorded in the history).
bool changesInstrument(Command command);

QString usageText();
// "txsetup-cli 4.8.4".
QString versionText();

} // namespace Cli
