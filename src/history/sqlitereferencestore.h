#pragma once

#include "verification/referenceregister.h"

class VerificationDatabase;

// The register of references in the history database (its table
// reference_register): every bench that shares the history shares the
// register. A row is replaced whole when its reference is recalibrated and
// removed when it leaves; a run keeps its own copy of the rows it used
// (VerificationDatabase::storeRun), so its record is unchanged by either.
// Each put and remove is one write transaction; a failure leaves the table
// as it was and says why.
class SqliteReferenceStore final : public ReferenceStore
{
public:
    explicit SqliteReferenceStore(VerificationDatabase &database) : m_database(database) {}

    QList<ReferenceRecord> all(QString *error = nullptr) const override;
    std::optional<QString> put(const ReferenceRecord &record) override;
    // Removing a serial number the register does not hold is no failure.
    std::optional<QString> remove(const QString &serial) override;

private:
    VerificationDatabase &m_database;
};
