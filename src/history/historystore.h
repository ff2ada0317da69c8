#pragma once

#include <QList>
#include <QString>

#include <optional>

class QSqlDatabase;

class QSqlQuery;

// One command that changed an instrument, as the change log keeps it.
struct ChangeEntry
{
    qint64 utcMs = 0; // milliseconds since 1970-01-01 UTC
    QString user;     // the operating-system user
    QString port;     // the instrument port as the user knows it ("1", "/dev/ttyUSB0")
    QString unitId;   // as last identified; empty when not known
    QString firmware; // as last identified, without its CR; empty when not known
    QString command;  // as sent, without its CR
    QString reply;    // the reply line without its CR; empty when none
    bool ok = false;  // the exchange succeeded (a refusal counts as succeeded)
    // For "!SE": the values the parameters held before, as the program knew
    // them from a read, blank-separated, "?" where not known; empty otherwise.
    QString before;
};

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
    qint64 startedMs = 0;
    qint64 endedMs = 0;
    QString unitId;
    QString firmware;
    QString user;
    QString operation;
    QString outcome; // "success", "aborted", "failed"
    QList<Value> values;
    QList<Reading> readings;
};

// Prepares q as a reading of the change log, newest first: the columns as
// SQL names them, for the unit unitId (empty: every unit) from fromMs to
// toMs (0: no bound).
void prepareChangeQuery(QSqlQuery &q, const QString &columns, const QString &unitId, qint64 fromMs,
                        qint64 toMs);

// The history database: SQLite through Qt SQL, one file in WAL mode, one
// transaction per entry, entries never altered once written.
//
// A file that cannot be opened or written is reported by the calls' results
// and lastError(); the caller keeps what could not be written and tries
// again. A file that is not a database at all is moved aside (renamed with
// ".unreadable-<time>") and a new one started, so neither the old contents
// nor new entries are lost.
class HistoryStore
{
public:
    explicit HistoryStore(QString path);
    ~HistoryStore();
    HistoryStore(const HistoryStore &) = delete;
    HistoryStore &operator=(const HistoryStore &) = delete;

    // The default place, shared by txsetup and txsetup-cli: the environment
    // variable TXSETUP_HISTORY when set, else "txsetup/history.sqlite" in
    // the user's data folder (history-simulated.sqlite for a simulated
    // instrument, so a demonstration never mixes with real instruments).
    static QString defaultPath(bool simulated = false);

    QString path() const { return m_path; }
    // The Qt SQL connection name (for readers such as the history window).
    QString connectionName() const { return m_connection; }

    // Opens (and creates) the database when it is not open. False with
    // lastError() when that fails.
    bool open();
    bool isOpen() const { return m_open; }
    QString lastError() const { return m_error; }
    // What happened to an unreadable file, once ("" when nothing).
    QString takeNotice();

    bool append(const ChangeEntry &entry);
    // Writes a record with its values and readings in one transaction; its
    // id is set on success.
    bool append(CalibrationRecord &record);

    // Readers, newest first.
    QList<ChangeEntry> entries(const QString &unitId = QString(), qint64 fromMs = 0,
                               qint64 toMs = 0) const;
    QList<CalibrationRecord> records(const QString &unitId = QString()) const;
    std::optional<CalibrationRecord> record(qint64 id) const;

private:
    bool createSchema();
    bool begin(QSqlDatabase &db);
    void closeDatabase();
    bool fail(const QString &what);

    QString m_path;
    QString m_connection;
    QString m_error;
    QString m_notice;
    bool m_open = false;
};
