/*
 * Carries out one command against an instrument on a serial line and turns the outcome into text
 * or a JSON document and an exit code. The run method checks the file and the change history
 * first, then opens the port, dispatches the command, closes the port and ends the history before
 * it writes the result. The commands share one transport, instrument and set of prompts, and add
 * their fields to the same JSON object. A signal merely sets a flag; the commands look at it
 * between steps, so that an exchange under way can finish.
 */
#include "clirunner.h"

#include "clicalibration.h"
#include "cliverify.h"

#include "calibration/gainlevels.h"
#include "files/datafilecompare.h"
#include "files/datafileexchange.h"
#include "files/setupreport.h"
#include "history/changelog.h"
#include "history/historystore.h"
#include "history/localhistory.h"
#include "monitor/linerecorder.h"
#include "monitor/monitorlog.h"
#include "platform/clock.h"
#include "platform/filenamelimit.h"
#include "platform/savefile.h"
#include "platform/serialline.h"
#include "settings/settingslists.h"
#include "settings/settingsreader.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>

#include <algorithm>
#include <iterator>

namespace {

const QString kLineSettings = QStringLiteral("2400,N,8,1");

// Maps the outcome of a data file exchange to an exit code. A cancelled exchange counts as a file
// problem, not as success. The switch has no default, so a compiler can warn about a new outcome;
// the return after it covers values outside the list.
int exitOf(DataFileOutcome outcome)
{
    switch (outcome) {
    case DataFileOutcome::Done:
        return Cli::Done;
    case DataFileOutcome::InstrumentLost:
    case DataFileOutcome::ChecksumFailed:
    case DataFileOutcome::NotConfirmed:
    case DataFileOutcome::NoSquareRoot:
        return Cli::InstrumentFailed;
    case DataFileOutcome::Cancelled:
    case DataFileOutcome::FileUnwritable:
    case DataFileOutcome::FileCorrupt:
        return Cli::FileProblem;
    case DataFileOutcome::Stopped:
        return Cli::Interrupted; // the run ends with the signal's own code
    }
    return Cli::InstrumentFailed;
}

QString nativeAbsolute(const QString &path)
{
    return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
}

// A save writes the new file beside the old one under the old one's name
// and seven characters more (QSaveFile's "<name>.XXXXXX") before it
// replaces it.
constexpr int SaveTemporaryExtra = 7;

// Why the data file to load or compare cannot be read; empty when it can.
std::optional<QString> unreadable(const QString &path)
{
    // The tests run from the plainest reason to the least specific: missing, a folder, then an
    // actual attempt to open. The attempt catches what the first two cannot, such as missing
    // permission, and the file closes again when the function returns.
    const QFileInfo info(path);
    if (!info.exists())
        return QStringLiteral("%1 does not exist").arg(nativeAbsolute(path));
    if (info.isDir())
        return QStringLiteral("%1 is a folder, not a data file").arg(nativeAbsolute(path));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("%1 cannot be read: %2")
            .arg(nativeAbsolute(path), file.errorString());
    return std::nullopt;
}

// Why a file cannot be saved at path, found without reading the instrument
// first; empty when nothing speaks against it (the write itself may still
// fail, and is told then).
std::optional<QString> unwritable(const QString &path)
{
    const QFileInfo info(path);
    // The folder is examined before the file because the tests on the file mean little without it.
    // A relative path is resolved against the working folder by absolutePath().
    const QFileInfo folder(info.absolutePath());
    const QString folderName = QDir::toNativeSeparators(folder.absoluteFilePath());
    if (!folder.exists())
        return QStringLiteral("The folder %1 does not exist.").arg(folderName);
    if (!folder.isDir())
        return QStringLiteral("%1 is not a folder.").arg(folderName);
    if (info.isDir())
        return QStringLiteral("It is a folder.");
    // Needed even when the file itself exists and is writable: the save creates its temporary file
    // in this folder before it replaces the old one.
    if (!folder.isWritable())
        return QStringLiteral("The folder %1 cannot be written to.").arg(folderName);
    if (info.exists() && !info.isWritable())
        return QStringLiteral("The file is read-only.");
    // The temporary name is the longer one, so the length is tested with the extra characters: a
    // name of 250 characters needs room for 257. Without this the save would fail only after the
    // instrument had been read.
    return nameTooLongIn(folder.absoluteFilePath(), info.fileName(), SaveTemporaryExtra);
}

// One block of a load as the result tells it.
struct BlockReport
{
    QJsonObject json;
    QString text; // "written and stored", "5 of 17 parameters written, not stored", ...
};

// Builds the JSON and the wording for one block from what was sent and what was refused. With 17
// parameters, 17 sent and 2 refused, written is 15 and the text reads "15 of 17 parameters
// written, stored", or "not stored" when the store step did not succeed.
BlockReport blockReport(const DataFileExchange::Pass &pass, const QList<int> &refused,
                        const QString &leftOut)
{
    QJsonArray refusedJson;
    for (const int n : refused)
        refusedJson.append(n);
    // Refused parameters were sent too, so they are taken off the number sent. A pass that broke
    // off early has sent fewer than its parameters and shows a lower count in the same way.
    const int written = pass.sent - static_cast<int>(refused.size());
    BlockReport r;
    r.json = QJsonObject{{QStringLiteral("parameters"), pass.parameters},
                         {QStringLiteral("written"), written},
                         {QStringLiteral("refused"), refusedJson},
                         {QStringLiteral("stored"), pass.stored}};
    const QString count =
        QStringLiteral("%1 of %2 parameters written").arg(written).arg(pass.parameters);
    // Tested first, because a pass that did not run has no count worth telling. The reason in
    // leftOut is used here and nowhere else, so callers may pass one even when the pass has run.
    if (!pass.ran) {
        r.json.insert(QStringLiteral("notWritten"), leftOut);
        r.text = QStringLiteral("not written (%1)").arg(leftOut);
    } else if (written == pass.parameters) {
        r.text = pass.stored ? QStringLiteral("written and stored")
                             : QStringLiteral("written, not stored");
    } else {
        r.text =
            count + (pass.stored ? QStringLiteral(", stored") : QStringLiteral(", not stored"));
    }
    return r;
}

// Words for why the calibration block was left out. "No" means that nothing ruled the block out,
// so if it is still unwritten the load ended before reaching it.
QString leftOutText(DataFileExchange::CalibrationLeftOut why)
{
    switch (why) {
    case DataFileExchange::CalibrationLeftOut::NotTicked:
        return QStringLiteral("not asked for: no --calibration");
    case DataFileExchange::CalibrationLeftOut::NotInFile:
        return QStringLiteral("the file holds no calibration data");
    case DataFileExchange::CalibrationLeftOut::NoSerialNumber:
        return QStringLiteral("the instrument reports no serial number");
    case DataFileExchange::CalibrationLeftOut::OtherInstrument:
        return QStringLiteral("the file's calibration data is for another instrument");
    case DataFileExchange::CalibrationLeftOut::No:
        break;
    }
    return QStringLiteral("the load did not get to it");
}

// Takes off a single trailing CR, if there is one; a CR elsewhere in the text stays.
QString withoutCr(QString text)
{
    if (text.endsWith(QLatin1Char('\r')))
        text.chop(1);
    return text;
}

QString yesNo(bool on)
{
    return on ? QStringLiteral("yes") : QStringLiteral("no");
}

} // namespace

// The members depend on each other: m_prompts takes the err function from m_output, the transport
// uses the prompts and m_utils, and the instrument uses the transport. C++ initialises members in
// the order the class declares them, not in the order written here, so that declaration order has
// to match. The err function is read from m_output because the parameter has been moved from by
// then.
CliRunner::CliRunner(Clock &clock, SerialLine &port, const QString &portName,
                     const Cli::Options &options, Output output)
    : m_clock(clock), m_port(port), m_portName(portName), m_options(options),
      m_output(std::move(output)), m_prompts(m_output.err, options.yes),
      m_transport(clock, port, m_prompts, m_utils), m_instrument(m_transport)
{
    m_utils.UnitSuffix = SettingsLists::unitSuffixes();
}

// Result lines for a person. They are dropped with --json, where the same facts go into the result
// object, so that standard output stays one parsable document.
void CliRunner::print(const QString &line) const
{
    if (!m_options.json && m_output.out)
        m_output.out(line);
}

void CliRunner::progress(const QString &text) const
{
    if (m_output.progress)
        m_output.progress(text);
}

// Records the first signal and ignores later ones, so the exit code and the message belong to the
// same signal. Nothing is broken off here: the commands and the exchanges find the flag through
// stopped() and end by themselves.
void CliRunner::requestStop(StopSignals::Kind kind)
{
    if (m_stop)
        return;
    m_stop = kind;
    // A verification run ends as aborted, its record kept.
    if (m_verify)
        m_verify->cancel();
    progress(QString());
    m_output.err(QStringLiteral("txsetup-cli: %1: stopping once the exchange on the wire is over")
                     .arg(StopSignals::name(kind)));
}

// Terminate gives its own code; everything else, an unset m_stop included, gives the code for
// Interrupt, because an empty optional never equals a value.
int CliRunner::stopCode() const
{
    return m_stop == StopSignals::Kind::Terminate ? Cli::Terminated : Cli::Interrupted;
}

// The newest prompt text as plain lines, or an empty string when there was none. It serves as the
// "error" of a command that failed without naming a reason itself.
QString CliRunner::lastMessage() const
{
    return m_prompts.messages().isEmpty() ? QString()
                                          : CliPrompts::plainText(m_prompts.messages().back());
}

// Runs the whole command and returns the exit code. The checks stand in order of cost and effect:
// the file, the history, the port, and only then traffic with the instrument. Thus a mistyped path
// or an unwritable history is found while the instrument is untouched.
int CliRunner::run()
{
    QJsonObject result;
    result.insert(QStringLiteral("command"), Cli::commandName(m_options.command));
    result.insert(QStringLiteral("port"), m_portName);
    int code = Cli::Done;
    // A port number already set is kept; zero or less becomes 1. This comes before the history is
    // set up, because historyPortName() reads the number.
    m_port.setPortNumber(m_port.portNumber() > 0 ? m_port.portNumber() : 1);
    m_port.setLineSettings(kLineSettings);
    // The change log of txsetup: every command that changes the instrument,
    // with the value before where a read has shown it.
    if (!m_options.noHistory) {
        // Made for every command unless --no-history was given, also for those that change
        // nothing; the check for writing below applies just to the commands that change the
        // instrument.
        m_changeLog.emplace(m_clock, m_transport, m_prompts, m_utils,
                            std::make_unique<LocalHistory>(
                                HistoryStore::defaultPath(m_options.simulate, m_settings)));
        // The name is worked out once, now, and copied into the function, so every record of this
        // run carries the same port.
        m_changeLog->setPortName([name = historyPortName()] { return name; });
        m_changeLog->setOrigin(historyOrigin(m_settings));
        m_changeLog->setTellsUser(false); // told below, once
    }
    if (const std::optional<int> problem = checkFile(result)) {
        code = *problem;
    } else if (m_changeLog && Cli::changesInstrument(m_options.command) &&
               !m_changeLog->checkWritable()) {
        const QString text =
            QStringLiteral("the history of changes cannot be written to %1: %2; nothing was sent "
                           "(--no-history changes the instrument without recording it)")
                .arg(QDir::toNativeSeparators(m_changeLog->sink().databasePath()),
                     m_changeLog->lastError());
        m_output.err(QStringLiteral("txsetup-cli: ") + text);
        result.insert(QStringLiteral("error"), text);
        code = Cli::FileProblem;
    } else if (!m_port.open()) {
        const QString text =
            QStringLiteral("cannot open %1: %2").arg(m_portName, m_port.errorString());
        m_output.err(QStringLiteral("txsetup-cli: ") + text);
        result.insert(QStringLiteral("error"), text);
        code = Cli::InstrumentFailed;
    } else {
        MonitorLog log;
        // The recorder refers to the log and is declared after it, so it is destroyed first. Both
        // live outside the monitor test because unwatchAll() is called either way.
        LineRecorder recorder(m_clock, log);
        if (m_options.monitor) {
            recorder.watch(m_port, LineRecorder::Source::Instrument);
            if (m_meter)
                recorder.watch(*m_meter, LineRecorder::Source::Meter);
            if (m_reference)
                recorder.watch(*m_reference, LineRecorder::Source::Reference);
            recorder.watch(m_transport);
            // With the recorder as context object, the connection ends when the recorder is
            // destroyed and cannot outlast this block.
            QObject::connect(&recorder, &LineRecorder::entryAdded, &recorder,
                             [this](const MonitorEntry &e) {
                                 // With --json the entries are collected for the "traffic" field,
                                 // since lines in between would spoil the document; without it
                                 // they are printed as they come. The time is divided by 1000 to
                                 // give milliseconds: an entry at 1500 becomes 1.5.
                                 if (m_options.json) {
                                     m_traffic.append(QJsonObject{
                                         {QStringLiteral("ms"), double(e.at) / 1000.0},
                                         {QStringLiteral("port"), e.port},
                                         {QStringLiteral("direction"), directionText(e.kind)},
                                         {QStringLiteral("text"), entryText(e)},
                                         {QStringLiteral("highlighted"), e.highlighted()},
                                     });
                                 } else if (m_output.out) {
                                     m_output.out(exportLine(e));
                                 }
                             });
        }
        // A signal may have arrived while the port was being opened; then no command is sent and
        // the run goes straight to closing.
        if (!stopped())
            code = runCommand(result);
        // Watching ends before the port is closed, while the lines and the transport are still in
        // place.
        recorder.unwatchAll();
        m_port.close();
        // A stop overrides whatever code the command returned, since a command cut short may
        // report a lost instrument or even success. An error text the command has set is kept, as
        // it says more than the signal's name.
        if (stopped()) {
            code = stopCode();
            const QString signal = StopSignals::name(*m_stop);
            result.insert(QStringLiteral("interrupted"), true);
            result.insert(QStringLiteral("signal"), signal);
            if (!result.contains(QStringLiteral("error")))
                result.insert(QStringLiteral("error"), QStringLiteral("stopped at %1").arg(signal));
        } else if (code == Cli::InstrumentFailed) {
            tellPortOfLostInstrument(result);
        }
        // The last resort for a failure without a text of its own: the message the user was shown
        // last.
        if (code != Cli::Done && !result.contains(QStringLiteral("error")))
            result.insert(QStringLiteral("error"), lastMessage());
        if (m_options.monitor && m_options.json)
            result.insert(QStringLiteral("traffic"), m_traffic);
    }
    // Reached from every branch above, so the change log is ended also when the port never opened.
    // It must come before the JSON is written, because it can turn a Done into a failure and add
    // fields.
    code = endHistory(result, code,
                      stopped() ? QStringLiteral("interrupted") : QStringLiteral("aborted"));
    if (m_options.json && m_output.out) {
        // Both fields are taken from the final code and therefore set last; "ok" is true for Done
        // alone.
        result.insert(QStringLiteral("ok"), code == Cli::Done);
        result.insert(QStringLiteral("exitCode"), code);
        m_output.out(
            QString::fromUtf8(QJsonDocument(result).toJson(QJsonDocument::Indented)).trimmed());
    }
    return code;
}

// Returns an exit code when the file rules the command out, and nothing when the run may go on.
// Load and compare need a file that can be read, the other commands with a file a place that can
// be written. The path in the result is made absolute, so it stays meaningful outside the working
// folder.
std::optional<int> CliRunner::checkFile(QJsonObject &result)
{
    if (!Cli::takesFile(m_options.command))
        return std::nullopt;
    const QString path = nativeAbsolute(m_options.file);
    if (m_options.command == Cli::Command::Load || m_options.command == Cli::Command::Compare) {
        const std::optional<QString> problem = unreadable(m_options.file);
        if (!problem)
            return std::nullopt;
        m_output.err(QStringLiteral("txsetup-cli: ") + *problem);
        result.insert(QStringLiteral("file"), path);
        result.insert(QStringLiteral("error"), *problem);
        return Cli::FileProblem;
    }
    // save and report: the destination before the instrument is read.
    const std::optional<QString> problem = unwritable(m_options.file);
    if (!problem)
        return std::nullopt;
    m_prompts.tell(DataFileTexts::fileNotWritten(path, *problem), Prompts::Icon::Warning);
    result.insert(QStringLiteral("file"), path);
    return Cli::FileProblem;
}

// Adds a hint when the port was not the user's choice: a stored port may simply be the wrong one.
// With --simulate, a device or a port number given, or when no receive failure is flagged, there
// is nothing to add.
void CliRunner::tellPortOfLostInstrument(QJsonObject &result)
{
    const bool portGiven =
        m_options.simulate || !m_options.portDevice.isEmpty() || m_options.portNumber != 0;
    if (portGiven || !m_transport.fFailRx)
        return;
    const QString text = QStringLiteral("no answer on %1, the instrument port txsetup last used "
                                        "(--port names another)")
                             .arg(m_portName);
    m_output.err(QStringLiteral("txsetup-cli: ") + text);
    // run() calls this before it fills in a missing error, so the hint is joined to the last
    // message here; an error the command has already set is left alone.
    if (!result.contains(QStringLiteral("error")))
        result.insert(QStringLiteral("error"), lastMessage() + QStringLiteral(": ") + text);
}

// Passes the command to its method and returns that method's exit code. The two commands without
// an instrument end in Usage if they are ever sent here.
int CliRunner::runCommand(QJsonObject &result)
{
    switch (m_options.command) {
    case Cli::Command::Identify:
        return identify(result);
    case Cli::Command::Read:
        return read(result);
    case Cli::Command::Save:
        return save(result);
    case Cli::Command::Load:
        return load(result);
    case Cli::Command::Zero:
        return zero(result);
    case Cli::Command::Report:
        return report(result);
    case Cli::Command::Compare:
        return compare(result);
    case Cli::Command::CalibrateOutput:
    case Cli::Command::HpConfig:
        return calibrationCommand(result);
    case Cli::Command::Verify:
        return verify(result);
    case Cli::Command::References:
    case Cli::Command::Certificate:
        break; // no instrument: CliRegister runs them
    }
    return Cli::Usage;
}

int CliRunner::verify(QJsonObject &result)
{
    CliVerify verify({m_clock, m_transport, m_instrument, m_prompts, m_utils, m_options,
                      m_reference, m_referenceName, m_meter, m_meterName, m_settings,
                      HistoryStore::defaultPath(false, m_settings),
                      [this](const QString &line) { print(line); }, m_output.err, m_output.progress,
                      m_wallClock});
    // Lets requestStop() reach the run in progress. The object is a local, so the pointer has to
    // be cleared before this method returns, or a later signal would call into a destroyed object.
    m_verify = &verify;
    const int code = verify.run(result);
    m_verify = nullptr;
    return code;
}

int CliRunner::calibrationCommand(QJsonObject &result)
{
    // The change log is handed on as a plain pointer, null with --no-history, and stays owned by
    // this runner. Printing goes through print(), so these commands keep quiet with --json too.
    CliCalibration calibration(
        {m_clock, m_transport, m_instrument, m_prompts, m_utils, m_options.calibrationCommand,
         m_meter, m_meterName, m_settings, m_changeLog ? &*m_changeLog : nullptr,
         [this](const QString &line) { print(line); }, m_output.err, m_output.progress});
    return m_options.command == Cli::Command::CalibrateOutput ? calibration.calibrateOutput(result)
                                                              : calibration.hpConfig(result);
}

// Failure and stop are tested before anything is taken from the identity, so a half-finished
// identification is never reported as a result.
int CliRunner::identify(QJsonObject &result)
{
    m_instrument.IdentifyInstrument();
    if (m_transport.fFailRx)
        return Cli::InstrumentFailed;
    if (stopped())
        return stopCode();
    const InstrumentId &id = m_instrument.id();
    // The unit identity is optional: without one the JSON holds null and the text says "Not
    // Available", and the command still succeeds.
    const std::optional<QString> unitId = m_instrument.ShowUnitId();
    const QString issue = withoutCr(id.FirmwareIssue);
    result.insert(QStringLiteral("firmwareIssue"), issue);
    result.insert(QStringLiteral("model"), id.ModelCode);
    result.insert(QStringLiteral("variant"), id.VariantLetter);
    result.insert(QStringLiteral("issue"), id.IssueNumber);
    result.insert(QStringLiteral("extendedFeatures"), id.ExtendedFeatures);
    result.insert(QStringLiteral("relaysFitted"), id.RelaysFitted);
    result.insert(QStringLiteral("unitId"), unitId ? QJsonValue(*unitId) : QJsonValue());
    print(QStringLiteral("Firmware issue:    %1").arg(issue));
    print(QStringLiteral("Model:             %1").arg(id.ModelCode));
    print(QStringLiteral("Variant:           %1").arg(id.VariantLetter));
    print(QStringLiteral("Issue:             %1").arg(id.IssueNumber));
    print(QStringLiteral("Extended features: %1").arg(yesNo(id.ExtendedFeatures)));
    print(QStringLiteral("Relays fitted:     %1").arg(yesNo(id.RelaysFitted)));
    print(QStringLiteral("Unit ID:           %1")
              .arg(unitId.value_or(QStringLiteral("Not Available"))));
    return Cli::Done;
}

// Closes the change log, tells what it has to say and returns the exit code, changed if need be.
// Without a log it returns the code as it came, so it may be called with --no-history or a second
// time.
int CliRunner::endHistory(QJsonObject &result, int code, const QString &recordOutcome)
{
    if (!m_changeLog)
        return code;
    // Finishing comes first, so that the notices, the number of waiting items and the journal path
    // read below reflect the final state.
    const bool written = m_changeLog->finish(recordOutcome);
    for (const QString &notice : m_changeLog->takeNotices())
        m_output.err(QStringLiteral("txsetup-cli: ") + CliPrompts::plainText(notice));
    // Recorded here and kept, only not on the server yet: no failure.
    if (const qint64 waiting = m_changeLog->sink().waitingForServer(); waiting > 0) {
        m_output.err(QStringLiteral("txsetup-cli: %1 history item(s) wait for the history server "
                                    "(%2); they are kept in %3 and sent by the next program or "
                                    "txsetup-cli history sync")
                         .arg(waiting)
                         .arg(m_changeLog->sink().serverError(),
                              QDir::toNativeSeparators(m_changeLog->sink().databasePath())));
        result.insert(QStringLiteral("historyWaiting"), waiting);
    }
    if (!written) {
        // The instrument has been changed all the same: what was not
        // recorded is said, and where it is kept.
        const QString text = CliPrompts::plainText(m_changeLog->unwrittenText());
        m_output.err(QStringLiteral("txsetup-cli: ") + text);
        result.insert(QStringLiteral("historyError"), text);
        if (!result.contains(QStringLiteral("error")))
            result.insert(QStringLiteral("error"), text);
        const QString journal = m_changeLog->sink().journalPath();
        if (!journal.isEmpty())
            result.insert(QStringLiteral("historyJournal"), QDir::toNativeSeparators(journal));
        // A command that succeeded becomes a file problem, so 0 turns into 3; a code that already
        // tells of a failure, such as 1 or 130, is kept as the more important one.
        if (code == Cli::Done)
            code = Cli::FileProblem;
    }
    m_changeLog.reset(); // ended once: a second call changes nothing
    return code;
}

// The port as the history names it. The simulator is tested first, then the device path; the
// number is used last, when neither applies.
QString CliRunner::historyPortName() const
{
    if (m_options.simulate)
        return QStringLiteral("simulated");
    if (!m_options.portDevice.isEmpty())
        return m_options.portDevice;
    return QString::number(m_port.portNumber());
}

// Reads the first tab's settings into tab and returns whether the reader filled them. Both read()
// and report() use it, with different locales. A read that ended early at TSQ is marked in
// tab.partial, separately from the return value.
bool CliRunner::readFirstTab(FirstTab &tab, const QLocale &locale)
{
    // Set before the read, since the values are formatted as they are shown.
    tab.shown.setLocale(locale);
    int step = 0;
    SettingsTabCalls calls;
    // The step's own arguments are ignored and the calls are counted here, against the length of
    // the read order. The callbacks refer to locals, which outlive the reader because they are
    // declared before it.
    calls.stepProgress = [&](int, bool) {
        progress(QStringLiteral("reading %1/%2").arg(++step).arg(ReadOrder.size()));
    };
    SettingsReader reader(m_transport, m_instrument, m_utils, tab.model, tab.shown, calls);
    reader.open();
    reader.UpFromTxr_Click();
    progress(QString());
    m_utils.OperationRunning = false;
    tab.partial = reader.endedAtTsq();
    if (tab.partial) {
        // The read stopped before the unit identity was asked (the window
        // keeps whatever it showed before).
        tab.shown.setText(ShownSettings::UnitID, QStringLiteral("Not Available"));
        tab.shown.setEnabled(ShownSettings::UnitID, false);
    }
    return reader.filled();
}

// Lists the settings as shown and, where there is one, the parameter behind each. With --json the
// C locale is used, so a number has the same decimal point on every computer; the text follows the
// user's locale. A partial read is not a failure: it is marked and ends with Done.
int CliRunner::read(QJsonObject &result)
{
    FirstTab tab;
    if (!readFirstTab(tab, m_options.json ? QLocale::c() : QLocale()))
        return Cli::InstrumentFailed;
    if (stopped())
        return stopCode();
    if (tab.partial)
        result.insert(QStringLiteral("partial"), true);

    QJsonArray settings;
    for (const SettingItem &item : settingItems(tab.shown, tab.model)) {
        QJsonObject o{{QStringLiteral("key"), item.key},
                      {QStringLiteral("label"), item.label},
                      {QStringLiteral("shown"), item.shown},
                      {QStringLiteral("available"), item.available}};
        // A negative parameter number marks a setting with no single parameter to show, so both
        // fields are left out instead of carrying a false number.
        if (item.parameter >= 0) {
            o.insert(QStringLiteral("parameter"), item.parameter);
            o.insert(QStringLiteral("counts"), item.counts);
        }
        settings.append(o);
        QString line = QStringLiteral("%1 = %2").arg(item.label, item.shown);
        // The first part is padded to 40 characters so that the brackets line up, and the number
        // gets two digits: parameter 5 is shown as "05". Counts are written with up to 10
        // significant digits.
        if (item.parameter >= 0)
            line = QStringLiteral("%1  [parameter %2: %3]")
                       .arg(line.leftJustified(40),
                            QString::number(item.parameter).rightJustified(2, QLatin1Char('0')),
                            QString::number(item.counts, 'g', 10));
        if (!item.available)
            line += QStringLiteral("  (not offered)");
        print(line.trimmed());
    }
    result.insert(QStringLiteral("settings"), settings);
    if (tab.partial)
        print(
            QStringLiteral("(the instrument answered TSQ at parameter 33: the rest was not read)"));
    return Cli::Done;
}

// Reads the instrument into a data file through the same exchange as the window, with the controls
// replaced by callbacks. The maximum arrives by its own callback and is kept in a local, so the
// value callback can show "3/17"; the value 0 is a reset and shows nothing.
int CliRunner::save(QJsonObject &result)
{
    DataFileState state;
    DataFileControls controls;
    int maximum = 0;
    controls.setDownloadMaximum = [&](int m) { maximum = m; };
    controls.setDownloadValue = [&](int v) {
        if (v > 0)
            progress(QStringLiteral("reading parameter %1/%2").arg(v).arg(maximum));
    };
    controls.stopRequested = [this] { return stopped(); };
    const QString path = nativeAbsolute(m_options.file);
    // Has to be set before the exchange runs, because the prompts answer its file dialog with this
    // path; without it the dialog would count as cancelled.
    m_prompts.setFile(m_options.file);
    // Held-back messages are matched by their whole text, so the path must be in the very form the
    // exchange puts into its message. The line printed below takes its place.
    m_prompts.holdBack({DataFileTexts::fileSaved(path)});
    DataFileExchange exchange(m_transport, m_instrument, m_prompts, m_utils, state, controls);
    const DataFileOutcome outcome = exchange.SaveToFile();
    progress(QString());
    result.insert(QStringLiteral("file"), path);
    // The stop is tested before the outcome, so the code is that of the actual signal and not the
    // fixed one that exitOf() gives for Stopped.
    if (stopped())
        return stopCode(); // nothing saved
    if (outcome != DataFileOutcome::Done)
        return exitOf(outcome);
    // The form is told by how far the download was set to go: up to the last parameter is the long
    // form, which carries a serial number. The short form has none, so the result holds null.
    const bool longForm = exchange.downloadMaximum() == DataFile::LastParameter;
    const int lines = longForm ? DataFile::LongFormFields : DataFile::ShortFormFields;
    result.insert(QStringLiteral("lines"), lines);
    result.insert(QStringLiteral("serialNumber"),
                  longForm ? QJsonValue(static_cast<qint64>(state.UnitSerial)) : QJsonValue());
    print(longForm ? QStringLiteral("saved %1 (%2 lines, serial number %3)")
                         .arg(path)
                         .arg(lines)
                         .arg(static_cast<qint64>(state.UnitSerial))
                   : QStringLiteral("saved %1 (%2 lines, no serial number)").arg(path).arg(lines));
    return Cli::Done;
}

// Writes a data file to the instrument and reports both blocks, also after a failure, since part
// of the file may have been written by then. The exchange's outcome is just the starting point for
// the exit code: a finished load can still have left a block unstored.
int CliRunner::load(QJsonObject &result)
{
    DataFileState state;
    DataFileControls controls;
    int maximum = 0;
    controls.setUploadMaximum = [&](int m) { maximum = m; };
    controls.setUploadValue = [&](int v) {
        if (v > 0)
            progress(QStringLiteral("writing %1/%2").arg(v).arg(maximum));
    };
    // Stands in for the window's tick box: the calibration block is considered only with
    // --calibration.
    controls.calDataWrite = [this] { return m_options.calibration; };
    controls.stopRequested = [this] { return stopped(); };
    m_prompts.setFile(m_options.file);
    m_prompts.holdBack({DataFileTexts::uploadComplete(), DataFileTexts::userUploadComplete()});
    DataFileExchange exchange(m_transport, m_instrument, m_prompts, m_utils, state, controls);
    const DataFileOutcome outcome = exchange.LoadFromFile();
    progress(QString());
    const QString path = nativeAbsolute(m_options.file);
    result.insert(QStringLiteral("file"), path);

    // What became of each block, as the instrument took it.
    const DataFileExchange::Pass &userPass = exchange.userPass();
    const DataFileExchange::Pass &calibrationPass = exchange.calibrationPass();
    const QString notReached = stopped()
                                   ? QStringLiteral("stopped at %1").arg(StopSignals::name(*m_stop))
                                   : QStringLiteral("the load did not get to it");
    // A block left out on purpose gets its own reason; "No" means nothing spoke against it, so the
    // general text about the stop or the unfinished load applies.
    const DataFileExchange::CalibrationLeftOut leftOut = exchange.calibrationLeftOut();
    const BlockReport user = blockReport(userPass, exchange.refusedUser(), notReached);
    const BlockReport calibration = blockReport(
        calibrationPass, exchange.refusedCalibration(),
        leftOut == DataFileExchange::CalibrationLeftOut::No ? notReached : leftOutText(leftOut));
    result.insert(QStringLiteral("blocks"),
                  QJsonObject{{QStringLiteral("user"), user.json},
                              {QStringLiteral("calibration"), calibration.json}});
    // Follows the store step and not the number of parameters sent: values that were written but
    // not stored give false.
    result.insert(QStringLiteral("calibrationWritten"), calibrationPass.stored);
    const QString summary =
        QStringLiteral("user data %1; calibration data %2").arg(user.text, calibration.text);

    // The tests run from strongest to weakest. A stop wins over all else; then a user block that
    // was not stored; then a calibration block asked for but not stored; last, a failed exchange
    // that had begun to write. With --calibration and a file without calibration data, a Done
    // turns into 3; with an instrument that reports no serial number it turns into 1.
    int code = exitOf(outcome);
    QString error;
    if (stopped()) {
        code = stopCode();
        error = QStringLiteral("stopped at %1: ").arg(StopSignals::name(*m_stop)) + summary;
    } else if (code == Cli::Done && !userPass.stored) {
        code = Cli::InstrumentFailed; // "!SU" refused
        error = summary;
    } else if (code == Cli::Done && m_options.calibration && !calibrationPass.stored &&
               leftOut != DataFileExchange::CalibrationLeftOut::OtherInstrument) {
        // Asked for and not written. (For another instrument's file the
        // question was answered OK: user data only, as asked.)
        code = leftOut == DataFileExchange::CalibrationLeftOut::NotInFile ? Cli::FileProblem
                                                                          : Cli::InstrumentFailed;
        error = QStringLiteral("the calibration data was not written: ") + leftOutText(leftOut);
    } else if (code != Cli::Done && (userPass.ran || calibrationPass.ran)) {
        error = summary;
    }

    if (code == Cli::Done) {
        // The calibration part is mentioned only when --calibration was given; otherwise it would
        // always read as not asked for.
        print(m_options.calibration
                  ? QStringLiteral("loaded %1: %2").arg(path, summary)
                  : QStringLiteral("loaded %1: user data %2").arg(path, user.text));
        return code;
    }
    if (!error.isEmpty()) {
        m_output.err(QStringLiteral("txsetup-cli: ") + error);
        result.insert(QStringLiteral("error"), error);
    }
    return code;
}

int CliRunner::zero(QJsonObject &result)
{
    // As the window zeroes: the command, then a fifth of a second.
    m_instrument.ZeroInstrument();
    m_transport.WaitSeconds(0.2);
    // Tested after both the command and the wait, so "zeroed" is reported only if no receive
    // failure is flagged by then.
    if (m_transport.fFailRx)
        return Cli::InstrumentFailed;
    result.insert(QStringLiteral("zeroed"), true);
    print(QStringLiteral("zeroed"));
    return Cli::Done;
}

int CliRunner::report(QJsonObject &result)
{
    // As "Write Settings": both reads first, the first tab's and the
    // "Calibration" tab's; the report needs both. The file is the window's,
    // in the user's locale also with --json.
    const QLocale locale;
    FirstTab tab;
    const bool settingsRead = readFirstTab(tab, locale);
    // A stop during the first read ends the command before the second one starts. A failed first
    // read does not; it is judged together with the second below.
    if (stopped())
        return stopCode();
    GainLevels::Values levels;
    GainLevels::Exchange exchange(m_transport, m_instrument, m_prompts);
    int step = 0;
    // The callback runs once per step and counts them itself; the total is the length of the list
    // of what is read.
    const bool levelsRead = exchange.read(levels, [&] {
        progress(QStringLiteral("reading the calibration %1/%2")
                     .arg(++step)
                     .arg(std::size(GainLevels::ReadOrder)));
    });
    progress(QString());
    const QString path = QDir::toNativeSeparators(QFileInfo(m_options.file).absoluteFilePath());
    result.insert(QStringLiteral("file"), path);
    if (stopped())
        return stopCode(); // no report
    if (!settingsRead || !levelsRead)
        return Cli::InstrumentFailed; // a report of blanks would look valid

    // The whole report is put together in memory first, so the destination is not touched until
    // there is complete content to save.
    const QByteArray bytes =
        SetupReport::reportText(SetupReport::Values{&tab.shown, levels}, m_today(), locale);
    // The early check of the destination cannot rule out a failure now, such as a full disk, so
    // the save's own error is told here.
    if (const std::optional<QString> error = saveFileAt(m_options.file, bytes)) {
        m_prompts.tell(DataFileTexts::fileNotWritten(path, *error), Prompts::Icon::Warning);
        return Cli::FileProblem;
    }
    const QString unitId = tab.shown.text(ShownSettings::UnitID);
    result.insert(QStringLiteral("lines"), SetupReport::LineCount);
    result.insert(QStringLiteral("unitId"), unitId);
    print(QStringLiteral("wrote the setup report %1 (%2 lines, unit ID %3)")
              .arg(path)
              .arg(SetupReport::LineCount)
              .arg(unitId));
    return Cli::Done;
}

// Compares the instrument with the file and lists the parameters that differ. Differences are a
// result and not a failure: the exit code is Done either way, and a script has to look at
// "matches".
int CliRunner::compare(QJsonObject &result)
{
    DataFileControls controls;
    int maximum = 0;
    controls.setDownloadMaximum = [&](int m) { maximum = m; };
    controls.setDownloadValue = [&](int v) {
        if (v > 0)
            progress(QStringLiteral("reading parameter %1/%2").arg(v).arg(maximum));
    };
    controls.stopRequested = [this] { return stopped(); };
    m_prompts.setFile(m_options.file);
    // The callbacks are moved into the call but still refer to the local maximum, which lives
    // until the method ends.
    const CompareOutcome outcome =
        compareWithFile(m_transport, m_instrument, m_prompts, m_utils, std::move(controls));
    progress(QString());
    const QString path = QDir::toNativeSeparators(QFileInfo(m_options.file).absoluteFilePath());
    result.insert(QStringLiteral("file"), path);
    // A stop comes before the outcome, because a comparison that was cut short could otherwise
    // look like a lost instrument or a cancelled one.
    if (stopped())
        return stopCode();
    switch (outcome.kind) {
    case CompareOutcome::Kind::Cancelled:
    case CompareOutcome::Kind::FileUnusable:
        return Cli::FileProblem;
    case CompareOutcome::Kind::InstrumentLost:
        return Cli::InstrumentFailed;
    case CompareOutcome::Kind::Compared:
        break;
    }

    // A comparison that ended below the last parameter covered the user block alone; the user is
    // told so at the end, because a match then says nothing about the rest.
    const bool userBlockOnly = outcome.highestCompared < DataFile::LastParameter;
    QJsonArray differences;
    qsizetype meaningWidth = 0;
    for (const ParameterDifference &d : outcome.differences) {
        differences.append(QJsonObject{{QStringLiteral("parameter"), d.parameter},
                                       {QStringLiteral("meaning"), d.meaning},
                                       {QStringLiteral("instrument"), d.instrument},
                                       {QStringLiteral("file"), d.file}});
        // Finds the longest meaning, so that the column can be as wide as its widest entry.
        meaningWidth = std::max(meaningWidth, d.meaning.size());
    }
    result.insert(QStringLiteral("matches"), outcome.differences.isEmpty());
    result.insert(QStringLiteral("differences"), differences);
    result.insert(QStringLiteral("highestCompared"), outcome.highestCompared);

    if (outcome.differences.isEmpty()) {
        print(DataFileTexts::instrumentMatches());
    } else {
        print(QStringLiteral("%1 parameter(s) differ from %2")
                  .arg(outcome.differences.size())
                  .arg(path));
        // Prints one line of the table. It refers to meaningWidth itself, not a copy, so the
        // adjustment below counts for the heading and the rows alike. The widths 9 and 10 are the
        // lengths of "Parameter" and "Instrument".
        const auto row = [&](const QString &n, const QString &meaning, const QString &instrument,
                             const QString &file) {
            print(QStringLiteral("%1  %2  %3  %4")
                      .arg(n.leftJustified(9), meaning.leftJustified(meaningWidth),
                           instrument.leftJustified(10), file)
                      .trimmed());
        };
        // The column must also hold its heading, and "Meaning" has 7 letters: a longest entry of 4
        // gives a width of 7, one of 20 stays at 20.
        meaningWidth = std::max<qsizetype>(meaningWidth, 7);
        row(QStringLiteral("Parameter"), QStringLiteral("Meaning"), QStringLiteral("Instrument"),
            QStringLiteral("File"));
        for (const ParameterDifference &d : outcome.differences)
            row(QString::number(d.parameter).rightJustified(2, QLatin1Char('0')), d.meaning,
                d.instrument, d.file);
    }
    if (userBlockOnly)
        print(DataFileTexts::userBlockOnly());
    return Cli::Done;
}
