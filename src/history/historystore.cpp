/*
 * Keeps the change log and the calibration records in a SQLite file or on a PostgreSQL server,
 * chosen by the text of the path. Reads and writes go through open(), which connects, checks the
 * schema version and, for a writing store, upgrades the tables; m_version then decides which
 * columns are read. Writes run inside writeWithRetry(), which sorts failures by Trouble: busy
 * gives up, damaged moves the file aside, anything else reconnects for a second try. Entries of a
 * bench form a hash chain, so the last hash is read and the new row inserted under one lock. A
 * store belongs to the thread that opened it, as Qt's SQL connections do.
 */
#include "historystore.h"
#include "sqlbind.h"

#include "platform/settingsstore.h"
#include "verificationschema.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QUuid>
#include <QVariant>

#include <atomic>
#include <functional>

namespace {

// Numbers the connection names. Qt registers connections by name for the whole process, and adding
// one under a name in use replaces the earlier one, so two stores must not share a name. Atomic,
// as stores are made on different threads (HistoryReader makes its own on its worker thread).
std::atomic<int> g_connections{0};

// SQLite's result codes the store tells apart.
constexpr int SqliteBusy = 5;
constexpr int SqliteLocked = 6;
constexpr int SqliteCorrupt = 11;
constexpr int SqliteNotADatabase = 26;

// The tables of version 1. prepare() runs this whole list whenever a writing store opens a file,
// old or new, which is why each statement says IF NOT EXISTS. A column added here would not reach
// a table that exists already; such changes belong in a new step of kMigrations.
const char *const kSchema[] = {
    "CREATE TABLE IF NOT EXISTS changes ("
    " id INTEGER PRIMARY KEY, utc_ms INTEGER NOT NULL, user TEXT, port TEXT, unit_id TEXT,"
    " firmware TEXT, command TEXT NOT NULL, reply TEXT, ok INTEGER NOT NULL, before TEXT,"
    " outcome TEXT)",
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
    "CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)",
};

// The columns each table of the history must have; a table of the same name
// without them is another program's.
struct TableColumns
{
    const char *table;
    // The columns of version 1, less outcome, which checkTables() adds itself where it is missing.
    // Columns from later migrations must stay out of the list: it is checked before the upgrade,
    // and an older file without them would be taken for damaged.
    QStringList columns;
};
const TableColumns kTables[] = {
    {"changes",
     {"id", "utc_ms", "user", "port", "unit_id", "firmware", "command", "reply", "ok", "before"}},
    {"records",
     {"id", "started_ms", "ended_ms", "unit_id", "firmware", "user", "operation", "outcome"}},
    {"record_values", {"record_id", "parameter", "as_found", "as_left"}},
    {"record_readings", {"record_id", "utc_ms", "source", "text", "target", "tolerance"}},
    {"schema_version", {"version"}},
};

// Builds the statements that take a file from version 2 to 3. A function rather than a plain list
// because the triggers come from a loop and the verification tables from another header.
QStringList sqliteStep3()
{
    QStringList steps = {
        QStringLiteral("ALTER TABLE records ADD COLUMN uuid TEXT"),
        QStringLiteral("CREATE UNIQUE INDEX records_uuid ON records (uuid)"),
    };
    // Two tables by two events give four triggers, for instance record_values_update and
    // record_readings_delete. New rows can still be inserted, as no trigger covers INSERT.
    for (const char *table : {"record_values", "record_readings"})
        for (const char *event : {"UPDATE", "DELETE"})
            steps << QStringLiteral("CREATE TRIGGER %1_%2 BEFORE %3 ON %1 BEGIN SELECT RAISE(ABORT,"
                                    " 'history records are kept as written'); END")
                         .arg(QLatin1String(table), QString::fromLatin1(event).toLower(),
                              QLatin1String(event));
    for (const char *sql : VerificationSchema::Statements)
        steps << QString::fromLatin1(sql);
    return steps;
}

// The steps from each schema version to the next, in order: kMigrations[0]
// takes version 1 (the tables above, as every earlier program left them) to
// version 2. A database of a version beyond the last is left alone.
const QList<QStringList> kMigrations = {
    // 2: each entry's unique id, bench and site, the benches' hash chains;
    // entries and records can be neither changed nor removed.
    {
        QStringLiteral("ALTER TABLE changes ADD COLUMN uuid TEXT"),
        QStringLiteral("ALTER TABLE changes ADD COLUMN bench TEXT"),
        QStringLiteral("ALTER TABLE changes ADD COLUMN site TEXT"),
        QStringLiteral("ALTER TABLE changes ADD COLUMN prev_hash TEXT"),
        QStringLiteral("ALTER TABLE changes ADD COLUMN hash TEXT"),
        QStringLiteral("CREATE UNIQUE INDEX changes_uuid ON changes (uuid)"),
        QStringLiteral("CREATE INDEX changes_bench_id ON changes (bench, id)"),
        QStringLiteral("CREATE INDEX changes_site_id ON changes (site, id)"),
        QStringLiteral("CREATE INDEX changes_user_id ON changes (user, id)"),
        QStringLiteral("CREATE INDEX changes_unit_id ON changes (unit_id, id)"),
        QStringLiteral("CREATE TRIGGER changes_no_delete BEFORE DELETE ON changes"
                       " BEGIN SELECT RAISE(ABORT, 'history entries are kept as written'); END"),
        QStringLiteral("CREATE TRIGGER records_keep BEFORE UPDATE ON records"
                       " BEGIN SELECT RAISE(ABORT, 'history records are kept as written'); END"),
        QStringLiteral("CREATE TRIGGER records_no_delete BEFORE DELETE ON records"
                       " BEGIN SELECT RAISE(ABORT, 'history records are kept as written'); END"),
    },
    // 3: each record's unique id (sent to a server once); a record's values
    // and readings kept as written; the verification runs' tables.
    sqliteStep3(),
};

// The server's steps from each schema version to the next: kServerMigrations[0]
// makes version 2 in an empty database (the tables of the file's version 2),
// kServerMigrations[1] takes it to 3, as kMigrations do for a file.
// Appending only: one function refuses every UPDATE, DELETE and TRUNCATE of
// the tables kept as written.
const QList<QStringList> kServerMigrations = {
    {
        QStringLiteral(
            "CREATE TABLE changes (id BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY,"
            " utc_ms BIGINT NOT NULL, \"user\" TEXT, port TEXT, unit_id TEXT, firmware TEXT,"
            " command TEXT NOT NULL, reply TEXT, ok INTEGER NOT NULL, before TEXT, outcome TEXT,"
            " uuid TEXT, bench TEXT, site TEXT, prev_hash TEXT, hash TEXT)"),
        QStringLiteral("CREATE UNIQUE INDEX changes_uuid ON changes (uuid)"),
        QStringLiteral("CREATE INDEX changes_unit_time ON changes (unit_id, utc_ms)"),
        QStringLiteral("CREATE INDEX changes_time ON changes (utc_ms)"),
        QStringLiteral("CREATE INDEX changes_bench_id ON changes (bench, id)"),
        QStringLiteral("CREATE INDEX changes_site_id ON changes (site, id)"),
        QStringLiteral("CREATE INDEX changes_user_id ON changes (\"user\", id)"),
        QStringLiteral("CREATE INDEX changes_unit_id ON changes (unit_id, id)"),
        QStringLiteral("CREATE TABLE records (id BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY"
                       " KEY, started_ms BIGINT, ended_ms BIGINT, unit_id TEXT, firmware TEXT,"
                       " \"user\" TEXT, operation TEXT, outcome TEXT)"),
        QStringLiteral("CREATE TABLE record_values (record_id BIGINT NOT NULL REFERENCES"
                       " records(id), parameter INTEGER NOT NULL, as_found TEXT, as_left TEXT)"),
        // rowid: the order the readings came in, named as SQLite's own so
        // that one query reads both.
        QStringLiteral("CREATE TABLE record_readings (rowid BIGINT GENERATED ALWAYS AS IDENTITY,"
                       " record_id BIGINT NOT NULL REFERENCES records(id), utc_ms BIGINT,"
                       " source TEXT, text TEXT, target TEXT, tolerance TEXT)"),
        QStringLiteral("CREATE TABLE schema_version (version INTEGER NOT NULL)"),
        QStringLiteral("CREATE FUNCTION txsetup_kept_as_written() RETURNS trigger LANGUAGE plpgsql"
                       " AS $$ BEGIN RAISE EXCEPTION 'history %: rows are kept as written',"
                       " TG_TABLE_NAME; END $$"),
        QStringLiteral("CREATE TRIGGER changes_keep BEFORE UPDATE OR DELETE ON changes FOR EACH"
                       " ROW EXECUTE FUNCTION txsetup_kept_as_written()"),
        QStringLiteral("CREATE TRIGGER changes_keep_all BEFORE TRUNCATE ON changes FOR EACH"
                       " STATEMENT EXECUTE FUNCTION txsetup_kept_as_written()"),
        QStringLiteral("CREATE TRIGGER records_keep BEFORE UPDATE OR DELETE ON records FOR EACH"
                       " ROW EXECUTE FUNCTION txsetup_kept_as_written()"),
        QStringLiteral("CREATE TRIGGER records_keep_all BEFORE TRUNCATE ON records FOR EACH"
                       " STATEMENT EXECUTE FUNCTION txsetup_kept_as_written()"),
    },
    {
        QStringLiteral("ALTER TABLE records ADD COLUMN uuid TEXT"),
        QStringLiteral("CREATE UNIQUE INDEX records_uuid ON records (uuid)"),
        QStringLiteral("CREATE TRIGGER record_values_keep BEFORE UPDATE OR DELETE ON"
                       " record_values FOR EACH ROW EXECUTE FUNCTION txsetup_kept_as_written()"),
        QStringLiteral("CREATE TRIGGER record_readings_keep BEFORE UPDATE OR DELETE ON"
                       " record_readings FOR EACH ROW EXECUTE FUNCTION txsetup_kept_as_written()"),
        // The verification runs' tables (verificationschema.h), in the
        // server's types.
        QStringLiteral(
            "CREATE TABLE reference_register (serial TEXT PRIMARY KEY, kind TEXT NOT NULL,"
            " make_model TEXT, certificate TEXT NOT NULL, calibrated_on TEXT NOT NULL, due_on"
            " TEXT NOT NULL, accuracy TEXT NOT NULL, unit TEXT NOT NULL, full_scale DOUBLE"
            " PRECISION, changed_utc_ms BIGINT)"),
        QStringLiteral("CREATE TABLE certificate_numbers (site TEXT NOT NULL, seq BIGINT NOT NULL,"
                       " number TEXT NOT NULL UNIQUE, issued_utc_ms BIGINT, PRIMARY KEY (site,"
                       " seq))"),
        QStringLiteral(
            "CREATE TABLE verification_runs (id BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY"
            " KEY, record_id BIGINT NOT NULL REFERENCES records(id), certificate_number TEXT,"
            " site TEXT, tag TEXT, customer TEXT, technician TEXT, laboratory TEXT, unit_id TEXT,"
            " firmware TEXT, started_utc_ms BIGINT, ended_utc_ms BIGINT, verdict TEXT NOT NULL,"
            " adjusted INTEGER NOT NULL, span_low DOUBLE PRECISION, span_high DOUBLE PRECISION,"
            " span_unit TEXT, tolerance TEXT, decision_rule TEXT, temperature_c DOUBLE"
            " PRECISION, humidity_pct DOUBLE PRECISION, warnings TEXT, document BYTEA)"),
        QStringLiteral("CREATE INDEX verification_runs_unit ON verification_runs (unit_id)"),
        QStringLiteral(
            "CREATE TABLE verification_points (rowid BIGINT GENERATED ALWAYS AS IDENTITY, run_id"
            " BIGINT NOT NULL REFERENCES verification_runs(id), phase TEXT NOT NULL, point_index"
            " INTEGER NOT NULL, direction TEXT, target_pct DOUBLE PRECISION, target DOUBLE"
            " PRECISION, status TEXT, applied DOUBLE PRECISION, reading DOUBLE PRECISION,"
            " error_pct_span DOUBLE PRECISION, u_k2_pct_span DOUBLE PRECISION, output DOUBLE"
            " PRECISION, output_expected DOUBLE PRECISION, output_error_pct_span DOUBLE"
            " PRECISION, output_u_k2_pct_span DOUBLE PRECISION, verdict TEXT)"),
        QStringLiteral(
            "CREATE TABLE verification_references (run_id BIGINT NOT NULL REFERENCES"
            " verification_runs(id), position INTEGER NOT NULL, serial TEXT NOT NULL, kind TEXT,"
            " make_model TEXT, certificate TEXT, calibrated_on TEXT, due_on TEXT, accuracy TEXT,"
            " unit TEXT, full_scale DOUBLE PRECISION)"),
        QStringLiteral("CREATE TRIGGER verification_runs_keep BEFORE UPDATE OR DELETE ON"
                       " verification_runs FOR EACH ROW EXECUTE FUNCTION"
                       " txsetup_kept_as_written()"),
        QStringLiteral("CREATE TRIGGER verification_points_keep BEFORE UPDATE OR DELETE ON"
                       " verification_points FOR EACH ROW EXECUTE FUNCTION"
                       " txsetup_kept_as_written()"),
        QStringLiteral("CREATE TRIGGER verification_references_keep BEFORE UPDATE OR DELETE ON"
                       " verification_references FOR EACH ROW EXECUTE FUNCTION"
                       " txsetup_kept_as_written()"),
    },
};

// The keys of the server's advisory locks: one for the migrations, and the
// chain of each bench (its name hashed into the second key).
constexpr qint64 MigrationLockKey = 0x7478736574757001; // "txsetup" 1
// PostgreSQL keeps locks with two 32-bit keys apart from those with one 64-bit key, so a bench's
// chain lock cannot collide with the migration lock.
constexpr int ChainLockClass = 0x74787331;              // "txs1"

// The columns entryFrom() reads, for a database of the version given.
QString entryColumns(int version)
{
    // The order is a contract with entryFrom(), which reads by position: outcome is 7, uuid to
    // hash are 9 to 13, id is 14. Before version 2 five NULLs hold the places of the missing
    // columns, so id stays at 14. The quotes around user are needed on PostgreSQL, where the bare
    // word means the connected role; SQLite takes them as well.
    return QStringLiteral(
               "utc_ms, \"user\", port, unit_id, firmware, command, reply, %1, before, %2, id")
        .arg(HistoryStore::outcomeSql(), version >= 2
                                             ? QStringLiteral("uuid, bench, site, prev_hash, hash")
                                             : QStringLiteral("NULL, NULL, NULL, NULL, NULL"));
}

// Turns the current row of a query over entryColumns() into an entry. The query must already stand
// on a row. NULL columns become empty strings, so an entry from a version 1 database has no uuid,
// bench, site or hashes.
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
    // A name the program does not know is no claim that the command went
    // through.
    e.outcome = outcomeFromName(q.value(7).toString()).value_or(ChangeEntry::Outcome::Failed);
    e.before = q.value(8).toString();
    e.uuid = q.value(9).toString();
    e.bench = q.value(10).toString();
    e.site = q.value(11).toString();
    e.prevHash = q.value(12).toString();
    e.hash = q.value(13).toString();
    e.id = q.value(14).toLongLong();
    return e;
}

// PostgreSQL's text holds no NUL: a NUL becomes U+FFFD in what is sent.
void withoutNul(std::initializer_list<QString *> texts)
{
    // The strings are changed in place, so this has to come before an entry is hashed: a hash over
    // the text with the NUL would not match the text that is read back.
    for (QString *t : texts)
        t->replace(QChar(0), QChar(QChar::ReplacementCharacter));
}

// The values and readings of record id, in the same statements on both
// back ends.
bool insertRecordRows(QSqlQuery &q, qint64 id, const CalibrationRecord &r)
{
    // Needs an open transaction and the row of records already inserted, since both tables refer
    // to it. On failure the error stays in q, where the caller's abort finds it, and the caller
    // rolls back, so no record is left with half its rows.
    if (!q.prepare(QStringLiteral("INSERT INTO record_values (record_id, parameter, as_found,"
                                  " as_left) VALUES (?, ?, ?, ?)")))
        return false;
    for (const CalibrationRecord::Value &v : r.values)
        if (!execWith(q, {id, v.parameter, v.asFound, v.asLeft}))
            return false;
    if (!q.prepare(QStringLiteral("INSERT INTO record_readings (record_id, utc_ms, source, text,"
                                  " target, tolerance) VALUES (?, ?, ?, ?, ?, ?)")))
        return false;
    // The order of insertion is the only trace of the readings' order; readRecord() gets it back
    // by sorting on rowid.
    for (const CalibrationRecord::Reading &g : r.readings)
        if (!execWith(q, {id, g.utcMs, g.source, g.text, g.target, g.tolerance}))
            return false;
    return true;
}

// SQLite finds the write-ahead log by name, the database's own with -wal added: history.sqlite has
// history.sqlite-wal. Committed entries may still stand only in that file, so whoever moves the
// database has to move both.
QString walOf(const QString &path)
{
    return path + QStringLiteral("-wal");
}

} // namespace

// These names are stored in the outcome column and are what outcomeFromName() and outcomeSql()
// rely on. Changing one would make the rows written so far read as failed.
QString outcomeName(ChangeEntry::Outcome outcome)
{
    switch (outcome) {
    case ChangeEntry::Outcome::Ok:
        return QStringLiteral("ok");
    case ChangeEntry::Outcome::Refused:
        return QStringLiteral("refused");
    case ChangeEntry::Outcome::Failed:
        return QStringLiteral("failed");
    case ChangeEntry::Outcome::Interrupted:
        return QStringLiteral("interrupted");
    }
    // Reached by a value outside the four cases; it is stored as a failure, not as a success.
    return QStringLiteral("failed");
}

// The inverse of outcomeName(), by trying the outcomes in turn, so the names stand in one place.
// The match is exact: "OK" gives nothing. An outcome added to the enum has to be added to this
// list as well, or its rows are read back as Failed.
std::optional<ChangeEntry::Outcome> outcomeFromName(const QString &name)
{
    for (const ChangeEntry::Outcome o :
         {ChangeEntry::Outcome::Ok, ChangeEntry::Outcome::Refused, ChangeEntry::Outcome::Failed,
          ChangeEntry::Outcome::Interrupted})
        if (name == outcomeName(o))
            return o;
    return std::nullopt;
}

// An SQL expression for the outcome of rows with and without that column filled. A row with
// outcome NULL and ok 1 reads as 'ok', one with ok 0 as 'failed'; a row holding 'refused' keeps
// it, though its ok is 0 too.
QString HistoryStore::outcomeSql()
{
    return QStringLiteral("COALESCE(outcome, CASE WHEN ok = 1 THEN 'ok' ELSE 'failed' END)");
}

// The shorter form restricts by unit and time alone; site, bench and user stay empty and so match
// everything.
void prepareChangeQuery(QSqlQuery &q, const QString &columns, const QString &unitId, qint64 fromMs,
                        qint64 toMs, int limit)
{
    ChangeQuery query;
    query.unitId = unitId;
    query.fromMs = fromMs;
    query.toMs = toMs;
    query.limit = limit;
    prepareChangeQuery(q, columns, query);
}

// The same conditions as the WHERE clause in prepareChangeQuery(), for entries held in memory; the
// two must be changed together. Empty texts and bounds of 0 or less do not restrict. Both bounds
// are inclusive: with fromMs 1000 and toMs 2000 an entry at 2000 is taken and one at 2001 is not.
// The limit plays no part here.
bool ChangeQuery::takes(const ChangeEntry &e) const
{
    return (unitId.isEmpty() || e.unitId == unitId) && (site.isEmpty() || e.site == site) &&
           (bench.isEmpty() || e.bench == bench) && (user.isEmpty() || e.user == user) &&
           (fromMs <= 0 || e.utcMs >= fromMs) && (toMs <= 0 || e.utcMs <= toMs);
}

// Builds the statement and binds its values, leaving the execution to the caller. WHERE 1=1 lets
// each condition be added with a leading AND, whichever of them is first. The values are collected
// in the same order as their placeholders, because they are bound by position.
void prepareChangeQuery(QSqlQuery &q, const QString &columns, const ChangeQuery &query)
{
    QString sql = QStringLiteral("SELECT ") + columns + QStringLiteral(" FROM changes WHERE 1=1");
    QVariantList values;
    // The column goes into the SQL text as it stands and must therefore be a literal of this
    // function; the value is bound and may hold anything.
    const auto equal = [&](const char *column, const QString &value) {
        if (value.isEmpty())
            return;
        sql += QStringLiteral(" AND %1 = ?").arg(QLatin1String(column));
        values << value;
    };
    equal("unit_id", query.unitId);
    equal("site", query.site);
    equal("bench", query.bench);
    equal("\"user\"", query.user);
    if (query.fromMs > 0) {
        sql += QStringLiteral(" AND utc_ms >= ?");
        values << query.fromMs;
    }
    if (query.toMs > 0) {
        sql += QStringLiteral(" AND utc_ms <= ?");
        values << query.toMs;
    }
    // Sorted by id, the order of writing, not by time, since a clock can be set back. Newest first
    // makes the limit keep the latest rows: with 50, the 50 entries written last.
    sql += QStringLiteral(" ORDER BY id DESC");
    if (query.limit > 0)
        sql += QStringLiteral(" LIMIT %1").arg(query.limit);
    q.prepare(sql);
    for (const QVariant &v : std::as_const(values))
        q.addBindValue(v);
}

// Nothing is opened here. A location that cannot be parsed is noted with its reason and reported
// by the first open(), through connectDatabase().
HistoryStore::HistoryStore(QString path, Mode mode)
    : m_path(std::move(path)), m_mode(mode),
      m_connection(QStringLiteral("txhistory-%1").arg(g_connections.fetch_add(1)))
{
    m_location =
        HistoryLocation::parse(m_path, HistoryLocation::sourceOf(m_path), &m_locationError);
}

// Goes by the text and not by m_location, so it also answers when the location could not be
// parsed; open() then takes the server's branch and fails there with the parse error, instead of
// creating a file under that text.
bool HistoryStore::isServer() const
{
    return HistoryLocation::isServerText(m_path);
}

// The environment variable wins and is used unchanged; without it the journal lies in the user's
// generic data folder.
QString HistoryStore::journalDatabasePath()
{
    const QString path = qEnvironmentVariable("TXSETUP_HISTORY_JOURNAL");
    if (!path.isEmpty())
        return path;
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/txsetup/history/history-journal.sqlite");
}

// Qt's registry holds the connection by name, outside this object, so it would outlive the store
// if it were not removed here.
HistoryStore::~HistoryStore()
{
    closeDatabase();
}

// Decides where the history lies: the environment variable first, then the setting, then the
// user's data folder. A simulated session gets a name of its own, so that its entries do not mix
// with real ones. The server rule below concerns the setting; a location given by the variable is
// kept. The function may also move a database from its earlier folder, so it is more than a
// lookup.
QString HistoryStore::defaultPath(bool simulated, const SettingsStore *settings)
{
    QString path = qEnvironmentVariable("TXSETUP_HISTORY");
    if (path.isEmpty() && settings)
        path = settings
                   ->get(SettingsStore::ProgramApplication, SettingsStore::ConfigSection,
                         QStringLiteral("HistoryDatabase"))
                   .trimmed();
    // A demonstration never goes to the shop's server.
    if (simulated && settings && HistoryLocation::isServerText(path) &&
        qEnvironmentVariable("TXSETUP_HISTORY").isEmpty())
        path.clear();
    // A path cleared above skips this block and ends up at the local simulated file.
    if (!path.isEmpty()) {
        // For example /data/shop.sqlite becomes /data/shop-simulated.sqlite. A server's text is
        // left as it is.
        if (simulated && !HistoryLocation::isServerText(path))
            path.replace(QStringLiteral(".sqlite"), QStringLiteral("-simulated.sqlite"));
        return path;
    }
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                         QStringLiteral("/txsetup");
    const QString name =
        simulated ? QStringLiteral("history-simulated.sqlite") : QStringLiteral("history.sqlite");
    // The database used to be looked for directly in the data folder and now has a history folder
    // below it. The move is made only when the new place is empty and the earlier one is not, so
    // an existing database at the target is not overwritten. Where the move fails, the earlier
    // path is returned and the history goes on there.
    const QString target = data + QStringLiteral("/history/") + name;
    const QString earlier = data + QLatin1Char('/') + name;
    if (QFile::exists(target) || !QFile::exists(earlier))
        return target;
    // The database moves with its WAL (SQLite finds it by the database's
    // name); the shared-memory index is made again.
    if (!QDir().mkpath(QFileInfo(target).absolutePath()) || !QFile::rename(earlier, target))
        return earlier;
    // Without its WAL the moved database would lack the entries committed but not yet copied into
    // it. So if the WAL cannot follow, the database goes back to where the WAL is.
    if (QFile::exists(walOf(earlier)) && !QFile::rename(walOf(earlier), walOf(target))) {
        QFile::rename(target, earlier);
        return earlier;
    }
    QFile::remove(earlier + QStringLiteral("-shm"));
    return target;
}

// May be called with nothing open, and is called so by open() and the destructor. Forgetting the
// file identities matters as well: the next connection has to note those of the files it really
// uses.
void HistoryStore::closeDatabase()
{
    if (QSqlDatabase::contains(m_connection)) {
        {
            // The inner block ends the life of this handle before removeDatabase(), which Qt
            // requires: a connection removed while a handle to it exists is reported as still in
            // use. The argument false keeps database() from opening the connection just to close
            // it.
            QSqlDatabase db = QSqlDatabase::database(m_connection, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(m_connection);
    }
    m_open = false;
    m_databaseFile.reset();
    m_walFile.reset();
}

// Returns false so that a failing function can end with return fail(...). Functions that return a
// Trouble call it for the text and return their own value after it.
bool HistoryStore::fail(const QString &what)
{
    m_error = what;
    return false;
}

// Empties the notice as it hands it over, so the user is told once of a file put aside.
QString HistoryStore::takeNotice()
{
    return std::exchange(m_notice, QString());
}

// Sorts an SQLite error by what the callers do about it. Busy means another process holds the lock
// and the write is given up for now; Damaged lets a writing store move the file aside; Other
// leaves the file where it is. Damaged therefore must not be returned lightly.
HistoryStore::Trouble HistoryStore::troubleOf(const QSqlError &error)
{
    bool numeric = false;
    // An extended result code carries the primary one in its lowest byte: 261 & 0xff is 5, so a
    // busy database during WAL recovery counts as busy too. Text that is no number leaves numeric
    // false, and the message alone decides.
    const int code = error.nativeErrorCode().toInt(&numeric) & 0xff;
    if (numeric && (code == SqliteBusy || code == SqliteLocked))
        return Trouble::Busy;
    if ((numeric && (code == SqliteCorrupt || code == SqliteNotADatabase)) ||
        error.text().contains(QLatin1String("malformed"), Qt::CaseInsensitive) ||
        error.text().contains(QLatin1String("not a database"), Qt::CaseInsensitive))
        return Trouble::Damaged;
    return Trouble::Other;
}

// Tells whether the path still names the files this connection has open. An open file stays usable
// after it was renamed or deleted on Unix, so writes would appear to go through while nobody else
// could read them. open() asks this before it reuses a connection, writeWithRetry() after a write.
bool HistoryStore::filesUnchanged() const
{
    if (isServer())
        return true;
    if (fileIdentity(m_path) != m_databaseFile)
        return false;
    // Before the first write there may be no WAL yet; once the connection
    // has one, it must be the one there.
    return !m_walFile || fileIdentity(walOf(m_path)) == m_walFile;
}

// Called once prepare() has succeeded, since that is when the connection has touched the database
// and its WAL, where there is one, can be recorded. filesUnchanged() compares with what is noted
// here.
void HistoryStore::noteFiles()
{
    if (isServer())
        return;
    m_databaseFile = fileIdentity(m_path);
    m_walFile = fileIdentity(walOf(m_path));
}

// Makes and opens the connection without looking at the tables; prepare() or prepareServer() has
// to follow before the store is used. On failure the registered connection is removed again and
// m_open stays false.
bool HistoryStore::connectDatabase()
{
    if (!m_location)
        return fail(m_locationError);
    // Asked before the connection is made, to give a message that names the missing package
    // instead of the driver's general error.
    if (m_location->isServer() && !QSqlDatabase::isDriverAvailable(QStringLiteral("QPSQL")))
        return fail(QStringLiteral("The history is on a PostgreSQL server (%1), but Qt's"
                                   " PostgreSQL driver is not installed (on Debian:"
                                   " libqt6sql6-psql).")
                        .arg(m_location->display));
    // Carries the error out of the block below: closeDatabase() may run only after the handle in
    // it is gone, and by then the handle can no longer be asked.
    QString openError;
    {
        QSqlDatabase db;
        if (m_location->isServer()) {
            // No password: libpq takes it from ~/.pgpass, PGPASSFILE or
            // PGPASSWORD itself.
            db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), m_connection);
            db.setHostName(m_location->host);
            db.setPort(m_location->port);
            db.setUserName(m_location->user);
            db.setDatabaseName(m_location->database);
            db.setConnectOptions(m_location->connectOptions);
        } else {
            db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
            db.setDatabaseName(m_path);
            // Several benches (txsetup-cli processes) may write at once; a
            // reader never waits.
            db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1")
                                     .arg(m_mode == Mode::Write ? BusyTimeoutMs : 0));
        }
        if (!db.open())
            openError = m_location->isServer()
                            ? QStringLiteral("The history server %1 cannot be reached: %2")
                                  .arg(m_location->display, db.lastError().text().simplified())
                            : db.lastError().text();
    } // no copy of the connection may live on when it is removed
    if (!openError.isEmpty()) {
        closeDatabase();
        return fail(openError);
    }
    m_open = true;
    // Noted before the tables are looked at, because setAside() needs to know which file was found
    // damaged even when prepare() fails.
    m_databaseFile = fileIdentity(m_path);
    return true;
}

// Called at the start of the reads and writes, so it must cost little when the connection is still
// good and renew it when it is not. False leaves the reason in the store's error text and no
// connection open. Only a writing store creates a file, upgrades it or moves a damaged one aside.
bool HistoryStore::open()
{
    if (isServer()) {
        // A reader's connection may have been lost since it was last used
        // (the server restarted); a writer's write tries again by itself.
        if (m_open && QSqlDatabase::database(m_connection, false).isOpen() &&
            (m_mode == Mode::Write || QSqlQuery(QSqlDatabase::database(m_connection, false))
                                          .exec(QStringLiteral("SELECT 1"))))
            return true;
        closeDatabase();
        if (!connectDatabase())
            return false;
        if (prepareServer() != Trouble::None) {
            closeDatabase();
            return false;
        }
        return true;
    }
    if (m_open && filesUnchanged())
        return true;
    // Another file under the path, or the WAL gone: this connection would
    // read and write a database nobody else sees.
    closeDatabase();
    // SQLite would create an empty file on connecting, and a reader must not leave one behind.
    if (m_mode == Mode::Read && !QFile::exists(m_path))
        return fail(QStringLiteral("No history has been written to %1 yet.")
                        .arg(QDir::toNativeSeparators(m_path)));
    const QFileInfo info(m_path);
    if (!QDir().mkpath(info.absolutePath()))
        return fail(QStringLiteral("The folder %1 cannot be created.").arg(info.absolutePath()));
    // The second pass is for one case: the file was damaged, was moved aside, and a new one is now
    // made in its place. If that is damaged too, the loop ends instead of moving files aside again
    // and again.
    for (int attempt = 0; attempt < 2; ++attempt) {
        closeDatabase();
        if (!connectDatabase())
            return false;
        const Trouble trouble = prepare();
        if (trouble == Trouble::None) {
            noteFiles();
            return true;
        }
        // A reader leaves a damaged file where it is and just reports it; moving it is left to a
        // store that can start a new one.
        if (trouble != Trouble::Damaged || attempt > 0 || m_mode == Mode::Read) {
            closeDatabase();
            return false;
        }
        if (!setAside())
            return false;
    }
    return false;
}

// Checks a file and, for a writing store, brings it to the current schema. The tables are looked
// at twice: first without changing anything, to turn away foreign or newer files, then under the
// write lock, because another process may have changed them in between. Whatever is upgraded goes
// in one transaction, so a failure leaves the file at its former version.
HistoryStore::Trouble HistoryStore::prepare()
{
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    QSqlQuery q(db);
    if (m_mode == Mode::Read) {
        // Reads the schema once, so that the WAL this connection uses is
        // open (and known) from now on.
        if (!q.exec(QStringLiteral("SELECT count(*) FROM sqlite_master"))) {
            fail(q.lastError().text());
            return troubleOf(q.lastError());
        }
        return readVersion(db);
    }
    // Another program's file, or one of a newer program, is left as it
    // was: looked at before anything is changed in it.
    Trouble trouble = checkTables(db, false);
    if (trouble == Trouble::None)
        trouble = readVersion(db);
    if (trouble != Trouble::None)
        return trouble;
    // Turning a new file to WAL needs it to itself, and SQLite refuses at
    // once, without its busy wait, while another program (a second bench
    // starting on the same new file) holds it. That program's work is then
    // waited for as any lock is, and the change tried again: by then it has
    // mostly turned the file to WAL itself.
    bool wal = q.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
    for (int tries = 0; !wal && troubleOf(q.lastError()) == Trouble::Busy && tries < 3; ++tries) {
        QSqlQuery wait(db);
        if (wait.exec(QStringLiteral("BEGIN EXCLUSIVE")))
            wait.exec(QStringLiteral("ROLLBACK"));
        wal = q.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
    }
    if (!wal) {
        fail(q.lastError().text());
        return troubleOf(q.lastError());
    }
    // With a WAL this syncs at checkpoints rather than at every commit. A power failure can then
    // cost the last commits but does not corrupt the database. The setting belongs to the
    // connection, so it is made on each open.
    q.exec(QStringLiteral("PRAGMA synchronous=NORMAL"));
    // One writer at a time looks at the tables again and upgrades them.
    if (!begin(db, trouble))
        return trouble;
    // Now with upgrade set: adding the outcome column changes the table and needs the write lock
    // taken just above.
    trouble = checkTables(db, true);
    if (trouble == Trouble::None)
        trouble = readVersion(db); // another program may have upgraded it meanwhile
    // The order counts: the version 1 tables come first, since the migrations alter them, and the
    // version number last. A new file counts as version 1 and so takes the same way as an old one.
    QStringList steps;
    for (const char *sql : kSchema)
        steps << QString::fromLatin1(sql);
    // kMigrations[v - 1] leads from version v to v + 1. From 1 the loop adds both steps, from 2
    // only the second, and from 3 none.
    for (int v = m_version; v <= kMigrations.size(); ++v)
        steps += kMigrations.at(v - 1);
    // Deleting before inserting leaves a single row with the version. The table exists by now even
    // in a version 1 file, as kSchema has made it.
    if (m_version != SchemaVersion) {
        steps << QStringLiteral("DELETE FROM schema_version")
              << QStringLiteral("INSERT INTO schema_version (version) VALUES (%1)")
                     .arg(SchemaVersion);
    }
    // If the second look at the tables found trouble, nothing is run and the transaction is rolled
    // back below. The first failing statement likewise stops the rest.
    for (const QString &sql : std::as_const(steps)) {
        if (trouble != Trouble::None)
            break;
        if (!q.exec(sql)) {
            fail(q.lastError().text());
            trouble = troubleOf(q.lastError());
        }
    }
    if (trouble == Trouble::None)
        m_version = SchemaVersion;
    if (trouble == Trouble::None && !db.commit()) {
        fail(db.lastError().text());
        trouble = troubleOf(db.lastError());
    }
    // Also gives back the write lock; without it other benches would be kept waiting until this
    // connection closes.
    if (trouble != Trouble::None)
        db.rollback();
    return trouble;
}

// Sets m_version, on which the choice of columns and of upgrade steps depends. The result tells
// open() what to do with the file: a version that is no number makes it damaged, one from a newer
// program is Other, so that the file is neither changed nor moved.
HistoryStore::Trouble HistoryStore::readVersion(QSqlDatabase &db)
{
    // A database without the table is of version 1 (or new).
    m_version = 1;
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND"
                               " name = 'schema_version'"))) {
        fail(q.lastError().text());
        return troubleOf(q.lastError());
    }
    if (!q.next())
        return Trouble::None;
    if (!q.exec(QStringLiteral("SELECT max(version) FROM schema_version"))) {
        fail(q.lastError().text());
        return troubleOf(q.lastError());
    }
    // An empty schema_version gives NULL here, and the version stays 1.
    if (q.next() && !q.value(0).isNull()) {
        bool number = false;
        const int version = q.value(0).toInt(&number);
        if (!number || version < 1) {
            fail(QStringLiteral("the history's schema version \"%1\" is no version")
                     .arg(q.value(0).toString()));
            return Trouble::Damaged;
        }
        m_version = version;
    }
    if (m_version > SchemaVersion) {
        fail(QStringLiteral("The history %1 was written by a newer txsetup (schema version %2; "
                            "this program knows up to %3). It is left as it is and nothing is "
                            "written to it; use a newer txsetup.")
                 .arg(QDir::toNativeSeparators(m_path))
                 .arg(m_version)
                 .arg(SchemaVersion));
        return Trouble::Other;
    }
    return Trouble::None;
}

// Compares the file with kTables. A missing table is accepted, as a new or older file lacks some;
// something else under a table's name, or a table without an expected column, means the file is
// not the history's. Extra columns are accepted, which lets upgraded files pass. With upgrade
// false nothing is changed; with true the caller must hold the write lock.
HistoryStore::Trouble HistoryStore::checkTables(QSqlDatabase &db, bool upgrade)
{
    QSqlQuery q(db);
    for (const TableColumns &t : kTables) {
        const QString table = QString::fromLatin1(t.table);
        if (!q.prepare(QStringLiteral("SELECT type FROM sqlite_master WHERE name = ?")) ||
            !execWith(q, {table})) {
            fail(q.lastError().text());
            return troubleOf(q.lastError());
        }
        if (!q.next())
            continue; // made below
        if (q.value(0).toString() != QLatin1String("table")) {
            fail(QStringLiteral("%1 is not a table of the history").arg(table));
            return Trouble::Damaged;
        }
        // Names come from the list above, never from outside.
        if (!q.exec(QStringLiteral("PRAGMA table_info(%1)").arg(table))) {
            fail(q.lastError().text());
            return troubleOf(q.lastError());
        }
        // In the rows of table_info the second value is the column's name.
        QSet<QString> present;
        while (q.next())
            present.insert(q.value(1).toString());
        for (const QString &column : t.columns) {
            if (!present.contains(column)) {
                fail(QStringLiteral("the table %1 has no column %2: it is not the history's")
                         .arg(table, column));
                return Trouble::Damaged;
            }
        }
        // Entries written before the outcome was kept: their ok column says it.
        if (upgrade && table == QLatin1String("changes") &&
            !present.contains(QStringLiteral("outcome")) &&
            !q.exec(QStringLiteral("ALTER TABLE changes ADD COLUMN outcome TEXT"))) {
            fail(q.lastError().text());
            return troubleOf(q.lastError());
        }
    }
    return Trouble::None;
}

// Frees the path for a new database by renaming the unreadable one, so nothing is deleted that
// might still be recovered. True means the caller can open the path again, also when another
// process has already done the work. False means the file is still there, and the caller must
// stop.
bool HistoryStore::setAside()
{
    // Only the file found unreadable: when another process has moved it
    // aside already, the one now there is its new database.
    const std::optional<FileIdentity> found = m_databaseFile;
    // Closing comes before the rename, as an open file cannot be renamed on every platform. It
    // also clears m_databaseFile, hence the copy taken above.
    closeDatabase();
    if (found && fileIdentity(m_path) != found)
        return true;
    // The UTC time, to the second, keeps the names of files put aside at different times apart.
    const QString aside =
        m_path + QStringLiteral(".unreadable-") +
        QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddHHmmss"));
    if (!QFile::rename(m_path, aside))
        return fail(
            QStringLiteral("%1 is not a history database and cannot be moved aside.").arg(m_path));
    // What its WAL holds stays with it.
    if (QFile::exists(walOf(m_path)))
        QFile::rename(walOf(m_path), walOf(aside));
    QFile::remove(m_path + QStringLiteral("-shm"));
    m_notice = QStringLiteral("The history file %1 could not be read; it was kept as %2 "
                              "and a new one started.")
                   .arg(QDir::toNativeSeparators(m_path), QDir::toNativeSeparators(aside));
    return true;
}

// Starts a write transaction, which the caller must end with a commit or a rollback. On failure no
// transaction is open and trouble says why. A server's failure is Other, so writeWithRetry()
// connects again and does not try to move a file.
bool HistoryStore::begin(QSqlDatabase &db, Trouble &trouble)
{
    if (isServer()) {
        if (db.transaction()) {
            trouble = Trouble::None;
            return true;
        }
        fail(db.lastError().text());
        trouble = Trouble::Other;
        return false;
    }
    // IMMEDIATE takes the write lock at once, waiting (the busy timeout) for
    // another process's entry to be written: a deferred transaction would be
    // refused at its first insert when another writer came between.
    QSqlQuery q(db);
    if (q.exec(QStringLiteral("BEGIN IMMEDIATE"))) {
        trouble = Trouble::None;
        return true;
    }
    fail(q.lastError().text());
    trouble = troubleOf(q.lastError());
    return false;
}

// On a file this takes the write lock and gives it back, which shows that another process is not
// blocking it and that the file accepts writers. On a server it shows that the store can connect
// and begin a transaction. Nothing is written beyond what open() may have to create or upgrade.
bool HistoryStore::checkWritable()
{
    if (!open())
        return false;
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    Trouble trouble = Trouble::None;
    if (!begin(db, trouble)) {
        closeDatabase(); // opened afresh on the next try
        return false;
    }
    db.rollback();
    return true;
}

// Writes one entry in a transaction of its own: pass over it if its uuid is there, find the
// bench's last hash, chain to it, insert, commit. Reading the last hash and inserting must stay
// under the same lock, or two processes could follow the same entry and split the chain.
bool HistoryStore::writeEntry(const ChangeEntry &entry, Trouble &trouble)
{
    if (isServer())
        return writeServerEntries({entry}, trouble);
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    if (!begin(db, trouble))
        return false;
    ChangeEntry e = entry;
    if (e.uuid.isEmpty())
        e.uuid = QUuid::createUuid().toString(QUuid::WithoutBraces);
    QSqlQuery q(db);
    // The error is copied before the rollback, which runs a statement of its own. When the query
    // has none, the failure was in the commit and the database's error is used. Returning false
    // lets callers write return abort().
    const auto abort = [&] {
        const QSqlError error = q.lastError().isValid() ? q.lastError() : db.lastError();
        db.rollback();
        fail(error.text());
        trouble = troubleOf(error);
        return false;
    };
    // Written already (a retry after a write whose end was not seen).
    if (!q.prepare(QStringLiteral("SELECT 1 FROM changes WHERE uuid = ?")) ||
        !execWith(q, {e.uuid}))
        return abort();
    // Nothing to write counts as success. The commit just ends the transaction and releases the
    // lock.
    if (q.next())
        return db.commit() || abort();
    // The write lock is held: no other process of the bench comes between
    // this entry and the one it follows.
    if (!q.prepare(QStringLiteral("SELECT hash FROM changes WHERE bench = ? AND hash IS NOT NULL"
                                  " ORDER BY id DESC LIMIT 1")) ||
        !execWith(q, {e.bench}))
        return abort();
    // The first hashed entry of a bench has an empty prevHash. Rows from before version 2 have no
    // hash and are skipped, so the chain begins with the first entry written after the upgrade. If
    // a bench's last rows have hashes h1 and h2, the next entry gets prevHash h2, and its own hash
    // is taken with it.
    e.prevHash = q.next() ? q.value(0).toString() : QString();
    e.hash = entryHash(e, e.prevHash);
    if (q.prepare(QStringLiteral("INSERT INTO changes (utc_ms, user, port, unit_id, firmware,"
                                 " command, reply, ok, before, outcome, uuid, bench, site,"
                                 " prev_hash, hash)"
                                 " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")) &&
        execWith(q, {e.utcMs, e.user, e.port, e.unitId, e.firmware, e.command, e.reply,
                     e.outcome == ChangeEntry::Outcome::Ok ? 1 : 0, e.before,
                     outcomeName(e.outcome), e.uuid, e.bench, e.site, e.prevHash, e.hash}) &&
        db.commit())
        return true;
    return abort();
}

// Writes a record with its values and readings in one transaction. The caller's r.id is set only
// after the commit, so on failure it does not name a row that was rolled back.
bool HistoryStore::writeRecord(CalibrationRecord &r, Trouble &trouble)
{
    // Put into the caller's record, not into a copy: a second try then carries the same uuid and
    // finds the record if the first was committed after all.
    if (r.uuid.isEmpty())
        r.uuid = QUuid::createUuid().toString(QUuid::WithoutBraces);
    if (isServer())
        return writeServerRecord(r, trouble);
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    if (!begin(db, trouble))
        return false;
    QSqlQuery q(db);
    const auto abort = [&] {
        const QSqlError error = q.lastError().isValid() ? q.lastError() : db.lastError();
        db.rollback();
        fail(error.text());
        trouble = troubleOf(error);
        return false;
    };
    // Written already (a retry after a write whose end was not seen).
    if (!q.prepare(QStringLiteral("SELECT id FROM records WHERE uuid = ?")) ||
        !execWith(q, {r.uuid}))
        return abort();
    // The record's rows went in with it in one transaction, so finding its id is enough and the
    // values and readings need no check.
    if (q.next()) {
        const qint64 id = q.value(0).toLongLong();
        if (!db.commit())
            return abort();
        r.id = id;
        return true;
    }
    if (!q.prepare(QStringLiteral("INSERT INTO records (started_ms, ended_ms, unit_id, firmware,"
                                  " user, operation, outcome, uuid)"
                                  " VALUES (?, ?, ?, ?, ?, ?, ?, ?)")) ||
        !execWith(q, {r.startedMs, r.endedMs, r.unitId, r.firmware, r.user, r.operation, r.outcome,
                      r.uuid}))
        return abort();
    // Read before insertRecordRows() prepares other statements on the same query, which would
    // replace this result.
    const qint64 id = q.lastInsertId().toLongLong();
    if (!insertRecordRows(q, id, r) || !db.commit())
        return abort();
    r.id = id;
    return true;
}

// Used on files to see whether an entry survived the loss of the WAL it was written into. It
// expects an open connection. A query that fails counts as not found, which leads to another
// write.
bool HistoryStore::contains(const ChangeEntry &e)
{
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    if (!e.uuid.isEmpty())
        return q.prepare(QStringLiteral("SELECT 1 FROM changes WHERE uuid = ?")) &&
               execWith(q, {e.uuid}) && q.next();
    // Without a uuid the entry is known by time, command, port and user. IS is used for the last
    // two because = is not true for NULL, and both columns may hold it.
    return q.prepare(QStringLiteral("SELECT 1 FROM changes WHERE utc_ms = ? AND command = ? AND"
                                    " port IS ? AND user IS ? LIMIT 1")) &&
           execWith(q, {e.utcMs, e.command, e.port, e.user}) && q.next();
}

// Looks for a record by its start, end, user and operation. The id is set only when one is found
// and is otherwise left as the caller had it.
bool HistoryStore::contains(const CalibrationRecord &r, qint64 &id)
{
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    if (!q.prepare(QStringLiteral("SELECT id FROM records WHERE started_ms = ? AND ended_ms = ?"
                                  " AND user IS ? AND operation IS ? LIMIT 1")) ||
        !execWith(q, {r.startedMs, r.endedMs, r.user, r.operation}) || !q.next())
        return false;
    id = q.value(0).toLongLong();
    return true;
}

// Runs a write at most twice. The first function writes and reports its trouble; the second is
// asked when the write succeeded but the files were exchanged meanwhile, and says whether the data
// is in the database now under the path. Because a write can be repeated after its commit went
// unnoticed, the write functions check for the uuid first.
bool HistoryStore::writeWithRetry(const std::function<bool(Trouble &)> &write,
                                  const std::function<bool()> &writtenAfterAll)
{
    // Refused before open(), so a reading store is not even connected for it.
    if (m_mode != Mode::Write)
        return fail(QStringLiteral("The history is open for reading only."));
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (!open())
            return false;
        Trouble trouble = Trouble::None;
        if (write(trouble)) {
            if (filesUnchanged())
                return true;
            // The WAL was removed while the write went into it: look for it
            // in the database as it is now.
            if (open() && writtenAfterAll())
                return true;
            // The data went into files that are no longer in use, so it is written again to the
            // current ones.
            continue;
        }
        // The busy timeout has already been waited out inside the write. A second try would double
        // the caller's wait, so the caller keeps the entry and comes back later.
        if (trouble == Trouble::Busy)
            return false;
        // Opened afresh for the next try, the file moved aside first when it
        // is damaged.
        if (trouble == Trouble::Damaged && !setAside())
            return false;
        // Dropping the connection makes the next pass build a new one, which is what helps after a
        // lost server connection. After setAside() it is closed already and this does nothing
        // more.
        closeDatabase();
    }
    return false;
}

// The entry is captured by reference, which is enough as writeWithRetry() calls both functions
// before it returns.
bool HistoryStore::append(const ChangeEntry &e)
{
    return writeWithRetry([&](Trouble &trouble) { return writeEntry(e, trouble); },
                          [&] { return contains(e); });
}

// On a file each entry has its own transaction, so a failure in the middle leaves the earlier ones
// written; when the list is sent again, those with a uuid are passed over. On a server the list is
// one transaction, which goes in whole or not at all and saves a round trip per entry.
bool HistoryStore::append(const QList<ChangeEntry> &entries)
{
    if (!isServer()) {
        for (const ChangeEntry &e : entries)
            if (!append(e))
                return false;
        return true;
    }
    // The second function is not reached for a server, since filesUnchanged() is true there; it
    // merely fills the parameter.
    return writeWithRetry([&](Trouble &trouble) { return writeServerEntries(entries, trouble); },
                          [] { return true; });
}

// The check fills in r.id itself, so the caller has the id also when the record is found after the
// files were exchanged.
bool HistoryStore::append(CalibrationRecord &r)
{
    return writeWithRetry([&](Trouble &trouble) { return writeRecord(r, trouble); },
                          [&] { return contains(r, r.id); });
}

// Sets unit and time bounds; the limit stays at ChangeQuery's default.
QList<ChangeEntry> HistoryStore::entries(const QString &unitId, qint64 fromMs, qint64 toMs)
{
    ChangeQuery query;
    query.unitId = unitId;
    query.fromMs = fromMs;
    query.toMs = toMs;
    return entries(query);
}

// Gives the entries newest first. The list is empty both when nothing matches and when the history
// cannot be read; a caller who needs the difference calls open() first, as HistoryReader does.
QList<ChangeEntry> HistoryStore::entries(const ChangeQuery &query)
{
    QList<ChangeEntry> out;
    if (!open())
        return out;
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    // m_version is known only after open(), so the columns must be chosen here and not earlier.
    prepareChangeQuery(q, entryColumns(m_version), query);
    if (q.exec())
        while (q.next())
            out << entryFrom(q);
    return out;
}

// Newest first, for one unit or, with an empty id, for all. A record that cannot be read is left
// out rather than ending the list.
QList<CalibrationRecord> HistoryStore::records(const QString &unitId)
{
    QList<CalibrationRecord> out;
    if (!open())
        return out;
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    q.prepare(unitId.isEmpty() ? QStringLiteral("SELECT id FROM records ORDER BY id DESC")
                               : QStringLiteral("SELECT id FROM records WHERE unit_id = ?"
                                                " ORDER BY id DESC"));
    if (!unitId.isEmpty())
        q.addBindValue(unitId);
    if (!q.exec())
        return out;
    // The ids are collected before any record is read, so the queries of readRecord() do not run
    // while this one is still being stepped through.
    QList<qint64> ids;
    while (q.next())
        ids << q.value(0).toLongLong();
    for (const qint64 id : ids)
        if (auto r = readRecord(id))
            out << *r;
    return out;
}

std::optional<CalibrationRecord> HistoryStore::record(qint64 id)
{
    if (!open())
        return std::nullopt;
    return readRecord(id);
}

// Puts a record together from its three tables. The connection must be open and m_version set.
// Before version 3 a NULL stands in for the uuid, so that the positions read below hold for both.
// No row with this id gives nullopt.
std::optional<CalibrationRecord> HistoryStore::readRecord(qint64 id)
{
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    QSqlQuery q(db);
    if (!q.prepare(QStringLiteral("SELECT started_ms, ended_ms, unit_id, firmware, \"user\","
                                  " operation, outcome, %1 FROM records WHERE id = ?")
                       .arg(m_version >= 3 ? QStringLiteral("uuid") : QStringLiteral("NULL"))) ||
        !execWith(q, {id}) || !q.next())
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
    r.uuid = q.value(7).toString();
    if (q.prepare(QStringLiteral("SELECT parameter, as_found, as_left FROM record_values"
                                 " WHERE record_id = ? ORDER BY parameter")) &&
        execWith(q, {id})) {
        while (q.next()) {
            // Any number may stand here in another program's file; the
            // readers of a record look each one up with care.
            bool number = false;
            const int parameter = q.value(0).toInt(&number);
            // A parameter that is no number becomes -1, so its texts are still shown while it
            // cannot be mistaken for parameter 0.
            r.values << CalibrationRecord::Value{number ? parameter : -1, q.value(1).toString(),
                                                 q.value(2).toString()};
        }
    }
    // Sorting by rowid restores the order in which the readings were inserted, also when several
    // have the same time.
    if (q.prepare(QStringLiteral("SELECT utc_ms, source, text, target, tolerance FROM"
                                 " record_readings WHERE record_id = ? ORDER BY rowid")) &&
        execWith(q, {id}))
        while (q.next())
            r.readings << CalibrationRecord::Reading{q.value(0).toLongLong(), q.value(1).toString(),
                                                     q.value(2).toString(), q.value(3).toString(),
                                                     q.value(4).toString()};
    return r;
}

// Passes the entries one by one to take, oldest first, the reverse of entries(), so that a long
// history need not be held in memory. When take returns false the scan stops, and that still
// counts as success; false is returned only when the history could not be read.
bool HistoryStore::scanEntries(const EntryFilter &filter,
                               const std::function<bool(const ChangeEntry &)> &take)
{
    if (!open())
        return false;
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    // Rows already passed are not kept. On PostgreSQL a forward-only query may be fetched piece by
    // piece, so take must not run other statements on this store's connection.
    q.setForwardOnly(true);
    QString sql = QStringLiteral("SELECT ") + entryColumns(m_version) +
                  QStringLiteral(" FROM changes WHERE 1=1");
    QVariantList values;
    if (!filter.unitId.isEmpty()) {
        sql += QStringLiteral(" AND unit_id = ?");
        values << filter.unitId;
    }
    if (filter.fromMs > 0) {
        sql += QStringLiteral(" AND utc_ms >= ?");
        values << filter.fromMs;
    }
    // Exclusive, so a scan can be continued: after a last id of 120, afterId 120 begins with the
    // next higher one. Ids start above 0, and 0 therefore means from the beginning.
    if (filter.afterId > 0) {
        sql += QStringLiteral(" AND id > ?");
        values << filter.afterId;
    }
    sql += QStringLiteral(" ORDER BY id");
    if (filter.limit > 0)
        sql += QStringLiteral(" LIMIT %1").arg(filter.limit);
    if (!q.prepare(sql))
        return fail(q.lastError().text());
    for (const QVariant &v : std::as_const(values))
        q.addBindValue(v);
    if (!q.exec())
        return fail(q.lastError().text());
    while (q.next())
        if (!take(entryFrom(q)))
            break;
    // next() returns false at the end and on an error alike; without this check a scan that broke
    // off would pass for a complete one.
    if (q.lastError().isValid())
        return fail(q.lastError().text());
    return true;
}

// The server's own SQL, in one place.

HistoryStore::Trouble HistoryStore::readServerVersion(QSqlDatabase &db)
{
    // Unlike a file, where a missing version table means 1, an empty server database is 0, as
    // there was no server schema without a version table. Failures are Other throughout: a shared
    // database is not moved aside.
    m_version = 0; // nothing written yet
    QSqlQuery q(db);
    // to_regclass gives NULL for an unknown name where a plain query would raise an error, and an
    // error inside prepareServer()'s transaction would make PostgreSQL refuse all that follows.
    if (!q.exec(QStringLiteral("SELECT to_regclass('schema_version') IS NOT NULL,"
                               " to_regclass('changes') IS NOT NULL")) ||
        !q.next()) {
        fail(q.lastError().text());
        return Trouble::Other;
    }
    if (!q.value(0).toBool()) {
        // Neither table is there: the database is free for the history, and version 0 tells
        // prepareServer() to create it.
        if (!q.value(1).toBool())
            return Trouble::None;
        fail(QStringLiteral("The database %1 has a table \"changes\" that is not the history's "
                            "(no schema_version): it is left as it is.")
                 .arg(m_location->display));
        return Trouble::Other;
    }
    if (!q.exec(QStringLiteral("SELECT max(version) FROM schema_version")) || !q.next()) {
        fail(q.lastError().text());
        return Trouble::Other;
    }
    bool number = false;
    const int version = q.value(0).toInt(&number);
    if (!number || version < 1) {
        fail(QStringLiteral("the history's schema version \"%1\" is no version")
                 .arg(q.value(0).toString()));
        return Trouble::Other;
    }
    m_version = version;
    if (m_version > SchemaVersion) {
        fail(QStringLiteral("The history %1 was written by a newer txsetup (schema version %2; "
                            "this program knows up to %3). It is left as it is and nothing is "
                            "written to it; use a newer txsetup.")
                 .arg(m_location->display)
                 .arg(m_version)
                 .arg(SchemaVersion));
        return Trouble::Other;
    }
    return Trouble::None;
}

// Checks the server's schema and lets a writing store create or upgrade it. A reader accepts an
// older version as it stands, since the queries adapt to m_version, but not an empty database. All
// changes go in one transaction, and PostgreSQL rolls back table definitions too, so a failure
// leaves the former version.
HistoryStore::Trouble HistoryStore::prepareServer()
{
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    Trouble trouble = readServerVersion(db);
    if (trouble != Trouble::None)
        return trouble;
    if (m_mode == Mode::Read) {
        if (m_version != 0)
            return Trouble::None;
        fail(QStringLiteral("No history has been written to %1 yet.").arg(m_location->display));
        return Trouble::Other;
    }
    // Current: nothing to make, so a role that may only read and insert
    // (see the README) opens it too.
    if (m_version == SchemaVersion)
        return Trouble::None;
    if (!db.transaction()) {
        fail(db.lastError().text());
        return Trouble::Other;
    }
    QSqlQuery q(db);
    // When readServerVersion() has failed with a message of its own, there may be no SQL error;
    // the check keeps that message from being replaced by an empty one.
    const auto abort = [&] {
        const QSqlError error = q.lastError().isValid() ? q.lastError() : db.lastError();
        db.rollback();
        if (error.isValid())
            fail(error.text());
        return Trouble::Other;
    };
    // One program at a time upgrades; another that did it meanwhile is seen
    // in the version read again under the lock.
    if (!q.prepare(QStringLiteral("SELECT pg_advisory_xact_lock(?)")) ||
        !execWith(q, {MigrationLockKey}))
        return abort();
    if (readServerVersion(db) != Trouble::None)
        return abort();
    if (m_version == SchemaVersion)
        return db.commit() ? Trouble::None : abort();
    // Version 0 is raised to 1, so an empty database runs both steps; version 2 runs only the
    // second, kServerMigrations[1]. The index is v - 1, as for the files.
    for (int v = std::max(m_version, 1); v <= kServerMigrations.size(); ++v)
        for (const QString &sql : kServerMigrations.at(v - 1))
            if (!q.exec(sql))
                return abort();
    if (!q.exec(QStringLiteral("DELETE FROM schema_version")) ||
        !q.prepare(QStringLiteral("INSERT INTO schema_version (version) VALUES (?)")) ||
        !execWith(q, {SchemaVersion}) || !db.commit())
        return abort();
    m_version = SchemaVersion;
    return Trouble::None;
}

// Writes a batch in one transaction, all of it or nothing. The order is fixed: make the texts
// final, lock the benches' chains, see which uuids are there, read each chain's last hash, then
// chain and insert. Looking for uuids or hashes before the locks are held could miss entries
// another process of the bench is just committing.
bool HistoryStore::writeServerEntries(const QList<ChangeEntry> &entries, Trouble &trouble)
{
    // Besides saving a transaction this keeps the SQL below valid, as an empty IN list is refused.
    if (entries.isEmpty())
        return true;
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    if (!begin(db, trouble))
        return false;
    // A copy, because uuids, replaced texts and hashes are filled in; the caller's entries stay as
    // they were.
    QList<ChangeEntry> batch = entries;
    for (ChangeEntry &e : batch) {
        if (e.uuid.isEmpty())
            e.uuid = QUuid::createUuid().toString(QUuid::WithoutBraces);
        // The server's text holds no NUL (a garbled reply may): one would
        // refuse the entry, and every one after it, for ever. Its hash is
        // taken over the text as the server keeps it.
        withoutNul({&e.user, &e.port, &e.unitId, &e.firmware, &e.command, &e.reply, &e.before,
                    &e.bench, &e.site});
    }
    QSqlQuery q(db);
    const auto abort = [&] {
        const QSqlError error = q.lastError().isValid() ? q.lastError() : db.lastError();
        db.rollback();
        fail(error.text());
        trouble = Trouble::Other;
        return false;
    };
    // Each bench's chain head is read and extended while this transaction
    // holds the bench's lock: another process of the bench waits here until
    // these entries are committed, and then chains its own to them. The
    // locks go with the transaction, also when the connection is lost; taken
    // in the order of the benches' names, two batches never wait for each
    // other.
    QStringList benches;
    for (const ChangeEntry &e : std::as_const(batch))
        if (!benches.contains(e.bench))
            benches << e.bench;
    benches.sort();
    // The bench's name is hashed to the 32 bits the key allows. Two names with the same hash share
    // a lock, which costs waiting but does no harm to their chains.
    if (!q.prepare(QStringLiteral("SELECT pg_advisory_xact_lock(?, hashtext(COALESCE(?, '')))")))
        return abort();
    for (const QString &bench : std::as_const(benches))
        if (!execWith(q, {ChainLockClass, bench}))
            return abort();
    // Sent before, their commit not seen: passed over.
    QSet<QString> there;
    {
        // One placeholder per entry, so a batch of three gives IN (?, ?, ?) and one query answers
        // for all.
        QString sql = QStringLiteral("SELECT uuid FROM changes WHERE uuid IN (");
        for (qsizetype i = 0; i < batch.size(); ++i)
            sql += i == 0 ? QStringLiteral("?") : QStringLiteral(", ?");
        if (!q.prepare(sql + QLatin1Char(')')))
            return abort();
        for (const ChangeEntry &e : std::as_const(batch))
            q.addBindValue(e.uuid);
        if (!q.exec())
            return abort();
        while (q.next())
            there.insert(q.value(0).toString());
    }
    // The last hash of each bench, moved forward in memory as the batch is chained. Only the first
    // entry of a bench follows a row in the database; the later ones follow entries of this same
    // batch.
    QHash<QString, QString> heads;
    if (!q.prepare(QStringLiteral("SELECT hash FROM changes WHERE bench = ? AND hash IS NOT NULL"
                                  " ORDER BY id DESC LIMIT 1")))
        return abort();
    for (const QString &bench : std::as_const(benches)) {
        if (!execWith(q, {bench}))
            return abort();
        heads.insert(bench, q.next() ? q.value(0).toString() : QString());
    }
    QString sql = QStringLiteral("INSERT INTO changes (utc_ms, \"user\", port, unit_id, firmware,"
                                 " command, reply, ok, before, outcome, uuid, bench, site,"
                                 " prev_hash, hash) VALUES ");
    QVariantList values;
    // Example: bench A stands at h7 and the batch is A, B, A. The first A gets prevHash h7 and
    // hash h8, B follows its own chain, and the second A gets prevHash h8. Entries passed over
    // must not touch heads, or the next one would follow a hash out of its turn.
    for (ChangeEntry &e : batch) {
        if (there.contains(e.uuid))
            continue;
        there.insert(e.uuid); // the same entry twice in one batch goes in once
        e.prevHash = heads.value(e.bench);
        e.hash = entryHash(e, e.prevHash);
        heads.insert(e.bench, e.hash);
        sql += values.isEmpty() ? QString() : QStringLiteral(", ");
        // Fifteen places for the fifteen columns named above; the values below have to keep that
        // order, since they are bound by position.
        sql += QStringLiteral("(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
        values << e.utcMs << e.user << e.port << e.unitId << e.firmware << e.command << e.reply
               << (e.outcome == ChangeEntry::Outcome::Ok ? 1 : 0) << e.before
               << outcomeName(e.outcome) << e.uuid << e.bench << e.site << e.prevHash << e.hash;
    }
    // If every entry was there already, nothing is inserted, and the commit ends the transaction
    // and releases the locks.
    if (!values.isEmpty()) {
        if (!q.prepare(sql + QStringLiteral(" ON CONFLICT (uuid) DO NOTHING")))
            return abort();
        for (const QVariant &v : std::as_const(values))
            q.addBindValue(v);
        if (!q.exec())
            return abort();
    }
    return db.commit() || abort();
}

// The server's form of writeRecord(), which has set the uuid beforehand. No chain lock is needed,
// as records carry no hashes. Replacing NULs alters the caller's record, so it then holds what the
// server holds.
bool HistoryStore::writeServerRecord(CalibrationRecord &r, Trouble &trouble)
{
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    if (!begin(db, trouble))
        return false;
    QSqlQuery q(db);
    const auto abort = [&] {
        const QSqlError error = q.lastError().isValid() ? q.lastError() : db.lastError();
        db.rollback();
        fail(error.text());
        trouble = Trouble::Other;
        return false;
    };
    // No NUL in the server's text (see writeServerEntries).
    withoutNul({&r.unitId, &r.firmware, &r.user, &r.operation, &r.outcome});
    for (CalibrationRecord::Reading &g : r.readings)
        withoutNul({&g.source, &g.text, &g.target, &g.tolerance});
    for (CalibrationRecord::Value &v : r.values)
        withoutNul({&v.asFound, &v.asLeft});
    // RETURNING gives a row only when one was inserted. No row means the uuid exists, so a single
    // statement both writes the record and detects a repeated send.
    if (!q.prepare(QStringLiteral("INSERT INTO records (started_ms, ended_ms, unit_id, firmware,"
                                  " \"user\", operation, outcome, uuid)"
                                  " VALUES (?, ?, ?, ?, ?, ?, ?, ?)"
                                  " ON CONFLICT (uuid) DO NOTHING RETURNING id")) ||
        !execWith(q, {r.startedMs, r.endedMs, r.unitId, r.firmware, r.user, r.operation, r.outcome,
                      r.uuid}))
        return abort();
    if (!q.next()) {
        // Sent before, its commit not seen: it stands as it was written.
        if (!q.prepare(QStringLiteral("SELECT id FROM records WHERE uuid = ?")) ||
            !execWith(q, {r.uuid}) || !q.next())
            return abort();
        const qint64 id = q.value(0).toLongLong();
        if (!db.commit())
            return abort();
        r.id = id;
        return true;
    }
    // Taken before insertRecordRows() prepares new statements on q, which would discard the
    // returned row.
    const qint64 id = q.value(0).toLongLong();
    if (!insertRecordRows(q, id, r) || !db.commit())
        return abort();
    r.id = id;
    return true;
}
