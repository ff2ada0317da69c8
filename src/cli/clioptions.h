#pragma once

#include "clicalibrationoptions.h"
#include "cliverifyoptions.h"

#include <QByteArray>
#include <QList>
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
    // verify: the run completed and failed (1 a device was lost, 3 refused input).
    RunFailed = 4,
    // Stopped at a signal, as a shell reports a program ended by it (128 +
    // the signal's number): the exchange on the wire was ended first.
    Interrupted = 130, // SIGINT (Ctrl-C)
    Terminated = 143,  // SIGTERM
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

// The arguments as the system handed them over (on POSIX bytes in the
// locale's encoding, UTF-8): the place (1 for the first after the program's
// name) of the first that is no valid text in it, 0 when all are. The text
// made of such bytes names another file than the one meant.
int undecodableArgument(const QList<QByteArray> &arguments);
// The bytes of an argument for a message, each byte outside printable
// ASCII as \xNN.
QString escapedBytes(const QByteArray &argument);

// The device --port DEVICE names: a relative path with a folder in it
// ("./tx", "links/tx1") is taken from the working folder; a bare name
// ("ttyUSB0", "COM3") is left to the serial port's own rule (on Linux a
// device in /dev), and an absolute path stays as it is.
QString portDevicePath(const QString &device);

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
