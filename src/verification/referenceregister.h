#pragma once

#include "tolerance.h"

#include <QDate>
#include <QList>
#include <QString>

#include <map>
#include <optional>

// The laboratory's register of its measurement standards: the pressure
// references and the multimeters a verification run reads, each with its
// calibration certificate and the date its next calibration is due.
//
// A run names the references it uses by serial number; one whose
// calibration was due before the day of the run is refused, and the run
// keeps a copy of each row it used, so its record shows the references as
// they stood on the day.

struct ReferenceRecord
{
    enum class Kind { PressureReference, Multimeter };

    Kind kind = Kind::PressureReference;
    QString makeModel;   // "Druck DPI 620"
    QString serial;      // the key of the register
    QString certificate; // number of its calibration certificate
    QDate calibratedOn;
    QDate dueOn;
    Tolerances::Accuracy accuracy;
    // The unit the reference reads in ("Pa", "mA", "V"); an absolute
    // accuracy is in this unit.
    QString unit;
    // Its full scale in that unit; needed (above 0) for an accuracy in % of
    // full scale.
    double fullScale = 0;

    bool operator==(const ReferenceRecord &) const = default;
};

// "pressure" or "multimeter"; the key back to the kind.
QString referenceKindKey(ReferenceRecord::Kind kind);
std::optional<ReferenceRecord::Kind> referenceKindFromKey(const QString &key);
// The kind in words: "pressure reference", "multimeter".
QString referenceKindWords(ReferenceRecord::Kind kind);

// Dates as the register writes and reads them: yyyy-MM-dd, nothing else.
std::optional<QDate> parseRegisterDate(QStringView text);
QString registerDateText(const QDate &date);

// A row as typed (in the window's boxes, on txsetup-cli's command line):
// every field as text. The dates as yyyy-MM-dd, the accuracy as
// Tolerances::parseAccuracy reads it, the full scale a plain decimal (empty:
// none).
struct ReferenceTexts
{
    QString kind; // "pressure" or "multimeter"
    QString makeModel;
    QString serial;
    QString certificate;
    QString calibratedOn;
    QString dueOn;
    QString accuracy;
    QString unit;
    QString fullScale;
};
// The row the texts give, or what is wrong with them in words (in error).
std::optional<ReferenceRecord> referenceFromTexts(const ReferenceTexts &texts, QString *error);
// The texts of a row, which referenceFromTexts reads back as the same row.
ReferenceTexts textsOfReference(const ReferenceRecord &record);

// The one place the register is kept. The program's store is the history
// database; an in-memory store serves the tests and a run without one.
// Every method tells a failure by its text (empty: done); a failed put or
// remove leaves the store as it was.
class ReferenceStore
{
public:
    virtual ~ReferenceStore() = default;
    // Every row, in serial-number order. Empty, with the reason in error,
    // when the store cannot be read.
    virtual QList<ReferenceRecord> all(QString *error = nullptr) const = 0;
    // Adds the row, or replaces the row of the same serial number.
    virtual std::optional<QString> put(const ReferenceRecord &record) = 0;
    virtual std::optional<QString> remove(const QString &serial) = 0;
};

class MemoryReferenceStore final : public ReferenceStore
{
public:
    QList<ReferenceRecord> all(QString *error = nullptr) const override;
    std::optional<QString> put(const ReferenceRecord &record) override;
    std::optional<QString> remove(const QString &serial) override;

    // A failure to report on every later put and remove (empty: none), as a
    // database that cannot be written reports it.
    void setFailure(const QString &reason) { m_failure = reason; }

private:
    std::map<QString, ReferenceRecord> m_rows;
    QString m_failure;
};

// The register's rules over a store.
class ReferenceRegister
{
public:
    explicit ReferenceRegister(ReferenceStore &store) : m_store(store) {}

    // What is wrong with a row, in words; empty when it may be kept.
    static std::optional<QString> problemOf(const ReferenceRecord &record);
    // Checks and keeps a row (a new one or a new state of one).
    std::optional<QString> put(const ReferenceRecord &record);
    std::optional<QString> remove(const QString &serial) { return m_store.remove(serial); }

    QList<ReferenceRecord> all(QString *error = nullptr) const { return m_store.all(error); }
    std::optional<ReferenceRecord> find(const QString &serial, QString *error = nullptr) const;

    // The rows a run names, as they stand on the day of the run; empty with
    // the refusal in words when one is not in the register, cannot be read,
    // is no row the register would keep (problemOf) or was due for
    // calibration before that day.
    struct Lookup
    {
        QList<ReferenceRecord> rows;
        QString refusal; // empty: all found and in date
    };
    Lookup forRun(const QStringList &serials, const QDate &day) const;

    // "The reference <serial> was due for calibration on <date>."
    static QString expiredText(const ReferenceRecord &record);
    static QString unknownText(const QString &serial);

private:
    ReferenceStore &m_store;
};
