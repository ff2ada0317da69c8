// The history database's rows read back into the history window and the
// exports, whatever the rows hold (the database is a file any program can
// write): any values of any type in any column.
//
// The window's table shows each entry as the CSV export writes it; the
// export reads back, by RFC 4180, as the header and one record per entry
// with exactly those fields; a calibration record's CSV is well-formed
// records of 2, 0 or 5 fields, and its sheet (HTML) holds no markup of the
// rows' own: what they hold is escaped.
//
// The input is the rows' values, each a type byte and its value.
#include "history/historyexport.h"
#include "history/historymodel.h"
#include "history/historystore.h"

#include "fuzzsupport.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVariant>

namespace {

// A value of the type the input picks: none, a whole number, a fraction,
// text (UTF-8) or bytes.
QVariant valueFrom(InputReader &in)
{
    switch (in.byte() % 5) {
    case 0:
        return QVariant(QMetaType::fromType<QString>());
    case 1:
        return QVariant(static_cast<qint64>(in.int32()) * in.int32());
    case 2:
        return QVariant(in.int32() / 64.0);
    case 3:
        return QVariant(QString::fromUtf8(in.piece(40)));
    default:
        return QVariant(in.piece(40));
    }
}

// RFC 4180: records ended by CR LF, fields by commas, a quoted field holds
// anything with its quotes doubled. Empty when the text is not that.
std::optional<QList<QStringList>> parseCsv(const QString &text)
{
    QList<QStringList> records;
    QStringList record;
    QString field;
    qsizetype i = 0;
    bool fieldStarted = false;
    while (i < text.size()) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('"') && !fieldStarted) {
            ++i;
            for (;;) {
                if (i >= text.size())
                    return std::nullopt;
                if (text.at(i) == QLatin1Char('"')) {
                    if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('"')) {
                        field += QLatin1Char('"');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                field += text.at(i++);
            }
            fieldStarted = true;
            if (i < text.size() && text.at(i) != QLatin1Char(',') &&
                text.at(i) != QLatin1Char('\r'))
                return std::nullopt;
            continue;
        }
        if (c == QLatin1Char(',')) {
            record << field;
            field.clear();
            fieldStarted = false;
            ++i;
        } else if (c == QLatin1Char('\r')) {
            if (i + 1 >= text.size() || text.at(i + 1) != QLatin1Char('\n'))
                return std::nullopt;
            if (fieldStarted || !record.isEmpty())
                record << field;
            records << record;
            record.clear();
            field.clear();
            fieldStarted = false;
            i += 2;
        } else if (c == QLatin1Char('\n') || c == QLatin1Char('"')) {
            return std::nullopt; // only inside quotes
        } else {
            field += c;
            fieldStarted = true;
            ++i;
        }
    }
    if (fieldStarted || !record.isEmpty())
        return std::nullopt; // the last record has no CR LF
    return records;
}

// The record with its markup characters written otherwise, one to one (so
// texts that differ still differ and the sheet marks the same changes).
CalibrationRecord withoutMarkup(CalibrationRecord r)
{
    const QChar mark(0xE000); // a private-use character
    const auto strip = [mark](QString &t) {
        t.replace(mark, QString(2, mark));
        t.replace(QLatin1Char('<'), mark + QLatin1Char('a'));
        t.replace(QLatin1Char('>'), mark + QLatin1Char('b'));
        t.replace(QLatin1Char('&'), mark + QLatin1Char('c'));
    };
    for (QString *t : {&r.unitId, &r.firmware, &r.user, &r.operation, &r.outcome})
        strip(*t);
    for (CalibrationRecord::Value &v : r.values) {
        strip(v.asFound);
        strip(v.asLeft);
    }
    for (CalibrationRecord::Reading &g : r.readings)
        for (QString *t : {&g.source, &g.text, &g.target, &g.tolerance})
            strip(*t);
    return r;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    fuzzApplication();
    InputReader in(data, size);
    HistoryStore store(QStringLiteral(":memory:"));
    check(store.open());
    {
        QSqlQuery q(QSqlDatabase::database(store.connectionName(), false));
        const auto insert = [&](const char *sql, int columns) {
            q.prepare(QString::fromLatin1(sql));
            for (int i = 0; i < columns; ++i)
                q.addBindValue(valueFrom(in));
            q.exec(); // a row the schema refuses (a NULL time, say) is simply not there
        };
        for (int n = in.byte() % 8; n > 0; --n)
            insert("INSERT INTO changes (utc_ms, user, port, unit_id, firmware, command, reply, ok,"
                   " before) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
                   9);
        for (int n = in.byte() % 3; n > 0; --n) {
            insert("INSERT INTO records (started_ms, ended_ms, unit_id, firmware, user, operation,"
                   " outcome) VALUES (?, ?, ?, ?, ?, ?, ?)",
                   7);
            const qint64 id = q.lastInsertId().toLongLong();
            for (int v = in.byte() % 5; v > 0; --v) {
                q.prepare(QStringLiteral("INSERT INTO record_values (record_id, parameter,"
                                         " as_found, as_left) VALUES (?, ?, ?, ?)"));
                // Parameter numbers the program wrote (0 to 63); what the
                // store makes of others read back is its own check.
                q.addBindValue(id);
                q.addBindValue(in.byte() % 64);
                q.addBindValue(valueFrom(in));
                q.addBindValue(valueFrom(in));
                q.exec();
            }
            for (int g = in.byte() % 4; g > 0; --g) {
                q.prepare(QStringLiteral("INSERT INTO record_readings (record_id, utc_ms, source,"
                                         " text, target, tolerance) VALUES (?, ?, ?, ?, ?, ?)"));
                q.addBindValue(id);
                for (int i = 0; i < 5; ++i)
                    q.addBindValue(valueFrom(in));
                q.exec();
            }
        }
    }

    // The change log: the window's table and the CSV export agree.
    const QList<ChangeEntry> entries = store.entries();
    HistoryModel model;
    model.select(store.connectionName(), QString(), 0, 0);
    check(model.rowCount() == entries.size());
    check(model.columnCount() == HistoryExport::entryHeader().size());
    const std::optional<QList<QStringList>> csv =
        parseCsv(QString::fromUtf8(HistoryExport::entriesCsv(entries)));
    check(csv && csv->size() == entries.size() + 1 && csv->front() == HistoryExport::entryHeader());
    for (qsizetype row = 0; row < entries.size(); ++row) {
        const QStringList fields = HistoryExport::entryFields(entries.at(row));
        check(csv->at(row + 1) == fields);
        for (int col = 0; col < model.columnCount(); ++col)
            check(model.data(model.index(int(row), col)).toString() == fields.at(col));
    }

    // The calibration records.
    for (const CalibrationRecord &r : store.records()) {
        const std::optional<QList<QStringList>> rows =
            parseCsv(QString::fromUtf8(HistoryExport::recordCsv(r)));
        check(rows.has_value());
        check(rows->size() == 8 + 1 + 1 + r.values.size() + 1 + 1 + r.readings.size());
        for (const QStringList &fields : *rows)
            check(fields.isEmpty() || fields.size() == 2 || fields.size() == 5);
        check(HistoryExport::recordHtml(r).count(QLatin1Char('<')) ==
              HistoryExport::recordHtml(withoutMarkup(r)).count(QLatin1Char('<')));
    }
    return 0;
}
