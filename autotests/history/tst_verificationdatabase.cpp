// The verification runs' share of the history database: the register of
// references in SQLite (rows kept, replaced, removed, shared by a second
// connection), the register's refusals and warnings with that store under
// a run, a run's record with its own copy of the rows after the register
// changed, the certificate numbers per site, a run written whole or not at
// all, and two processes taking numbers at the same moment.
#include "history/historystore.h"
#include "history/sqlitereferencestore.h"
#include "history/verificationdatabase.h"
#include "historybackends.h"
#include "platform/qtclock.h"
#include "verificationbench.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <array>

namespace {

// A database in a folder of its own, with the bench's two references put
// into its register.
struct DatabaseRig
{
    QTemporaryDir dir;
    QString path;
    VerificationDatabase database{path};
    SqliteReferenceStore store{database};
    ReferenceRegister references{store};

    // location: a server's URI; empty: a file in the rig's folder.
    explicit DatabaseRig(const QString &location = QString())
        : path(location.isEmpty() ? dir.filePath(QStringLiteral("history.sqlite")) : location)
    {
        VerificationBench bench; // its rows, into this store
        for (const ReferenceRecord &r : bench.store.all())
            store.put(r);
    }

    // A whole run on the bench's virtual clock, with this register.
    Verification::Record run(const Verification::RunSetup &setup,
                             const std::function<void(VerificationBench &)> &tune = {})
    {
        VerificationBench bench;
        if (tune)
            tune(bench);
        Verification::VerificationRun r(bench.clock, references, setup, bench.calls());
        if (r.prepare())
            r.runAsFound();
        return r.record();
    }

    // A statement on a connection of the test's own.
    bool exec(const QString &sql, QString *error = nullptr)
    {
        bool ok = false;
        {
            QSqlDatabase db =
                QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("test-side"));
            db.setDatabaseName(path);
            if (db.open()) {
                QSqlQuery q(db);
                ok = q.exec(sql);
                if (error)
                    *error = q.lastError().text();
            }
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("test-side"));
        return ok;
    }
};

ReferenceRecord pressureRow(const QString &serial, const QDate &due)
{
    ReferenceRecord r;
    r.kind = ReferenceRecord::Kind::PressureReference;
    r.makeModel = QStringLiteral("Acme PR-100");
    r.serial = serial;
    r.certificate = QStringLiteral("UKAS-0042/26");
    r.calibratedOn = QDate(2026, 1, 31);
    r.dueOn = due;
    r.accuracy = *Tolerances::parseAccuracy(QStringLiteral("0.01%FS"));
    r.unit = QStringLiteral("Pa");
    r.fullScale = 1000;
    return r;
}

} // namespace

class TestVerificationDatabase : public QObject
{
    Q_OBJECT
private slots:
    void registerKeepsReplacesAndRemovesRows();
    void registerIsSharedByAnotherConnection();
    void runRefusesExpiredReferences_data();
    void runRefusesExpiredReferences();
    void lowRatioIsWarnedAndRecorded();
    void recordKeepsItsCopyOfTheRows();
    void certificateNumbersPerSite();
    void runIsWrittenWholeOrNotAtAll();
    void runsAreKeptAsWritten();
    void unreadableRowIsNoReference();
    void numbersRaceBetweenProcesses();
    void runAndNumbersOnAServer();
};

void TestVerificationDatabase::registerKeepsReplacesAndRemovesRows()
{
    DatabaseRig rig;
    QString error;
    QList<ReferenceRecord> rows = rig.store.all(&error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows.at(0).serial, QStringLiteral("DM-3")); // in serial-number order
    QCOMPARE(rows.at(1).serial, QStringLiteral("PR-7"));
    VerificationBench bench;
    QCOMPARE(rows, bench.store.all()); // every field read back as put

    // A recalibrated reference replaces its row.
    ReferenceRecord again = rows.at(1);
    again.certificate = QStringLiteral("UKAS-0107/27");
    again.calibratedOn = QDate(2027, 1, 20);
    again.dueOn = QDate(2028, 1, 20);
    QVERIFY(!rig.references.put(again));
    rows = rig.store.all();
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows.at(1), again);

    // The register's rules stand before the store: a row it would not keep
    // leaves the table as it was.
    ReferenceRecord bad = again;
    bad.dueOn = QDate(2026, 1, 1);
    QVERIFY(rig.references.put(bad).has_value());
    QCOMPARE(rig.store.all().at(1), again);

    QVERIFY(!rig.store.remove(QStringLiteral("DM-3")));
    QVERIFY(!rig.store.remove(QStringLiteral("NO-SUCH"))); // nothing to remove is no failure
    rows = rig.store.all();
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.at(0).serial, QStringLiteral("PR-7"));
}

void TestVerificationDatabase::registerIsSharedByAnotherConnection()
{
    DatabaseRig rig;
    VerificationDatabase other(rig.path);
    SqliteReferenceStore otherStore(other);
    QCOMPARE(otherStore.all().size(), 2);
    QVERIFY(!otherStore.put(pressureRow(QStringLiteral("PR-9"), QDate(2027, 6, 1))));
    QVERIFY(ReferenceRegister(rig.store).find(QStringLiteral("PR-9")).has_value());
}

// The day of the run decides, as with any store: due on the day is in date,
// due the day before is refused.
void TestVerificationDatabase::runRefusesExpiredReferences_data()
{
    QTest::addColumn<QDate>("due");
    QTest::addColumn<QString>("refusal");
    QTest::newRow("due on the day of the run") << QDate(2026, 3, 10) << "";
    QTest::newRow("due the day before")
        << QDate(2026, 3, 9) << "The reference PR-7 was due for calibration on 2026-03-09.";
}

void TestVerificationDatabase::runRefusesExpiredReferences()
{
    QFETCH(QDate, due);
    QFETCH(QString, refusal);
    DatabaseRig rig;
    rig.store.put(pressureRow(QStringLiteral("PR-7"), due));
    VerificationBench bench;
    Verification::VerificationRun run(bench.clock, rig.references, VerificationBench::setup(),
                                      bench.calls());
    QCOMPARE(run.prepare(), refusal.isEmpty());
    QCOMPARE(run.refusal(), refusal);
}

void TestVerificationDatabase::lowRatioIsWarnedAndRecorded()
{
    DatabaseRig rig;
    // 0.1 % of 1000 Pa against 0.25 % of a 500 Pa span: 1.25:1.
    ReferenceRecord coarse = pressureRow(QStringLiteral("PR-7"), QDate(2027, 1, 31));
    coarse.accuracy = *Tolerances::parseAccuracy(QStringLiteral("0.1%FS"));
    QVERIFY(!rig.store.put(coarse));
    Verification::Record record = rig.run(VerificationBench::setup());
    QCOMPARE(record.warnings,
             QStringList{"The test accuracy ratio of the pressure reference PR-7 is 1.3:1, below "
                         "4:1."});
    qint64 id = 0;
    QVERIFY(!rig.database.storeRun(record, {QStringLiteral("LAB"), {}, 0}, &id));
    const std::optional<StoredVerification> stored = rig.database.run(id);
    QVERIFY(stored);
    QCOMPARE(stored->warnings, record.warnings);
    const QJsonObject doc = QJsonDocument::fromJson(stored->document).object();
    QCOMPARE(doc.value(QStringLiteral("warnings")).toArray().first().toString(),
             record.warnings.first());
}

void TestVerificationDatabase::recordKeepsItsCopyOfTheRows()
{
    DatabaseRig rig;
    Verification::Record record = rig.run(VerificationBench::setup());
    QCOMPARE(record.verdict(), Verification::RunVerdict::Pass);
    const QList<ReferenceRecord> used = record.references;
    qint64 id = 0;
    QVERIFY(
        !rig.database.storeRun(record, {QStringLiteral("LAB"), QStringLiteral("tag 7"), 0}, &id));

    // The register changes: the reference recalibrated, the meter gone.
    ReferenceRecord again = used.at(0);
    again.certificate = QStringLiteral("UKAS-0107/27");
    again.dueOn = QDate(2028, 1, 20);
    QVERIFY(!rig.store.put(again));
    QVERIFY(!rig.store.remove(QStringLiteral("DM-3")));

    const std::optional<StoredVerification> stored = rig.database.run(id);
    QVERIFY(stored);
    QCOMPARE(stored->references, used);
    QCOMPARE(stored->references.at(0).certificate, QStringLiteral("UKAS-0042/26"));
    QCOMPARE(stored->certificateNumber, QStringLiteral("LAB-000001"));
    QCOMPARE(stored->verdict, QStringLiteral("pass"));
    QCOMPARE(stored->tag, QStringLiteral("tag 7"));
    QCOMPARE(stored->customer, QStringLiteral("Northern Water plc"));
    QCOMPARE(stored->technician, QStringLiteral("A. Technician"));
    QCOMPARE(stored->temperatureC, std::optional<double>(21.5));
    QCOMPARE(stored->humidityPct, std::optional<double>());
    QCOMPARE(stored->span.unit, QStringLiteral("mb"));
    QCOMPARE(stored->points.size(), 9);
    const StoredVerification::Point &top = stored->points.at(4);
    QCOMPARE(top.targetPct, 100.0);
    QCOMPARE(top.verdict, QStringLiteral("pass"));
    QVERIFY(top.output && std::abs(*top.output - 20) < 0.01);
    QCOMPARE(stored->points.at(4).errorPctSpan.has_value(), true);

    // It is the unit's calibration record too, one reading a point.
    HistoryStore history(rig.path, HistoryStore::Mode::Read);
    const QList<CalibrationRecord> records = history.records(QStringLiteral("00012345"));
    QCOMPARE(records.size(), 1);
    QCOMPARE(records.at(0).id, stored->recordId);
    QCOMPARE(records.at(0).operation, QStringLiteral("verification"));
    QCOMPARE(records.at(0).outcome, QStringLiteral("pass"));
    QCOMPARE(records.at(0).user, QStringLiteral("A. Technician"));
    QCOMPARE(records.at(0).readings.size(), 9);
    QCOMPARE(records.at(0).readings.at(4).target, QStringLiteral("5.0000 mb"));
    QCOMPARE(records.at(0).readings.at(4).tolerance, QStringLiteral("0.25%span"));
    QVERIFY2(records.at(0).readings.at(4).text.startsWith(
                 QStringLiteral("as found, point 5 up: applied 5.0000 mb")),
             qPrintable(records.at(0).readings.at(4).text));
}

void TestVerificationDatabase::certificateNumbersPerSite()
{
    DatabaseRig rig;
    QString error;
    QCOMPARE(rig.database.takeNumber(QStringLiteral("NORTH"), &error),
             std::optional<QString>("NORTH-000001"));
    QCOMPARE(rig.database.takeNumber(QStringLiteral("SOUTH"), &error),
             std::optional<QString>("SOUTH-000001"));
    QCOMPARE(rig.database.takeNumber(QString(), &error), std::optional<QString>("VC-000001"));

    // A completed run takes its site's next number with its record; an
    // aborted one takes none; a record with a number keeps it.
    Verification::Record done = rig.run(VerificationBench::setup());
    QVERIFY(!rig.database.storeRun(done, {QStringLiteral("NORTH"), {}, 0}));
    QCOMPARE(done.certificateNumber, QStringLiteral("NORTH-000002"));
    Verification::Record aborted = rig.run(VerificationBench::setup(), [](VerificationBench &b) {
        b.referenceFault.from = 0;
        b.referenceFault.kind = Verification::Sample::Kind::Lost;
    });
    QCOMPARE(aborted.verdict(), Verification::RunVerdict::Aborted);
    qint64 abortedId = 0;
    QVERIFY(!rig.database.storeRun(aborted, {QStringLiteral("NORTH"), {}, 0}, &abortedId));
    QVERIFY(aborted.certificateNumber.isEmpty());
    QVERIFY(rig.database.run(abortedId)->certificateNumber.isEmpty());
    QCOMPARE(rig.database.takeNumber(QStringLiteral("NORTH"), &error),
             std::optional<QString>("NORTH-000003"));
    QCOMPARE(rig.database.runs().size(), 2);
    QCOMPARE(rig.database.runs(QStringLiteral("00012345")).size(), 2);
    QCOMPARE(rig.database.runs(QStringLiteral("99999999")).size(), 0);
}

// A write that fails half-way (here the points' table refuses) leaves
// nothing: no calibration record, no run, no number taken.
void TestVerificationDatabase::runIsWrittenWholeOrNotAtAll()
{
    DatabaseRig rig;
    QVERIFY(rig.database.open()); // the tables are made
    QString error;
    QVERIFY2(rig.exec(QStringLiteral("CREATE TRIGGER refuse_points BEFORE INSERT ON"
                                     " verification_points BEGIN SELECT RAISE(ABORT,"
                                     " 'disk says no'); END"),
                      &error),
             qPrintable(error));
    Verification::Record record = rig.run(VerificationBench::setup());
    const std::optional<QString> failed =
        rig.database.storeRun(record, {QStringLiteral("LAB"), {}, 0});
    QVERIFY(failed);
    QVERIFY2(failed->contains(QStringLiteral("disk says no")), qPrintable(*failed));
    QVERIFY(record.certificateNumber.isEmpty());
    QVERIFY(rig.database.runs().isEmpty());
    QVERIFY(HistoryStore(rig.path, HistoryStore::Mode::Read).records().isEmpty());
    QCOMPARE(rig.database.takeNumber(QStringLiteral("LAB"), &error),
             std::optional<QString>("LAB-000001"));
}

void TestVerificationDatabase::runsAreKeptAsWritten()
{
    DatabaseRig rig;
    Verification::Record record = rig.run(VerificationBench::setup());
    QVERIFY(!rig.database.storeRun(record, {QStringLiteral("LAB"), {}, 0}));
    for (const char *sql : {"UPDATE verification_runs SET verdict = 'pass'",
                            "UPDATE verification_points SET verdict = 'pass'",
                            "UPDATE verification_references SET due_on = '2099-01-01'"}) {
        QString error;
        QVERIFY2(!rig.exec(QString::fromLatin1(sql), &error), sql);
        QVERIFY2(error.contains(QStringLiteral("kept as written")), qPrintable(error));
    }
}

// A row another program left in the table (no accuracy, no due date) is
// listed, but no run uses it.
void TestVerificationDatabase::unreadableRowIsNoReference()
{
    DatabaseRig rig;
    QVERIFY(rig.exec(QStringLiteral("UPDATE reference_register SET accuracy = 'about right'"
                                    " WHERE serial = 'PR-7'")));
    QCOMPARE(rig.store.all().size(), 2);
    VerificationBench bench;
    Verification::VerificationRun run(bench.clock, rig.references, VerificationBench::setup(),
                                      bench.calls());
    QVERIFY(!run.prepare());
    QCOMPARE(run.refusal(), QStringLiteral("The reference PR-7 needs its stated accuracy."));
    QVERIFY(rig.exec(QStringLiteral("UPDATE reference_register SET accuracy = '0.01%FS',"
                                    " due_on = 'soon' WHERE serial = 'PR-7'")));
    QVERIFY(!run.prepare());
    QCOMPARE(run.refusal(),
             QStringLiteral("The reference PR-7 needs the dates of its calibration and of the "
                            "next one."));
}

// Two benches (processes) take numbers of one site at the same moment: each
// number is given once and none is skipped.
void TestVerificationDatabase::numbersRaceBetweenProcesses()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("history.sqlite"));
    {
        VerificationDatabase made(path); // the tables, before the race
        QVERIFY(made.open());
    }
    constexpr int perProcess = 40;
    QtClock clock;
    struct Bench
    {
        QProcess process;
        QByteArray out;
    };
    std::array<Bench, 2> benches;
    for (Bench &b : benches) {
        QObject::connect(&b.process, &QProcess::readyReadStandardOutput, &b.process,
                         [&b] { b.out += b.process.readAllStandardOutput(); });
        b.process.start(QStringLiteral(TX_NUMBER_HELPER),
                        {path, QStringLiteral("BENCH"), QString::number(perProcess)});
    }
    // Both ready (connected, waiting on standard input), then both let go.
    QVERIFY(clock.waitFor(
        [&] {
            return std::all_of(benches.begin(), benches.end(), [](const Bench &b) {
                return b.out.startsWith("ready\n") || b.process.state() == QProcess::NotRunning;
            });
        },
        Clock::ms(60000)));
    for (Bench &b : benches) {
        QVERIFY2(b.out.startsWith("ready\n"), b.process.readAllStandardError().constData());
        b.process.write("go\n");
        b.process.closeWriteChannel();
    }
    QVERIFY(clock.waitFor(
        [&] {
            return std::all_of(benches.begin(), benches.end(), [](const Bench &b) {
                return b.process.state() == QProcess::NotRunning;
            });
        },
        Clock::ms(120000)));
    QSet<QString> numbers;
    for (Bench &b : benches) {
        QCOMPARE(b.process.exitCode(), 0);
        const QList<QByteArray> lines = b.out.trimmed().split('\n').mid(1);
        QCOMPARE(lines.size(), perProcess);
        for (const QByteArray &l : lines)
            numbers.insert(QString::fromLatin1(l));
    }
    QCOMPARE(numbers.size(), 2 * perProcess);
    for (int n = 1; n <= 2 * perProcess; ++n)
        QVERIFY2(numbers.contains(VerificationDatabase::numberText(QStringLiteral("BENCH"), n)),
                 qPrintable(QString::number(n)));
}

// The same tables on a server: a run and its record read back, the numbers
// of a site in sequence, the runs kept as written.
void TestVerificationDatabase::runAndNumbersOnAServer()
{
    REQUIRE_TEST_SERVER();
    TestServerDatabase server;
    QVERIFY2(!server.uri().isEmpty(), qPrintable(server.error()));
    DatabaseRig rig(server.uri());
    QCOMPARE(rig.store.all().size(), 2); // the register, on the server
    Verification::Record record = rig.run(VerificationBench::setup());
    QCOMPARE(record.verdict(), Verification::RunVerdict::Pass);
    qint64 id = 0;
    const std::optional<QString> failed =
        rig.database.storeRun(record, {QStringLiteral("LAB"), QStringLiteral("tag 7"), 0}, &id);
    QVERIFY2(!failed, qPrintable(failed.value_or(QString())));
    const std::optional<StoredVerification> stored = rig.database.run(id);
    QVERIFY(stored);
    QCOMPARE(stored->references, record.references);
    QCOMPARE(stored->certificateNumber, QStringLiteral("LAB-000001"));
    QCOMPARE(stored->points.size(), 9);
    QCOMPARE(stored->points.at(4).targetPct, 100.0);
    QCOMPARE(stored->document.isEmpty(), false);
    QVERIFY(QJsonDocument::fromJson(stored->document).isObject());
    const QList<CalibrationRecord> records =
        HistoryStore(rig.path, HistoryStore::Mode::Read).records(QStringLiteral("00012345"));
    QCOMPARE(records.size(), 1);
    QCOMPARE(records.at(0).readings.size(), 9);
    QCOMPARE(records.at(0).user, QStringLiteral("A. Technician"));
    QString error;
    QCOMPARE(rig.database.takeNumber(QStringLiteral("LAB"), &error),
             std::optional<QString>("LAB-000002"));
    AdminDb admin(server.uri());
    QVERIFY(admin.exec(QStringLiteral("UPDATE verification_runs SET verdict = 'fail'"))
                .contains(QLatin1String("kept as written")));
}

QTEST_GUILESS_MAIN(TestVerificationDatabase)
#include "tst_verificationdatabase.moc"
