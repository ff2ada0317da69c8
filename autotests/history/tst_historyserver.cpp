// The history on a PostgreSQL server beside the file: the location a URI
// names, the same entries on both back ends, offline first (the server
// stopped in the middle of a load), several processes of a bench at once,
// the migration from version 2, the append-only tables and history verify,
// and a password never kept.
#include "cli/clihistory.h"
#include "cli/clioptions.h"
#include "history/historylocation.h"
#include "history/historystore.h"
#include "history/localhistory.h"
#include "historybackends.h"
#include "platform/qtclock.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QScopeGuard>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>
#include <vector>

namespace {

// What one run left behind, be it a txsetup-cli process or a call of CliHistory in this process.
// The code stays -1 when endOf() sees a process crash or run out of time.
struct CliResult
{
    int code = -1;
    QByteArray out;
    QByteArray err;
};

// Runs a history command inside the test process, so it sees this process's environment and not
// one made by environment(). Messages arrive as lines without an end, which is added here.
CliResult runHistory(const QStringList &arguments, const QString &location)
{
    CliResult r;
    const CliHistory::Output output{[&](const QByteArray &b) { r.out += b; },
                                    [&](const QString &l) { r.err += l.toUtf8() + '\n'; }};
    r.code = CliHistory::run(arguments, location, output);
    return r;
}

// A failed export gives an empty array, the same as an empty history, so a test has to check the
// number of rows as well.
QJsonArray exported(const QString &location)
{
    const CliResult r = runHistory({"history", "export", "--format", "json"}, location);
    return r.code == Cli::Done ? QJsonDocument::fromJson(r.out).array() : QJsonArray();
}

// What a command did, without when and where.
QStringList commandsOf(const QJsonArray &rows)
{
    QStringList out;
    for (const QJsonValue &v : rows) {
        const QJsonObject o = v.toObject();
        // Only the fields that two runs of the same command share. The uuid and the time differ
        // from run to run and would make each comparison fail.
        out << QStringList{o.value("command").toString(), o.value("reply").toString(),
                           o.value("outcome").toString(), o.value("unit_id").toString(),
                           o.value("before").toString()}
                   .join(QLatin1Char('|'));
    }
    return out;
}

// Rows without a uuid all count as one empty text, so two of them already make the result smaller
// than the number of rows.
int distinctUuids(const QJsonArray &rows)
{
    QSet<QString> ids;
    for (const QJsonValue &v : rows)
        ids.insert(v.toObject().value("uuid").toString());
    return int(ids.size());
}

// Both the exit code and the flag in the JSON must say so; a verification that could not run
// counts as not intact.
bool intact(const QString &location)
{
    const CliResult r = runHistory({"history", "verify", "--json"}, location);
    return r.code == Cli::Done && QJsonDocument::fromJson(r.out).object().value("intact").toBool();
}

// The entries differ only in their command. They share one bench, so that several of them join the
// same hash chain, and the uuid is left unset.
ChangeEntry entry(const QString &command)
{
    ChangeEntry e;
    e.utcMs = 1700000000000;
    e.user = QStringLiteral("tech");
    e.port = QStringLiteral("1");
    e.unitId = QStringLiteral("00001234");
    e.command = command;
    e.reply = QStringLiteral("OK");
    e.outcome = ChangeEntry::Outcome::Ok;
    e.bench = QStringLiteral("bench-a");
    return e;
}

// Splits a fixture into statements to run one by one. A statement ends at a semicolon followed by
// a line break, so a fixture must not have a semicolon at the end of a line inside a statement, as
// a trigger's body might.
QStringList statementsOf(const QString &fixture)
{
    QFile f(QStringLiteral(TX_HISTORY_FIXTURES "/") + fixture);
    // An unreadable fixture gives no statements; the caller checks for that, or the migration
    // would start from an empty database.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QStringList out;
    for (QString s : QString::fromUtf8(f.readAll()).split(QStringLiteral(";\n"))) {
        QStringList lines = s.split(QLatin1Char('\n'));
        // Only lines that begin with "--" are dropped; a comment further along a line stays in the
        // statement.
        lines.removeIf([](const QString &l) { return l.startsWith(QLatin1String("--")); });
        s = lines.join(QLatin1Char('\n')).trimmed();
        if (!s.isEmpty())
            out << s;
    }
    return out;
}

// Whether any file under the folder holds the text.
QString fileHolding(const QString &folder, const QByteArray &text)
{
    // Subfolders are searched too, because environment() puts the data and config folders of the
    // processes below the one searched.
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile f(path);
        if (f.open(QIODevice::ReadOnly) && f.readAll().contains(text))
            return path;
    }
    return {};
}

} // namespace

// init() gives each test, and each data row, a new folder, and location() puts the file or the
// server database of the back end into the members. environment() points child processes at these,
// and cleanup() drops both.
class TestHistoryServer : public QObject
{
    Q_OBJECT

    QtClock m_clock;
    QTemporaryDir m_shared; // what every test reads: a data file of the simulated instrument
    // Written once by initTestCase() and then only read, so the loads of all tests start from the
    // same file.
    QString m_unitFile;
    // Replaced by init() before each test; paths taken from it must not be kept from one test to
    // the next.
    std::unique_ptr<QTemporaryDir> m_dir;
    // Null until location() is asked for the server back end, so check it before asking for its
    // error.
    std::unique_ptr<TestServerDatabase> m_server;

    // The history of a back end for this test: a file, or a database of its
    // own on the test server. Named without ".sqlite", so a simulated
    // instrument's history is this very file.
    QString location(const QString &backEnd)
    {
        if (backEnd == QLatin1String("sqlite"))
            return m_dir->filePath(QStringLiteral("history"));
        // Empty text tells the caller that there is no server to use; it is also what the tests
        // look for when the database could not be made.
        if (testServerUri().isEmpty())
            return {};
        // Replaces the database of an earlier call, so a test should ask for the server location
        // once and keep the result.
        m_server = std::make_unique<TestServerDatabase>();
        return m_server->uri();
    }

    // The environment for one txsetup-cli process. Processes that share a folder but need a
    // journal each must pass its path; without one they all use the same journal.sqlite.
    QProcessEnvironment environment(const QString &location, const QString &journal = {})
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TXSETUP_HISTORY"), location);
        env.insert(QStringLiteral("TXSETUP_HISTORY_JOURNAL"),
                   journal.isEmpty() ? m_dir->filePath(QStringLiteral("journal.sqlite")) : journal);
        // Keeps the processes out of the data and settings of the user who runs the tests.
        env.insert(QStringLiteral("XDG_DATA_HOME"), m_dir->filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir->filePath(QStringLiteral("config")));
        return env;
    }

    // Returns at once, while the process may still be starting. The caller must hold on to the
    // pointer: destroying a QProcess kills the process it runs.
    std::unique_ptr<QProcess> startCli(const QStringList &arguments, const QProcessEnvironment &env)
    {
        auto p = std::make_unique<QProcess>();
        p->setProcessEnvironment(env);
        p->start(QStringLiteral(TXSETUP_CLI_PATH), arguments);
        return p;
    }

    // Waits for a process from startCli() and collects what it left. Call it once for each
    // process, since reading the output also empties it.
    CliResult endOf(QProcess &p)
    {
        CliResult r;
        // After 120 s, or after a crash, the code stays at -1, and what was written so far is
        // still returned for the failure message.
        if (m_clock.waitFor([&] { return p.state() == QProcess::NotRunning; }, Clock::ms(120000)) &&
            p.exitStatus() == QProcess::NormalExit)
            r.code = p.exitCode();
        r.out = p.readAllStandardOutput();
        r.err = p.readAllStandardError();
        return r;
    }

    CliResult cli(const QStringList &arguments, const QProcessEnvironment &env)
    {
        auto p = startCli(arguments, env);
        return endOf(*p);
    }

    // A data file of the simulated instrument to load.
    QString unitFile(const QProcessEnvironment &) { return m_unitFile; }

    // Waits until the condition holds, looking again on a short tick (what
    // it looks at, a server or a file, sends no event of its own).
    bool waitFor(const std::function<bool()> &condition, int timeoutMs)
    {
        // Nothing is connected to the timer: its events alone wake the wait every 20 ms, so that
        // the condition is evaluated again.
        QTimer tick;
        tick.start(20);
        return m_clock.waitFor(condition, Clock::ms(timeoutMs));
    }

private slots:
    // Runs once, before the first init(), and therefore has to make a folder of its own.
    void initTestCase()
    {
        QVERIFY(m_shared.isValid());
        m_dir = std::make_unique<QTemporaryDir>();
        m_unitFile = m_shared.filePath(QStringLiteral("unit.txt"));
        // The history of this run lies in a folder that the first init() throws away, so none of
        // its entries turns up in a test.
        const CliResult r = cli({"--simulate", "save", m_unitFile},
                                environment(m_dir->filePath(QStringLiteral("history"))));
        QVERIFY2(r.code == Cli::Done, r.err.constData());
    }
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
    }
    void cleanup()
    {
        // QtTest calls cleanup() after a failed or skipped test too, so the next one starts
        // without this database and folder.
        m_server.reset();
        m_dir.reset();
    }

    void parsesLocations_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("server");
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("database");
        QTest::addColumn<QString>("options");
        // The timeout added when the URI names none. The last row has its own, 2, which takes the
        // place of this 5.
        const QString timeout = QStringLiteral("connect_timeout='5'");
        // The columns after "server" are not looked at for a file: the test ends once the path has
        // been compared.
        QTest::newRow("file") << "/var/lib/txsetup/history.sqlite" << false << "" << -1 << ""
                              << ""
                              << "";
        QTest::newRow("host, port")
            << "postgresql://bench@db.plant:5433/txsetup" << true << "db.plant" << 5433 << "bench"
            << "txsetup" << timeout;
        // A missing port is -1 and a missing user an empty text, rather than some default put in
        // by the parser.
        QTest::newRow("postgres://, no user")
            << "postgres://db.plant/txsetup" << true << "db.plant" << -1 << ""
            << "txsetup" << timeout;
        // With no host before the slash, the one from the query is used; libpq takes a host that
        // begins with a slash for a socket folder.
        QTest::newRow("socket folder") << "postgresql://bench@/txsetup?host=/run/postgresql" << true
                                       << "/run/postgresql" << -1 << "bench"
                                       << "txsetup" << timeout;
        // Decoding must come after the URI is taken apart: "b%40nch" is the user "b@nch", and its
        // "@" must not be taken for the end of the user info.
        QTest::newRow("percent-decoded") << "postgresql://b%40nch@/tx%20setup?host=%2Ftmp%2Fpg%20s"
                                         << true << "/tmp/pg s" << -1 << "b@nch"
                                         << "tx setup" << timeout;
        // The brackets only keep the address apart from the port and are not part of the host.
        QTest::newRow("IPv6") << "postgresql://[::1]:5432/txsetup" << true << "::1" << 5432 << ""
                              << "txsetup" << timeout;
        // Each value is put in single quotes and a quote inside it gets a backslash, so "it's"
        // becomes 'it\'s'. Semicolons join the options, in the order of the URI.
        QTest::newRow("options quoted")
            << "postgresql://db/txsetup?sslmode=verify-full&application_name=it's&connect_timeout=2"
            << true << "db" << -1 << ""
            << "txsetup"
            << "sslmode='verify-full';application_name='it\\'s';connect_timeout='2'";
    }
    void parsesLocations()
    {
        QFETCH(QString, text);
        QFETCH(bool, server);
        QFETCH(QString, host);
        QFETCH(int, port);
        QFETCH(QString, user);
        QFETCH(QString, database);
        QFETCH(QString, options);
        QString error;
        const std::optional<HistoryLocation> l = HistoryLocation::parse(text, "TEST", &error);
        QVERIFY2(l, qPrintable(error));
        QCOMPARE(l->isServer(), server);
        if (!server) {
            QCOMPARE(l->path, text);
            return;
        }
        QCOMPARE(l->host, host);
        QCOMPARE(l->port, port);
        QCOMPARE(l->user, user);
        QCOMPARE(l->database, database);
        QCOMPARE(l->connectOptions, options);
    }

    void refusesLocations_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("why");
        QTest::newRow("password in user info") << "postgresql://bench:s3cret@db/txsetup"
                                               << "holds a password";
        QTest::newRow("password key") << "postgresql://db/txsetup?password=s3cret"
                                      << "holds a password";
        QTest::newRow("no database") << "postgresql://db"
                                     << "names no database";
        // Ports end at 65535.
        QTest::newRow("port") << "postgresql://db:99999/txsetup"
                              << "port";
        QTest::newRow("unknown key") << "postgresql://db/txsetup?service=x"
                                     << "\"service\"";
        // The semicolon separates the connect options, so one inside a value could be read as the
        // start of another option.
        QTest::newRow("';' in a value")
            << "postgresql://db/txsetup?application_name=a;sslmode=disable"
            << "';'";
        // libpq itself would accept a list of hosts; a history location must name a single one.
        QTest::newRow("two hosts") << "postgresql://a,b/txsetup"
                                   << "more than one host";
    }
    void refusesLocations()
    {
        QFETCH(QString, text);
        QFETCH(QString, why);
        QString error;
        // The second argument says where the text came from. The message has to repeat it, as
        // checked below, so that the user knows which setting to correct.
        QVERIFY(!HistoryLocation::parse(text, QStringLiteral("the setting Config/HistoryDatabase"),
                                        &error));
        QVERIFY2(error.contains(why), qPrintable(error));
        QVERIFY2(error.contains(QLatin1String("Config/HistoryDatabase")), qPrintable(error));
        // The message may name the problem but not quote the URI with the password in it.
        QVERIFY2(!error.contains(QLatin1String("s3cret")), qPrintable(error));
        // The store says the same and writes nowhere.
        HistoryStore store(text);
        // A store given a refused location is still created; the refusal shows when it is used, as
        // a failed append with its reason in lastError().
        QVERIFY(!store.append(entry(QStringLiteral("!SE 12 5"))));
        QVERIFY(!store.lastError().contains(QLatin1String("s3cret")));
    }

    // The same commands give the same entries on both back ends, on the
    // server before txsetup-cli ends, each chain intact.
    void sameEntriesOnBothBackEnds()
    {
        REQUIRE_TEST_SERVER();
        QStringList seen[2];
        int i = 0;
        // SQLite comes first, so seen[0] is the file's list and seen[1] the server's.
        for (const QString &backEnd : {QStringLiteral("sqlite"), QStringLiteral("postgresql")}) {
            const QString at = location(backEnd);
            QVERIFY2(!at.isEmpty(), qPrintable(m_server ? m_server->error() : QString()));
            const QProcessEnvironment env =
                environment(at, m_dir->filePath(backEnd + QStringLiteral("-journal.sqlite")));
            const QString file = unitFile(env);
            const CliResult r = cli({"--simulate", "load", file}, env);
            QVERIFY2(r.code == Cli::Done, r.err.constData());
            QVERIFY2(!r.err.contains("wait for the history server"), r.err.constData());
            const QJsonArray rows = exported(at);
            QVERIFY(!rows.isEmpty());
            QCOMPARE(distinctUuids(rows), rows.size());
            QVERIFY(intact(at));
            seen[i++] = commandsOf(rows);
        }
        // Compares order as well as content, since both are lists.
        QCOMPARE(seen[1], seen[0]);
    }

    // The server stops while a load runs: the bench goes on, what it did is
    // journalled and sent once the server is back, once, in one chain.
    void serverStoppedDuringALoad()
    {
        QTemporaryDir serverDir; // a server of this test's own, to stop
        QVERIFY(serverDir.isValid());
        const QString script = QStringLiteral(TX_PG_SERVER_SCRIPT);
        // Runs the server script with an action on this test's folder and waits for it. When asked
        // for, the URI is read from what the script prints.
        const auto server = [&](const QString &action, QString *uri = nullptr) {
            QProcess p;
            p.start(QStringLiteral("sh"), {script, action, serverDir.path()});
            const bool ended = m_clock.waitFor([&] { return p.state() == QProcess::NotRunning; },
                                               Clock::ms(120000)) &&
                               p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
            if (uri)
                *uri = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
            if (!ended)
                qWarning("%s", p.readAllStandardError().constData());
            return ended;
        };
        QString uri;
        QVERIFY2(server(QStringLiteral("start"), &uri),
                 "tools/pg-test-server.sh could not start a PostgreSQL server (apt-get install "
                 "postgresql)");
        // Stops the server when a check fails halfway as well. Declared after serverDir, so it
        // runs while the folder still exists.
        const auto stopServer = qScopeGuard([&] { server(QStringLiteral("stop")); });
        const QProcessEnvironment env = environment(uri);
        const QString file = unitFile(env);
        const QString journal = env.value(QStringLiteral("TXSETUP_HISTORY_JOURNAL"));

        // Opens a connection for each look and closes it again, so none of the test's own counting
        // is in the way when the server stops.
        const auto onServer = [&] {
            AdminDb admin(uri);
            return admin.value(QStringLiteral("SELECT count(*) FROM changes")).toInt();
        };
        // A reader open across the outage (the window's) reads again after it.
        HistoryStore reader(uri, HistoryStore::Mode::Read);
        auto load = startCli({"--simulate", "load", file}, env);
        // Stops waiting when two entries are on the server, or when the load has ended, which
        // would otherwise cost the full 120 s. The check of the state below tells the two apart.
        QVERIFY(waitFor([&] { return onServer() >= 2 || load->state() == QProcess::NotRunning; },
                        120000));
        // This first read also makes the reader connect, so that the outage really breaks a
        // connection it has in use.
        QVERIFY2(!reader.entries().isEmpty(), qPrintable(reader.lastError()));
        // A load already finished would not meet the outage, and the rest would prove nothing
        // about it.
        QVERIFY2(load->state() != QProcess::NotRunning, "the load ended before the server stopped");
        QVERIFY(server(QStringLiteral("stop")));
        const CliResult loaded = endOf(*load);
        // Losing the history server must not fail the load itself; it only leaves a message that
        // entries are waiting.
        QVERIFY2(loaded.code == Cli::Done, loaded.err.constData());
        QVERIFY2(loaded.err.contains("wait for the history server"), loaded.err.constData());

        // An explicit sync has no other job, so here an unreachable server is an error with an
        // exit code of its own.
        const CliResult unreached = cli({"history", "sync"}, env);
        QCOMPARE(unreached.code, CliHistory::ServerNotReached);
        QVERIFY(unreached.err.contains("wait for the history server"));

        // The URI is not read again: the script must bring the server back at the same address,
        // with the data it had.
        QVERIFY(server(QStringLiteral("start")));
        const CliResult synced = cli({"history", "sync"}, env);
        QVERIFY2(synced.code == Cli::Done, synced.err.constData());
        QCOMPARE(cli({"history", "sync"}, env).code, int(Cli::Done)); // nothing left, nothing twice
        // The same reader object as before the outage: more than two entries mean that it has
        // connected again and sees the ones sent later.
        QVERIFY2(reader.entries().size() > 2, qPrintable(reader.lastError()));

        const QJsonArray rows = exported(uri);
        // The journal is an SQLite file with a "changes" table of its own, so the two histories
        // can be counted and exported the same way.
        AdminDb local(journal);
        QCOMPARE(rows.size(), local.value(QStringLiteral("SELECT count(*) FROM changes")).toInt());
        QCOMPARE(distinctUuids(rows), rows.size());
        QVERIFY(intact(uri));
        // Compared in order: entries sent late must not end up behind or before others on the
        // server.
        QCOMPARE(commandsOf(rows), commandsOf(exported(journal)));
    }

    // Through the program's sink: an entry and a calibration record reach
    // the server once, also when everything is sent again (the journal's
    // note of how far it got lost), and a reply with a NUL in it (a garbled
    // line) holds up nothing.
    void recordsAndOddRepliesReachTheServerOnce()
    {
        REQUIRE_TEST_SERVER();
        const QString at = location(QStringLiteral("postgresql"));
        QVERIFY2(!at.isEmpty(), qPrintable(m_server->error()));
        const QString journal = m_dir->filePath(QStringLiteral("journal.sqlite"));
        // LocalHistory runs in this process, so the journal's path has to be set in the test's own
        // environment; the guard takes it out again however the test ends.
        qputenv("TXSETUP_HISTORY_JOURNAL", journal.toUtf8());
        const auto restore = qScopeGuard([] { qunsetenv("TXSETUP_HISTORY_JOURNAL"); });
        {
            // The block ends the life of the history before the journal is opened a second time
            // below.
            LocalHistory history(at);
            ChangeEntry garbled = entry(QStringLiteral("!SE 40 00002"));
            // PostgreSQL cannot store a NUL in a text. The character must be replaced, by U+FFFD
            // as checked below, or this entry would be refused and block those after it.
            garbled.reply = QStringLiteral("O") + QChar(0) + QStringLiteral("K");
            history.complete(history.begin(garbled, 0), garbled);
            CalibrationRecord record;
            record.operation = QStringLiteral("Gain tweak");
            record.values << CalibrationRecord::Value{40, QStringLiteral("1"), QStringLiteral("2")};
            // The key ties the later reading and the closing to this record while it is still
            // open.
            const qint64 key = history.openRecord(record);
            history.addReading(key,
                               {1, QStringLiteral("meter"), QStringLiteral("+4.0E-3"), {}, {}});
            // The same reading that was added by key above is in the finished record again; the
            // server must end up with one, not two.
            record.readings << CalibrationRecord::Reading{
                1, QStringLiteral("meter"), QStringLiteral("+4.0E-3"), {}, {}};
            history.closeRecord(key, record);
            QVERIFY(history.flush());
            // Nothing may be left to send after the flush; without it entries could still be on
            // their way.
            QCOMPARE(history.waitingForServer(), 0);
            QVERIFY2(history.serverError().isEmpty(), qPrintable(history.serverError()));
            history.close();
        }
        {
            AdminDb local(journal);
            // With this table empty, the next sync sends everything from the start, and the server
            // has to recognise what it already holds.
            QCOMPARE(local.exec(QStringLiteral("DELETE FROM server_outbox")), QString());
        }
        QCOMPARE(runHistory({"history", "sync"}, at).code, int(Cli::Done));
        HistoryStore server(at, HistoryStore::Mode::Read);
        const QList<ChangeEntry> entries = server.entries();
        // Still one entry and, below, one record with one value and one reading, although all were
        // sent twice.
        QCOMPARE(entries.size(), 1);
        QCOMPARE(entries.at(0).reply, QStringLiteral("O\uFFFDK"));
        const QList<CalibrationRecord> records = server.records();
        QCOMPARE(records.size(), 1);
        QCOMPARE(records.at(0).values.size(), 1);
        QCOMPARE(records.at(0).readings.size(), 1);
        QCOMPARE(records.at(0).readings.at(0).text, QStringLiteral("+4.0E-3"));
        QVERIFY(intact(at));
    }

    // Processes of one bench (each its own journal) meet on the server: each
    // entry once, the bench's chain whole.
    void processesOfOneBenchKeepOneChain()
    {
        REQUIRE_TEST_SERVER();
        const QString at = location(QStringLiteral("postgresql"));
        QVERIFY2(!at.isEmpty(), qPrintable(m_server->error()));
        const QString file = unitFile(environment(at));
        constexpr int Processes = 3;
        std::vector<std::unique_ptr<QProcess>> loads;
        // The processes are started without waiting in between, so that they write at the same
        // time. Separate journals leave the server as the only place where their entries meet.
        for (int i = 0; i < Processes; ++i)
            loads.push_back(startCli(
                {"--simulate", "load", file},
                environment(at, m_dir->filePath(QStringLiteral("journal-%1.sqlite").arg(i)))));
        for (auto &p : loads) {
            const CliResult r = endOf(*p);
            QVERIFY2(r.code == Cli::Done, r.err.constData());
        }
        const QJsonArray rows = exported(at);
        QCOMPARE(distinctUuids(rows), rows.size());
        // Equal loads write equally many entries, so a lost one shows as a remainder: 29 rows
        // instead of 30 would leave 2.
        QCOMPARE(rows.size() % Processes, 0);
        // Zero rows would pass the check for a remainder, so they are ruled out separately.
        QVERIFY(rows.size() > 0);
        QSet<QString> benches;
        for (const QJsonValue &v : rows)
            benches.insert(v.toObject().value("bench").toString());
        // One bench means one chain; with several names the check below would only look at
        // separate, shorter chains.
        QCOMPARE(benches.size(), 1);
        QVERIFY(intact(at));
    }

    void migratesVersion2_data()
    {
        QTest::addColumn<QString>("backEnd");
        QTest::newRow("sqlite") << "sqlite";
        QTest::newRow("postgresql") << "postgresql";
    }
    void migratesVersion2()
    {
        QFETCH(QString, backEnd);
        if (backEnd == QLatin1String("postgresql"))
            REQUIRE_TEST_SERVER();
        const QString at = location(backEnd);
        QVERIFY(!at.isEmpty());
        {
            // Builds the old tables from the fixture before any HistoryStore sees the database,
            // and closes the connection at the end of the block.
            AdminDb admin(at);
            const QStringList statements =
                statementsOf(QStringLiteral("history-v2-%1.sql").arg(backEnd));
            QVERIFY(!statements.isEmpty());
            for (const QString &sql : statements)
                QCOMPARE(admin.exec(sql), QString());
        }
        HistoryStore store(at);
        // Using the store is what brings the schema up to date; there is no separate step to call.
        QVERIFY2(store.append(entry(QStringLiteral("!SE 12 6"))), qPrintable(store.lastError()));
        QCOMPARE(store.schemaVersion(), HistoryStore::SchemaVersion);
        CalibrationRecord record;
        record.startedMs = 1700000002000;
        record.operation = QStringLiteral("Output calibration");
        record.values << CalibrationRecord::Value{12, QStringLiteral("5"), QStringLiteral("6")};
        // append() writes the new id back into the record, which the lookups below use.
        QVERIFY2(store.append(record), qPrintable(store.lastError()));
        // Written once also when sent again (a retry whose commit was not seen).
        CalibrationRecord again = record;
        // The copy carries what the first append filled in, so the store can tell that it is the
        // same record and hands back the same id.
        QVERIFY(store.append(again));
        QCOMPARE(again.id, record.id);

        const QList<ChangeEntry> all = store.entries();
        // The newest entry comes first: index 0 is the one just appended, index 1 the one from the
        // fixture.
        QCOMPARE(all.size(), 2);
        QCOMPARE(all.at(1).uuid, QStringLiteral("11111111-2222-3333-4444-555555555555"));
        QVERIFY(!all.at(0).hash.isEmpty());
        const QList<CalibrationRecord> records = store.records();
        QCOMPARE(records.last().values.size(), 1); // the one from version 2, as it was
        QVERIFY(!store.record(record.id)->uuid.isEmpty());
        // The verification must accept the entries from before the migration together with the new
        // one.
        QVERIFY(intact(at));
        AdminDb admin(at);
        // The verification runs' tables came with the migration.
        QCOMPARE(admin.exec(QStringLiteral("SELECT count(*) FROM verification_runs")), QString());
        QCOMPARE(admin.value(QStringLiteral("SELECT max(version) FROM schema_version")).toInt(),
                 HistoryStore::SchemaVersion);
    }

    void refusesNewerSchema_data() { migratesVersion2_data(); }
    void refusesNewerSchema()
    {
        QFETCH(QString, backEnd);
        if (backEnd == QLatin1String("postgresql"))
            REQUIRE_TEST_SERVER();
        const QString at = location(backEnd);
        {
            // Makes a database of the current version with one entry in it, and closes it before
            // the version is raised.
            HistoryStore store(at);
            QVERIFY2(store.append(entry(QStringLiteral("!SE 12 5"))),
                     qPrintable(store.lastError()));
        }
        AdminDb admin(at);
        QCOMPARE(admin.exec(QStringLiteral("UPDATE schema_version SET version = 99")), QString());
        // A new store has to read the version again, and so meets the 99.
        HistoryStore store(at);
        QVERIFY(!store.append(entry(QStringLiteral("!SE 12 6"))));
        QVERIFY2(store.lastError().contains(QLatin1String("newer txsetup")),
                 qPrintable(store.lastError()));
        // The refusal must leave the database alone: still the one entry, and the version not set
        // back.
        QCOMPARE(admin.value(QStringLiteral("SELECT count(*) FROM changes")).toInt(), 1);
        QCOMPARE(admin.value(QStringLiteral("SELECT max(version) FROM schema_version")).toInt(),
                 99);
    }

    // Entries can be neither changed nor removed; one changed or removed
    // behind the triggers (as a superuser could) is found by history verify.
    void verifyFindsTampering_data()
    {
        QTest::addColumn<QString>("backEnd");
        QTest::addColumn<QString>("change");
        for (const char *backEnd : {"sqlite", "postgresql"}) {
            // Entry 2 is the middle one of three, so there is one after it whose link to the chain
            // can break.
            QTest::addRow("%s, edited", backEnd)
                << backEnd << "UPDATE changes SET reply = 'Error' WHERE id = 2";
            QTest::addRow("%s, removed", backEnd) << backEnd << "DELETE FROM changes WHERE id = 2";
        }
    }
    void verifyFindsTampering()
    {
        QFETCH(QString, backEnd);
        QFETCH(QString, change);
        if (backEnd == QLatin1String("postgresql"))
            REQUIRE_TEST_SERVER();
        const QString at = location(backEnd);
        {
            HistoryStore store(at);
            // In a new database these three get the ids 1 to 3, which the changes and the check of
            // brokenId count on.
            for (const char *c : {"!SE 12 5", "!SE 12 6", "!SE 12 7"})
                QVERIFY2(store.append(entry(QString::fromLatin1(c))),
                         qPrintable(store.lastError()));
        }
        AdminDb admin(at);
        // With the triggers in place the statement itself fails, with their message, and the chain
        // stays whole.
        QVERIFY(admin.exec(change).contains(QLatin1String("kept as written")));
        QVERIFY(intact(at));
        const bool server = backEnd == QLatin1String("postgresql");
        // PostgreSQL can switch a trigger off and keep it. SQLite has no statement for that, so
        // there the triggers are dropped.
        QCOMPARE(admin.exec(server
                                ? QStringLiteral("ALTER TABLE changes DISABLE TRIGGER changes_keep")
                                : QStringLiteral("DROP TRIGGER changes_keep")),
                 QString());
        // In SQLite a second trigger guards against deletion; on the server changes_keep stands
        // for both.
        if (!server)
            QCOMPARE(admin.exec(QStringLiteral("DROP TRIGGER changes_no_delete")), QString());
        QCOMPARE(admin.exec(change), QString());
        const CliResult r = runHistory({"history", "verify", "--json"}, at);
        QCOMPARE(r.code, int(Cli::FileProblem));
        const QJsonObject o = QJsonDocument::fromJson(r.out).object();
        QCOMPARE(o.value("intact").toBool(), false);
        // An edited entry no longer fits its own hash, so 2 is reported. A removed one cannot be
        // named: the first entry that does not fit is the next, 3.
        QCOMPARE(o.value("brokenId").toInt(), change.startsWith(QLatin1String("UPDATE")) ? 2 : 3);
    }

    // A bench's role with only the rights the README grants writes entries
    // and records, reads and verifies them, and can neither remove one nor
    // turn the triggers off.
    void benchRoleWithTheReadmeRights()
    {
        REQUIRE_TEST_SERVER();
        const QString at = location(QStringLiteral("postgresql"));
        QVERIFY2(!at.isEmpty(), qPrintable(m_server->error()));
        {
            // The bench's role gets no right to create tables, so they must be there before it
            // connects.
            HistoryStore owner(at); // the tables, made by their owner
            QVERIFY2(owner.open(), qPrintable(owner.lastError()));
        }
        // Roles belong to the whole server and not to one database; the random part keeps runs on
        // the same server apart.
        const QString role =
            QStringLiteral("txbench_%1").arg(QUuid::createUuid().toString(QUuid::Id128).left(12));
        const QString database = HistoryLocation::parse(at, {}, nullptr)->database;
        AdminDb admin(at);
        // The order matters: PostgreSQL refuses to drop a role that still holds rights, and DROP
        // OWNED takes them away first. The guard is declared after admin, so the connection is
        // still open when it runs.
        const auto dropRole = qScopeGuard([&] {
            admin.exec(QStringLiteral("DROP OWNED BY %1").arg(role));
            admin.exec(QStringLiteral("DROP ROLE %1").arg(role));
        });
        // No statement grants UPDATE, and DELETE is granted on reference_register alone. replace()
        // fills in the names because only one statement has a %2, and arg() warns about a missing
        // place.
        for (const QString &sql :
             {QStringLiteral("CREATE ROLE %1 LOGIN"),
              QStringLiteral("GRANT CONNECT ON DATABASE %2 TO %1"),
              QStringLiteral("GRANT USAGE ON SCHEMA public TO %1"),
              QStringLiteral("REVOKE CREATE ON SCHEMA public FROM PUBLIC"),
              QStringLiteral("GRANT SELECT ON schema_version TO %1"),
              QStringLiteral("GRANT SELECT, INSERT ON changes, records, record_values,"
                             " record_readings, certificate_numbers, verification_runs,"
                             " verification_points, verification_references TO %1"),
              QStringLiteral("GRANT SELECT, INSERT, DELETE ON reference_register TO %1")})
            QCOMPARE(admin.exec(QString(sql)
                                    .replace(QLatin1String("%1"), role)
                                    .replace(QLatin1String("%2"), database)),
                     QString());

        QString benchAt = at;
        benchAt.replace(QStringLiteral("://txsetup@"), QStringLiteral("://%1@").arg(role));
        // If the URI named another user, nothing would be replaced and the test would go on as the
        // owner, who has all the rights.
        QVERIFY(benchAt != at);
        {
            // Opening must work for a role that can only read schema_version and cannot create
            // anything.
            HistoryStore bench(benchAt);
            QVERIFY2(bench.append(entry(QStringLiteral("!SE 12 5"))),
                     qPrintable(bench.lastError()));
            CalibrationRecord record;
            record.operation = QStringLiteral("Gain tweak");
            record.values << CalibrationRecord::Value{40, QStringLiteral("1"), QStringLiteral("2")};
            record.readings << CalibrationRecord::Reading{
                1, QStringLiteral("meter"), QStringLiteral("+4.0001E-3"), {}, {}};
            QVERIFY2(bench.append(record), qPrintable(bench.lastError()));
            QCOMPARE(bench.records().size(), 1);
            QCOMPARE(bench.records().at(0).readings.size(), 1);
        }
        // Verifying needs no more than the right to read.
        QVERIFY(intact(benchAt));
        AdminDb asBench(benchAt);
        // Compared with the server's English message, so the test server must not be set to
        // another language.
        QVERIFY(asBench.exec(QStringLiteral("DELETE FROM changes")).contains("permission denied"));
        // Only the owner of a table may switch its triggers off, whatever other rights were
        // granted.
        QVERIFY(asBench.exec(QStringLiteral("ALTER TABLE changes DISABLE TRIGGER changes_keep"))
                    .contains("must be owner"));
    }

    // A password is never taken from the URI, never written to the journal,
    // never shown; one libpq finds itself (PGPASSWORD) stays there.
    void passwordIsNeverKept()
    {
        REQUIRE_TEST_SERVER();
        const QString at = location(QStringLiteral("postgresql"));
        QVERIFY2(!at.isEmpty(), qPrintable(m_server->error()));
        QProcessEnvironment env = environment(at);
        // libpq reads this variable by itself; the value serves as a text to search for in output
        // and files below.
        env.insert(QStringLiteral("PGPASSWORD"), QStringLiteral("pg-s3cret"));
        const CliResult good = cli({"--simulate", "zero"}, env);
        QVERIFY2(good.code == Cli::Done, good.err.constData());

        QString withPassword = at;
        withPassword.replace(QStringLiteral("://txsetup@"),
                             QStringLiteral("://txsetup:uri-s3cret@"));
        // Makes sure the replacement took place; otherwise the next runs would use the plain URI
        // and be accepted.
        QVERIFY(withPassword.contains(QLatin1String("uri-s3cret")));
        env.insert(QStringLiteral("TXSETUP_HISTORY"), withPassword);
        const CliResult refused = cli({"--simulate", "zero"}, env);
        QVERIFY2(refused.code == Cli::Done, refused.err.constData()); // kept, only not sent
        QVERIFY2(refused.err.contains("holds a password"), refused.err.constData());
        const CliResult sync = cli({"history", "sync"}, env);
        // The command itself succeeds above with only a message, whereas a sync that cannot send
        // anything has to report failure.
        QCOMPARE(sync.code, CliHistory::ServerNotReached);
        QVERIFY2(sync.err.contains("holds a password"), sync.err.constData());
        for (const CliResult *r : {&good, &refused, &sync})
            for (const QByteArray &secret : {QByteArray("uri-s3cret"), QByteArray("pg-s3cret")}) {
                QVERIFY2(!r->out.contains(secret), r->out.constData());
                QVERIFY2(!r->err.contains(secret), r->err.constData());
            }
        // Looks through the files of this test's folder, among them the journal and the data and
        // config folders. On a hit the comparison prints the file's path.
        for (const QByteArray &secret : {QByteArray("uri-s3cret"), QByteArray("pg-s3cret")})
            QCOMPARE(fileHolding(m_dir->path(), secret), QString());
        // What the refused server did not get stays in the journal.
        AdminDb admin(at);
        AdminDb local(env.value(QStringLiteral("TXSETUP_HISTORY_JOURNAL")));
        // Both runs wrote to the same journal, but only the first reached the server, so the
        // journal must hold more entries.
        QVERIFY(local.value(QStringLiteral("SELECT count(*) FROM changes")).toInt() >
                admin.value(QStringLiteral("SELECT count(*) FROM changes")).toInt());
    }
};

// An application without a GUI is enough: the tests need an event loop for processes and timers
// but no display.
QTEST_GUILESS_MAIN(TestHistoryServer)
#include "tst_historyserver.moc"
