#pragma once

#include "historyjournal.h"
#include "historysink.h"

#include <QMutex>
#include <QSet>
#include <QThread>

#include <algorithm>

// The program's history sink: this program's journal beside the SQLite
// history database, and a writer thread with its own connection that moves
// what is complete from the journal into the database. The thread that
// hands entries over never waits for the database (its lock, a busy wait of
// up to HistoryStore::BusyTimeoutMs, a slow disk), except in flush() and
// checkWritable(), which are for the end of a program and its start.
//
// On construction it takes over the journals of programs that ended with
// something outstanding (see HistoryJournal) and writes what they held.
// When the database cannot be written, what is unwritten stays in the
// journal and in memory, and is handed over again on the next writeSoon().
//
// Given a server URI (see HistoryLocation), the database it writes first is
// the local journal database (HistoryStore::journalDatabasePath()), and
// after each batch the writer thread sends what that holds and the server
// does not (HistoryForwarder): offline first, so a server that cannot be
// reached never holds up a bench, and nothing waiting is lost.
class LocalHistory final : public HistorySink
{
    Q_OBJECT
public:
    explicit LocalHistory(const QString &databasePath, QObject *parent = nullptr);
    ~LocalHistory() override;

    qint64 begin(const ChangeEntry &entry, qint64 record) override;
    void complete(qint64 key, const ChangeEntry &entry) override;
    qint64 openRecord(const CalibrationRecord &record) override;
    void addReading(qint64 key, const CalibrationRecord::Reading &reading) override;
    void closeRecord(qint64 key, const CalibrationRecord &record) override;

    void writeSoon() override;
    bool flush() override;
    void waitForWriter() override;
    bool checkWritable() override;

    QList<ChangeEntry> unwrittenEntries() const override;
    int unwrittenRecords() const override;
    QString error() const override { return m_error; }
    QStringList takeNotices() override;
    QString databasePath() const override { return m_path; }
    QString journalPath() const override;
    QString journalProblem() const override { return m_journal.error(); }

    void close() override;

    bool hasServer() const override { return !m_server.isEmpty(); }
    qint64 waitingForServer() const override { return std::max<qint64>(m_waiting, 0); }
    QList<ChangeEntry> waitingEntries() const override { return m_waitingEntries; }
    QString serverError() const override { return m_serverError; }
    void retrySoon() override;

private:
    class Writer;
    struct Pending
    {
        HistoryItem item;
        bool complete = false;
        bool handedOver = false;
    };
    // What the writer did with a batch.
    struct Result
    {
        QList<qint64> handed;
        QList<qint64> stored;
        QMap<qint64, qint64> recordIds; // key -> the record's id in the database
        QString error;
        QStringList notices;
        bool sent = false; // the server was tried
        qint64 waiting = 0;
        QList<ChangeEntry> waitingEntries;
        QString serverError;
    };

    Pending *find(qint64 key);
    void collect();
    void tidyJournal();
    void stopWriter();

    QString m_server; // empty: no server
    QString m_path;   // the database written first
    HistoryJournal m_journal;
    QThread m_thread;
    Writer *m_writer = nullptr;
    QList<Pending> m_pending;
    QSet<qint64> m_openRecords;
    qint64 m_nextKey = 1;
    bool m_busy = false; // a batch is with the writer
    bool m_closed = false;
    bool m_journalKept = false; // closed with what is unwritten in it
    QString m_error;
    QStringList m_notices;
    qint64 m_waiting = -1; // for the server; -1: not looked at yet
    QList<ChangeEntry> m_waitingEntries;
    QString m_serverError;
    bool m_sendAgain = true; // false after a send failed, until retrySoon()

    QMutex m_mutex; // guards m_results, filled on the writer thread
    QList<Result> m_results;
};
