#include "historystore.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QVariant>

#include <atomic>

namespace {

std::atomic<int> g_connections{0};

const char *const kSchema[] = {
    "CREATE TABLE IF NOT EXISTS changes ("
    " id INTEGER PRIMARY KEY, utc_ms INTEGER NOT NULL, user TEXT, port TEXT, unit_id TEXT,"
    " firmware TEXT, command TEXT NOT NULL, reply TEXT, ok INTEGER NOT NULL, before TEXT)",
    "CREATE INDEX IF NOT EXISTS changes_unit_time ON changes (unit_id, utc_ms)",
    "CREATE INDEX IF NOT EXISTS changes_time ON changes (utc_ms)",
    "CREATE TABLE IF NOT EXISTS records ("
    " id INTEGER PRIMARY KEY, started_ms INTEGER, ended_ms INTEGER, unit_id TEXT,"
    " firmware TEXT, user TEXT, operation TEXT, outcome TEXT)",
    "CREATE TABLE IF NOT EXISTS record_values ("
    " record_id INTEGER NOT NULL REFERENCES records(id), parameter INTEGER NOT NULL,"
    " as_found TEXT, as_left TEXT)",
    "CREATE TABLE IF NOT EXISTS record_readings ("
    " record_id INTEGER NOT NULL REFERENCES records(id), utc_ms INTEGER, source TEXT,"
    " text TEXT, target TEXT, tolerance TEXT)",
    // Entries are never altered once written.
    "CREATE TRIGGER IF NOT EXISTS changes_keep BEFORE UPDATE ON changes"
    " BEGIN SELECT RAISE(ABORT, 'history entries are kept as written'); END",
};

ChangeEntry entryFrom(const QSqlQuery &q)
{
    ChangeEntry e;
    e.utcMs = q.value(0).toLongLong();
    e.user = q.value(1).toString();
    e.port = q.value(2).toString();
    e.unitId = q.value(3).toString();
    e.firmware = q.value(4).toString();
    e.command = q.value(5).toString();
    e.reply = q.value(6).toString();
    e.ok = q.value(7).toBool();
    e.before = q.value(8).toString();
    return e;
}

// Binds the values in order to the prepared query and runs it.
bool execWith(QSqlQuery &q, std::initializer_list<QVariant> values)
{
    for (const QVariant &v : values)
        q.addBindValue(v);
    return q.exec();
}

} // namespace

void prepareChangeQuery(QSqlQuery &q, const QString &columns, const QString &unitId, qint64 fromMs,
                        qint64 toMs)
{
    QString sql = QStringLiteral("SELECT ") + columns + QStringLiteral(" FROM changes WHERE 1=1");
    if (!unitId.isEmpty())
        sql += QStringLiteral(" AND unit_id = :unit");
    if (fromMs > 0)
        sql += QStringLiteral(" AND utc_ms >= :from");
    if (toMs > 0)
        sql += QStringLiteral(" AND utc_ms <= :to");
    sql += QStringLiteral(" ORDER BY id DESC");
    q.prepare(sql);
    if (!unitId.isEmpty())
        q.bindValue(QStringLiteral(":unit"), unitId);
    if (fromMs > 0)
        q.bindValue(QStringLiteral(":from"), fromMs);
    if (toMs > 0)
        q.bindValue(QStringLiteral(":to"), toMs);
}

HistoryStore::HistoryStore(QString path)
    : m_path(std::move(path)),
      m_connection(QStringLiteral("txhistory-%1").arg(g_connections.fetch_add(1)))
{
}

HistoryStore::~HistoryStore()
{
    closeDatabase();
}

QString HistoryStore::defaultPath(bool simulated)
{
    QString path = qEnvironmentVariable("TXSETUP_HISTORY");
    if (path.isEmpty())
        path = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
               QStringLiteral("/txsetup/history.sqlite");
    if (simulated)
        path.replace(QStringLiteral(".sqlite"), QStringLiteral("-simulated.sqlite"));
    return path;
}

void HistoryStore::closeDatabase()
{
    if (QSqlDatabase::contains(m_connection)) {
        {
            QSqlDatabase db = QSqlDatabase::database(m_connection, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(m_connection);
    }
    m_open = false;
}

bool HistoryStore::fail(const QString &what)
{
    m_error = what;
    return false;
}

QString HistoryStore::takeNotice()
{
    return std::exchange(m_notice, QString());
}

bool HistoryStore::open()
{
    if (m_open)
        return true;
    const QFileInfo info(m_path);
    if (!QDir().mkpath(info.absolutePath()))
        return fail(QStringLiteral("The folder %1 cannot be created.").arg(info.absolutePath()));
    for (int attempt = 0; attempt < 2; ++attempt) {
        closeDatabase();
        QString openError;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
            db.setDatabaseName(m_path);
            // Several benches (txsetup-cli processes) may write at once.
            db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
            if (!db.open())
                openError = db.lastError().text();
        } // no copy of the connection may live on when it is removed
        if (!openError.isEmpty()) {
            closeDatabase();
            return fail(openError);
        }
        m_open = true;
        if (createSchema())
            return true;
        // A file that is not a database: keep it aside, start afresh.
        const bool notADatabase =
            m_error.contains(QLatin1String("not a database"), Qt::CaseInsensitive) ||
            m_error.contains(QLatin1String("malformed"), Qt::CaseInsensitive);
        closeDatabase();
        if (!notADatabase || attempt > 0)
            return false;
        const QString aside =
            m_path + QStringLiteral(".unreadable-") +
            QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddHHmmss"));
        if (!QFile::rename(m_path, aside))
            return fail(QStringLiteral("%1 is not a history database and cannot be moved aside.")
                            .arg(m_path));
        QFile::remove(m_path + QStringLiteral("-wal"));
        QFile::remove(m_path + QStringLiteral("-shm"));
        m_notice = QStringLiteral("The history file %1 could not be read; it was kept as %2 "
                                  "and a new one started.")
                       .arg(QDir::toNativeSeparators(m_path), QDir::toNativeSeparators(aside));
    }
    return false;
}

bool HistoryStore::createSchema()
{
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("PRAGMA journal_mode=WAL")))
        return fail(q.lastError().text());
    q.exec(QStringLiteral("PRAGMA synchronous=NORMAL"));
    for (const char *sql : kSchema)
        if (!q.exec(QString::fromLatin1(sql)))
            return fail(q.lastError().text());
    return true;
}

bool HistoryStore::begin(QSqlDatabase &db)
{
    // IMMEDIATE takes the write lock at once, waiting (the busy timeout) for
    // another process's entry to be written: a deferred transaction would be
    // refused at its first insert when another writer came between.
    QSqlQuery q(db);
    if (q.exec(QStringLiteral("BEGIN IMMEDIATE")))
        return true;
    fail(q.lastError().text());
    m_open = false; // opened afresh on the next try
    return false;
}

bool HistoryStore::append(const ChangeEntry &e)
{
    if (!open())
        return false;
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    if (!begin(db))
        return false;
    QSqlQuery q(db);
    q.prepare(QStringLiteral("INSERT INTO changes (utc_ms, user, port, unit_id, firmware, command,"
                             " reply, ok, before) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    if (!execWith(q, {e.utcMs, e.user, e.port, e.unitId, e.firmware, e.command, e.reply,
                      e.ok ? 1 : 0, e.before}) ||
        !db.commit()) {
        const QString why = q.lastError().isValid() ? q.lastError().text() : db.lastError().text();
        db.rollback();
        m_open = false; // opened afresh (closed first) on the next try
        return fail(why);
    }
    return true;
}

bool HistoryStore::append(CalibrationRecord &r)
{
    if (!open())
        return false;
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    if (!begin(db))
        return false;
    QSqlQuery q(db);
    const auto abort = [&] {
        const QString why = q.lastError().text();
        db.rollback();
        m_open = false; // opened afresh (closed first) on the next try
        return fail(why);
    };
    q.prepare(QStringLiteral("INSERT INTO records (started_ms, ended_ms, unit_id, firmware, user,"
                             " operation, outcome) VALUES (?, ?, ?, ?, ?, ?, ?)"));
    if (!execWith(q,
                  {r.startedMs, r.endedMs, r.unitId, r.firmware, r.user, r.operation, r.outcome}))
        return abort();
    const qint64 id = q.lastInsertId().toLongLong();
    q.prepare(QStringLiteral("INSERT INTO record_values (record_id, parameter, as_found, as_left)"
                             " VALUES (?, ?, ?, ?)"));
    for (const CalibrationRecord::Value &v : std::as_const(r.values))
        if (!execWith(q, {id, v.parameter, v.asFound, v.asLeft}))
            return abort();
    q.prepare(QStringLiteral("INSERT INTO record_readings (record_id, utc_ms, source, text, target,"
                             " tolerance) VALUES (?, ?, ?, ?, ?, ?)"));
    for (const CalibrationRecord::Reading &g : std::as_const(r.readings))
        if (!execWith(q, {id, g.utcMs, g.source, g.text, g.target, g.tolerance}))
            return abort();
    if (!db.commit())
        return abort();
    r.id = id;
    return true;
}

QList<ChangeEntry> HistoryStore::entries(const QString &unitId, qint64 fromMs, qint64 toMs) const
{
    QList<ChangeEntry> out;
    if (!m_open)
        return out;
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    prepareChangeQuery(q,
                       QStringLiteral("utc_ms, user, port, unit_id, firmware, command, reply, ok,"
                                      " before"),
                       unitId, fromMs, toMs);
    if (q.exec())
        while (q.next())
            out << entryFrom(q);
    return out;
}

QList<CalibrationRecord> HistoryStore::records(const QString &unitId) const
{
    QList<CalibrationRecord> out;
    if (!m_open)
        return out;
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    q.prepare(unitId.isEmpty() ? QStringLiteral("SELECT id FROM records ORDER BY id DESC")
                               : QStringLiteral("SELECT id FROM records WHERE unit_id = ?"
                                                " ORDER BY id DESC"));
    if (!unitId.isEmpty())
        q.addBindValue(unitId);
    if (!q.exec())
        return out;
    QList<qint64> ids;
    while (q.next())
        ids << q.value(0).toLongLong();
    for (const qint64 id : ids)
        if (auto r = record(id))
            out << *r;
    return out;
}

std::optional<CalibrationRecord> HistoryStore::record(qint64 id) const
{
    if (!m_open)
        return std::nullopt;
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT started_ms, ended_ms, unit_id, firmware, user, operation,"
                             " outcome FROM records WHERE id = ?"));
    if (!execWith(q, {id}) || !q.next())
        return std::nullopt;
    CalibrationRecord r;
    r.id = id;
    r.startedMs = q.value(0).toLongLong();
    r.endedMs = q.value(1).toLongLong();
    r.unitId = q.value(2).toString();
    r.firmware = q.value(3).toString();
    r.user = q.value(4).toString();
    r.operation = q.value(5).toString();
    r.outcome = q.value(6).toString();
    q.prepare(QStringLiteral("SELECT parameter, as_found, as_left FROM record_values"
                             " WHERE record_id = ? ORDER BY parameter"));
    if (execWith(q, {id}))
        while (q.next())
            r.values << CalibrationRecord::Value{q.value(0).toInt(), q.value(1).toString(),
                                                 q.value(2).toString()};
    q.prepare(QStringLiteral("SELECT utc_ms, source, text, target, tolerance FROM record_readings"
                             " WHERE record_id = ? ORDER BY rowid"));
    if (execWith(q, {id}))
        while (q.next())
            r.readings << CalibrationRecord::Reading{q.value(0).toLongLong(), q.value(1).toString(),
                                                     q.value(2).toString(), q.value(3).toString(),
                                                     q.value(4).toString()};
    return r;
}
