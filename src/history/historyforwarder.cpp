/*
 * Copies entries and then records from the local journal to the server, in the order of their
 * local ids. Two marks per server, the last entry id and the last record id sent, say where to go
 * on. Each pass reads the marks, which also opens the journal and makes their table, and moves a
 * mark only after the server has taken the data. Every way out of send() past that first read ends
 * in count(), so the caller learns what still waits along with any error.
 */
#include "historyforwarder.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <QVariant>

namespace {

// Entries per server transaction, and so the most that one failed append leaves to be sent again.
constexpr int Batch = 200;

// The namespace of the ids given to a journal's record that has none.
const QUuid kRecordNamespace(QStringLiteral("{5b0f3c2e-7a43-4c8e-9d1f-2f6a1c7e9b40}"));

} // namespace

HistoryForwarder::HistoryForwarder(HistoryStore &local, const QString &server)
    : m_local(local), m_serverText(server),
      m_server(std::make_unique<HistoryStore>(server, HistoryStore::Mode::Write))
{
}

HistoryForwarder::~HistoryForwarder() = default;

bool HistoryForwarder::readMarks(Marks &marks, QString &error)
{
    // Has to come first: writeMarks() and count() fetch the same connection by name with the open
    // flag false, so they rely on it being open already.
    if (!m_local.open()) {
        error = m_local.lastError();
        return false;
    }
    QSqlQuery q(QSqlDatabase::database(m_local.connectionName(), false));
    if (!q.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS server_outbox (server TEXT PRIMARY KEY,"
                               " change_id INTEGER NOT NULL, record_id INTEGER NOT NULL)")) ||
        !q.prepare(
            QStringLiteral("SELECT change_id, record_id FROM server_outbox WHERE server = ?"))) {
        error = q.lastError().text();
        return false;
    }
    q.addBindValue(m_serverText);
    if (!q.exec()) {
        error = q.lastError().text();
        return false;
    }
    // A server without a row starts from zero marks, so everything in the journal counts as
    // waiting for it.
    marks = q.next() ? Marks{q.value(0).toLongLong(), q.value(1).toLongLong()} : Marks{};
    return true;
}

bool HistoryForwarder::writeMarks(const Marks &marks, QString &error)
{
    QSqlQuery q(QSqlDatabase::database(m_local.connectionName(), false));
    // Inserts the server's row the first time and updates it afterwards. The key is the server
    // text as given, so another spelling of the same server starts with marks of its own.
    if (!q.prepare(QStringLiteral("INSERT INTO server_outbox (server, change_id, record_id)"
                                  " VALUES (?, ?, ?) ON CONFLICT (server) DO UPDATE SET"
                                  " change_id = excluded.change_id,"
                                  " record_id = excluded.record_id"))) {
        error = q.lastError().text();
        return false;
    }
    q.addBindValue(m_serverText);
    q.addBindValue(marks.change);
    q.addBindValue(marks.record);
    if (!q.exec()) {
        error = q.lastError().text();
        return false;
    }
    return true;
}

HistoryForwarder::Outcome HistoryForwarder::count(const Marks &marks, QString error)
{
    Outcome o;
    o.error = std::move(error);
    QSqlQuery q(QSqlDatabase::database(m_local.connectionName(), false));
    // Entries and records have separate ids, so each is counted against its own mark: with marks
    // 10 and 2, entries up to 13 and records up to 3 without gaps, 3 + 1 = 4 are waiting.
    if (q.prepare(QStringLiteral("SELECT (SELECT count(*) FROM changes WHERE id > ?) +"
                                 " (SELECT count(*) FROM records WHERE id > ?)"))) {
        q.addBindValue(marks.change);
        q.addBindValue(marks.record);
        if (q.exec() && q.next())
            o.waiting = q.value(0).toLongLong();
    }
    // Only entries are listed, up to ListLimit, so the count can be larger than the list.
    HistoryStore::EntryFilter filter;
    filter.afterId = marks.change;
    filter.limit = ListLimit;
    m_local.scanEntries(filter, [&](const ChangeEntry &e) {
        o.firstWaiting << e;
        return true;
    });
    return o;
}

HistoryForwarder::Outcome HistoryForwarder::waiting()
{
    Marks marks;
    QString error;
    if (!readMarks(marks, error)) {
        Outcome o;
        // -1 stands for not known, as opposed to 0 for nothing waiting.
        o.waiting = -1;
        o.error = error;
        return o;
    }
    return count(marks, QString());
}

HistoryForwarder::Outcome HistoryForwarder::send()
{
    Marks marks;
    QString error;
    if (!readMarks(marks, error)) {
        Outcome o;
        o.waiting = -1; // not known
        o.error = error;
        return o;
    }
    // Also with nothing to send: the server is made ready (its tables made
    // or upgraded) and known to be reachable.
    if (!m_server->open())
        return count(marks, m_server->lastError());
    // Each round reads on from the mark just moved, until a scan finds nothing: 450 entries go as
    // 200, 200 and 50.
    for (;;) {
        QList<ChangeEntry> batch;
        HistoryStore::EntryFilter filter;
        filter.afterId = marks.change;
        filter.limit = Batch;
        if (!m_local.scanEntries(filter, [&](const ChangeEntry &e) {
                batch << e;
                return true;
            }))
            return count(marks, m_local.lastError());
        if (batch.isEmpty())
            break;
        // One transaction a batch: all of it or none.
        if (!m_server->append(batch))
            return count(marks, m_server->lastError());
        // Moved after the append and before the note is stored. A stop in between means the batch
        // is sent again, whereas noting first could skip entries. If storing the note fails, the
        // count still leaves out what the server already took.
        marks.change = batch.last().id;
        if (!writeMarks(marks, error))
            return count(marks, error);
    }
    // The ids are gathered first and the query is closed at the end of this scope, before the loop
    // reads records and writes marks on the same journal. Records added later wait for the next
    // send.
    QList<qint64> ids;
    {
        QSqlQuery q(QSqlDatabase::database(m_local.connectionName(), false));
        if (!q.prepare(QStringLiteral("SELECT id FROM records WHERE id > ? ORDER BY id")))
            return count(marks, q.lastError().text());
        q.addBindValue(marks.record);
        if (!q.exec())
            return count(marks, q.lastError().text());
        while (q.next())
            ids << q.value(0).toLongLong();
    }
    for (const qint64 id : std::as_const(ids)) {
        std::optional<CalibrationRecord> r = m_local.record(id);
        if (!r)
            return count(marks, m_local.lastError());
        // A version 5 id is computed from the namespace and the name, so the same journal path and
        // record id give the same uuid on every try. A random one would make a repeated send look
        // like a new record.
        if (r->uuid.isEmpty())
            r->uuid = QUuid::createUuidV5(kRecordNamespace,
                                          m_local.path() + QLatin1Char('#') + QString::number(id))
                          .toString(QUuid::WithoutBraces);
        if (!m_server->append(*r))
            return count(marks, m_server->lastError());
        // Noted after each record, so a failure at the third keeps the first two as sent.
        marks.record = id;
        if (!writeMarks(marks, error))
            return count(marks, error);
    }
    return count(marks, QString());
}
