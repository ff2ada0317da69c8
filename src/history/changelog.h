#pragma once

#include "historyorigin.h"
#include "historysink.h"
#include "historystore.h"

#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class Clock;
class Prompts;
class Transport;
struct Utils;

// The change log: every command that changes an instrument, kept in the
// history database with who, when, which unit and what the value was
// before; and the calibration records around the commands that change the
// calibration block.
//
// It listens at the transport's one place where commands go out
// (Transport::commandSent, exchangeFinished, lateReplyTaken) and learns from
// the same traffic what it needs: the unit identity from "!U", the firmware
// issue from "!I", the parameter values from the "!VE n" replies and
// accepted "!SE" writes. It never sends anything itself.
//
// An entry is made (and journalled, see HistorySink) when its command goes
// out, and completed when its exchange ends: ok, refused ("Error") or
// failed. A command without a reply line (the load's "!SE") is completed
// once its late reply is asked for (Transport::takeLateReply), else when the
// next command goes out or the event loop next runs. A program that ends
// while a command is on the wire leaves it "interrupted". A repeat of the
// test level or relay mask last sent ("!T3" every tick) makes no new entry:
// one entry per change of level.
//
// The entries reach the database from the sink's writer, never on the
// caller's thread. When the database cannot be written, the user is told
// once (when no exchange is running), the entries are kept and written when
// the database can be written again.
//
// A calibration record opens at the first "!SE" into the calibration block
// (parameters 26 to 62) that goes out, and closes at the next "!SC"
// (success when the instrument took it), at a failed exchange (failed), or
// after a minute with no further calibration command (aborted: nothing was
// stored); one the program never closed is closed as "interrupted" by the
// next start. As found are the values known from reads before it opened,
// as left the values known when it closed; the program reads nothing extra
// for them, so a value no read has shown stays empty. Readings of the meter
// or the reference port are attached through noteReading().
class ChangeLog : public QObject
{
    Q_OBJECT
public:
    // Writes to the database file of store (store itself is left to its
    // readers) through a LocalHistory: a journal beside it and a writer
    // thread with its own connection.
    ChangeLog(Clock &clock, Transport &transport, Prompts &prompts, Utils &utils,
              HistoryStore &store, QObject *parent = nullptr);
    ChangeLog(Clock &clock, Transport &transport, Prompts &prompts, Utils &utils,
              std::unique_ptr<HistorySink> sink, QObject *parent = nullptr);
    // finish() when it was not called; what could not be written is told.
    ~ChangeLog() override;

    // How the instrument port is named in entries (default: its number).
    void setPortName(std::function<QString()> name) { m_portName = std::move(name); }
    // The operating-system user (default: the account the program runs as).
    void setUser(const QString &user) { m_user = user; }
    // The bench and site entries carry (default: the host name, no site).
    void setOrigin(const HistoryOrigin &origin) { m_origin = origin; }
    // Where the program's messages may be shown (default: no exchange or
    // pause running).
    void setIdleTest(std::function<bool()> idle) { m_idle = std::move(idle); }
    // Whether the log tells the user itself that the history cannot be
    // written or a file was set aside (default: yes). txsetup-cli reports
    // both at its end instead.
    void setTellsUser(bool tells) { m_tellsUser = tells; }

    // A line the meter or the reference sent, with the target and tolerance
    // it was taken against where the caller knows them.
    void noteReading(const QString &source, const QString &text, const QString &target = QString(),
                     const QString &tolerance = QString());

    // An operation of several store commands (the automatic output
    // calibration) makes one record: between beginOperation() and
    // endOperation() a store command, a failed exchange or a quiet minute
    // does not close the record, and endOperation() closes it with the
    // operation's outcome ("failed" when an exchange failed on the way,
    // "aborted" when the run was aborted). Nothing written: no record. Its
    // readings are those noted from beginOperation() on. The record is
    // named after the operation ("Automatic output calibration"); without a
    // name, after the parameters it wrote (operationForParameters()).
    void beginOperation(const QString &operation = QString());
    void endOperation(const QString &outcome);
    bool inOperation() const { return m_inOperation; }

    // Entries not yet in the database.
    QList<ChangeEntry> pending() const { return m_sink->unwrittenEntries(); }
    // Hands what is complete to the database without waiting.
    void writeSoon() { m_sink->writeSoon(); }
    // Writes what is complete and waits for the database (up to its lock
    // wait): for the end of a program and for tests, never while a window
    // is live. True when nothing complete is left.
    bool flush();
    // Waits for what the writer was given, giving it nothing new (tests).
    void waitForWriter() { m_sink->waitForWriter(); }
    // Whether the history can be written now (waits for the database as
    // flush() does); lastError() says why not.
    bool checkWritable() { return m_sink->checkWritable(); }
    QString lastError() const { return m_sink->error(); }
    // Files set aside since last asked, as texts for the user.
    QStringList takeNotices();
    const HistorySink &sink() const { return *m_sink; }

    // Ends the log before the program ends: an entry whose exchange has not
    // ended is interrupted, an open record is closed with recordOutcome,
    // everything is written (waiting as flush() does) and what cannot be
    // stays in the journal for the next start. True when all is in the
    // database; otherwise unwrittenText() says what was kept where. Nothing
    // is recorded afterwards. (txsetup-cli ending on a signal calls it with
    // "interrupted".)
    bool finish(const QString &recordOutcome = QStringLiteral("aborted"));
    QString unwrittenText() const;

    // Closes an open calibration record (as at the end of the program).
    void closeRecord(const QString &outcome);
    bool recordOpen() const { return m_record.has_value(); }

    // What the log knows of the attached instrument.
    QString unitId() const { return m_unitId; }
    QString firmware() const { return m_firmware; }
    std::optional<QString> knownValue(int n) const;

    // How long a calibration record waits for its store command.
    static constexpr int RecordIdleSeconds = 60;

signals:
    void entryLogged(const ChangeEntry &entry);
    void recordClosed(qint64 id);

private:
    // A command on the wire; key 0 when it makes no entry.
    struct Exchange
    {
        QString command;
        qint64 key = 0;
        ChangeEntry entry;
    };

    void onCommandSent(const QString &command);
    void onExchange(const QString &command, const QString &reply, bool ok);
    void onLateReply(const QString &line);
    Exchange startExchange(const QString &command);
    void settle(Exchange exchange, const QString &reply, bool ok);
    void settleAwaiting(const QString &lateReply);
    void checkPort();
    bool repeatsTestLevel(const QString &command) const;
    void learn(const QString &command, const QString &reply, bool ok);
    void forgetValues();
    void onProgress();
    void scheduleRetry();
    void tellWhenIdle();
    void openRecordFor(const QString &command);
    void trackRecord(const QString &command, const QString &reply, bool ok);
    void checkRecordIdle();
    QString currentUser() const;
    qint64 nowUtcMs() const;

    Clock &m_clock;
    Transport &m_transport;
    Prompts &m_prompts;
    Utils &m_utils;
    std::unique_ptr<HistorySink> m_sink;
    std::function<QString()> m_portName;
    std::function<bool()> m_idle;
    QString m_user;
    QString m_systemUser;
    HistoryOrigin m_origin = historyOrigin(nullptr);

    QString m_unitId;
    QString m_firmware;
    int m_port = 0;
    QMap<int, QString> m_values;
    QString m_lastLevel; // the last "!T" and "!R" that went through
    QString m_lastMask;

    QList<Exchange> m_exchanges; // the innermost last (waits nest)
    std::optional<Exchange> m_awaitingLate;
    bool m_finished = false;

    bool m_tellsUser = true;
    QStringList m_notices;
    bool m_retryScheduled = false;
    bool m_failureTold = false;
    bool m_tellScheduled = false;
    QString m_failure;

    std::optional<CalibrationRecord> m_record;
    qint64 m_recordKey = 0;
    QSet<int> m_touched;
    bool m_abortSeen = false;
    bool m_inOperation = false;
    bool m_failureInOperation = false;
    QString m_operationName; // of the operation running, if it gave one
    qint64 m_lastCalibrationCommand = 0;
    bool m_idleCheckScheduled = false;
    QList<CalibrationRecord::Reading> m_recentReadings;
};

// A name for the operation that wrote these calibration parameters, for a
// record whose operation gave no name of its own.
QString operationForParameters(const QSet<int> &touched);
