#include "historyexport.h"

#include "changerules.h"
#include "link/commands.h"
#include "platform/savefile.h"

#include <QBuffer>
#include <QDateTime>
#include <QPageSize>
#include <QPdfWriter>
#include <QTextDocument>

namespace HistoryExport {

QString csvField(const QString &text)
{
    const bool quote = text.contains(QLatin1Char(',')) || text.contains(QLatin1Char('"')) ||
                       text.contains(QLatin1Char('\r')) || text.contains(QLatin1Char('\n'));
    if (!quote)
        return text;
    QString t = text;
    t.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + t + QLatin1Char('"');
}

QByteArray csvLine(const QStringList &fields)
{
    QStringList quoted;
    for (const QString &f : fields)
        quoted << csvField(f);
    return quoted.join(QLatin1Char(',')).toUtf8() + "\r\n";
}

QString utcText(qint64 ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC)
        .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
}

QString meaningOfParameter(int parameter)
{
    if (parameter < 0 || parameter >= Commands::ParameterCount)
        return QString();
    return QString::fromUtf8(Commands::parameter(parameter).meaning);
}

QString meaningOfCommand(const QString &command)
{
    const auto w = ChangeRules::parseWrite(command);
    return w ? meaningOfParameter(w->first) : QString();
}

QString resultText(ChangeEntry::Outcome outcome)
{
    return outcome == ChangeEntry::Outcome::Ok ? QStringLiteral("OK") : outcomeName(outcome);
}

QString resultText(const QString &storedOutcome)
{
    const std::optional<ChangeEntry::Outcome> o = outcomeFromName(storedOutcome);
    return o ? resultText(*o) : storedOutcome;
}

QStringList entryHeader()
{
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
    for (const auto &[k, v] : head)
        html += QStringLiteral("<tr><td><b>%1</b></td><td>%2</td></tr>").arg(esc(k), esc(v));
    html += QStringLiteral("</table><h3>Calibration parameters</h3>"
                           "<table border='1' cellspacing='0' cellpadding='3'>"
                           "<tr><th>Parameter</th><th>Meaning</th><th>As found</th>"
                           "<th>As left</th><th>Changed</th></tr>");
    for (const CalibrationRecord::Value &v : r.values) {
        const bool changed = v.asFound != v.asLeft;
        const QString cell =
            changed ? QStringLiteral("<td><b>%1</b></td>") : QStringLiteral("<td>%1</td>");
        html +=
            QStringLiteral("<tr><td>%1</td><td>%2</td>")
                .arg(v.parameter)
                .arg(esc(meaningOfParameter(v.parameter))) +
            cell.arg(esc(v.asFound)) + cell.arg(esc(v.asLeft)) +
            QStringLiteral("<td>%1</td></tr>").arg(changed ? QStringLiteral("CHANGED") : QString());
    }
    html += QStringLiteral("</table>");
    if (!r.readings.isEmpty()) {
        html += QStringLiteral("<h3>Readings</h3><table border='1' cellspacing='0' cellpadding='3'>"
                               "<tr><th>Time (UTC)</th><th>Source</th><th>Reading</th>"
                               "<th>Target</th><th>Tolerance</th></tr>");
        for (const CalibrationRecord::Reading &g : r.readings)
            html +=
                QStringLiteral("<tr><td>%1</td><td>%2</td><td>%3</td><td>%4</td><td>%5</td></tr>")
                    .arg(esc(utcText(g.utcMs)), esc(g.source), esc(g.text), esc(g.target),
                         esc(g.tolerance));
        html += QStringLiteral("</table>");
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
        QPdfWriter writer(&pdf);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setTitle(QStringLiteral("Calibration record %1").arg(record.unitId));
        writer.setCreator(QStringLiteral("txsetup"));
        QTextDocument doc;
        doc.setHtml(recordHtml(record));
        doc.print(&writer);
    }
    return saveFileAt(path, pdf.data());
}

} // namespace HistoryExport
