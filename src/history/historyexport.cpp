/*
 * Turns change log entries and calibration records into CSV bytes, an HTML sheet and a PDF, and
 * builds the default file names for them. CSV output goes through csvLine(), which quotes each
 * field, so the callers hand over raw text. The PDF is the HTML of recordHtml() laid out by a text
 * document, so a change to the sheet belongs there. Times and the days in record names are in UTC,
 * and parameter meanings come from the command table by way of meaningOfParameter(). Nothing is
 * kept between calls.
 */
#include "historyexport.h"

#include "changerules.h"
#include "link/commands.h"
#include "platform/savefile.h"

#include <QBuffer>
#include <QDateTime>
#include <QPageSize>
#include <QPdfWriter>
#include <QTextDocument>
#include <QTimeZone>

#include <algorithm>

namespace HistoryExport {

QString csvField(const QString &text)
{
    const bool quote = text.contains(QLatin1Char(',')) || text.contains(QLatin1Char('"')) ||
                       text.contains(QLatin1Char('\r')) || text.contains(QLatin1Char('\n'));
    if (!quote)
        return text;
    QString t = text;
    // The inner quotes are doubled before the outer pair is added, since the outer ones must stay
    // single: a"b becomes "a""b".
    t.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + t + QLatin1Char('"');
}

QByteArray csvLine(const QStringList &fields)
{
    QStringList quoted;
    for (const QString &f : fields)
        quoted << csvField(f);
    // Joined only after quoting, so the commas between fields are the only ones outside quotes.
    // The line end is part of the result, and callers simply append line after line.
    return quoted.join(QLatin1Char(',')).toUtf8() + "\r\n";
}

QString utcText(qint64 ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC)
        .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
}

namespace {
QString dayText(const QDate &date)
{
    return date.toString(QStringLiteral("ddMMyyyy"));
}
} // namespace

QString recordFileName(const CalibrationRecord &record, const QString &suffix)
{
    const QString unit =
        record.unitId.trimmed().isEmpty() ? QStringLiteral("unknown-unit") : record.unitId;
    // The day is taken in UTC, so the name does not depend on the computer's time zone: a record
    // begun on 24 December 2020 at 23:30 UTC gets 24122020 even where it was already the 25th.
    return fileNamePart(unit) + QLatin1Char('_') +
           dayText(QDateTime::fromMSecsSinceEpoch(record.startedMs, QTimeZone::utc()).date()) +
           QStringLiteral("_record.") + suffix;
}

QString historyFileName(const QString &unitFilter, const std::optional<QDate> &from,
                        const QDate &to)
{
    const QString unit =
        unitFilter.trimmed().isEmpty() ? QStringLiteral("all-units") : unitFilter.trimmed();
    // Without a first day only the last one is named. With one, both appear even when they are the
    // same day.
    const QString days = from ? dayText(*from) + QLatin1Char('-') + dayText(to) : dayText(to);
    return fileNamePart(unit) + QLatin1Char('_') + days + QStringLiteral("_history.csv");
}

QString meaningOfParameter(int parameter)
{
    // Checked before the table is asked, because the number may come from a stored record or a
    // typed command and need not be a valid index.
    if (parameter < 0 || parameter >= Commands::ParameterCount)
        return QString();
    return QString::fromUtf8(Commands::parameter(parameter).meaning);
}

QString meaningOfCommand(const QString &command)
{
    // A command that writes several parameters gets the meaning of the first: "!SE 40 8211 529" is
    // shown with that of 40.
    const auto w = ChangeRules::parseWrite(command);
    return w ? meaningOfParameter(w->first) : QString();
}

QString resultText(ChangeEntry::Outcome outcome)
{
    return outcome == ChangeEntry::Outcome::Ok ? QStringLiteral("OK") : outcomeName(outcome);
}

QString resultText(const QString &storedOutcome)
{
    // A known name goes through the enum and so gets the same wording as a live entry, with "OK"
    // for success.
    const std::optional<ChangeEntry::Outcome> o = outcomeFromName(storedOutcome);
    return o ? resultText(*o) : storedOutcome;
}

QStringList entryHeader()
{
    // The order here must match entryFields() column for column; nothing ties the two lists
    // together but their positions.
    return {QStringLiteral("Time (UTC)"), QStringLiteral("User"),     QStringLiteral("Port"),
            QStringLiteral("Unit ID"),    QStringLiteral("Firmware"), QStringLiteral("Command"),
            QStringLiteral("Meaning"),    QStringLiteral("Reply"),    QStringLiteral("Result"),
            QStringLiteral("Before")};
}

QStringList entryFields(const ChangeEntry &e)
{
    return {utcText(e.utcMs),
            e.user,
            e.port,
            e.unitId,
            e.firmware,
            e.command,
            meaningOfCommand(e.command),
            e.reply,
            resultText(e.outcome),
            e.before};
}

QByteArray entriesCsv(const QList<ChangeEntry> &entries)
{
    QByteArray out = csvLine(entryHeader());
    for (const ChangeEntry &e : entries)
        out += csvLine(entryFields(e));
    return out;
}

QByteArray recordCsv(const CalibrationRecord &r)
{
    // Three blocks parted by empty lines: name and value pairs, then the parameters, then the
    // readings. The blocks have different column counts, so a reader has to treat each as a table
    // of its own. Both table headings are written even when no rows follow.
    QByteArray out;
    out += csvLine({QStringLiteral("Record"), QString::number(r.id)});
    out += csvLine({QStringLiteral("Unit ID"), r.unitId});
    out += csvLine({QStringLiteral("Firmware"), r.firmware});
    out += csvLine({QStringLiteral("User"), r.user});
    out += csvLine({QStringLiteral("Started (UTC)"), utcText(r.startedMs)});
    out += csvLine({QStringLiteral("Ended (UTC)"), utcText(r.endedMs)});
    out += csvLine({QStringLiteral("Operation"), r.operation});
    out += csvLine({QStringLiteral("Outcome"), r.outcome});
    out += "\r\n";
    out +=
        csvLine({QStringLiteral("Parameter"), QStringLiteral("Meaning"), QStringLiteral("As found"),
                 QStringLiteral("As left"), QStringLiteral("Changed")});
    // As found and as left are compared as text, so "250" and "0250" would count as changed.
    for (const CalibrationRecord::Value &v : r.values)
        out += csvLine({QString::number(v.parameter), meaningOfParameter(v.parameter), v.asFound,
                        v.asLeft, v.asFound != v.asLeft ? QStringLiteral("yes") : QString()});
    out += "\r\n";
    out +=
        csvLine({QStringLiteral("Time (UTC)"), QStringLiteral("Source"), QStringLiteral("Reading"),
                 QStringLiteral("Target"), QStringLiteral("Tolerance")});
    for (const CalibrationRecord::Reading &g : r.readings)
        out += csvLine({utcText(g.utcMs), g.source, g.text, g.target, g.tolerance});
    return out;
}

namespace {

// Holds raw text; tableHtml() does the escaping, so a caller must not escape it first. Bold may be
// left out of an initializer and is then off.
struct Cell
{
    QString text;
    bool bold = false;
};

// One table of the sheet across the page's width, so that a long meaning
// wraps within its cell rather than running off the page. A column no row
// has anything in is left out.
QString tableHtml(const QStringList &header, const QList<QList<Cell>> &rows)
{
    // The indexes of the columns to show. The heading and each row go through this same list,
    // which keeps them aligned when a column is dropped. Without rows no column qualifies, and the
    // table comes out with no headings.
    QList<int> columns;
    for (int c = 0; c < header.size(); ++c)
        if (std::any_of(rows.begin(), rows.end(),
                        [c](const QList<Cell> &row) { return !row.value(c).text.isEmpty(); }))
            columns << c;
    QString html = QStringLiteral("<table border='1' cellspacing='0' cellpadding='3' "
                                  "width='100%'><tr>");
    for (const int c : std::as_const(columns))
        html += QStringLiteral("<th>%1</th>").arg(header.at(c).toHtmlEscaped());
    html += QStringLiteral("</tr>");
    for (const QList<Cell> &row : rows) {
        html += QStringLiteral("<tr>");
        for (const int c : std::as_const(columns)) {
            // value() gives an empty cell past the end of a row, so a row may be shorter than the
            // header.
            const Cell cell = row.value(c);
            const QString text = cell.text.toHtmlEscaped();
            html += cell.bold && !text.isEmpty() ? QStringLiteral("<td><b>%1</b></td>").arg(text)
                                                 : QStringLiteral("<td>%1</td>").arg(text);
        }
        html += QStringLiteral("</tr>");
    }
    return html + QStringLiteral("</table>");
}

} // namespace

QString recordHtml(const CalibrationRecord &r)
{
    const auto esc = [](const QString &t) { return t.toHtmlEscaped(); };
    QString html = QStringLiteral("<h2>Calibration record</h2><table cellpadding='2'>");
    const QList<QPair<QString, QString>> head{{QStringLiteral("Unit ID"), r.unitId},
                                              {QStringLiteral("Firmware"), r.firmware},
                                              {QStringLiteral("Date (UTC)"), utcText(r.startedMs)},
                                              {QStringLiteral("User"), r.user},
                                              {QStringLiteral("Operation"), r.operation},
                                              {QStringLiteral("Outcome"), r.outcome}};
    // The arg() taking two strings fills both places in one pass, so a "%2" inside a unit ID or
    // user name stays as it is.
    for (const auto &[k, v] : head)
        html += QStringLiteral("<tr><td><b>%1</b></td><td>%2</td></tr>").arg(esc(k), esc(v));
    html += QStringLiteral("</table><h3>Calibration parameters</h3>");
    QList<QList<Cell>> values;
    for (const CalibrationRecord::Value &v : r.values) {
        // A parameter found at "250" and left at "255" gets both values in bold and the word
        // "CHANGED". When no parameter differs, the last column is empty throughout and
        // tableHtml() drops it.
        const bool changed = v.asFound != v.asLeft;
        values.append({{QString::number(v.parameter)},
                       {meaningOfParameter(v.parameter)},
                       {v.asFound, changed},
                       {v.asLeft, changed},
                       {changed ? QStringLiteral("CHANGED") : QString()}});
    }
    html += tableHtml({QStringLiteral("Parameter"), QStringLiteral("Meaning"),
                       QStringLiteral("As found"), QStringLiteral("As left"),
                       QStringLiteral("Changed")},
                      values);
    if (!r.readings.isEmpty()) {
        QList<QList<Cell>> readings;
        for (const CalibrationRecord::Reading &g : r.readings)
            readings.append({{utcText(g.utcMs)}, {g.source}, {g.text}, {g.target}, {g.tolerance}});
        html += QStringLiteral("<h3>Readings</h3>") +
                tableHtml({QStringLiteral("Time (UTC)"), QStringLiteral("Source"),
                           QStringLiteral("Reading"), QStringLiteral("Target"),
                           QStringLiteral("Tolerance")},
                          readings);
    }
    return html;
}

std::optional<QString> writeRecordPdf(const CalibrationRecord &record, const QString &path)
{
    // Made in memory and written whole through the save-file helper: the
    // PDF writer does not tell a failed write.
    QBuffer pdf;
    pdf.open(QIODevice::WriteOnly);
    {
        // The inner scope destroys the document and the writer before the buffer is read, so that
        // the bytes saved are those of a finished PDF. The buffer is declared outside because it
        // must outlive the writer that points to it.
        QPdfWriter writer(&pdf);
        // Set before printing, since the document is laid out to the writer's page.
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setTitle(QStringLiteral("Calibration record %1").arg(record.unitId));
        writer.setCreator(QStringLiteral("txsetup"));
        QTextDocument doc;
        doc.setHtml(recordHtml(record));
        doc.print(&writer);
    }
    // The helper's result is passed on as it is: empty on success, else the reason.
    return saveFileAt(path, pdf.data());
}

} // namespace HistoryExport
