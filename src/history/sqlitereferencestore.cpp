/*
 * Reads and changes the reference_register table through a VerificationDatabase. Reading runs a
 * query directly on that object's connection, while put() and remove() pass a lambda to its
 * write(), which supplies the transaction and turns a false return into a rollback and an error
 * text. Dates, kind and accuracy are stored as text and turned back by referenceFromColumns().
 */
#include "sqlitereferencestore.h"

#include "verificationdatabase.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

QList<ReferenceRecord> SqliteReferenceStore::all(QString *error) const
{
    QList<ReferenceRecord> out;
    const QString name = m_database.connectionName();
    // connectionName() opens the database if needed; an empty name means that failed, and
    // lastError() holds the reason.
    if (name.isEmpty()) {
        if (error)
            *error = m_database.lastError();
        return out;
    }
    // The false keeps this lookup from opening the connection itself, as connectionName() has
    // already done so.
    QSqlQuery q(QSqlDatabase::database(name, false));
    if (!q.exec(QStringLiteral("SELECT kind, make_model, serial, certificate, calibrated_on,"
                               " due_on, accuracy, unit, full_scale FROM reference_register"
                               " ORDER BY serial"))) {
        if (error)
            *error = q.lastError().text();
        return out;
    }
    // The arguments follow the order of the SELECT list, so a change to one needs the same change
    // to the other.
    while (q.next())
        out << referenceFromColumns(q.value(0).toString(), q.value(1).toString(),
                                    q.value(2).toString(), q.value(3).toString(),
                                    q.value(4).toString(), q.value(5).toString(),
                                    q.value(6).toString(), q.value(7).toString(), q.value(8));
    if (error)
        error->clear();
    return out;
}

std::optional<QString> SqliteReferenceStore::put(const ReferenceRecord &r)
{
    // If the insert fails after the delete, the rollback brings the old row back.
    return m_database.write([&](QSqlDatabase &db, QString &error) {
        QSqlQuery q(db);
        // Delete and insert rather than an upsert: plain SQL any back end
        // takes, in one transaction.
        q.prepare(QStringLiteral("DELETE FROM reference_register WHERE serial = ?"));
        q.addBindValue(r.serial);
        if (!q.exec()) {
            error = q.lastError().text();
            return false;
        }
        q.prepare(QStringLiteral("INSERT INTO reference_register (serial, kind, make_model,"
                                 " certificate, calibrated_on, due_on, accuracy, unit, full_scale,"
                                 " changed_utc_ms) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
        // Bound by position, in the order of the column list above. A full scale of 0 or less is
        // stored as NULL, which all() reads back as 0.
        for (const QVariant &v :
             {QVariant(r.serial), QVariant(referenceKindKey(r.kind)), QVariant(r.makeModel),
              QVariant(r.certificate), QVariant(registerDateText(r.calibratedOn)),
              QVariant(registerDateText(r.dueOn)), QVariant(Tolerances::accuracyText(r.accuracy)),
              QVariant(r.unit), r.fullScale > 0 ? QVariant(r.fullScale) : QVariant(),
              QVariant(QDateTime::currentMSecsSinceEpoch())})
            q.addBindValue(v);
        if (!q.exec()) {
            error = q.lastError().text();
            return false;
        }
        return true;
    });
}

std::optional<QString> SqliteReferenceStore::remove(const QString &serial)
{
    return m_database.write([&](QSqlDatabase &db, QString &error) {
        QSqlQuery q(db);
        q.prepare(QStringLiteral("DELETE FROM reference_register WHERE serial = ?"));
        q.addBindValue(serial);
        // A DELETE that matches no row still succeeds, so only a database error gets to the branch
        // below.
        if (!q.exec()) {
            error = q.lastError().text();
            return false;
        }
        return true;
    });
}
