#pragma once

#include "historylocation.h"
#include "platform/fileidentity.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

class QSqlDatabase;
class QSqlError;
class QSqlQuery;
class SettingsStore;

// One command that changed an instrument, as the change log keeps it.
struct ChangeEntry
{
    // How its exchange ended.
    enum class Outcome {
        Ok,          // the instrument took it
        Refused,     // the instrument answered "Error"
        Failed,      // the exchange failed (no echo, no reply): not known to be taken
        Interrupted, // the program ended while the command was on the wire
    };

    qint64 utcMs = 0; // when the command went out, milliseconds since 1970-01-01 UTC
    QString user;     // the operating-system user
    QString port;     // the instrument port as the user knows it ("1", "/dev/ttyUSB0")
    QString unitId;   // as last identified; empty when not known
    QString firmware; // as last identified, without its CR; empty when not known
    QString command;  // as sent, without its CR
    QString reply;    // the reply line without its CR; empty when none
    Outcome outcome = Outcome::Failed;
    // For "!SE": the values the parameters held before, as the program knew
    // them from a read, blank-separated, "?" where not known; empty otherwise.
    QString before;
    // Where it was made: a unique id given when its command went out (a
    // retried write never makes a second entry), the bench (host name or the
    // setting Config/Bench) and the site (Config/Site).
    QString uuid;
    QString bench;
    QString site;
    // Set by the database: its row id, and the bench's hash chain (hex
    // SHA-256 of the previous entry of the bench and of this one; empty for
    // entries written before the chains).
    qint64 id = 0;
    QString prevHash;
    QString hash;
};

// The hash of an entry in its bench's chain: SHA-256 (hex) over prevHash and
// the entry's content (everything but its row id and its own hash).
QString entryHash(const ChangeEntry &entry, const QString &prevHash);

// Where a bench's chain breaks: the row id of the first entry that does not
// hold (its content edited, the entry before it removed, or one inserted).
struct ChainBreak
{
    qint64 id = 0;
    QString bench;
    QString reason;
};

// "ok", "refused", "failed", "interrupted": the outcome as the database and
// the journal keep it.
QString outcomeName(ChangeEntry::Outcome outcome);
// The outcome a stored name stands for; empty for any other text.
std::optional<ChangeEntry::Outcome> outcomeFromName(const QString &name);

// A calibration record: the calibration parameters as found and as left
// around one operation that changed them, the readings of the meter or the
// reference taken meanwhile, and the outcome.
struct CalibrationRecord
{
    struct Value
    {
        int parameter = 0;
        QString asFound; // empty: not known
        QString asLeft;
    };
    struct Reading
    {
        qint64 utcMs = 0;
        QString source; // "meter", "reference"
        QString text;   // the line as the device sent it
        QString target;
        QString tolerance;
    };
    qint64 id = 0;
    // Its unique id, given when it is first written (a record sent to the
    // server again is not written twice).
    QString uuid;
    qint64 startedMs = 0;
    qint64 endedMs = 0;
    QString unitId;
    QString firmware;
    QString user;
    QString operation;
    QString outcome; // "success", "aborted", "failed", "interrupted"
    QList<Value> values;
    QList<Reading> readings;
};

// Prepares q as a reading of the change log, newest first: the columns as
// SQL names them, for the unit unitId (empty: every unit) from fromMs to
// toMs (0: no bound), at most limit rows (0: all).
void prepareChangeQuery(QSqlQuery &q, const QString &columns, const QString &unitId, qint64 fromMs,
                        qint64 toMs, int limit = 0);

// A reading of the change log, newest first: the entries of a unit, a site,
// a bench and a user (each empty: any; an exact match, on an index of its
// own), from fromMs to toMs (0: no bound), at most limit of them (0: all).
struct ChangeQuery
{
    QString unitId;
    QString site;
    QString bench;
    QString user;
    qint64 fromMs = 0;
    qint64 toMs = 0;
    int limit = 0;

    // Whether the entry is one the query reads.
    bool takes(const ChangeEntry &entry) const;
};
void prepareChangeQuery(QSqlQuery &q, const QString &columns, const ChangeQuery &query);

// The history database: SQLite through Qt SQL, one file in WAL mode, or a
// PostgreSQL server (QPSQL) shared by the benches, named by a libpq URI (see
// HistoryLocation); one transaction per entry, entries never altered once
// written. The SQL each back end needs of its own (the schema and its
// migrations, the write lock, inserting an entry) is kept in one place per
// back end in historystore.cpp; everything else is plain SQL both take, all
// values bound. One store is one
// connection, used from the thread that opened it: the change log writes
// through a store of its own on its writer thread (Mode::Write), the history
// window reads through another (Mode::Read), which never waits for a lock.
//
// A file that cannot be opened or written is reported by the calls' results
// and lastError(); the caller keeps what could not be written and tries
// again. A file that is no history database (not a database, a damaged page,
// a table of one of its names that is not its own) is moved aside (renamed
// with ".unreadable-<time>") and a new one started, so neither the old
// contents nor new entries are lost; takeNotice() says so once.
//
// Before each use the store looks whether the path still names the file it
// opened and whether the WAL it opened is still there (another process that
// found no lock of this one may have removed it, or the file may have been
// moved aside); if not, it opens the database afresh, and an entry whose
// write may have gone into a removed WAL is looked for and written again.
//
// On a server an entry is inserted with ON CONFLICT (uuid) DO NOTHING, so
// sending it again after a connection lost before the commit was seen never
// makes a second one; its bench's chain is computed in the inserting
// transaction while it holds a transaction-level advisory lock on the bench
// (see writeServerEntries), so several processes of one bench writing at once keep
// one chain. A connection lost is opened afresh on the next call. Nothing is
// ever moved aside on a server.
class HistoryStore
{
public:
    enum class Mode {
        Write, // creates and upgrades the tables, waits up to BusyTimeoutMs for a lock
        Read,  // reads only, never waits for a lock, never makes or moves a file
    };
    static constexpr int BusyTimeoutMs = 5000;

    explicit HistoryStore(QString path, Mode mode = Mode::Write);
    ~HistoryStore();
    HistoryStore(const HistoryStore &) = delete;
    HistoryStore &operator=(const HistoryStore &) = delete;

    // The default place, shared by txsetup and txsetup-cli: the environment
    // variable TXSETUP_HISTORY when set, else "txsetup/history/history.sqlite"
    // in the user's data folder (history-simulated.sqlite for a simulated
    // instrument, so a demonstration never mixes with real instruments). The
    // folder holds the history and nothing else, so that no file dialog of
    // the program ever lists it. A database at the earlier default place
    // ("txsetup/history.sqlite") is moved into it the first time.
    //
    // With settings, the setting Config/HistoryDatabase (a file path or a
    // server URI) comes after TXSETUP_HISTORY and before the default; a
    // simulated instrument never writes to a server named by the setting
    // (its own file at the default place instead).
    static QString defaultPath(bool simulated = false, const SettingsStore *settings = nullptr);
    // Where the entries for a server are kept first, and until they reach
    // it: TXSETUP_HISTORY_JOURNAL when set, else
    // "txsetup/history/history-journal.sqlite" in the user's data folder.
    static QString journalDatabasePath();

    // Whether the path is a server URI.
    bool isServer() const;

    QString path() const { return m_path; }
    // The Qt SQL connection name (for readers such as the history window).
    QString connectionName() const { return m_connection; }

    // Opens (and, in Mode::Write, creates or upgrades) the database unless it
    // is open on the file the path names. False with lastError() when that
    // fails.
    bool open();
    bool isOpen() const { return m_open; }
    QString lastError() const { return m_error; }
    // What happened to an unreadable file, once ("" when nothing).
    QString takeNotice();

    bool append(const ChangeEntry &entry);
    // Writes the entries in their order; on a server in one transaction
    // (all or none), which sends a backlog many times faster than one
    // transaction each. An entry there already (its uuid) is passed over.
    bool append(const QList<ChangeEntry> &entries);
    // Writes a record with its values and readings in one transaction; its
    // id is set on success.
    bool append(CalibrationRecord &record);
    // Whether an entry can be written now: takes the write lock (waiting as
    // a write would) and lets it go again, writing nothing.
    bool checkWritable();

    // Readers, newest first. Everything read back is taken as outside input
    // (another program's file, a damaged one): nothing read can make the
    // program fail.
    QList<ChangeEntry> entries(const ChangeQuery &query);
    QList<ChangeEntry> entries(const QString &unitId = QString(), qint64 fromMs = 0,
                               qint64 toMs = 0);
    QList<CalibrationRecord> records(const QString &unitId = QString());
    std::optional<CalibrationRecord> record(qint64 id);

    // Hands every entry (unitId: of that unit only; fromMs: from then on) to
    // take, oldest first, one at a time, until take returns false. False
    // with lastError() when they cannot be read.
    struct EntryFilter
    {
        QString unitId;
        qint64 fromMs = 0;
        qint64 afterId = 0; // only entries with a greater row id
        qint64 limit = 0;   // at most this many (0: all)
    };
    bool scanEntries(const EntryFilter &filter,
                     const std::function<bool(const ChangeEntry &)> &take);
    // The schema version of the open database (SchemaVersion once a writer
    // has opened it).
    int schemaVersion() const { return m_version; }
    static constexpr int SchemaVersion = 3;

    // The outcome of an entry as SQL reads it: the outcome column, or for an
    // entry written before it existed its ok column (1 "ok", 0 "failed").
    static QString outcomeSql();

private:
    enum class Trouble { None, Busy, Damaged, Other };
    static Trouble troubleOf(const QSqlError &error);

    bool connectDatabase();
    Trouble prepare();
    // Whether the tables there are the history's; upgrade: add what an
    // earlier version did not have.
    Trouble checkTables(QSqlDatabase &db, bool upgrade);
    // Reads the schema version into m_version; a newer one than this
    // program's is refused.
    Trouble readVersion(QSqlDatabase &db);
    bool begin(QSqlDatabase &db, Trouble &trouble);
    void closeDatabase();
    bool fail(const QString &what);
    bool filesUnchanged() const;
    void noteFiles();
    bool setAside();
    std::optional<CalibrationRecord> readRecord(qint64 id);
    bool contains(const ChangeEntry &entry);
    bool contains(const CalibrationRecord &record, qint64 &id);
    bool writeEntry(const ChangeEntry &entry, Trouble &trouble);
    bool writeRecord(CalibrationRecord &record, Trouble &trouble);
    // The server's own: its schema, version, chain lock and inserts.
    Trouble prepareServer();
    Trouble readServerVersion(QSqlDatabase &db);
    bool writeServerEntries(const QList<ChangeEntry> &entries, Trouble &trouble);
    bool writeServerRecord(CalibrationRecord &record, Trouble &trouble);
    // One write, tried again once on a file that was damaged (moved aside)
    // or replaced; writtenAfterAll() looks for what went into a WAL that was
    // removed meanwhile.
    bool writeWithRetry(const std::function<bool(Trouble &)> &write,
                        const std::function<bool()> &writtenAfterAll);

    QString m_path;
    std::optional<HistoryLocation> m_location; // empty: m_locationError says why
    QString m_locationError;
    Mode m_mode;
    QString m_connection;
    QString m_error;
    QString m_notice;
    bool m_open = false;
    int m_version = 1;
    // The files the connection opened.
    std::optional<FileIdentity> m_databaseFile;
    std::optional<FileIdentity> m_walFile;
};
