#pragma once

#include "historystore.h"

#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>

#include <functional>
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
// (Transport::exchangeFinished) and learns from the same traffic what it
// needs: the unit identity from "!U", the firmware issue from "!I", the
// parameter values from the "!VE n" replies and accepted "!SE" writes. It
// never sends anything itself.
//
// The exchange only hands over the entry; the database is written
// afterwards from the event loop, so the log costs the exchange nothing to
// speak of. When the database cannot be written, the user is told once
// (when no exchange is running), the entries stay in memory and are written
// when the database can be written again.
//
// A calibration record opens at the first accepted-or-not "!SE" into the
// calibration block (parameters 26 to 62) and closes at the next "!SC"
// (success when the instrument took it), at a failed exchange (failed), or
// after a minute with no further calibration command (aborted: nothing was
// stored). As found are the values known from reads before it opened, as
// left the values known when it closed; the program reads nothing extra for
// them, so a value no read has shown stays empty. Readings of the meter or
// the reference port are attached through noteReading().
class ChangeLog : public QObject
{
    Q_OBJECT
public:
    ChangeLog(Clock &clock, Transport &transport, Prompts &prompts, Utils &utils,
              HistoryStore &store, QObject *parent = nullptr);
    ~ChangeLog() override;

    // How the instrument port is named in entries (default: its number).
    void setPortName(std::function<QString()> name) { m_portName = std::move(name); }
    // The operating-system user (default: USER or USERNAME).
    void setUser(const QString &user) { m_user = user; }
    // Where the program's messages may be shown (default: no exchange or
    // pause running).
    void setIdleTest(std::function<bool()> idle) { m_idle = std::move(idle); }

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
    // readings are those noted from beginOperation() on.
    void beginOperation();
    void endOperation(const QString &outcome);
    bool inOperation() const { return m_inOperation; }

    // Entries not yet in the database.
    const QList<ChangeEntry> &pending() const { return m_pending; }
    // Writes what is pending now; true when nothing is left.
    bool flush();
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
    void onExchange(const QString &command, const QString &reply, bool ok);
    void learn(const QString &command, const QString &reply, bool ok);
    void forgetValues();
    void scheduleFlush(int delayMs);
    void tellWhenIdle();
    void trackRecord(const QString &command, const QString &reply, bool ok);
    void checkRecordIdle();
    QString currentUser() const;
    qint64 nowUtcMs() const;

    Clock &m_clock;
    Transport &m_transport;
    Prompts &m_prompts;
    Utils &m_utils;
    HistoryStore &m_store;
    std::function<QString()> m_portName;
    std::function<bool()> m_idle;
    QString m_user;

    QString m_unitId;
    QString m_firmware;
    int m_port = 0;
    QMap<int, QString> m_values;

    QList<ChangeEntry> m_pending;
    QList<CalibrationRecord> m_pendingRecords;
    bool m_flushScheduled = false;
    bool m_failureTold = false;
    bool m_tellScheduled = false;
    QString m_failure;

    std::optional<CalibrationRecord> m_record;
    QSet<int> m_touched;
    bool m_abortSeen = false;
    bool m_inOperation = false;
    bool m_failureInOperation = false;
    qint64 m_lastCalibrationCommand = 0;
    bool m_idleCheckScheduled = false;
    QList<CalibrationRecord::Reading> m_recentReadings;
};

// A name for the operation that wrote these calibration parameters.
QString operationForParameters(const QSet<int> &touched);
