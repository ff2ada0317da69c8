#pragma once

#include "historystore.h"

#include <QObject>
#include <QStringList>

// Where the change log puts what it records: every call returns at once
// (nothing here may wait for a database on the caller's thread, which also
// runs the serial line), what is handed over is kept durably from that
// moment where the sink can, and it reaches the database later. LocalHistory
// is the program's: a journal file beside a SQLite database and a writer
// thread; another store (a shared server with a local journal) is another
// sink.
class HistorySink : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // An entry whose command has gone out; record is the key of the
    // calibration record open meanwhile (0: none). Returns the entry's key.
    virtual qint64 begin(const ChangeEntry &entry, qint64 record) = 0;
    // Its exchange has ended: the entry as it stands now (reply, outcome).
    virtual void complete(qint64 key, const ChangeEntry &entry) = 0;
    // A calibration record has opened (as found, the readings so far), has
    // a new reading, has closed.
    virtual qint64 openRecord(const CalibrationRecord &record) = 0;
    virtual void addReading(qint64 key, const CalibrationRecord::Reading &reading) = 0;
    virtual void closeRecord(qint64 key, const CalibrationRecord &record) = 0;

    // Hands what is complete to the database, not waiting for it.
    virtual void writeSoon() = 0;
    // Hands what is complete to the database and waits for the outcome (up
    // to the database's lock wait): for the end of a program and for tests.
    // True when nothing complete is left unwritten.
    virtual bool flush() = 0;
    // Waits until the database has taken, or failed to take, what was
    // handed to it, handing nothing new (tests).
    virtual void waitForWriter() = 0;
    // Whether the database can be written now (waits for it as flush does).
    virtual bool checkWritable() = 0;

    // What has not reached the database.
    virtual QList<ChangeEntry> unwrittenEntries() const = 0;
    virtual int unwrittenRecords() const = 0;
    // Why the last write failed; empty after a write that went through.
    virtual QString error() const = 0;
    // Files the database put aside since last asked (texts for the user).
    virtual QStringList takeNotices() = 0;
    virtual QString databasePath() const = 0;
    // Where what is unwritten is kept for the next start; empty when it
    // cannot be kept (journalProblem() says why).
    virtual QString journalPath() const = 0;
    virtual QString journalProblem() const = 0;

    // With the history on a server: what has been written here (into the
    // local journal database) and has not reached the server yet, and why
    // the last send failed (empty when it went through). What is waiting is
    // kept; it goes on the next write or retrySoon().
    virtual bool hasServer() const { return false; }
    virtual qint64 waitingForServer() const { return 0; }
    virtual QList<ChangeEntry> waitingEntries() const { return {}; }
    virtual QString serverError() const { return {}; }
    // Hands what is complete to the database, and tries the server again.
    virtual void retrySoon() { writeSoon(); }

    // Done: what is unwritten stays in the journal for the next program
    // that opens the history. Nothing is handed over afterwards.
    virtual void close() = 0;

signals:
    // The database has taken something or refused it (see error()).
    void progressed();
    // A record reached the database with this id.
    void recordWritten(qint64 id);
};
