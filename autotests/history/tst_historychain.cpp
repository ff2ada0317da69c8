// The history's schema versions, the benches' hash chains, append-only
// entries, and txsetup-cli's "history verify" and "history export".
#include "cli/clihistory.h"
#include "cli/clioptions.h"
#include "history/historychain.h"
#include "history/historystore.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A connection of its own to a database file, for what no program of ours
// does: making an earlier version's file, editing entries behind its back.
class RawDb
{
public:
    // Qt keeps connections in one table by name, and adding a name again replaces the earlier
    // connection. The counter gives each object its own: "raw-1", "raw-2" and so on.
    explicit RawDb(const QString &path) : m_name(QStringLiteral("raw-%1").arg(++s_count))
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        db.setDatabaseName(path);
        db.open();
    }
    ~RawDb()
    {
        {
            // The handle lives in a block of its own because removeDatabase needs every handle and
            // query on the connection gone first. The false asks for the connection without
            // opening it again.
            QSqlDatabase db = QSqlDatabase::database(m_name, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(m_name);
    }
    // The error text, empty when the statement went through.
    QString exec(const QString &sql)
    {
        // The query is local, so it is gone when the call returns and cannot hold the connection
        // open in the destructor.
        QSqlQuery q(QSqlDatabase::database(m_name, false));
        return q.exec(sql) ? QString() : q.lastError().text();
    }

private:
    static inline int s_count = 0;
    // Only the name is kept, not a QSqlDatabase: a member handle would still exist when the
    // destructor removes the connection.
    QString m_name;
};

// A complete entry in which tests change only what they are about. The default time is
// 2023-11-14T22:13:20Z. The uuid and both hashes are not set here.
ChangeEntry entry(const QString &bench, const QString &command, qint64 ms = 1700000000000)
{
    ChangeEntry e;
    e.utcMs = ms;
    e.user = QStringLiteral("tech");
    e.port = QStringLiteral("1");
    e.unitId = QStringLiteral("00001234");
    e.firmware = QStringLiteral("E741S01");
    e.command = command;
    e.reply = QStringLiteral("OK");
    e.outcome = ChangeEntry::Outcome::Ok;
    e.bench = bench;
    e.site = QStringLiteral("Leeds");
    return e;
}

// Gives an empty array when the file cannot be opened. Two failed reads would compare equal, so a
// caller has to check that the first hash is not empty.
QByteArray fileHash(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

struct CliResult
{
    int code = -1;
    QByteArray out;
    QString err;
};

// Runs the command in this process and collects what it writes. Both lambdas hold r by reference,
// so they may be called only while run() is working. Output bytes are joined as they come, while
// each error line gets a newline.
CliResult runCli(const QStringList &arguments, const QString &path)
{
    CliResult r;
    const CliHistory::Output output{[&](const QByteArray &b) { r.out += b; },
                                    [&](const QString &l) { r.err += l + QLatin1Char('\n'); }};
    r.code = CliHistory::run(arguments, path, output);
    return r;
}

// The tables of version 1, as the program before the chains left them.
const char *const kVersion1[] = {
    "CREATE TABLE changes (id INTEGER PRIMARY KEY, utc_ms INTEGER NOT NULL, user TEXT, port TEXT,"
    " unit_id TEXT, firmware TEXT, command TEXT NOT NULL, reply TEXT, ok INTEGER NOT NULL,"
    " before TEXT, outcome TEXT)",
    "CREATE TABLE records (id INTEGER PRIMARY KEY, started_ms INTEGER, ended_ms INTEGER,"
    " unit_id TEXT, firmware TEXT, user TEXT, operation TEXT, outcome TEXT)",
    "CREATE TABLE record_values (record_id INTEGER NOT NULL REFERENCES records(id),"
    " parameter INTEGER NOT NULL, as_found TEXT, as_left TEXT)",
    "CREATE TABLE record_readings (record_id INTEGER NOT NULL REFERENCES records(id),"
    " utc_ms INTEGER, source TEXT, text TEXT, target TEXT, tolerance TEXT)",
    "CREATE TRIGGER changes_keep BEFORE UPDATE ON changes"
    " BEGIN SELECT RAISE(ABORT, 'history entries are kept as written'); END",
    "INSERT INTO changes (utc_ms, user, port, unit_id, firmware, command, reply, ok, before,"
    " outcome) VALUES (1600000000000, 'old', '1', '00000007', 'E741S01', '!SE 12 5', 'OK', 1,"
    " '4', 'ok')",
    "INSERT INTO changes (utc_ms, user, port, unit_id, firmware, command, reply, ok, before,"
    " outcome) VALUES (1600000001000, 'old', '1', '00000007', 'E741S01', '!SC', '', 0, '',"
    " 'failed')",
};

} // namespace

// The tests share one temporary directory and nothing else. Where a file passes between
// HistoryStore and RawDb, inner blocks close the one before the other opens it.
class TestHistoryChain : public QObject
{
    Q_OBJECT

private slots:
    // Runs before each test function and each data row. A failure here keeps that test from
    // running without a directory.
    void init() { QVERIFY(m_dir.isValid()); }

    void migratesVersion1()
    {
        const QString path = m_dir.filePath(QStringLiteral("v1.sqlite"));
        {
            RawDb raw(path);
            for (const char *sql : kVersion1)
                QCOMPARE(raw.exec(QString::fromLatin1(sql)), QString());
        }
        // The migration has no call of its own here. When the first append returns, the file must
        // be at the current schema version, with the new entry beside the old ones.
        HistoryStore store(path);
        QVERIFY2(store.append(entry(QStringLiteral("bench-a"), QStringLiteral("!SE 12 6"))),
                 qPrintable(store.lastError()));
        QCOMPARE(store.schemaVersion(), HistoryStore::SchemaVersion);
        QList<ChangeEntry> all = store.entries();
        // entries() lists the newest first: the entry just appended is at 0, the old "!SC" at 1
        // and the old "!SE 12 5" at 2.
        QCOMPARE(all.size(), 3);
        // The entries from before the chains are kept as they were.
        QCOMPARE(all.at(2).command, QStringLiteral("!SE 12 5"));
        QCOMPARE(all.at(1).outcome, ChangeEntry::Outcome::Failed);
        QVERIFY(all.at(1).hash.isEmpty());
        QVERIFY(!all.at(0).hash.isEmpty());
        QVERIFY(all.at(0).prevHash.isEmpty()); // the bench's first chained entry

        // The three entries checked are the two old ones without a hash and the new one. Entries
        // without a hash that come before the chain leave it intact; one that comes after it does
        // not, as verifyFindsTheFirstBreak shows.
        const CliResult r = runCli({"history", "verify", "--json"}, path);
        QCOMPARE(r.code, int(Cli::Done));
        const QJsonObject o = QJsonDocument::fromJson(r.out).object();
        QCOMPARE(o.value("intact").toBool(), true);
        QCOMPARE(o.value("checked").toInt(), 3);
        QCOMPARE(o.value("unchained").toInt(), 2);
    }

    void refusesNewerSchema()
    {
        const QString path = m_dir.filePath(QStringLiteral("newer.sqlite"));
        {
            // Makes a file that is valid in all but its version, so that the refusals below can
            // come only from the 99 written next.
            HistoryStore store(path);
            QVERIFY(store.append(entry(QStringLiteral("bench-a"), QStringLiteral("!SC"))));
        }
        {
            RawDb raw(path);
            QCOMPARE(raw.exec(QStringLiteral("UPDATE schema_version SET version = 99")), QString());
        }
        // Taken once both connections are closed and before any store meets version 99. It is
        // compared again at the end: refusing must not change a single byte.
        const QByteArray before = fileHash(path);
        QVERIFY(!before.isEmpty());
        {
            HistoryStore store(path);
            QVERIFY(!store.append(entry(QStringLiteral("bench-a"), QStringLiteral("!SC"))));
            QVERIFY2(store.lastError().contains(QLatin1String("newer txsetup")),
                     qPrintable(store.lastError()));
            QVERIFY(!store.checkWritable());
            // Reading is refused too, not only writing.
            HistoryStore reader(path, HistoryStore::Mode::Read);
            QVERIFY(!reader.open());
        }
        QCOMPARE(fileHash(path), before);
        // A newer file is not a damaged one, so no file with "unreadable" in its name may turn up
        // beside it.
        QCOMPARE(QDir(m_dir.path()).entryList({QStringLiteral("*unreadable*")}), QStringList());
        QCOMPARE(runCli({"history", "verify"}, path).code, int(Cli::FileProblem));
    }

    void entriesAreAppendOnly_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::newRow("update an entry") << "UPDATE changes SET reply = 'Error'";
        QTest::newRow("delete an entry") << "DELETE FROM changes";
        QTest::newRow("update a record") << "UPDATE records SET outcome = 'success'";
        QTest::newRow("delete a record") << "DELETE FROM records";
    }
    void entriesAreAppendOnly()
    {
        QFETCH(QString, sql);
        const QString path = m_dir.filePath(QStringLiteral("keep.sqlite"));
        {
            HistoryStore store(path);
            QVERIFY(store.append(entry(QStringLiteral("bench-a"), QStringLiteral("!SC"))));
            // A record is needed as well as an entry. SQLite fires its triggers once per affected
            // row, so an UPDATE or DELETE on an empty table would go through without an error and
            // prove nothing.
            CalibrationRecord record;
            record.operation = QStringLiteral("Calibration");
            record.outcome = QStringLiteral("aborted");
            QVERIFY(store.append(record));
        }
        RawDb raw(path);
        // The text comes from the trigger's RAISE, so this fails both when the statement succeeds
        // and when it fails for some other reason, such as a wrong table name.
        QVERIFY(raw.exec(sql).contains(QLatin1String("kept as written")));
    }

    // Three entries of bench a and two of bench b, interleaved; then the
    // tampering, with the triggers out of the way as a forger would have them.
    void verifyFindsTheFirstBreak_data()
    {
        QTest::addColumn<QStringList>("tampering");
        QTest::addColumn<int>("brokenId"); // 0: intact
        QTest::newRow("intact") << QStringList() << 0;
        // Bench a owns entries 1, 3 and 5, bench b owns 2 and 4. Here entry 3 no longer fits its
        // own hash, so it is named itself, not its successor 5.
        QTest::newRow("reply edited")
            << QStringList{"UPDATE changes SET reply = 'Error' WHERE id = 3"} << 3;
        QTest::newRow("hash edited with the content")
            << QStringList{"UPDATE changes SET command = '!SE 12 9', hash = '00' WHERE id = 3"}
            << 3;
        // The removed entry cannot be named. The break shows at the next one of the same bench: 5
        // still carries the hash of 3, but now follows 1.
        QTest::newRow("entry removed") << QStringList{"DELETE FROM changes WHERE id = 3"} << 5;
        // Entry 3 becomes the first of its bench, yet it carries a previous hash, which a first
        // entry does not have.
        QTest::newRow("first entry removed")
            << QStringList{"DELETE FROM changes WHERE id = 1"} << 3;
        // No later entry of b refers to 4, so what is left of the chain still fits together and
        // the expected result is intact.
        QTest::newRow("last entry of b removed")
            << QStringList{"DELETE FROM changes WHERE id = 4"} << 0;
        // Bench a already has chained entries, so one without a hash is a break here.
        QTest::newRow("entry inserted without a hash")
            << QStringList{"INSERT INTO changes (id, utc_ms, command, ok, bench) VALUES (6, 1, "
                           "'!Z', 1, 'a')"}
            << 6;
        // The copy brings along the previous hash of entry 3, which is that of entry 1, while the
        // chain of a has gone on to 5.
        QTest::newRow("entry inserted into a's chain")
            << QStringList{"INSERT INTO changes (id, utc_ms, command, ok, bench, prev_hash, hash)"
                           " SELECT 6, utc_ms, command, ok, bench, prev_hash, hash FROM changes"
                           " WHERE id = 3"}
            << 6;
    }
    void verifyFindsTheFirstBreak()
    {
        QFETCH(QStringList, tampering);
        QFETCH(int, brokenId);
        const QString path = m_dir.filePath(QStringLiteral("chain.sqlite"));
        {
            // Two stores on one file, as two processes of bench a would be.
            HistoryStore a1(path);
            HistoryStore a2(path);
            HistoryStore b(path);
            // The order of these appends gives the ids 1 to 5 that the tampering statements and
            // expected results rely on.
            QVERIFY(a1.append(entry(QStringLiteral("a"), QStringLiteral("!SE 12 1"))));
            QVERIFY(b.append(entry(QStringLiteral("b"), QStringLiteral("!SE 12 2"))));
            QVERIFY(a2.append(entry(QStringLiteral("a"), QStringLiteral("!SE 12 3"))));
            QVERIFY(b.append(entry(QStringLiteral("b"), QStringLiteral("!SE 12 4"))));
            // The last entry a1 wrote itself is 1, but a2 has added 3 since. The append has to
            // take the chain's end from the file: linked to 1, entry 5 would break the chain even
            // in the "intact" row.
            QVERIFY(a1.append(entry(QStringLiteral("a"), QStringLiteral("!SC"))));
        }
        {
            RawDb raw(path);
            // With the triggers in place the UPDATE and DELETE statements would be aborted. DROP
            // TRIGGER fails on an unknown name, so these two lines also pin the names.
            QCOMPARE(raw.exec(QStringLiteral("DROP TRIGGER changes_keep")), QString());
            QCOMPARE(raw.exec(QStringLiteral("DROP TRIGGER changes_no_delete")), QString());
            for (const QString &sql : std::as_const(tampering))
                QCOMPARE(raw.exec(sql), QString());
        }
        // "--json" stands before the command here and after it in migratesVersion1; both places
        // must work.
        const CliResult r = runCli({"--json", "history", "verify"}, path);
        const QJsonObject o = QJsonDocument::fromJson(r.out).object();
        QCOMPARE(o.value("intact").toBool(), brokenId == 0);
        QCOMPARE(r.code, brokenId == 0 ? int(Cli::Done) : int(Cli::FileProblem));
        if (brokenId != 0) {
            QCOMPARE(o.value("brokenId").toInt(), brokenId);
            const CliResult text = runCli({"history", "verify"}, path);
            // A search for " at entry 3" would match 30 as well, but the ids in this test end at
            // 6.
            QVERIFY2(text.out.contains(QByteArray(" at entry ") + QByteArray::number(brokenId)),
                     text.out.constData());
        }
    }

    // A retried write (its first end not seen) makes no second entry.
    void anEntryIsWrittenOnce()
    {
        const QString path = m_dir.filePath(QStringLiteral("once.sqlite"));
        HistoryStore store(path);
        ChangeEntry e = entry(QStringLiteral("a"), QStringLiteral("!SC"));
        e.uuid = QStringLiteral("6f1c2a52-1d0e-4a57-9b43-0d7c1f4e9a11");
        QVERIFY(store.append(e));
        // The second append must report success too, or a caller that retries would take a stored
        // entry for a lost one.
        QVERIFY(store.append(e));
        QCOMPARE(store.entries().size(), 1);
        QCOMPARE(store.entries().at(0).uuid, e.uuid);
        QCOMPARE(store.entries().at(0).site, QStringLiteral("Leeds"));
        QCOMPARE(store.entries().at(0).bench, QStringLiteral("a"));
    }

    void exportWritesStableFields_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QStringList>("commands"); // the entries exported, oldest first
        QTest::newRow("all") << QStringList{}
                             << QStringList{"!SE 12 00025", "!SE 40 8211 529", "!Z"};
        QTest::newRow("one unit") << QStringList{"--unit", "00005678"} << QStringList{"!Z"};
        // The day starts at 00:00 UTC and includes that moment. The first entry, half a second
        // earlier, is left out; the second, at exactly 1700006400000, is kept.
        QTest::newRow("since a day (UTC)")
            << QStringList{"--since", "2023-11-15"} << QStringList{"!SE 40 8211 529", "!Z"};
        // Also covers the "--since=" form with an equals sign, and a filter that leaves nothing:
        // the JSON must still parse and the CSV still has its header.
        QTest::newRow("since a later day") << QStringList{"--since=2030-01-01"} << QStringList{};
    }
    void exportWritesStableFields()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QStringList, commands);
        const QString path = m_dir.filePath(QStringLiteral("export.sqlite"));
        {
            HistoryStore store(path);
            // 2023-11-14T23:59:59.500Z, then the next day.
            ChangeEntry first =
                entry(QStringLiteral("a"), QStringLiteral("!SE 12 00025"), 1700006399500);
            first.before = QStringLiteral("20"); // values as the program reads them
            // Quotes and a comma in one field, to test the escaping in both formats.
            first.reply = QStringLiteral("say \"OK\", twice");
            QVERIFY(store.append(first));
            ChangeEntry second =
                entry(QStringLiteral("a"), QStringLiteral("!SE 40 8211 529"), 1700006400000);
            second.outcome = ChangeEntry::Outcome::Refused;
            QVERIFY(store.append(second));
            ChangeEntry third = entry(QStringLiteral("b"), QStringLiteral("!Z"), 1700006500000);
            third.unitId = QStringLiteral("00005678");
            third.outcome = ChangeEntry::Outcome::Interrupted;
            QVERIFY(store.append(third));
        }
        const CliResult json =
            runCli(QStringList{"history", "export", "--format", "json"} + arguments, path);
        QCOMPARE(json.code, int(Cli::Done));
        QJsonParseError error;
        const QJsonArray rows = QJsonDocument::fromJson(json.out, &error).array();
        // Output that cannot be parsed would also give an empty array, so without this check the
        // row that expects no entries would pass on it.
        QCOMPARE(error.error, QJsonParseError::NoError);
        QStringList exported;
        for (const QJsonValue &v : rows) {
            const QJsonObject o = v.toObject();
            // Each object has to carry the full set of fields, also where a value is empty, as the
            // parameter of "!Z" is.
            QCOMPARE(QStringList(o.keys()).size(), CliHistory::exportFields().size());
            exported << o.value("command").toString();
            // The filters may have dropped this entry, so its fields are checked only when it is
            // there. Whether it should be there is settled by comparing the list of commands after
            // the loop.
            if (o.value("command") == QLatin1String("!SE 12 00025")) {
                QCOMPARE(o.value("time").toString(), QStringLiteral("2023-11-14T23:59:59.500Z"));
                QCOMPARE(o.value("parameter").toString(), QStringLiteral("12"));
                QCOMPARE(o.value("before").toString(), QStringLiteral("20"));
                // The command was sent with "00025". The export gives the value without its
                // leading zeros, in the same form as the "before" value.
                QCOMPARE(o.value("after").toString(), QStringLiteral("25"));
                QCOMPARE(o.value("outcome").toString(), QStringLiteral("ok"));
                QCOMPARE(o.value("site").toString(), QStringLiteral("Leeds"));
                QCOMPARE(o.value("bench").toString(), QStringLiteral("a"));
                QCOMPARE(o.value("user").toString(), QStringLiteral("tech"));
                QCOMPARE(o.value("id").toInt(), 1);
            }
            if (o.value("command") == QLatin1String("!SE 40 8211 529")) {
                QCOMPARE(o.value("outcome").toString(), QStringLiteral("refused"));
                // Two values written by one command share the field, parted by a blank.
                QCOMPARE(o.value("after").toString(), QStringLiteral("8211 529"));
            }
            if (o.value("command") == QLatin1String("!Z")) {
                QCOMPARE(o.value("outcome").toString(), QStringLiteral("interrupted"));
                QCOMPARE(o.value("parameter").toString(), QString());
            }
        }
        QCOMPARE(exported, commands);

        const CliResult csv =
            runCli(QStringList{"history", "export", "--format=csv"} + arguments, path);
        QCOMPARE(csv.code, int(Cli::Done));
        const QList<QByteArray> lines = csv.out.split('\n');
        // Lines end in CR LF. Splitting at the LF leaves the CR on each piece, so the expected
        // header needs one as well.
        QCOMPARE(lines.first(), CliHistory::exportFields().join(QLatin1Char(',')).toUtf8() + '\r');
        // With all three entries that makes five pieces: the header, three rows and the empty
        // piece after the last LF.
        QCOMPARE(lines.size(), commands.size() + 2); // the header, the rows, the last line's end
        // The reply is put in quotes because of its comma, and each quote inside it is doubled.
        // The outcome, parameter, old value and new value follow it in that order.
        if (commands.contains(QStringLiteral("!SE 12 00025")))
            QVERIFY(csv.out.contains(",\"say \"\"OK\"\", twice\",ok,12,20,25,"));
    }

    void exportOfNoHistoryIsEmpty()
    {
        const QString path = m_dir.filePath(QStringLiteral("none.sqlite"));
        const CliResult r = runCli({"history", "export", "--format", "json"}, path);
        QCOMPARE(r.code, int(Cli::Done));
        QCOMPARE(QJsonDocument::fromJson(r.out).array().size(), 0);
        // Opening an SQLite file for writing would create it. An export of a history that does not
        // exist has to succeed without leaving a file behind.
        QVERIFY(!QFile::exists(path));
    }

    void usageErrors_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("no action") << QStringList{"history"};
        QTest::newRow("unknown action") << QStringList{"history", "purge"};
        QTest::newRow("export without a format") << QStringList{"history", "export"};
        QTest::newRow("unknown format") << QStringList{"history", "export", "--format", "xml"};
        QTest::newRow("format without a value") << QStringList{"history", "export", "--format"};
        // Has the form of a date, but there is no month 13: the date itself must be checked, not
        // just its pattern.
        QTest::newRow("no such date")
            << QStringList{"history", "export", "--format", "csv", "--since", "2024-13-01"};
        // "--unit" is valid for export only. A chain runs over all entries of a bench, so verify
        // takes no filter.
        QTest::newRow("verify with a filter") << QStringList{"history", "verify", "--unit", "1"};
        QTest::newRow("unknown option") << QStringList{"history", "verify", "--all"};
    }
    void usageErrors()
    {
        QFETCH(QStringList, arguments);
        // The file does not exist, which for a correct export is no error. The usage code must
        // therefore come from the arguments alone.
        const CliResult r = runCli(arguments, m_dir.filePath(QStringLiteral("usage.sqlite")));
        QCOMPARE(r.code, int(Cli::Usage));
        QVERIFY(!r.err.isEmpty());
        // Messages go to the error side only, so a script that reads the output never takes one
        // for data.
        QVERIFY(r.out.isEmpty());
    }

    // Runs after each test function and each data row, also after a failed one. Rows use the same
    // file name again, and the expected ids hold only if each starts with a new file at id 1.
    // Files that SQLite leaves beside the database go too.
    void cleanup()
    {
        for (const QString &name : QDir(m_dir.path()).entryList(QDir::Files))
            QFile::remove(m_dir.filePath(name));
    }

private:
    // Lives as long as the test object, and its destructor removes the directory.
    QTemporaryDir m_dir;
};

QTEST_GUILESS_MAIN(TestHistoryChain)
#include "tst_historychain.moc"
