/*
 * Guards the rows of measurement standards with one set of rules and hands a run the ones it
 * names. Typed texts pass through referenceFromTexts, which parses field by field and then has
 * problemOf judge the row as a whole. ReferenceRegister::put asks problemOf again before storing,
 * and forRun once more for each row it reads back. Where a function returns an optional text,
 * empty means success; where it returns an optional value, empty means there is none. The register
 * holds its store by reference, so the store must outlive it.
 */
#include "referenceregister.h"

#include <cmath>

QString referenceKindKey(ReferenceRecord::Kind kind)
{
    return kind == ReferenceRecord::Kind::Multimeter ? QStringLiteral("multimeter")
                                                     : QStringLiteral("pressure");
}

std::optional<ReferenceRecord::Kind> referenceKindFromKey(const QString &key)
{
    // These words must match those of referenceKindKey, or a row written as text no longer reads
    // back.
    if (key == QLatin1String("pressure"))
        return ReferenceRecord::Kind::PressureReference;
    if (key == QLatin1String("multimeter"))
        return ReferenceRecord::Kind::Multimeter;
    return std::nullopt;
}

QString referenceKindWords(ReferenceRecord::Kind kind)
{
    return kind == ReferenceRecord::Kind::Multimeter ? QStringLiteral("multimeter")
                                                     : QStringLiteral("pressure reference");
}

std::optional<QDate> parseRegisterDate(QStringView text)
{
    // Exactly yyyy-MM-dd: QDate's ISO reading also takes a time after it.
    if (text.size() != 10 || text[4] != QLatin1Char('-') || text[7] != QLatin1Char('-'))
        return std::nullopt;
    // Positions 4 and 7 are the hyphens tested above. Comparing with '0' and '9' admits plain
    // ASCII digits only, so signs, blanks and digits of other scripts are refused.
    for (qsizetype i : {0, 1, 2, 3, 5, 6, 8, 9}) {
        if (text[i] < QLatin1Char('0') || text[i] > QLatin1Char('9'))
            return std::nullopt;
    }
    // The shape is settled by now, and the calendar remains: 30 February has the right shape but
    // gives an invalid date.
    const QDate d = QDate::fromString(text.toString(), QStringLiteral("yyyy-MM-dd"));
    if (!d.isValid())
        return std::nullopt;
    return d;
}

QString registerDateText(const QDate &date)
{
    return date.isValid() ? date.toString(QStringLiteral("yyyy-MM-dd")) : QString();
}

std::optional<ReferenceRecord> referenceFromTexts(const ReferenceTexts &t, QString *error)
{
    // Lets each check below leave with one return: it stores the reason, if the caller wants one,
    // and yields the empty result.
    const auto fail = [&](const QString &why) -> std::optional<ReferenceRecord> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    ReferenceRecord r;
    // The key is compared without surrounding blanks, but the message quotes the text as it was
    // typed.
    const std::optional<ReferenceRecord::Kind> kind = referenceKindFromKey(t.kind.trimmed());
    if (!kind)
        return fail(QStringLiteral("The kind of reference must be \"pressure\" or "
                                   "\"multimeter\", not \"%1\".")
                        .arg(t.kind));
    r.kind = *kind;
    r.makeModel = t.makeModel.trimmed();
    r.serial = t.serial.trimmed();
    r.certificate = t.certificate.trimmed();
    r.unit = t.unit.trimmed();
    const std::optional<QDate> calibrated = parseRegisterDate(t.calibratedOn.trimmed());
    if (!calibrated)
        return fail(QStringLiteral("The calibration date \"%1\" is no date (yyyy-MM-dd).")
                        .arg(t.calibratedOn));
    r.calibratedOn = *calibrated;
    const std::optional<QDate> due = parseRegisterDate(t.dueOn.trimmed());
    if (!due)
        return fail(QStringLiteral("The due date \"%1\" is no date (yyyy-MM-dd).").arg(t.dueOn));
    r.dueOn = *due;
    const std::optional<Tolerances::Accuracy> accuracy = Tolerances::parseAccuracy(t.accuracy);
    if (!accuracy)
        return fail(QStringLiteral("The accuracy \"%1\" is not understood (for example "
                                   "0.01%FS, 0.02%reading or 0.05).")
                        .arg(t.accuracy));
    r.accuracy = *accuracy;
    // An empty box leaves the full scale at 0, which stands for none. Whether the row can do
    // without one depends on the kind of accuracy, and problemOf decides that below.
    if (!t.fullScale.trimmed().isEmpty()) {
        const std::optional<double> fs = Tolerances::parseDecimal(t.fullScale);
        if (!fs || *fs <= 0)
            return fail(
                QStringLiteral("The full scale \"%1\" is no number above 0.").arg(t.fullScale));
        r.fullScale = *fs;
    }
    // Every field is readable on its own here; this catches what is missing, such as an empty
    // serial number, and fields that contradict each other, such as a due date before the
    // calibration.
    if (const std::optional<QString> problem = ReferenceRegister::problemOf(r))
        return fail(*problem);
    // A caller may use the same string again, so an earlier message must not outlast a success.
    if (error)
        error->clear();
    return r;
}

ReferenceTexts textsOfReference(const ReferenceRecord &r)
{
    // The order must follow the fields of ReferenceTexts: all are strings, so a swapped pair would
    // compile and put texts in the wrong boxes. A full scale of 0 becomes an empty text, which
    // reads back as 0.
    return {referenceKindKey(r.kind),
            r.makeModel,
            r.serial,
            r.certificate,
            registerDateText(r.calibratedOn),
            registerDateText(r.dueOn),
            Tolerances::accuracyText(r.accuracy),
            r.unit,
            r.fullScale > 0 ? Tolerances::decimalText(r.fullScale) : QString()};
}

QList<ReferenceRecord> MemoryReferenceStore::all(QString *error) const
{
    // Reading from memory does not fail, and setFailure does not act on it; clearing the text
    // tells the caller so.
    if (error)
        error->clear();
    // The map is keyed by serial number, so the rows come out in the order the interface promises.
    QList<ReferenceRecord> out;
    for (const auto &[serial, row] : m_rows)
        out << row;
    return out;
}

std::optional<QString> MemoryReferenceStore::put(const ReferenceRecord &record)
{
    // Leaving before the map is touched keeps the promise that a failed put changes nothing.
    if (!m_failure.isEmpty())
        return m_failure;
    m_rows[record.serial] = record;
    return std::nullopt;
}

std::optional<QString> MemoryReferenceStore::remove(const QString &serial)
{
    if (!m_failure.isEmpty())
        return m_failure;
    // Erasing a serial number that is not there does nothing and counts as done.
    m_rows.erase(serial);
    return std::nullopt;
}

std::optional<QString> ReferenceRegister::problemOf(const ReferenceRecord &r)
{
    // This test comes first because the later messages name the reference by its serial number.
    // The first problem found is the one reported.
    if (r.serial.trimmed().isEmpty())
        return QStringLiteral("A reference needs its serial number.");
    const QString who = QStringLiteral("The reference %1").arg(r.serial);
    if (r.certificate.trimmed().isEmpty())
        return who + QStringLiteral(" needs the number of its calibration certificate.");
    if (!r.calibratedOn.isValid() || !r.dueOn.isValid())
        return who + QStringLiteral(" needs the dates of its calibration and of the next one.");
    // A due date equal to the calibration date is accepted.
    if (r.dueOn < r.calibratedOn)
        return who + QStringLiteral(" cannot be due for calibration before it was calibrated.");
    // An accuracy of 0 may be stated; NaN and infinity are refused by the first half.
    if (!std::isfinite(r.accuracy.value) || r.accuracy.value < 0)
        return who + QStringLiteral(" needs its stated accuracy.");
    if (r.unit.trimmed().isEmpty())
        return who + QStringLiteral(" needs the unit it reads in.");
    // Without a full scale such an accuracy has no amount: Grading::accuracyAt would make it 0 and
    // the reference would look perfect.
    if (r.accuracy.kind == Tolerances::Accuracy::Kind::PercentFullScale &&
        !(std::isfinite(r.fullScale) && r.fullScale > 0))
        return who + QStringLiteral(" states its accuracy in % of full scale, but has no full "
                                    "scale.");
    // An absolute accuracy without a unit is taken to be in the unit the reference reads in. Units
    // are compared as exact text, with no conversion between them.
    if (r.accuracy.kind == Tolerances::Accuracy::Kind::Absolute && !r.accuracy.unit.isEmpty() &&
        r.accuracy.unit != r.unit)
        return who + QStringLiteral(" states its accuracy in %1, but reads in %2.")
                         .arg(r.accuracy.unit, r.unit);
    return std::nullopt;
}

std::optional<QString> ReferenceRegister::put(const ReferenceRecord &record)
{
    if (const std::optional<QString> problem = problemOf(record))
        return problem;
    return m_store.put(record);
}

std::optional<ReferenceRecord> ReferenceRegister::find(const QString &serial, QString *error) const
{
    // Goes through all rows of the store and compares the serial number exactly. An unreadable
    // store and an unknown serial number both give an empty result; only the text in error tells
    // them apart.
    for (const ReferenceRecord &r : m_store.all(error)) {
        if (r.serial == serial)
            return r;
    }
    return std::nullopt;
}

// All or nothing: the first serial number refused empties the rows gathered so far and ends the
// search. Otherwise the rows stand in the order of the serials, and one named twice appears twice.
// An empty list gives no rows and no refusal.
ReferenceRegister::Lookup ReferenceRegister::forRun(const QStringList &serials,
                                                    const QDate &day) const
{
    Lookup out;
    for (const QString &serial : serials) {
        QString error;
        const std::optional<ReferenceRecord> row = find(serial, &error);
        // Has to come before the test for a missing row, or an unreadable store would be reported
        // as an unknown reference.
        if (!error.isEmpty()) {
            out.rows.clear();
            out.refusal = QStringLiteral("The register of references cannot be read: ") + error;
            return out;
        }
        if (!row) {
            out.rows.clear();
            out.refusal = unknownText(serial);
            return out;
        }
        // A row read back from a store that the register would not keep
        // (a damaged or foreign database) is no reference to run with.
        if (const std::optional<QString> problem = problemOf(*row)) {
            out.rows.clear();
            out.refusal = *problem;
            return out;
        }
        // The due day itself still counts as in date: a reference due on the 10th serves a run on
        // the 10th and is refused on the 11th. The check of the row above has already made sure
        // that the date is valid.
        if (row->dueOn < day) {
            out.rows.clear();
            out.refusal = expiredText(*row);
            return out;
        }
        out.rows << *row;
    }
    return out;
}

QString ReferenceRegister::expiredText(const ReferenceRecord &record)
{
    return QStringLiteral("The reference %1 was due for calibration on %2.")
        .arg(record.serial, registerDateText(record.dueOn));
}

QString ReferenceRegister::unknownText(const QString &serial)
{
    return QStringLiteral("The reference %1 is not in the register.").arg(serial);
}
