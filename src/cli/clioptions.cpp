/*
 * Turns the command line into an Options value or one error message, and supplies the texts and
 * small helpers that go with it. parse() works in two stages: a loop sorts the arguments into
 * options and plain words, then the words are read as command and file and the options are checked
 * against that command. Calibration and verification options are offered to parsers of their own,
 * which share the loop's index. A wrong command line leaves through failure(), so a result holds
 * either options or an error text.
 */
#include "clioptions.h"

#include <QDir>
#include <QFile>

#include <array>
#include <utility>

namespace Cli {

namespace {

// Serves both directions, word to value and value to word. The count in the type must match the
// entries: too small does not compile, and too large leaves an entry with a null name, which an
// empty word would match. "monitor" is not listed because parse() takes it off as a prefix.
const std::array<std::pair<const char *, Command>, 12> kCommands{{
    {"identify", Command::Identify},
    {"read", Command::Read},
    {"save", Command::Save},
    {"load", Command::Load},
    {"zero", Command::Zero},
    {"report", Command::Report},
    {"compare", Command::Compare},
    {"calibrate-output", Command::CalibrateOutput},
    {"hp-config", Command::HpConfig},
    {"verify", Command::Verify},
    {"references", Command::References},
    {"certificate", Command::Certificate},
}};

// The match is exact, including case: "read" is found, "Read" is not.
std::optional<Command> commandOf(const QString &word)
{
    for (const auto &[name, command] : kCommands)
        if (word == QLatin1String(name))
            return command;
    return std::nullopt;
}

// A result without options is how the caller recognises an error.
Parsed failure(const QString &error)
{
    return Parsed{std::nullopt, error};
}

} // namespace

// Finds the first argument whose bytes do not survive decoding to a QString and encoding back,
// since such a name could no longer reach the same file. The result counts from 1, so that 0 can
// mean that every argument survives.
int undecodableArgument(const QList<QByteArray> &arguments)
{
    for (qsizetype i = 0; i < arguments.size(); ++i)
        if (QFile::encodeName(QFile::decodeName(arguments.at(i))) != arguments.at(i))
            return static_cast<int>(i) + 1;
    return 0;
}

QString escapedBytes(const QByteArray &argument)
{
    QString out;
    for (const char c : argument) {
        // char may be signed; without the cast a byte such as 0xe9 would be negative and would not
        // be written as \xe9.
        const auto byte = static_cast<unsigned char>(c);
        // Printable ASCII passes unchanged, the backslash included, so the text is for reading and
        // cannot be turned back into the bytes with certainty. A newline becomes \x0a.
        if (byte >= 0x20 && byte < 0x7f)
            out += QLatin1Char(c);
        else
            out += QStringLiteral("\\x%1").arg(byte, 2, 16, QLatin1Char('0'));
    }
    return out;
}

// Makes a relative path absolute, so that it no longer depends on the current folder. With
// /home/bench as that folder, "./line" becomes "/home/bench/line"; cleanPath() is needed because
// absoluteFilePath() keeps the "./". A bare name such as "ttyS0" has no folder part and stays as
// it is, as does an absolute path.
QString portDevicePath(const QString &device)
{
    const bool hasFolder = device.contains(QLatin1Char('/')) || device.contains(QDir::separator());
    if (!hasFolder || !QDir::isRelativePath(device))
        return device;
    return QDir::cleanPath(QDir::current().absoluteFilePath(device));
}

// Gives an empty string for a value that is not in the table.
QString commandName(Command command)
{
    for (const auto &[name, c] : kCommands)
        if (c == command)
            return QLatin1String(name);
    return QString();
}

// For these commands parse() demands exactly one FILE, unless isVerificationCommand() claims the
// command first. A new command with a file has to be added here, or its file is refused as a
// surplus argument.
bool takesFile(Command command)
{
    return command == Command::Save || command == Command::Load || command == Command::Report ||
           command == Command::Compare || command == Command::Certificate;
}

bool changesInstrument(Command command)
{
    return command == Command::Load || command == Command::Zero ||
           command == Command::CalibrateOutput || command == Command::HpConfig;
}

Parsed parse(const QStringList &arguments)
{
    Options o;
    QStringList words;
    bool portGiven = false;
    bool simIssueGiven = false;
    bool optionsEnded = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &a = arguments.at(i);
        // A lone "-" counts as a word, and after "--" everything does, so a file whose name starts
        // with a dash can still be given. Words and options may be mixed in any order.
        if (optionsEnded || !a.startsWith(QLatin1Char('-')) || a == QLatin1String("-")) {
            words << a;
            continue;
        }
        if (a == QLatin1String("--")) {
            optionsEnded = true;
        } else if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
            o.help = true;
        } else if (a == QLatin1String("--version") || a == QLatin1String("-v")) {
            o.version = true;
        } else if (a == QLatin1String("--json")) {
            o.json = true;
        } else if (a == QLatin1String("--yes") || a == QLatin1String("-y")) {
            o.yes = true;
        } else if (a == QLatin1String("--calibration")) {
            o.calibration = true;
        } else if (a == QLatin1String("--no-history")) {
            o.noHistory = true;
        } else if (a == QLatin1String("--simulate")) {
            o.simulate = true;
        } else if (a.startsWith(QLatin1String("--sim-issue="))) {
            // 12 is the length of "--sim-issue=". The flag is kept apart from the text so that an
            // empty issue can be told from none given.
            o.simIssue = a.mid(12);
            simIssueGiven = true;
        } else if (a == QLatin1String("--port") || a.startsWith(QLatin1String("--port="))) {
            QString value;
            if (a == QLatin1String("--port")) {
                if (i + 1 >= arguments.size())
                    return failure(QStringLiteral("--port needs a device or a port number 1 to 8"));
                // Moving i here keeps the loop from reading the value again as an argument of its
                // own.
                value = arguments.at(++i);
            } else {
                value = a.mid(7);
            }
            if (portGiven)
                return failure(QStringLiteral("--port given twice"));
            portGiven = true;
            bool isNumber = false;
            // A value that reads as a whole number is a port number and anything else is a device:
            // "3" sets portNumber, "9" is refused, and "/dev/ttyS0" sets portDevice.
            const int n = value.toInt(&isNumber);
            if (isNumber) {
                if (n < 1 || n > 8)
                    return failure(QStringLiteral("port number %1 is not 1 to 8").arg(value));
                o.portNumber = n;
            } else if (value.isEmpty()) {
                return failure(QStringLiteral("--port needs a device or a port number 1 to 8"));
            } else {
                o.portDevice = value;
            }
        } else if (const OptionTaken t = takeCalibrationOption(arguments, i, o.calibrationCommand);
                   t.taken) {
            // The option was recognised by the calibration parser, which has already moved i past
            // a separate value, so only its error is left to handle. An argument it does not take
            // goes on to the verification parser, and one that neither takes is unknown.
            if (!t.error.isEmpty())
                return failure(t.error);
        } else if (const VerifyOptionTaken t = takeVerifyOption(arguments, i, o.verifyCommand);
                   t.taken) {
            if (!t.error.isEmpty())
                return failure(t.error);
        } else {
            return failure(QStringLiteral("unknown option %1").arg(a));
        }
    }
    // Help and version need no command, so they return before the checks below. An unknown option
    // still fails, because the loop has already rejected it.
    if (o.help || o.version)
        return Parsed{o, QString()};

    // These checks wait until the loop is done because the options may come in any order.
    if (portGiven && o.simulate)
        return failure(QStringLiteral("--port and --simulate exclude each other"));
    if (simIssueGiven && !o.simulate)
        return failure(QStringLiteral("--sim-issue= needs --simulate"));
    if (simIssueGiven && o.simIssue.isEmpty())
        return failure(QStringLiteral("--sim-issue= needs a firmware issue"));

    // Only the prefix is removed, and the rest is parsed as usual: "monitor read" sets monitor and
    // leaves the command read. In "monitor monitor read" the second one is looked up as a command
    // and fails as unknown.
    if (!words.isEmpty() && words.front() == QLatin1String("monitor")) {
        o.monitor = true;
        words.removeFirst();
    }
    if (words.isEmpty())
        return failure(o.monitor ? QStringLiteral("monitor needs a command to watch")
                                 : QStringLiteral("no command given"));
    const std::optional<Command> command = commandOf(words.front());
    if (!command)
        return failure(QStringLiteral("unknown command %1").arg(words.front()));
    o.command = *command;
    words.removeFirst();
    // Has to come before the general rules on words, because these commands may take words of
    // their own, as "references add" does.
    if (isVerificationCommand(o.command)) {
        const QString e = takeVerificationCommand(o, portGiven, words);
        if (!e.isEmpty())
            return failure(e);
    } else if (takesFile(o.command)) {
        if (words.size() != 1)
            return failure(QStringLiteral("%1 needs one FILE").arg(commandName(o.command)));
        // An empty argument still counts as one word, so the name is tested separately from the
        // number of words.
        o.file = words.front();
        if (o.file.isEmpty())
            return failure(QStringLiteral("%1 needs one FILE").arg(commandName(o.command)));
    } else if (!words.isEmpty()) {
        return failure(
            QStringLiteral("%1 takes no argument: %2").arg(commandName(o.command), words.front()));
    }
    if (o.calibration && o.command != Command::Load)
        return failure(QStringLiteral("--calibration goes with load only"));
    // Runs for every command, so that a calibration option given with a command it does not belong
    // to can be reported.
    if (const QString e = checkCalibrationOptions(o.command, o.calibrationCommand, o.simulate);
        !e.isEmpty())
        return failure(e);
    // The meter port is stored with the calibration options even for verify, so whether it was
    // given has to be passed in separately.
    if (const QString e =
            checkVerifyOptions(o.command, o.verifyCommand, o.calibrationCommand.meterPortGiven);
        !e.isEmpty())
        return failure(e);
    return Parsed{o, QString()};
}

// The limits and defaults are typed into the text by hand. A change to DefaultMaxPasses, to the
// port range 1 to 8 or to the command table has to be made here as well.
QString usageText()
{
    return QStringLiteral(
        "Usage: txsetup-cli [OPTIONS] COMMAND [FILE]\n"
        "       txsetup-cli [OPTIONS] monitor COMMAND [FILE]\n"
        "\n"
        "Sets up a 740 Series transmitter from scripts and production benches.\n"
        "\n"
        "Commands:\n"
        "  identify          firmware issue, model, variant, flags and unit ID\n"
        "  read              the user settings with their meanings and shown values\n"
        "  save FILE         save the instrument's parameters to a data file\n"
        "  load FILE         write a data file's user settings into the instrument\n"
        "  zero              zero the instrument at the pressure now applied\n"
        "  report FILE       write the setup report (the 30 lines of \"Write Settings\")\n"
        "  compare FILE      compare the instrument with a data file (reads only)\n"
        "  calibrate-output  the automatic output calibration of a 4-20 mA output\n"
        "                    against the multimeter (\"Auto Set DAC Output\")\n"
        "  hp-config         range an unconfigured high-pressure unit\n"
        "                    (\"Config.H.P.Ranging\"); needs --range and --unit-id\n"
        "  verify            a graded verification run against a pressure reference\n"
        "                    (and a multimeter on the output); needs --reference-port,\n"
        "                    --reference-type and --reference-serial\n"
        "  references add|list|remove  the register of references\n"
        "  certificate verify FILE  check FILE.sig against --public-key HEX\n"
        "  monitor COMMAND   run COMMAND and print its line traffic\n"
        "\n"
        "Options:\n"
        "  --port DEVICE|N   the instrument's serial device, or port number 1-8\n"
        "                    (mapped as txsetup maps it: TXSETUP_PORTn, ...);\n"
        "                    default: the instrument port txsetup last used\n"
        "  --simulate        talk to the built-in simulated instrument\n"
        "  --sim-issue=TEXT  the simulated instrument's firmware issue\n"
        "  --calibration     load: also write the calibration data when the file\n"
        "                    is for this instrument\n"
        "  --yes             load: answer OK when the file's calibration data is\n"
        "                    for another instrument (the user data is written)\n"
        "  --meter-port DEVICE|N  calibrate-output: the multimeter's serial device or\n"
        "                    port number 1-8; default: the meter port txsetup last used\n"
        "  --square-root on|off  calibrate-output: the square-root option written;\n"
        "                    default: as the instrument has it\n"
        "  --max-passes N    calibrate-output: passes before it gives up (default 10)\n"
        "  --range R         hp-config: the range in bar, 1, 2, 6, 8 or 9.999\n"
        "  --unit-id ID      hp-config: the unit ID, up to eight decimal digits\n"
        "  verify: --reference-port DEVICE|N, --reference-type MRX-2|MRX-2x10|KTR-9|DMX-7,\n"
        "    --reference-serial S, [--meter-port DEVICE|N --meter-serial S\n"
        "    --output-range 2W:4-20mA|3W:1-5 v|...], --points 0,25,50,75,100,\n"
        "    --direction up|updown, --tolerance 0.25%span|0.5%reading|2Pa,\n"
        "    --decision simple|guard, --stable SECONDS, --band PERCENT, --readings N,\n"
        "    --certificate FILE.pdf, --customer TEXT, --site TEXT, --tag TEXT,\n"
        "    --temperature DEGC, --humidity PERCENT (see man txsetup-cli)\n"
        "  references add: --kind pressure|meter --serial S --model TEXT\n"
        "    --certificate C --calibrated YYYY-MM-DD --due YYYY-MM-DD\n"
        "    --accuracy 0.01%FS|0.02%reading|VALUE [--unit U] [--full-scale VALUE]\n"
        "  references remove: --serial S\n"
        "  certificate verify: --public-key HEX (64 hexadecimal digits)\n"
        "  --json            print the result as JSON on standard output\n"
        "  --no-history      load, zero, calibrate-output, hp-config: change the\n"
        "                    instrument without recording it in the history (when\n"
        "                    the history cannot be written)\n"
        "  -h, --help        this text\n"
        "  -v, --version     the version\n"
        "\n"
        "Exit codes: 0 done, 1 the instrument or the meter failed or refused, 2 usage,\n"
        "3 a file could not be read, was corrupt or could not be written (the\n"
        "history of changes too), 4 calibrate-output did not converge,\n"
        "130 and 143 stopped at SIGINT (Ctrl-C) and SIGTERM: the exchange on the\n"
        "wire is ended, no store command follows a block cut short, the changes\n"
        "made are recorded.\n"
        "verify: 0 the run passed, 1 the instrument or a device was lost, 2 usage,\n"
        "3 refused input (an expired reference, an unknown serial), 4 the run\n"
        "completed and failed. certificate verify: 0 the signature holds, 3 not.\n"
        "compare exits 0 whether or not the instrument matches: scripts look at\n"
        "\"matches\" in the --json result, or at the rows printed.\n"
        "\n"
        "Every command that changes the instrument is recorded in txsetup's\n"
        "history of changes (TXSETUP_HISTORY names another database file); when\n"
        "the history cannot be written it changes nothing (exit 3) unless\n"
        "--no-history is given.\n");
}

QString versionText()
{
    // Each arg() fills the lowest placeholder left, so the order of the calls sets the order of
    // the numbers: 2, 0 and 5 give "txsetup-cli 2.0.5".
    return QStringLiteral("txsetup-cli %1.%2.%3")
        .arg(TXSETUP_VERSION_MAJOR)
        .arg(TXSETUP_VERSION_MINOR)
        .arg(TXSETUP_VERSION_PATCH);
}

} // namespace Cli
