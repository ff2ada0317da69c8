#pragma once

#include "clioptions.h"
#include "cliprompts.h"

#include "history/changelog.h"
#include "link/instrument.h"
#include "link/transport.h"
#include "link/utils.h"
#include "settings/settingsmodel.h"
#include "settings/shownsettings.h"
#include "platform/stopsignals.h"

#include <QDate>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>

#include <functional>
#include <optional>

class CliVerify;
class ChangeLog;
class Clock;
class SerialLine;
class SettingsStore;

// One run of txsetup-cli: opens the instrument port, runs the command with
// the program's own transport, identification, settings read and data file
// code, and prints the result. Every command that changes the instrument is
// recorded in the history database txsetup keeps (HistoryStore::
// defaultPath, TXSETUP_HISTORY when set): before its first change the run
// makes sure the history can be written and refuses (FileProblem) when it
// cannot, unless --no-history; what a failure during the run leaves
// unwritten is kept in the history's journal for the next run and reported
// (FileProblem, "historyError"). Nothing else is shared with another run but
// the files it is told to use, so several benches run one process per port.
class CliRunner
{
public:
    struct Output
    {
        std::function<void(const QString &)> out; // a line of the result (standard output)
        std::function<void(const QString &)> err; // a line for the user (standard error)
        // Progress that overwrites itself; empty: no progress (standard
        // error is no terminal).
        std::function<void(const QString &)> progress;
    };

    // port: the line to the instrument, not yet open; portName: how the
    // user named it (for an error opening it).
    CliRunner(Clock &clock, SerialLine &port, const QString &portName, const Cli::Options &options,
              Output output);

    // The date the setup report carries (default: today's).
    void setToday(std::function<QDate()> today) { m_today = std::move(today); }
    // calibrate-output: the multimeter's line (not yet open) and how the
    // user named it.
    void setMeter(SerialLine *line, const QString &name)
    {
        m_meter = line;
        m_meterName = name;
    }
    // Where the program's settings are read (the kept output settings'
    // folder); none: the defaults.
    void setSettings(const SettingsStore *settings) { m_settings = settings; }
    // verify: the pressure reference's line (not yet open) and how the user
    // named it; the date and time of day the run takes (empty: the
    // computer's).
    void setReference(SerialLine *line, const QString &name)
    {
        m_reference = line;
        m_referenceName = name;
    }
    void setWallClock(std::function<QDateTime()> wallClock) { m_wallClock = std::move(wallClock); }

    // Runs the command; returns the exit code.
    int run();

    // Asks the run to stop (at a signal): the exchange on the wire ends,
    // then no further one starts (a block cut short gets no store command),
    // what was done is reported and recorded, and run() returns 130 for an
    // interrupt or 143 for a termination. A read of the settings ("read",
    // "report") runs to its end first; it changes nothing. Later requests
    // change nothing.
    void requestStop(StopSignals::Kind kind);

private:
    // The first tab as a window just opened shows it after "Read from Tx"
    // (SettingsReader), its numbers in locale; false when the instrument
    // was lost.
    struct FirstTab
    {
        SettingsModel model;
        ShownSettings shown;
        bool partial = false; // the instrument answered TSQ at parameter 33
    };
    bool readFirstTab(FirstTab &tab, const QLocale &locale);
    // How the change log names the port (as txsetup names it).
    QString historyPortName() const;
    // Ends the change log (an open record closed with recordOutcome), tells
    // what it set aside or could not write, and returns the exit code with
    // a failure to record it taken in. A run that ends early (a signal)
    // calls it too, with "interrupted"; once called, later calls return
    // code as given.
    int endHistory(QJsonObject &result, int code,
                   const QString &recordOutcome = QStringLiteral("aborted"));
    int runCommand(QJsonObject &result);
    int identify(QJsonObject &result);
    int read(QJsonObject &result);
    int save(QJsonObject &result);
    int load(QJsonObject &result);
    int zero(QJsonObject &result);
    int report(QJsonObject &result);
    int compare(QJsonObject &result);
    int calibrationCommand(QJsonObject &result);
    // Before anything goes on the wire: why the command's FILE cannot be
    // read (load, compare) or written (save, report); told, with the exit
    // code to end with. Empty when nothing speaks against it.
    std::optional<int> checkFile(QJsonObject &result);
    // After a failure: the port as named, when the command line did not
    // name it (the port txsetup last used).
    void tellPortOfLostInstrument(QJsonObject &result);
    bool stopped() const { return m_stop.has_value(); }
    // The exit code of a stopped run (130 or 143).
    int stopCode() const;
    int verify(QJsonObject &result);
    void print(const QString &line) const;
    void progress(const QString &text) const;
    QString lastMessage() const;

    Clock &m_clock;
    SerialLine &m_port;
    QString m_portName;
    Cli::Options m_options;
    Output m_output;
    Utils m_utils;
    CliPrompts m_prompts;
    Transport m_transport;
    Instrument m_instrument;
    std::optional<ChangeLog> m_changeLog; // none with --no-history
    QJsonArray m_traffic;
    SerialLine *m_meter = nullptr;
    QString m_meterName;
    const SettingsStore *m_settings = nullptr;
    std::optional<StopSignals::Kind> m_stop;
    SerialLine *m_reference = nullptr;
    QString m_referenceName;
    CliVerify *m_verify = nullptr; // the verify run in progress, for a stop
    std::function<QDateTime()> m_wallClock;
    std::function<QDate()> m_today = [] { return QDate::currentDate(); };
};
