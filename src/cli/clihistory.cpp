/*
 * Carries out one of three jobs on the change history and gives back an exit code. run() first has
 * parseRequest() check the whole command line, so a job starts only from a request whose options
 * fit its action. sync works through LocalHistory, while verify and export open a HistoryStore in
 * read mode and hand scanEntries() a callback that takes one entry at a time. Results go to
 * output.out and error messages to output.err, so a program reading standard output does not meet
 * the messages.
 */
#include "clihistory.h"

#include "clioptions.h"

#include "history/changerules.h"
#include "history/historychain.h"
#include "history/historystore.h"
#include "history/localhistory.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimeZone>

namespace {

struct Request
{
    QString action; // verify, export
    bool json = false;
    QString format; // export: csv, json
    // Milliseconds since 1970 in UTC; the checks in parseRequest() take 0 as not given.
    qint64 sinceMs = 0;
    QString unitId;
};

// Parses the words after "history"; an empty action and error set when the
// command line is wrong.
Request parseRequest(const QStringList &arguments, QString &error)
{
    Request r;
    QStringList words;
    for (int i = 0; i < arguments.size(); ++i) {
        const QString &a = arguments.at(i);
        // Handles both spellings of an option with a value: "--unit=A7" is cut after the equals
        // sign, while "--unit A7" takes the next argument and moves i on to it. True means that
        // the option was recognised, even when its value is missing; error then holds the reason.
        const auto valueOf = [&](const QString &name, QString &value) {
            if (a.startsWith(name + QLatin1Char('='))) {
                value = a.mid(name.size() + 1);
                return true;
            }
            if (a != name)
                return false;
            if (i + 1 >= arguments.size()) {
                error = QStringLiteral("%1 needs a value").arg(name);
                return true;
            }
            value = arguments.at(++i);
            return true;
        };
        QString value;
        if (a == QLatin1String("--json")) {
            r.json = true;
        } else if (valueOf(QStringLiteral("--format"), value)) {
            r.format = value;
        } else if (valueOf(QStringLiteral("--unit"), value)) {
            r.unitId = value;
        } else if (valueOf(QStringLiteral("--since"), value)) {
            // The limit is midnight UTC whatever the machine's time zone, so 1970-01-02 gives
            // 86400000 everywhere.
            const QDate date = QDate::fromString(value, QStringLiteral("yyyy-MM-dd"));
            if (!date.isValid())
                error = QStringLiteral("--since takes a date as YYYY-MM-DD, not \"%1\"").arg(value);
            else
                r.sinceMs = QDateTime(date, QTime(0, 0), QTimeZone::utc()).toMSecsSinceEpoch();
        } else if (a.startsWith(QLatin1String("--"))) {
            error = QStringLiteral("unknown option %1 for history").arg(a);
        } else {
            words << a;
        }
        // The first wrong argument ends the parse. The request returned has an empty action, which
        // is what run() tests for.
        if (!error.isEmpty())
            return {};
    }
    // value(0) gives an empty string when there are no words, so no size check has to come first.
    // "history" alone and "history export all" both fail here, with one and three words.
    if (words.value(0) != QLatin1String("history") || words.size() != 2) {
        error = QStringLiteral("history takes one of: verify, export, sync");
        return {};
    }
    r.action = words.at(1);
    if (r.action == QLatin1String("export")) {
        // A missing format fails here as well, so exportEntries() can take whatever is not csv as
        // json.
        if (r.format != QLatin1String("csv") && r.format != QLatin1String("json"))
            error = QStringLiteral("history export needs --format csv or --format json");
    } else if (r.action == QLatin1String("sync")) {
        if (r.json || !r.format.isEmpty() || r.sinceMs != 0 || !r.unitId.isEmpty())
            error = QStringLiteral("history sync takes no options");
    } else if (r.action == QLatin1String("verify")) {
        if (!r.format.isEmpty() || r.sinceMs != 0 || !r.unitId.isEmpty())
            error = QStringLiteral("history verify takes only --json");
    } else {
        error = QStringLiteral("unknown history command \"%1\"").arg(r.action);
    }
    if (!error.isEmpty())
        return {};
    return r;
}

QString isoUtc(qint64 ms)
{
    // The time is converted in UTC, which is what makes the fixed Z at the end true: 1500 becomes
    // 1970-01-01T00:00:01.500Z.
    return QDateTime::fromMSecsSinceEpoch(ms, QTimeZone::utc())
        .toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ"));
}

// The exported fields of an entry, in the order of exportFields().
QStringList exportValues(const ChangeEntry &e)
{
    QString parameter;
    QString after;
    // The parameter and its new values are read out of the command text. For a command that
    // parseWrite() does not take as a write, both columns stay empty but are still exported, so
    // each row has the same number of fields.
    if (const auto w = ChangeRules::parseWrite(e.command)) {
        parameter = QString::number(w->first);
        after = w->values.join(QLatin1Char(' '));
    }
    return {QString::number(e.id),
            e.uuid,
            isoUtc(e.utcMs),
            e.site,
            e.bench,
            e.user,
            e.port,
            e.unitId,
            e.firmware,
            e.command,
            e.reply,
            outcomeName(e.outcome),
            parameter,
            e.before,
            after,
            e.hash};
}

// Quotes a field only when it holds a quote, a comma or a line break, and doubles the quotes
// inside: a"b becomes "a""b", while plain text stays bare. The row ends in CR LF on every
// platform.
QByteArray csvRow(const QStringList &fields)
{
    QStringList quoted;
    for (const QString &f : fields) {
        if (f.contains(QLatin1Char('"')) || f.contains(QLatin1Char(',')) ||
            f.contains(QLatin1Char('\n')) || f.contains(QLatin1Char('\r')))
            quoted << QLatin1Char('"') +
                          QString(f).replace(QLatin1Char('"'), QLatin1String("\"\"")) +
                          QLatin1Char('"');
        else
            quoted << f;
    }
    return quoted.join(QLatin1Char(',')).toUtf8() + "\r\n";
}

QByteArray jsonObject(const QStringList &values)
{
    const QStringList names = CliHistory::exportFields();
    QJsonObject o;
    // The id, at index 0, becomes a JSON number and the other values stay strings. QJsonObject
    // sorts its keys, so the objects do not show the column order of the CSV.
    for (int i = 0; i < names.size(); ++i)
        o.insert(names.at(i), i == 0 ? QJsonValue(values.at(i).toLongLong()) : values.at(i));
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

int verify(HistoryStore &store, const Request &r, const CliHistory::Output &output)
{
    ChainChecker checker;
    // A failed scan may have seen only part of the entries, so it has to end here, before the
    // checker's result is taken as an answer for the whole history.
    if (!store.scanEntries({}, [&](const ChangeEntry &e) { return checker.add(e); })) {
        output.err(QStringLiteral("txsetup-cli: the history cannot be read: ") + store.lastError());
        return Cli::FileProblem;
    }
    const std::optional<ChainBreak> broken = checker.firstBreak();
    if (r.json) {
        QJsonObject o{{QStringLiteral("command"), QStringLiteral("history verify")},
                      {QStringLiteral("intact"), !broken},
                      {QStringLiteral("checked"), checker.checked()},
                      {QStringLiteral("unchained"), checker.unchained()}};
        if (broken) {
            o.insert(QStringLiteral("brokenId"), broken->id);
            o.insert(QStringLiteral("bench"), broken->bench);
            o.insert(QStringLiteral("reason"), broken->reason);
        }
        output.out(QJsonDocument(o).toJson(QJsonDocument::Compact) + '\n');
    } else if (broken) {
        output.out(QStringLiteral("The chain of bench \"%1\" breaks at entry %2: %3.\n")
                       .arg(broken->bench)
                       .arg(broken->id)
                       .arg(broken->reason)
                       .toUtf8());
    } else {
        output.out(QStringLiteral("All chains are intact (%1 entries, %2 from before the "
                                  "chains).\n")
                       .arg(checker.checked())
                       .arg(checker.unchained())
                       .toUtf8());
    }
    // A broken chain gives the same exit code as an unreadable history; only the broken chain also
    // puts a result on standard output.
    return broken ? Cli::FileProblem : Cli::Done;
}

int exportEntries(HistoryStore *store, const Request &r, const CliHistory::Output &output)
{
    const bool csv = r.format == QLatin1String("csv");
    // The header or the opening bracket goes out before the first entry is read, and the entries
    // follow one by one. After a failed scan the output therefore stops part way, and the exit
    // code is what tells the caller.
    output.out(csv ? csvRow(CliHistory::exportFields()) : QByteArray("["));
    bool first = true;
    const auto take = [&](const ChangeEntry &e) {
        const QStringList values = exportValues(e);
        if (csv)
            output.out(csvRow(values));
        else
            output.out((first ? "\n" : ",\n") + jsonObject(values));
        first = false;
        return true;
    };
    // A null store stands for a history not written yet: the scan is skipped and the export is a
    // valid empty one.
    if (store && !store->scanEntries({r.unitId, r.sinceMs}, take)) {
        output.err(QStringLiteral("txsetup-cli: the history cannot be read: ") +
                   store->lastError());
        return Cli::FileProblem;
    }
    if (!csv)
        output.out(first ? "]\n" : "\n]\n");
    return Cli::Done;
}

int sync(const QString &location, const CliHistory::Output &output)
{
    if (!HistoryLocation::isServerText(location)) {
        output.out(QStringLiteral("The history is kept in %1, not on a server: nothing to send.\n")
                       .arg(QDir::toNativeSeparators(location))
                       .toUtf8());
        return Cli::Done;
    }
    // What earlier programs left in the journal is taken over and written
    // locally first, then sent.
    LocalHistory history(location);
    // The counts and error texts are read after flush() and before close(), so they describe the
    // outcome of this attempt. A server error takes precedence over a local one in the message.
    history.retrySoon();
    const bool written = history.flush();
    const qint64 waiting = history.waitingForServer();
    const QString why = !history.serverError().isEmpty() ? history.serverError() : history.error();
    history.close();
    // All three conditions must hold: an empty queue alone is no success if the local write failed
    // or an error was reported.
    if (written && waiting == 0 && why.isEmpty()) {
        output.out(
            QStringLiteral("Nothing waits for the history server %1.\n").arg(location).toUtf8());
        return Cli::Done;
    }
    output.err(QStringLiteral("txsetup-cli: %1 history item(s) wait for the history server; "
                              "they are kept in %2 and sent later: %3")
                   .arg(waiting)
                   .arg(QDir::toNativeSeparators(HistoryStore::journalDatabasePath()), why));
    return CliHistory::ServerNotReached;
}

} // namespace

namespace CliHistory {

// Leading options are passed over and the first other word decides: "--json history verify" is a
// history command, "read history" is not.
bool isHistoryCommand(const QStringList &arguments)
{
    for (const QString &a : arguments)
        if (!a.startsWith(QLatin1String("--")))
            return a == QLatin1String("history");
    return false;
}

// These names are both the CSV header and the JSON keys. The id must stay first, because
// jsonObject() makes a number of index 0, and a new name needs its value at the same position in
// exportValues().
QStringList exportFields()
{
    return {QStringLiteral("id"),        QStringLiteral("uuid"),    QStringLiteral("time"),
            QStringLiteral("site"),      QStringLiteral("bench"),   QStringLiteral("user"),
            QStringLiteral("port"),      QStringLiteral("unit_id"), QStringLiteral("firmware"),
            QStringLiteral("command"),   QStringLiteral("reply"),   QStringLiteral("outcome"),
            QStringLiteral("parameter"), QStringLiteral("before"),  QStringLiteral("after"),
            QStringLiteral("hash")};
}

int run(const QStringList &arguments, const QString &databasePath, const Output &output)
{
    QString error;
    const Request r = parseRequest(arguments, error);
    if (r.action.isEmpty()) {
        output.err(QStringLiteral("txsetup-cli: ") + error);
        return Cli::Usage;
    }
    // sync comes before the file check because it gives its own answer for a history that is not
    // on a server.
    if (r.action == QLatin1String("sync"))
        return sync(databasePath, output);
    // Nothing written yet: nothing to check, nothing to export.
    if (!HistoryLocation::isServerText(databasePath) && !QFile::exists(databasePath)) {
        if (r.action == QLatin1String("export"))
            return exportEntries(nullptr, r, output);
        output.err(QStringLiteral("txsetup-cli: no history has been written to %1 yet")
                       .arg(QDir::toNativeSeparators(databasePath)));
        // Has the same keys as the result of verify(), in the sorted order QJsonObject gives them,
        // so a script reads one shape whether or not a database exists.
        if (r.json)
            output.out("{\"checked\":0,\"command\":\"history verify\",\"intact\":true,"
                       "\"unchained\":0}\n");
        return Cli::Done;
    }
    HistoryStore store(databasePath, HistoryStore::Mode::Read);
    if (!store.open()) {
        output.err(QStringLiteral("txsetup-cli: the history cannot be read: ") + store.lastError());
        return Cli::FileProblem;
    }
    return r.action == QLatin1String("verify") ? verify(store, r, output)
                                               : exportEntries(&store, r, output);
}

} // namespace CliHistory
