/*
 * Stores verification runs and issues certificate numbers in the history database, and reads the
 * runs back. Changes go through write(), which opens the store, takes a write lock, runs the given
 * work and commits or rolls back as a whole. storeRun() uses it to put the number, a general
 * calibration record, the run, its points and its references in one transaction. run() rebuilds a
 * stored run from the same columns, and runs() calls it for each id found. The column lists and
 * the values bound or read by position must therefore change together.
 */
#include "verificationdatabase.h"
#include "sqlbind.h"

#include "verification/verificationrun.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <cmath>

namespace {

// The server's advisory lock of the verification tables' writes.
constexpr qint64 VerificationLockKey = 0x7478736574757002; // "txsetup" 2

// A missing value, NaN and infinity all become NULL, and numberOf() reads each of them back as
// nullopt.
QVariant orNull(const std::optional<double> &v)
{
    return v && std::isfinite(*v) ? QVariant(*v) : QVariant();
}

QVariant finiteOrNull(double v)
{
    return std::isfinite(v) ? QVariant(v) : QVariant();
}

std::optional<double> numberOf(const QVariant &v)
{
    // Tested first, because a NULL would otherwise convert to 0 and look like a stored zero.
    if (v.isNull())
        return std::nullopt;
    bool ok = false;
    const double d = v.toDouble(&ok);
    return ok && std::isfinite(d) ? std::optional<double>(d) : std::nullopt;
}

// An invalid time gives 0, so a caller that wants another fallback has to test isValid() first, as
// readingOf() does.
qint64 msOf(const QDateTime &at)
{
    return at.isValid() ? at.toMSecsSinceEpoch() : 0;
}

QString phaseName(Verification::PhaseResult::Phase phase)
{
    return phase == Verification::PhaseResult::Phase::AsFound ? QStringLiteral("as found")
                                                              : QStringLiteral("as left");
}

// A point that was not measured has no grade, so its status key takes the verdict's place.
QString pointVerdict(const Verification::PointResult &p)
{
    if (p.status != Verification::PointResult::Status::Measured)
        return Verification::pointStatusKey(p.status);
    return Grading::verdictText(p.verdict);
}

// One point as a reading of the unit's calibration record, so the history
// window and its exports show the run without knowing it.
CalibrationRecord::Reading readingOf(const Verification::Record &record,
                                     const Verification::PhaseResult &phase,
                                     const Verification::PointResult &p)
{
    using Verification::Texts::valueText;
    const Verification::RunSetup &s = record.setup;
    CalibrationRecord::Reading r;
    // A point without a time of its own is dated to the end of its phase.
    r.utcMs = p.at.isValid() ? msOf(p.at) : msOf(phase.ended);
    r.source = QStringLiteral("verification");
    r.target = valueText(p.target, s.span.width()) + QLatin1Char(' ') + s.span.unit;
    r.tolerance = Tolerances::toleranceText(s.tolerance);
    QString text = QStringLiteral("%1, point %2 %3: ")
                       .arg(phaseName(phase.phase))
                       .arg(p.point.index)
                       .arg(Verification::directionKey(p.point.direction));
    // Figures are written only for a measured point; for others the text ends with the status key,
    // since their numbers would mean nothing.
    if (p.status != Verification::PointResult::Status::Measured) {
        text += Verification::pointStatusKey(p.status);
    } else {
        text +=
            QStringLiteral("applied %1 %2, reading %3 %4, error %5 %, U %6 %")
                .arg(valueText(p.applied, s.span.width()), s.span.unit,
                     valueText(p.reading, s.display.scale.width()), s.display.unit,
                     QString::number(p.errorPctSpan, 'f', 3), QString::number(p.uPctSpan, 'f', 3));
        // Needs both the measured output and the output's setup, as the scale and unit come from
        // the latter.
        if (p.output && s.output)
            text += QStringLiteral(", output %1 %2, error %3 %")
                        .arg(valueText(*p.output, s.output->scale.width()), s.output->unit,
                             QString::number(p.outputErrorPctSpan, 'f', 3));
        const QString verdict = Grading::verdictText(p.verdict);
        if (!verdict.isEmpty())
            text += QStringLiteral(": ") + verdict;
    }
    r.text = text;
    return r;
}

// The record as JSON without what belongs to an issued certificate.
QByteArray documentOf(const Verification::Record &record)
{
    // The empty date and signing only fill the parameters; the two keys they lead to are removed
    // below, leaving the run's own content.
    QJsonObject o = QJsonDocument::fromJson(
                        Certificate::certificateJson(record, QDate(), Certificate::Signing{}))
                        .object();
    o.remove(QStringLiteral("issued_on"));
    o.remove(QStringLiteral("signed"));
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

// Must run inside write(): the highest number is read and the next one inserted under the same
// lock, or two benches could arrive at the same number. Each site counts for itself. For a site
// "Lab" whose highest seq is 41, this inserts 42 and sets number to "Lab-000042"; a site with no
// rows starts at 1 through COALESCE.
bool insertNumber(QSqlDatabase &db, const QString &site, qint64 nowMs, QString &number,
                  QString &error)
{
    QSqlQuery q(db);
    if (!q.prepare(QStringLiteral("SELECT COALESCE(MAX(seq), 0) + 1 FROM certificate_numbers"
                                  " WHERE site = ?")) ||
        !execWith(q, {site}) || !q.next()) {
        error = q.lastError().text();
        return false;
    }
    const qint64 seq = q.value(0).toLongLong();
    number = VerificationDatabase::numberText(site, seq);
    if (!q.prepare(QStringLiteral("INSERT INTO certificate_numbers (site, seq, number,"
                                  " issued_utc_ms) VALUES (?, ?, ?, ?)")) ||
        !execWith(q, {site, seq, number, nowMs})) {
        error = q.lastError().text();
        return false;
    }
    return true;
}

} // namespace

// Shared by the register and by the references stored with a run, so both read a row alike. Text
// that does not parse does not reject the row: an unknown kind becomes PressureReference, a bad
// date an invalid QDate, a missing full scale 0 and an unreadable accuracy NaN.
ReferenceRecord referenceFromColumns(const QString &kind, const QString &makeModel,
                                     const QString &serial, const QString &certificate,
                                     const QString &calibratedOn, const QString &dueOn,
                                     const QString &accuracy, const QString &unit,
                                     const QVariant &fullScale)
{
    ReferenceRecord r;
    r.kind = referenceKindFromKey(kind).value_or(ReferenceRecord::Kind::PressureReference);
    r.makeModel = makeModel;
    r.serial = serial;
    r.certificate = certificate;
    r.calibratedOn = parseRegisterDate(calibratedOn).value_or(QDate());
    r.dueOn = parseRegisterDate(dueOn).value_or(QDate());
    if (const std::optional<Tolerances::Accuracy> a = Tolerances::parseAccuracy(accuracy))
        r.accuracy = *a;
    else
        r.accuracy.value = std::nan(""); // no stated accuracy: never a usable row
    r.unit = unit;
    r.fullScale = numberOf(fullScale).value_or(0);
    return r;
}

VerificationDatabase::VerificationDatabase(const QString &path)
    : m_store(std::make_unique<HistoryStore>(path, HistoryStore::Mode::Write))
{
}

VerificationDatabase::~VerificationDatabase() = default;

QString VerificationDatabase::path() const
{
    return m_store->path();
}

// Always returns false, so that a caller can record the reason and return in one statement.
bool VerificationDatabase::fail(const QString &why)
{
    m_error = why;
    return false;
}

// write() and connectionName() call this themselves, so callers need not open first. Success
// clears an earlier error.
bool VerificationDatabase::open()
{
    if (!m_store->open())
        return fail(m_store->lastError());
    m_error.clear();
    return true;
}

QString VerificationDatabase::takeNotice()
{
    return m_store->takeNotice();
}

// Empty when the database cannot be opened; the reason is then in m_error.
QString VerificationDatabase::connectionName()
{
    return open() ? m_store->connectionName() : QString();
}

// Returns nullopt on success and the reason otherwise. The work reports failure by returning false
// and may set the error text; it must not commit or roll back itself, since both are done here.
std::optional<QString>
VerificationDatabase::write(const std::function<bool(QSqlDatabase &, QString &)> &work)
{
    if (!open())
        return m_error;
    QSqlDatabase db = QSqlDatabase::database(m_store->connectionName(), false);
    QSqlQuery q(db);
    // The write lock at once: a deferred transaction that read first would
    // be refused at its first insert when another bench wrote meanwhile. On
    // a server, one advisory lock serialises these writes the same way (the
    // next certificate number is read and taken under it).
    const bool locked =
        m_store->isServer()
            ? db.transaction() &&
                  q.exec(
                      QStringLiteral("SELECT pg_advisory_xact_lock(%1)").arg(VerificationLockKey))
            : q.exec(QStringLiteral("BEGIN IMMEDIATE"));
    if (!locked) {
        // The reason can lie in either place: when db.transaction() fails, the query has not run
        // and holds no error, so the connection's error is used.
        fail(q.lastError().isValid() ? q.lastError().text() : db.lastError().text());
        // On a server the transaction may already be open when the lock query fails, so it has to
        // be ended. With SQLite a failed BEGIN IMMEDIATE has opened nothing.
        if (m_store->isServer())
            db.rollback();
        return m_error;
    }
    QString error;
    if (!work(db, error)) {
        db.rollback();
        // Work that fails without a text still has to give a non-empty reason, as callers show or
        // pass on this string.
        fail(error.isEmpty() ? QStringLiteral("the history database refused the write") : error);
        return m_error;
    }
    if (!db.commit()) {
        // Read before the rollback, which could replace the connection's last error.
        const QString why = db.lastError().text();
        db.rollback();
        fail(why);
        return m_error;
    }
    m_error.clear();
    return std::nullopt;
}

// The 6 is a least width, not a limit: seq 7 with a blank site gives "VC-000007", and seq 1234567
// keeps all seven digits.
QString VerificationDatabase::numberText(const QString &site, qint64 seq)
{
    const QString prefix = site.trimmed().isEmpty() ? QStringLiteral("VC") : site.trimmed();
    return prefix + QStringLiteral("-%1").arg(seq, 6, 10, QLatin1Char('0'));
}

// Takes a number in a transaction of its own, so it stays used whether or not a run is stored with
// it later. A record that carries it into storeRun() keeps it and is given no second one.
std::optional<QString> VerificationDatabase::takeNumber(const QString &site, QString *error)
{
    QString number;
    const std::optional<QString> failed = write([&](QSqlDatabase &db, QString &why) {
        // Joining to an empty literal keeps a blank site from being a null string. That would be
        // bound as NULL, and "site = NULL" matches no row, so the count would not go on.
        return insertNumber(db, QStringLiteral("") + site.trimmed(),
                            QDateTime::currentMSecsSinceEpoch(), number, why);
    });
    if (error)
        *error = failed.value_or(QString());
    if (failed)
        return std::nullopt;
    return number;
}

// Writes everything about a run in one transaction, so a failure at any step leaves none of its
// rows. The record is changed too: it receives its certificate number here when it has none and is
// entitled to one.
std::optional<QString> VerificationDatabase::storeRun(Verification::Record &record,
                                                      const RunContext &context, qint64 *runId)
{
    const Verification::RunSetup &s = record.setup;
    const Verification::PhaseResult *leaving = record.finalResult();
    const qint64 nowMs =
        context.writtenMs > 0 ? context.writtenMs : QDateTime::currentMSecsSinceEpoch();
    const bool numbered = !record.certificateNumber.isEmpty();
    // A number is taken only for a record without one that has a final result and was not aborted.
    // Other runs are stored with a NULL number and use none up.
    const bool wantsNumber =
        !numbered && leaving && record.verdict() != Verification::RunVerdict::Aborted;
    // Never NULL: the site is part of the certificate numbers' key.
    const QString site = QStringLiteral("") + context.site.trimmed();
    qint64 id = 0;

    const std::optional<QString> failed = write([&](QSqlDatabase &db, QString &error) {
        QSqlQuery q(db);
        const auto stop = [&] {
            error = q.lastError().text();
            return false;
        };
        // Comes before the other inserts because the run's row and its JSON document are made from
        // the record with the number already in it.
        if (wantsNumber && !insertNumber(db, site, nowMs, record.certificateNumber, error))
            return false;

        // The unit's calibration record.
        CalibrationRecord cal;
        // Without an as-found phase, the time of writing stands in for the start, and without a
        // final result for the end.
        cal.startedMs = record.asFound ? msOf(record.asFound->started) : nowMs;
        cal.endedMs = leaving ? msOf(leaving->ended) : nowMs;
        cal.unitId = s.item.unitId;
        cal.firmware = s.item.firmware.trimmed();
        cal.user = s.technician;
        cal.operation = operationName();
        cal.outcome = Verification::runVerdictText(record.verdict());
        // As found comes before as left, so the readings are inserted in the order of the work. A
        // phase that was not done is a null pointer and is passed over.
        for (const Verification::PhaseResult *phase : {record.asFound ? &*record.asFound : nullptr,
                                                       record.asLeft ? &*record.asLeft : nullptr}) {
            if (phase)
                for (const Verification::PointResult &p : phase->points)
                    cal.readings << readingOf(record, *phase, p);
        }
        // "user" is quoted because it is a reserved word in PostgreSQL.
        if (!q.prepare(QStringLiteral("INSERT INTO records (started_ms, ended_ms, unit_id,"
                                      " firmware, \"user\", operation, outcome)"
                                      " VALUES (?, ?, ?, ?, ?, ?, ?)")) ||
            !execWith(q, {cal.startedMs, cal.endedMs, cal.unitId, cal.firmware, cal.user,
                          cal.operation, cal.outcome}))
            return stop();
        // Has to be read before q is prepared again for the readings, which would discard the
        // insert's result.
        const qint64 recordId = q.lastInsertId().toLongLong();
        if (!q.prepare(QStringLiteral("INSERT INTO record_readings (record_id, utc_ms, source,"
                                      " text, target, tolerance) VALUES (?, ?, ?, ?, ?, ?)")))
            return stop();
        // The statement is prepared once and run for each reading; the positions bound start again
        // from the first after each exec().
        for (const CalibrationRecord::Reading &r : std::as_const(cal.readings))
            if (!execWith(q, {recordId, r.utcMs, r.source, r.text, r.target, r.tolerance}))
                return stop();

        // The 22 values follow the column list exactly. Warnings are joined with line feeds, which
        // run() splits again, so a warning holding a line feed would come back as two.
        if (!q.prepare(QStringLiteral(
                "INSERT INTO verification_runs (record_id, certificate_number, site, tag,"
                " customer, technician, laboratory, unit_id, firmware, started_utc_ms,"
                " ended_utc_ms, verdict, adjusted, span_low, span_high, span_unit, tolerance,"
                " decision_rule, temperature_c, humidity_pct, warnings, document)"
                " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")) ||
            !execWith(q, {recordId,
                          record.certificateNumber.isEmpty() ? QVariant()
                                                             : QVariant(record.certificateNumber),
                          site,
                          context.tag,
                          s.customer,
                          s.technician,
                          s.laboratory,
                          s.item.unitId,
                          s.item.firmware.trimmed(),
                          cal.startedMs,
                          cal.endedMs,
                          cal.outcome,
                          record.adjusted() ? 1 : 0,
                          finiteOrNull(s.span.low),
                          finiteOrNull(s.span.high),
                          s.span.unit,
                          Tolerances::toleranceText(s.tolerance),
                          Grading::decisionRuleKey(s.rule),
                          orNull(s.ambientTemperatureC),
                          orNull(s.ambientHumidityPct),
                          record.warnings.join(QLatin1Char('\n')),
                          documentOf(record)}))
            return stop();
        // Links the points and references below to this run.
        id = q.lastInsertId().toLongLong();

        if (!q.prepare(QStringLiteral(
                "INSERT INTO verification_points (run_id, phase, point_index, direction,"
                " target_pct, target, status, applied, reading, error_pct_span, u_k2_pct_span,"
                " output, output_expected, output_error_pct_span, output_u_k2_pct_span, verdict)"
                " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")))
            return stop();
        for (const Verification::PhaseResult *phase : {record.asFound ? &*record.asFound : nullptr,
                                                       record.asLeft ? &*record.asLeft : nullptr}) {
            if (!phase)
                continue;
            for (const Verification::PointResult &p : phase->points) {
                // Numbers that were not measured are stored as NULL, so they cannot be taken for
                // real zeros. A skipped point keeps its target and status but has no applied,
                // reading or error value; a measured point without an output has NULL in the
                // output columns alone.
                const bool measured = p.status == Verification::PointResult::Status::Measured;
                const bool output = measured && p.output.has_value();
                const auto m = [&](double v) { return measured ? finiteOrNull(v) : QVariant(); };
                const auto o = [&](double v) { return output ? finiteOrNull(v) : QVariant(); };
                if (!execWith(q,
                              {id, phaseName(phase->phase), p.point.index,
                               Verification::directionKey(p.point.direction),
                               finiteOrNull(p.point.targetPct), finiteOrNull(p.target),
                               Verification::pointStatusKey(p.status), m(p.applied), m(p.reading),
                               m(p.errorPctSpan), m(p.uPctSpan),
                               output ? finiteOrNull(*p.output) : QVariant(), o(p.outputExpected),
                               o(p.outputErrorPctSpan), o(p.outputUPctSpan), pointVerdict(p)}))
                    return stop();
            }
        }

        if (!q.prepare(QStringLiteral(
                "INSERT INTO verification_references (run_id, position, serial, kind,"
                " make_model, certificate, calibrated_on, due_on, accuracy, unit, full_scale)"
                " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")))
            return stop();
        // Keeps the order of the record's list, by which run() sorts when reading.
        int position = 0;
        for (const ReferenceRecord &r : record.references)
            if (!execWith(q, {id, position++, r.serial, referenceKindKey(r.kind), r.makeModel,
                              r.certificate, registerDateText(r.calibratedOn),
                              registerDateText(r.dueOn), Tolerances::accuracyText(r.accuracy),
                              r.unit, r.fullScale > 0 ? QVariant(r.fullScale) : QVariant()}))
                return stop();
        return true;
    });
    // Only a number taken in this call is withdrawn, so that another try takes a new one. A number
    // the record came with stays on it.
    if (failed) {
        if (wantsNumber)
            record.certificateNumber.clear(); // rolled back with the rest
        return failed;
    }
    // Set only after the commit, so a caller's variable is left unchanged when the write fails.
    if (runId)
        *runId = id;
    return std::nullopt;
}

// Newest first, for one unit or, with an empty unitId, for all. An empty list can mean no runs as
// well as a database that did not open or a failed query.
QList<StoredVerification> VerificationDatabase::runs(const QString &unitId)
{
    QList<StoredVerification> out;
    const QString name = connectionName();
    if (name.isEmpty())
        return out;
    QSqlQuery q(QSqlDatabase::database(name, false));
    if (!q.prepare(unitId.isEmpty()
                       ? QStringLiteral("SELECT id FROM verification_runs ORDER BY id DESC")
                       : QStringLiteral("SELECT id FROM verification_runs WHERE unit_id = ?"
                                        " ORDER BY id DESC")))
        return out;
    // Only the statement with a unit_id condition has a placeholder to bind.
    if (!unitId.isEmpty())
        q.addBindValue(unitId);
    if (!q.exec())
        return out;
    // The ids are collected first, so this query has been read to its end before run() starts
    // others on the same connection.
    QList<qint64> ids;
    while (q.next())
        ids << q.value(0).toLongLong();
    for (const qint64 id : std::as_const(ids))
        if (std::optional<StoredVerification> r = run(id))
            out << *r;
    return out;
}

// Gives nullopt when the database does not open, the query fails or no run has this id.
std::optional<StoredVerification> VerificationDatabase::run(qint64 id)
{
    const QString name = connectionName();
    if (name.isEmpty())
        return std::nullopt;
    QSqlQuery q(QSqlDatabase::database(name, false));
    if (!q.prepare(QStringLiteral(
            "SELECT record_id, certificate_number, site, tag, customer, technician, laboratory,"
            " unit_id, firmware, started_utc_ms, ended_utc_ms, verdict, adjusted, span_low,"
            " span_high, span_unit, tolerance, decision_rule, temperature_c, humidity_pct,"
            " warnings, document FROM verification_runs WHERE id = ?")) ||
        !execWith(q, {id}) || !q.next())
        return std::nullopt;
    StoredVerification r;
    r.id = id;
    r.recordId = q.value(0).toLongLong();
    r.certificateNumber = q.value(1).toString();
    r.site = q.value(2).toString();
    r.tag = q.value(3).toString();
    r.customer = q.value(4).toString();
    r.technician = q.value(5).toString();
    r.laboratory = q.value(6).toString();
    r.unitId = q.value(7).toString();
    r.firmware = q.value(8).toString();
    r.startedMs = q.value(9).toLongLong();
    r.endedMs = q.value(10).toLongLong();
    r.verdict = q.value(11).toString();
    r.adjusted = q.value(12).toLongLong() != 0;
    // A limit stored as NULL comes back as 0, whereas the ambient values below stay optional and
    // keep "not recorded" apart from 0.
    r.span = Grading::Span{numberOf(q.value(13)).value_or(0), numberOf(q.value(14)).value_or(0),
                           q.value(15).toString()};
    r.tolerance = q.value(16).toString();
    r.decisionRule = q.value(17).toString();
    r.temperatureC = numberOf(q.value(18));
    r.humidityPct = numberOf(q.value(19));
    const QString warnings = q.value(20).toString();
    // Splitting an empty text would give one empty warning instead of none.
    if (!warnings.isEmpty())
        r.warnings = warnings.split(QLatin1Char('\n'));
    r.document = q.value(21).toByteArray();

    // q is used again from here on, so everything needed from the run's own row has to be read
    // above.
    if (q.prepare(QStringLiteral(
            "SELECT phase, point_index, direction, target_pct, target, status, applied, reading,"
            " error_pct_span, u_k2_pct_span, output, output_expected, output_error_pct_span,"
            " output_u_k2_pct_span, verdict FROM verification_points WHERE run_id = ?"
            " ORDER BY rowid")) &&
        execWith(q, {id})) {
        while (q.next()) {
            StoredVerification::Point p;
            p.phase = q.value(0).toString();
            p.index = q.value(1).toInt();
            p.direction = q.value(2).toString();
            p.targetPct = numberOf(q.value(3)).value_or(0);
            p.target = numberOf(q.value(4)).value_or(0);
            p.status = q.value(5).toString();
            // The measured values stay optional, so a point that was not measured shows no number,
            // while the target figures above fall back to 0.
            p.applied = numberOf(q.value(6));
            p.reading = numberOf(q.value(7));
            p.errorPctSpan = numberOf(q.value(8));
            p.uPctSpan = numberOf(q.value(9));
            p.output = numberOf(q.value(10));
            p.outputExpected = numberOf(q.value(11));
            p.outputErrorPctSpan = numberOf(q.value(12));
            p.outputUPctSpan = numberOf(q.value(13));
            p.verdict = q.value(14).toString();
            r.points << p;
        }
    }
    // The columns are in the order that referenceFromColumns() takes them, with the serial third.
    // These are the run's own copies, so later changes to the register do not alter them.
    if (q.prepare(QStringLiteral("SELECT kind, make_model, serial, certificate, calibrated_on,"
                                 " due_on, accuracy, unit, full_scale FROM"
                                 " verification_references WHERE run_id = ? ORDER BY position")) &&
        execWith(q, {id})) {
        while (q.next())
            r.references << referenceFromColumns(
                q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                q.value(3).toString(), q.value(4).toString(), q.value(5).toString(),
                q.value(6).toString(), q.value(7).toString(), q.value(8));
    }
    return r;
}
