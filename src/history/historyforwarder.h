#pragma once

#include "historystore.h"

#include <memory>

// Sends what the local journal database (SQLite, the entries of this user's
// benches as they were written) holds and the server does not yet, oldest
// first, and notes in the journal database how far it got (the table
// server_outbox: the last entry and record sent, per server). A send cut
// short (the server gone, the program killed before the note) is sent again
// from the last note on; the server keeps each entry and record once (their
// unique ids), so nothing is lost and nothing doubled. Used on the history's
// writer thread and by txsetup-cli history sync.
class HistoryForwarder
{
public:
    HistoryForwarder(HistoryStore &local, const QString &server);
    ~HistoryForwarder();

    struct Outcome
    {
        qint64 waiting = 0;              // entries and records not on the server
        QList<ChangeEntry> firstWaiting; // the oldest of the entries waiting (up to ListLimit)
        QString error;                   // why the last send stopped; empty when it did not
    };
    static constexpr int ListLimit = 500;

    // Sends everything waiting; stops at the first entry the server does not
    // take.
    Outcome send();
    // What is waiting, sending nothing.
    Outcome waiting();

private:
    struct Marks
    {
        qint64 change = 0;
        qint64 record = 0;
    };
    bool readMarks(Marks &marks, QString &error);
    bool writeMarks(const Marks &marks, QString &error);
    Outcome count(const Marks &marks, QString error);

    HistoryStore &m_local;
    QString m_serverText;
    std::unique_ptr<HistoryStore> m_server;
};
