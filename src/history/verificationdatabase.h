#pragma once

#include "historystore.h"

#include "verification/certificate.h"
#include "verification/verificationrecord.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>

class QSqlDatabase;

// A verification run as the history keeps it (everything read back is
// taken as outside input: a value that is no number reads as none).
struct StoredVerification
{
    struct Point
    {
        QString phase; // "as found", "as left"
        int index = 0;
        QString direction; // "up", "down"
        double targetPct = 0;
        double target = 0;
        QString status; // "measured", "skipped", "not taken"
        std::optional<double> applied;
        std::optional<double> reading;
        std::optional<double> errorPctSpan;
        std::optional<double> uPctSpan;
        std::optional<double> output;
        std::optional<double> outputExpected;
        std::optional<double> outputErrorPctSpan;
        std::optional<double> outputUPctSpan;
        QString verdict;
    };

    qint64 id = 0;
    qint64 recordId = 0; // its calibration record in the unit's history
    QString certificateNumber;
    QString site;
    QString tag;
    QString customer;
    QString technician;
    QString laboratory;
    QString unitId;
    QString firmware;
    qint64 startedMs = 0;
    qint64 endedMs = 0;
    QString verdict;
    bool adjusted = false;
    Grading::Span span;
    QString tolerance;    // as Tolerances::toleranceText writes it
    QString decisionRule; // "simple", "guard_band"
    std::optional<double> temperatureC;
    std::optional<double> humidityPct;
    QStringList warnings;
    QList<ReferenceRecord> references; // the copies, as they stood on the day
    QList<Point> points;
    QByteArray document; // the whole record as JSON
};

// The verification runs' share of the history database (the tables of
// verificationschema.h): the register of references, the certificate
// numbers and the runs' records, through a connection of its own to the
// history (HistoryStore in write mode, which makes the tables and moves a
// damaged file aside).
//
// Every write is one transaction begun IMMEDIATE: it takes the database's
// write lock at once, waiting (up to HistoryStore::BusyTimeoutMs) while
// another bench writes, so two benches never take the same certificate
// number and a run's rows are there whole or not at all. A write that
// fails leaves the database as it was and says why.
//
// One object is one connection, used from the thread that made it. The
// program calls it before a run starts and after it has ended, never while
// a device waits for an answer.
class VerificationDatabase
{
public:
    explicit VerificationDatabase(const QString &path);
    ~VerificationDatabase();
    VerificationDatabase(const VerificationDatabase &) = delete;
    VerificationDatabase &operator=(const VerificationDatabase &) = delete;

    QString path() const;
    // Opens the history unless it is open on the file the path names; false
    // with lastError().
    bool open();
    QString lastError() const { return m_error; }
    // A file the history put aside (see HistoryStore::takeNotice), once.
    QString takeNotice();

    // Runs work inside one write transaction and commits it when work
    // returns true; on false (its reason in error) or a failed commit
    // everything is rolled back. Empty when committed, else the reason.
    std::optional<QString> write(const std::function<bool(QSqlDatabase &, QString &error)> &work);
    // The connection, open, for reading (empty name: the history cannot be
    // opened, see lastError()).
    QString connectionName();

    // The text of number seq of a site: "<site>-000042", "VC-000042"
    // without a site.
    static QString numberText(const QString &site, qint64 seq);
    // Takes the site's next certificate number in its own transaction.
    std::optional<QString> takeNumber(const QString &site, QString *error);

    // Who ran the run, for whom, where, under which label.
    struct RunContext
    {
        QString site;
        QString tag;
        qint64 writtenMs = 0; // 0: now
    };
    // Keeps a run in one transaction: its calibration record (operation
    // "verification", outcome the verdict, one reading a point), its row
    // with the points and the copies of its references. A run that was not
    // aborted and has no certificate number yet takes the site's next one
    // in the same transaction (set in record). Empty when written, else the
    // reason; nothing is kept then and the record has no number.
    std::optional<QString> storeRun(Verification::Record &record, const RunContext &context,
                                    qint64 *runId = nullptr);

    // Readers, newest first; empty when nothing can be read.
    QList<StoredVerification> runs(const QString &unitId = QString());
    std::optional<StoredVerification> run(qint64 id);

    // The operation name of a run's calibration record.
    static QString operationName() { return QStringLiteral("verification"); }

private:
    bool fail(const QString &why);

    std::unique_ptr<HistoryStore> m_store;
    QString m_error;
};

// Certificate numbers from the history database, one sequence per site,
// safe when several benches issue at once.
class HistoryNumberSequence final : public Certificate::NumberSequence
{
public:
    HistoryNumberSequence(VerificationDatabase &database, QString site)
        : m_database(database), m_site(std::move(site))
    {
    }
    std::optional<QString> next(QString *error) override
    {
        return m_database.takeNumber(m_site, error);
    }

private:
    VerificationDatabase &m_database;
    QString m_site;
};

// A register row as the tables keep it, read leniently: what cannot be read
// stays empty (an unreadable due date counts as due long ago).
ReferenceRecord referenceFromColumns(const QString &kind, const QString &makeModel,
                                     const QString &serial, const QString &certificate,
                                     const QString &calibratedOn, const QString &dueOn,
                                     const QString &accuracy, const QString &unit,
                                     const QVariant &fullScale);
