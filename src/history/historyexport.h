#pragma once

#include "historystore.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// Exports of the history: CSV (RFC 4180, UTF-8, CR LF line ends) and the
// certificate-style PDF sheet of one calibration record.
namespace HistoryExport {

// One CSV field: quoted when it holds a comma, a quote, a CR or an LF, with
// quotes doubled.
QString csvField(const QString &text);
QByteArray csvLine(const QStringList &fields);

// The columns of the change log export, and one entry's fields.
QStringList entryHeader();
QStringList entryFields(const ChangeEntry &entry);
QByteArray entriesCsv(const QList<ChangeEntry> &entries);

// One record as CSV: a header block, the values (as found, as left,
// changed), the readings.
QByteArray recordCsv(const CalibrationRecord &record);

// The record's sheet as HTML (what the PDF shows).
QString recordHtml(const CalibrationRecord &record);
// Writes the sheet as a PDF; empty on success, else the reason.
std::optional<QString> writeRecordPdf(const CalibrationRecord &record, const QString &path);

// The parameter's meaning for a "!SE" command; empty for other commands.
QString meaningOfCommand(const QString &command);
// A parameter's meaning; empty for a number the instrument does not have
// (a record read back from a damaged or another program's database).
QString meaningOfParameter(int parameter);
// The "Result" column: "OK", "refused", "failed", "interrupted"; a stored
// name the program does not know is shown as it stands.
QString resultText(ChangeEntry::Outcome outcome);
QString resultText(const QString &storedOutcome);
// A time in milliseconds since 1970 UTC as "yyyy-MM-dd HH:mm:ss.zzz" UTC.
QString utcText(qint64 ms);

// The default names of the exports say what they hold, as the setup
// report's does: the unit ID (made safe for a file name), the date as
// DDMMYYYY and the kind. A record: the unit, the day it began (UTC) and
// "_record" with its suffix ("00012345_25122020_record.pdf"). The change
// log: the unit filtered ("all-units" for none), the first day when one is
// chosen, the last day and "_history.csv" ("00012345_25122020_history.csv",
// "00012345_01122020-25122020_history.csv").
QString recordFileName(const CalibrationRecord &record, const QString &suffix);
QString historyFileName(const QString &unitFilter, const std::optional<QDate> &from,
                        const QDate &to);

} // namespace HistoryExport
