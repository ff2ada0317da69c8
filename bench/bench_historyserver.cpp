// bench_historyserver: the history on a PostgreSQL server.
//
// 1. Processes of one bench writing at once: --processes (16) copies of this
//    program, each recording --per-process (2,000) entries through the
//    program's sink (journal database first, then the server) and flushing.
//    Wall time, entries a second; every entry once, the chain intact.
// 2. After an outage: --backlog (100,000) entries waiting in a journal
//    database, sent to the server (HistoryForwarder::send). Wall time,
//    entries a second.
// 3. The history window's query on a server of --rows (1,000,000) entries:
//    its rows (the newest HistoryWindow::ServerRows), unfiltered and
//    filtered by unit ID and a day. Target < 100 ms.
// 4. The change log's cost on the wire with the server configured: a batch
//    of writes ("!VE 04" then "!SE 04 v") against txsim over a
//    pseudo-terminal at 2400 baud, without and with the log, alternately.
//    Target: within 1 %.
//
// Each part runs in a database of its own made on the server and dropped
// afterwards.
//
//   bench_historyserver --server URI [--txsim PATH] [--processes N]
//       [--per-process N] [--backlog N] [--rows N] [--pairs N] [--runs N]
//   URI: a role that may create databases, e.g. the test server's
//   (TXSETUP_TEST_POSTGRES, the default).
#include "benchhost.h"
#include "history/changelog.h"
#include "history/historychain.h"
#include "history/historyforwarder.h"
#include "history/historylocation.h"
#include "history/historymodel.h"
#include "history/historystore.h"
#include "history/historywindow.h"
#include "history/localhistory.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUuid>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// A connection of the benchmark's own to a database of the server.
struct Admin
{
    // Qt keeps connections in one process-wide table by name, so a random name lets several
    // short-lived Admin objects exist without replacing each other's connection.
    QString name = QUuid::createUuid().toString();
    explicit Admin(const QString &uri)
    {
        const std::optional<HistoryLocation> l = HistoryLocation::parse(uri, {}, nullptr);
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        if (l) {
            db.setHostName(l->host);
            db.setPort(l->port);
            db.setUserName(l->user);
            db.setDatabaseName(l->database);
        }
        // A failed open is only printed. The object still exists, and its later statements fail:
        // exec() gives false and value() gives -1.
        if (!db.open())
            std::fprintf(stderr, "%s\n", qPrintable(db.lastError().text()));
    }
    ~Admin()
    {
        {
            // The handle must be gone before removeDatabase(), which warns and leaves queries
            // unusable while a QSqlDatabase copy is alive; hence the inner block. The false keeps
            // the lookup from opening the connection again.
            QSqlDatabase db = QSqlDatabase::database(name, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
    }
    bool exec(const QString &sql)
    {
        QSqlQuery q(QSqlDatabase::database(name, false));
        if (q.exec(sql))
            return true;
        std::fprintf(stderr, "%s: %s\n", qPrintable(sql.left(80)),
                     qPrintable(q.lastError().text()));
        return false;
    }
    // Gives the first column of the first row, or -1 when the statement fails or has no row. As no
    // count is negative, a failed query cannot pass for an empty table in the checks of main().
    qint64 value(const QString &sql)
    {
        QSqlQuery q(QSqlDatabase::database(name, false));
        return q.exec(sql) && q.next() ? q.value(0).toLongLong() : -1;
    }
};

// A database of its own on the server, dropped at the end.
struct Scratch
{
    QString base;
    // The process number keeps two benchmarks running on one server apart, and the constructor
    // adds the part's name, as in txbench_4711_rows.
    QString database = QStringLiteral("txbench_%1").arg(QCoreApplication::applicationPid());
    // Stays empty when the database could not be created; each part tests this before it goes on.
    QString uri;
    explicit Scratch(const QString &server, const QString &part) : base(server)
    {
        database += QLatin1Char('_') + part;
        // A database left by an earlier run that had the same process number would make CREATE
        // fail. Both statements go through a connection to the base database, because PostgreSQL
        // cannot drop the database a session is connected to.
        Admin(base).exec(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(database));
        if (!Admin(base).exec(QStringLiteral("CREATE DATABASE %1").arg(database)))
            return;
        const std::optional<HistoryLocation> l = HistoryLocation::parse(base, {}, nullptr);
        uri = l->host.startsWith(QLatin1Char('/'))
                  ? QStringLiteral("postgresql://%1@/%2?host=%3").arg(l->user, database, l->host)
                  : QStringLiteral("postgresql://%1@%2/%3").arg(l->user, l->host, database);
        // The port joins an existing query part with an ampersand and otherwise starts one: the
        // socket form ends in &port=5433, the network form in ?port=5433. Zero or less means none
        // was given, and the URI leaves it out.
        if (l->port > 0)
            uri += (uri.contains(QLatin1Char('?')) ? QStringLiteral("&port=%1")
                                                   : QStringLiteral("?port=%1"))
                       .arg(l->port);
    }
    ~Scratch()
    {
        // PostgreSQL refuses to drop a database while sessions are connected to it; FORCE ends
        // them first. In each part the Scratch is declared before the stores that use it, so it is
        // destroyed after them, also on an early return.
        Admin(base).exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(database));
    }
};

// Entry i is fixed but for its time and its UUID: i = 1234 gives unit 10000034 and the command
// "!SE 04 234". The fresh UUID is what lets part 1 tell a lost entry from one stored twice.
ChangeEntry benchEntry(const QString &bench, int i)
{
    ChangeEntry e;
    e.utcMs = QDateTime::currentMSecsSinceEpoch();
    e.user = QStringLiteral("tech");
    e.port = QStringLiteral("1");
    e.unitId = QStringLiteral("%1").arg(10000000 + i % 200);
    e.command = QStringLiteral("!SE 04 %1").arg(i % 1000);
    e.reply = QStringLiteral("OK");
    e.outcome = ChangeEntry::Outcome::Ok;
    e.uuid = QUuid::createUuid().toString(QUuid::WithoutBraces);
    e.bench = bench;
    return e;
}

// One writer process of part 1.
int writer(const QString &uri, int count)
{
    LocalHistory history(uri);
    for (int i = 0; i < count; ++i) {
        // Every writer process uses the same bench name, so their entries meet in one bench's
        // history on the server.
        const ChangeEntry e = benchEntry(QStringLiteral("bench-1"), i);
        // No exchange lies between the two calls here, so the entry is begun and completed at once
        // from the same data, its outcome already set.
        history.complete(history.begin(e, 0), e);
        history.writeSoon();
    }
    // The flush has to come before the count is read, since entries may still be on their way
    // until then. The result becomes the exit code that the parent checks.
    const bool ok = history.flush() && history.waitingForServer() == 0;
    if (!ok)
        std::fprintf(stderr, "writer: %s %s\n", qPrintable(history.error()),
                     qPrintable(history.serverError()));
    history.close();
    return ok ? 0 : 1;
}

// Passes every entry the scan delivers through one checker, which carries its state from entry to
// entry. A scan that fails counts as not intact, so an unreadable history is not reported as a
// good one. The number of entries checked comes back through the reference.
bool chainsIntact(const QString &uri, qint64 &checked)
{
    HistoryStore store(uri, HistoryStore::Mode::Read);
    ChainChecker checker;
    const bool read = store.scanEntries({}, [&](const ChangeEntry &e) { return checker.add(e); });
    checked = checker.checked();
    return read && !checker.firstBreak();
}

// Sends the pairs one after the other and gives the wall time in seconds, from a clock that counts
// microseconds. A failure clears good but does not end the batch.
double runBatch(bench::Host &host, QtClock &clock, int pairs, bool &good)
{
    const Clock::Micros t0 = clock.now();
    for (int i = 0; i < pairs; ++i) {
        // The exchange stands left of the && so that it is sent even after an earlier failure. The
        // other way round, the rest of the batch would be skipped and its time would look too
        // short.
        good = host.transport.SendNRecieve(QStringLiteral("!VE 04")) && good;
        // The value runs from 100 to 149 and then starts again, so neighbouring writes differ; the
        // default 20 pairs send 100 to 119.
        good = host.transport.SendNRecieve(QStringLiteral("!SE 04 %1").arg(100 + i % 50)) && good;
    }
    return static_cast<double>(clock.now() - t0) / 1e6;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption serverOption(
        QStringLiteral("server"), QStringLiteral("The server's URI."), QStringLiteral("uri"),
        qEnvironmentVariable("TXSETUP_TEST_POSTGRES"));
    const QCommandLineOption writerOption(QStringLiteral("writer"),
                                          QStringLiteral("(internal) one writer of part 1."),
                                          QStringLiteral("uri"));
    const QCommandLineOption txsimOption = bench::txsimOption();
    const QCommandLineOption processesOption(QStringLiteral("processes"),
                                             QStringLiteral("Writer processes."),
                                             QStringLiteral("n"), QStringLiteral("16"));
    const QCommandLineOption perProcessOption(QStringLiteral("per-process"),
                                              QStringLiteral("Entries per writer."),
                                              QStringLiteral("n"), QStringLiteral("2000"));
    const QCommandLineOption backlogOption(QStringLiteral("backlog"),
                                           QStringLiteral("Entries waiting after an outage."),
                                           QStringLiteral("n"), QStringLiteral("100000"));
    const QCommandLineOption rowsOption(QStringLiteral("rows"),
                                        QStringLiteral("Entries on the server for the window."),
                                        QStringLiteral("n"), QStringLiteral("1000000"));
    const QCommandLineOption pairsOption(QStringLiteral("pairs"),
                                         QStringLiteral("Read/write pairs per batch."),
                                         QStringLiteral("n"), QStringLiteral("20"));
    const QCommandLineOption runsOption(QStringLiteral("runs"),
                                        QStringLiteral("Batches of each kind."),
                                        QStringLiteral("n"), QStringLiteral("3"));
    parser.addOptions({serverOption, writerOption, txsimOption, processesOption, perProcessOption,
                       backlogOption, rowsOption, pairsOption, runsOption});
    parser.process(app);
    // A child started by part 1 leaves here. This must stay ahead of the parts below, or each
    // writer would start writers of its own, and ahead of the server check, as the child gets its
    // URI through --writer.
    if (parser.isSet(writerOption))
        return writer(parser.value(writerOption), parser.value(perProcessOption).toInt());
    const QString server = parser.value(serverOption);
    if (!HistoryLocation::isServerText(server)) {
        std::fprintf(stderr, "bench_historyserver: --server URI (or TXSETUP_TEST_POSTGRES)\n");
        // Exit code 2 means that no usable server was named; 1 means that a part failed.
        return 2;
    }
    // Holds the journal databases of parts 1, 2 and 4. It is declared outside the parts so that it
    // outlives them, and removes its files when main() ends.
    QTemporaryDir dir;
    QtClock clock;
    bool good = true;

    // 1. Processes of one bench at once.
    {
        Scratch db(server, QStringLiteral("writers"));
        if (db.uri.isEmpty())
            return 1;
        {
            HistoryStore made(db.uri); // the tables, before the race
            good = made.open() && good;
        }
        // Text that is not a number converts to 0, so the lower bound turns it, and zero or a
        // negative number, into 1.
        const int processes = std::max(1, parser.value(processesOption).toInt());
        const int perProcess = std::max(1, parser.value(perProcessOption).toInt());
        QElapsedTimer t;
        // Starting the processes is part of the measured time; the counts and the chain check
        // further down are not.
        t.start();
        std::vector<std::unique_ptr<QProcess>> writers;
        for (int i = 0; i < processes; ++i) {
            auto p = std::make_unique<QProcess>();
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            // Each writer gets a journal file of its own, so that the processes share only the
            // server and not a local SQLite file.
            env.insert(QStringLiteral("TXSETUP_HISTORY_JOURNAL"),
                       dir.filePath(QStringLiteral("writer-%1.sqlite").arg(i)));
            p->setProcessEnvironment(env);
            // The writers' error messages go straight to this program's own error output.
            p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
            p->start(QCoreApplication::applicationFilePath(),
                     {QStringLiteral("--writer"), db.uri, QStringLiteral("--per-process"),
                      QString::number(perProcess)});
            writers.push_back(std::move(p));
        }
        // The processes run side by side, so waiting for them in turn costs no more than the
        // slowest one. Each wait is limited to ten minutes, and it stands first in the && so that
        // every process is waited for even after one has failed.
        for (auto &p : writers)
            good = clock.waitFor([&] { return p->state() == QProcess::NotRunning; },
                                 Clock::ms(600000)) &&
                   p->exitCode() == 0 && good;
        const double wall = t.nsecsElapsed() / 1e9;
        const qint64 rows = Admin(db.uri).value(QStringLiteral("SELECT count(*) FROM changes"));
        const qint64 distinct =
            Admin(db.uri).value(QStringLiteral("SELECT count(DISTINCT uuid) FROM changes"));
        qint64 checked = 0;
        const bool intact = chainsIntact(db.uri, checked);
        std::printf("%d processes x %d entries of one bench: %.2f s, %.0f entries/s;"
                    " %lld on the server (%lld distinct), chain %s\n",
                    processes, perProcess, wall, processes * perProcess / wall,
                    static_cast<long long>(rows), static_cast<long long>(distinct),
                    intact ? "intact" : "BROKEN");
        // With the defaults 16 x 2000 = 32000 rows are expected. The row count alone would miss
        // one entry lost and another stored twice; the distinct count would then be 31999.
        good = good && intact && rows == qint64(processes) * perProcess && distinct == rows;
    }

    // 2. The backlog after an outage.
    {
        Scratch db(server, QStringLiteral("backlog"));
        if (db.uri.isEmpty())
            return 1;
        const int backlog = std::max(1, parser.value(backlogOption).toInt());
        HistoryStore local(dir.filePath(QStringLiteral("backlog-journal.sqlite")));
        good = local.open() && good;
        {
            // Uses the connection that local.open() has just made, so the open must come first. A
            // single transaction spares SQLite a commit for each insert, and it has to be
            // committed before the forwarder looks for waiting entries.
            QSqlDatabase l = QSqlDatabase::database(local.connectionName());
            l.transaction();
            QSqlQuery q(l);
            q.prepare(QStringLiteral("INSERT INTO changes (utc_ms, user, port, unit_id, command,"
                                     " reply, ok, outcome, uuid, bench) VALUES (?, 'tech', '1', ?,"
                                     " ?, 'OK', 1, 'ok', ?, 'bench-1')"));
            for (int i = 0; i < backlog; ++i) {
                const ChangeEntry e = benchEntry(QStringLiteral("bench-1"), i);
                // Values are bound by position, so these four calls must keep the order of the
                // question marks: time, unit, command, UUID.
                q.addBindValue(e.utcMs);
                q.addBindValue(e.unitId);
                q.addBindValue(e.command);
                q.addBindValue(e.uuid);
                good = q.exec() && good;
            }
            good = l.commit() && good;
        }
        HistoryForwarder forwarder(local, db.uri);
        QElapsedTimer t;
        t.start();
        const HistoryForwarder::Outcome o = forwarder.send();
        const double wall = t.nsecsElapsed() / 1e9;
        const qint64 rows = Admin(db.uri).value(QStringLiteral("SELECT count(*) FROM changes"));
        std::printf("%d entries waiting after an outage sent in %.2f s, %.0f entries/s;"
                    " %lld on the server, %lld left waiting %s\n",
                    backlog, wall, backlog / wall, static_cast<long long>(rows),
                    static_cast<long long>(o.waiting), qPrintable(o.error));
        // A single send() has to empty the whole backlog; entries left waiting fail the part.
        good = good && rows == backlog && o.waiting == 0;
    }

    // 3. The window's first page on a long history.
    {
        Scratch db(server, QStringLiteral("rows"));
        if (db.uri.isEmpty())
            return 1;
        const int rows = std::max(1, parser.value(rowsOption).toInt());
        HistoryStore store(db.uri, HistoryStore::Mode::Write);
        good = store.open() && good;
        // Entries lie one second apart and end about now: a million of them reach back some eleven
        // and a half days.
        const qint64 start = QDateTime::currentMSecsSinceEpoch() - qint64(rows) * 1000;
        QElapsedTimer fill;
        fill.start();
        // The server makes the rows itself, which spares sending a million inserts. The doubled
        // percent signs become SQL's modulo sign before arg() fills in %1 and %2. The series
        // includes both ends, hence rows - 1. The user column is quoted because the word is
        // reserved in PostgreSQL.
        good = Admin(db.uri).exec(
                   QStringLiteral(
                       "INSERT INTO changes (utc_ms, \"user\", port, unit_id, command, reply, ok,"
                       " outcome, uuid, bench, site) SELECT %1 + i * 1000, 'tech' || (i %% 7),"
                       " '1', (10000000 + i %% 200)::text, '!SE 04 ' || i, 'OK', 1, 'ok',"
                       " md5(i::text), 'bench-' || (i %% 16), 'site-' || (i %% 3)"
                       " FROM generate_series(0, %2) AS i")
                       .replace(QLatin1String("%%"), QLatin1String("%"))
                       .arg(start)
                       .arg(rows - 1)) &&
               Admin(db.uri).exec(QStringLiteral("ANALYZE changes")) && good;
        std::printf("%d entries on the server made in %.1f s\n", rows, fill.nsecsElapsed() / 1e9);
        HistoryStore reader(db.uri, HistoryStore::Mode::Read);
        good = reader.open() && good;
        // Each of the five runs uses a new model, so no rows carry over from the run before. After
        // sorting, index 5 / 2 = 2 is the median, which keeps one slow first run from setting the
        // figure. The query is taken by value, so the limit does not reach the caller's copy.
        const auto firstPage = [&](ChangeQuery query) {
            query.limit = HistoryWindow::ServerRows;
            std::vector<double> times;
            int shown = 0;
            for (int run = 0; run < 5; ++run) {
                HistoryModel model;
                QElapsedTimer t;
                t.start();
                model.select(reader.connectionName(), query);
                shown = model.rowCount();
                times.push_back(t.nsecsElapsed() / 1e6);
            }
            std::sort(times.begin(), times.end());
            return std::make_pair(times[times.size() / 2], shown);
        };
        const auto all = firstPage({});
        ChangeQuery unitDayQuery;
        // One entry in 200 has this unit. With a million rows the day starts at entry 500000, and
        // its 86400 seconds hold 432 matches, the first being 500042. A small --rows can leave
        // none: 100 rows put only entries 50 to 99 in the range, and the part fails.
        unitDayQuery.unitId = QStringLiteral("10000042");
        unitDayQuery.fromMs = start + qint64(rows / 2) * 1000;
        unitDayQuery.toMs = unitDayQuery.fromMs + 86400000;
        const auto unitDay = firstPage(unitDayQuery);
        ChangeQuery whoQuery;
        // The three values repeat every 3, 16 and 7 entries, which share no factor, so one entry
        // in 336 has them all; the first is 199. Fewer than 200 rows therefore give no match and
        // fail the check below.
        whoQuery.site = QStringLiteral("site-1");
        whoQuery.bench = QStringLiteral("bench-7");
        whoQuery.user = QStringLiteral("tech3");
        const auto who = firstPage(whoQuery);
        ChangeQuery userQuery;
        userQuery.user = QStringLiteral("tech3");
        // Only the start is set, so about one in seven of the newer half matches, a far larger set
        // than the unit's day.
        userQuery.fromMs = unitDayQuery.fromMs;
        const auto userSince = firstPage(userQuery);
        std::printf("  the window's rows (median of 5; target < 100 ms): everything %.1f ms (%d"
                    " rows); a unit and a day %.1f ms (%d); a site, a bench and a user %.1f ms"
                    " (%d); a user since a day %.1f ms (%d)\n",
                    all.first, all.second, unitDay.first, unitDay.second, who.first, who.second,
                    userSince.first, userSince.second);
        // The times do not touch the exit code; a missed target shows only in the printed figures.
        good = good && all.second > 0 && unitDay.second > 0 && who.second > 0;
    }

    // 4. The log's cost on the wire, the server configured.
    {
        Scratch db(server, QStringLiteral("wire"));
        if (db.uri.isEmpty())
            return 1;
        // Set in this process before the first ChangeLog is made, and pointing into the temporary
        // directory like the writers' journals.
        qputenv("TXSETUP_HISTORY_JOURNAL",
                dir.filePath(QStringLiteral("wire-journal.sqlite")).toUtf8());
        QProcess txsim;
        const QByteArray device = bench::startTxsim(txsim, clock, parser.value(txsimOption), {});
        bench::Host host(clock);
        if (device.isEmpty() || !host.open(device))
            return 1;
        HistoryStore store(db.uri, HistoryStore::Mode::Read);
        const int pairs = std::max(1, parser.value(pairsOption).toInt());
        // At least one run is needed, as the medians below index into the lists.
        const int runs = std::max(1, parser.value(runsOption).toInt());
        std::vector<double> without, with;
        for (int run = 0; run < runs; ++run) {
            without.push_back(runBatch(host, clock, pairs, good));
            // The log lives only to the end of this loop pass, so the next batch without it really
            // runs without. Taking turns spreads any slow drift of the machine over both kinds.
            ChangeLog log(clock, host.transport, host.prompts, host.utils, store);
            with.push_back(runBatch(host, clock, pairs, good));
            // The flush is outside the measured batch, which should show only what the log costs
            // the line. It also leaves no entries to be sent during the next batch without the
            // log.
            good = log.flush() && log.sink().waitingForServer() == 0 && good;
        }
        std::sort(without.begin(), without.end());
        std::sort(with.begin(), with.end());
        // For an even number of runs this takes the upper of the two middle times: of four, the
        // third smallest.
        const double a = without[without.size() / 2], b = with[with.size() / 2];
        std::printf(
            "batch of %d read/write pairs on %s, the history on the server (median of %d):\n"
            "  without the log %.4f s, with the log %.4f s, ratio %.4f (target <= 1.01);"
            " %lld entries on the server\n",
            pairs, device.constData(), runs, a, b, b / a,
            static_cast<long long>(
                Admin(db.uri).value(QStringLiteral("SELECT count(*) FROM changes"))));
        host.MSComm1.close();
        bench::stopTxsim(txsim, clock);
    }
    return good ? 0 : 1;
}
