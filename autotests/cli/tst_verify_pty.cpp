// txsetup-cli verify as a bench runs it: the real program over real
// pseudo-terminals against txsim with its pressure reference and its
// multimeter, in real time. The test is the hand on the pressure source:
// when the program asks "apply <target> Pa" on standard error, it sets
// txsim's pressure to the target (its control line "pressure PA"); the
// reference reads what is applied, the instrument reads it through its
// breakpoint table and drives its output through its output calibration.
// Every wait is for a condition (a line, the end of a process), so a loaded
// machine only makes it slower.
#include "history/sqlitereferencestore.h"
#include "history/verificationdatabase.h"
#include "platform/qtclock.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

#include <signal.h>
#include <sys/types.h>

namespace {

QtClock &realClock()
{
    static QtClock clock;
    return clock;
}

// Generous: a loaded machine runs the waits late.
constexpr Clock::Micros kRunLimit = Clock::ms(240000);

// txsim with its meter and a KTR-9 on three pseudo-terminals, reached
// through links in a temporary folder.
struct Txsim
{
    QTemporaryDir dir;
    QString link = dir.filePath(QStringLiteral("tx"));
    QString meterLink = dir.filePath(QStringLiteral("meter"));
    QString referenceLink = dir.filePath(QStringLiteral("ref"));
    QProcess process;
    QByteArray out;

    explicit Txsim(QStringList arguments)
    {
        arguments << "--link" << link << "--meter-link" << meterLink << "--reference"
                  << "ktr9"
                  << "--reference-link" << referenceLink << "--baud"
                  << "19200";
        QObject::connect(&process, &QProcess::readyReadStandardOutput, &process,
                         [this] { out += process.readAllStandardOutput(); });
        process.start(QStringLiteral(TXSIM_PATH), arguments);
    }
    ~Txsim()
    {
        process.kill();
        process.waitForFinished(5000);
    }
    // All three device paths printed: all three pseudo-terminals serve.
    bool waitUp()
    {
        realClock().waitFor(
            [this] { return out.count('\n') >= 3 || process.state() == QProcess::NotRunning; },
            Clock::ms(20000));
        return out.count('\n') >= 3;
    }
};

// PR-7 (a KTR-9, 0.01 % of 1000 Pa) and DM-3 (0.01 % of reading) in the
// register of the history at path, due in eleven months.
void registerReferences(const QString &path)
{
    VerificationDatabase db(path);
    SqliteReferenceStore store(db);
    ReferenceRecord pr;
    pr.serial = QStringLiteral("PR-7");
    pr.certificate = QStringLiteral("UKAS-7");
    pr.calibratedOn = QDate::currentDate().addMonths(-1);
    pr.dueOn = QDate::currentDate().addMonths(11);
    pr.accuracy = *Tolerances::parseAccuracy(QStringLiteral("0.01%FS"));
    pr.unit = QStringLiteral("Pa");
    pr.fullScale = 1000;
    QVERIFY(!store.put(pr));
    ReferenceRecord dm = pr;
    dm.kind = ReferenceRecord::Kind::Multimeter;
    dm.serial = QStringLiteral("DM-3");
    dm.accuracy = *Tolerances::parseAccuracy(QStringLiteral("0.01%reading"));
    dm.unit = QStringLiteral("mA");
    dm.fullScale = 20;
    QVERIFY(!store.put(dm));
}

} // namespace

class TestVerifyPty : public QObject
{
    Q_OBJECT
private slots:
    void runAgainstTxsim_data();
    void runAgainstTxsim();
    void stoppedBySignal_data();
    void stoppedBySignal();
};

void TestVerifyPty::runAgainstTxsim_data()
{
    QTest::addColumn<QStringList>("txsim");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("verdict");
    QTest::addColumn<int>("applied"); // -1: the run ends at some point
    // The output stage's true counts are 571 and 3621: a unit whose
    // calibration found them passes, one as delivered (562, 3610) reads
    // 0.3 % of span low at full scale and fails.
    QTest::newRow("output calibrated: passes")
        << QStringList{"--param", "26=571", "--param", "27=3621"} << 0 << "pass" << 3;
    QTest::newRow("as delivered: fails") << QStringList() << 4 << "fail" << 3;
    QTest::newRow("instrument lost at the second point")
        << QStringList{"--stop-after", "36"} << 1 << "aborted" << -1;
}

void TestVerifyPty::runAgainstTxsim()
{
    QFETCH(QStringList, txsim);
    QFETCH(int, exitCode);
    QFETCH(QString, verdict);
    QFETCH(int, applied);
    Txsim sim(txsim);
    QVERIFY2(sim.waitUp(), sim.process.readAllStandardError().constData());

    QTemporaryDir home;
    const QString history = home.filePath(QStringLiteral("h.sqlite"));
    registerReferences(history);

    QProcess cli;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TXSETUP_HISTORY"), history);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path());
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.path());
    cli.setProcessEnvironment(env);
    QByteArray err;
    QByteArray out;
    QStringList asked;
    QObject::connect(&cli, &QProcess::readyReadStandardOutput, &cli,
                     [&] { out += cli.readAllStandardOutput(); });
    QObject::connect(&cli, &QProcess::readyReadStandardError, &cli, [&] {
        err += cli.readAllStandardError();
        qsizetype nl;
        static const QRegularExpression apply(QStringLiteral("^apply (\\S+) Pa$"));
        while ((nl = err.indexOf('\n')) >= 0) {
            const QString line = QString::fromUtf8(err.left(nl));
            err.remove(0, nl + 1);
            const QRegularExpressionMatch m = apply.match(line);
            if (m.hasMatch()) {
                asked << m.captured(1);
                sim.process.write("pressure " + m.captured(1).toLatin1() + '\n');
            }
        }
    });
    cli.start(QStringLiteral(TXSETUP_CLI_PATH), {"--json",
                                                 "--port",
                                                 sim.link,
                                                 "verify",
                                                 "--reference-port",
                                                 sim.referenceLink,
                                                 "--reference-type",
                                                 "KTR-9",
                                                 "--reference-serial",
                                                 "PR-7",
                                                 "--meter-port",
                                                 sim.meterLink,
                                                 "--meter-serial",
                                                 "DM-3",
                                                 "--points",
                                                 "0,50,100",
                                                 "--direction",
                                                 "up",
                                                 "--stable",
                                                 "0.5",
                                                 "--readings",
                                                 "2",
                                                 "--site",
                                                 "PTY"});
    QVERIFY(realClock().waitFor([&] { return cli.state() == QProcess::NotRunning; }, kRunLimit));
    QCOMPARE(cli.exitStatus(), QProcess::NormalExit);
    QCOMPARE(cli.exitCode(), exitCode);
    // Each target asked once, in order; a lost instrument ends the run at a
    // point the count of its answers gives (a retry on a loaded machine may
    // move it on by one).
    const QStringList targets{"0.00", "250.00", "500.00"};
    if (applied > 0)
        QCOMPARE(asked, targets.mid(0, applied));
    else
        QVERIFY2(!asked.isEmpty() && asked == targets.mid(0, asked.size()),
                 qPrintable(asked.join(' ')));

    const QJsonObject o = QJsonDocument::fromJson(out).object();
    QCOMPARE(o.value("verdict").toString(), verdict);
    QCOMPARE(o.value("exitCode").toInt(), exitCode);
    const QJsonArray points = o.value("points").toArray();
    QCOMPARE(points.size(), 3);
    if (exitCode != 1) {
        QCOMPARE(o.value("certificate_number").toString(), QStringLiteral("PTY-000001"));
        for (qsizetype i = 0; i < points.size(); ++i) {
            const QJsonObject p = points.at(i).toObject();
            // The reference and the reading both follow the pressure applied.
            QVERIFY(std::abs(p.value("applied").toDouble() - 250.0 * i) < 0.1);
            QVERIFY(std::abs(p.value("error_pct_span").toDouble()) < 0.05);
        }
        // The output at full scale: right after the calibration, low as
        // delivered.
        const double fullScaleError =
            points.at(2).toObject().value("output_error_pct_span").toDouble();
        QVERIFY2(exitCode == 0 ? std::abs(fullScaleError) < 0.05 : fullScaleError < -0.25,
                 qPrintable(QString::number(fullScaleError)));
    } else {
        QVERIFY(o.value("certificate_number").isNull());
    }
    VerificationDatabase db(history);
    const QList<StoredVerification> runs = db.runs();
    QCOMPARE(runs.size(), 1);
    QCOMPARE(runs.at(0).verdict, verdict);
}

void TestVerifyPty::stoppedBySignal_data()
{
    QTest::addColumn<int>("signal");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("name");
    QTest::newRow("SIGINT") << int(SIGINT) << 130 << "SIGINT";
    QTest::newRow("SIGTERM") << int(SIGTERM) << 143 << "SIGTERM";
}

// Stopped while the second point waits for its pressure (never applied):
// the run ends as aborted, its record kept, no number taken, nothing claimed.
void TestVerifyPty::stoppedBySignal()
{
    QFETCH(int, signal);
    QFETCH(int, exitCode);
    QFETCH(QString, name);
    Txsim sim({"--param", "26=571", "--param", "27=3621"});
    QVERIFY2(sim.waitUp(), sim.process.readAllStandardError().constData());
    QTemporaryDir home;
    const QString history = home.filePath(QStringLiteral("h.sqlite"));
    registerReferences(history);

    QProcess cli;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TXSETUP_HISTORY"), history);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path());
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.path());
    cli.setProcessEnvironment(env);
    QByteArray err;
    QByteArray out;
    QString allErr;
    int asked = 0;
    QObject::connect(&cli, &QProcess::readyReadStandardOutput, &cli,
                     [&] { out += cli.readAllStandardOutput(); });
    QObject::connect(&cli, &QProcess::readyReadStandardError, &cli, [&] {
        err += cli.readAllStandardError();
        qsizetype nl;
        static const QRegularExpression apply(QStringLiteral("^apply (\\S+) Pa$"));
        while ((nl = err.indexOf('\n')) >= 0) {
            const QString line = QString::fromUtf8(err.left(nl));
            err.remove(0, nl + 1);
            allErr += line + QLatin1Char('\n');
            const QRegularExpressionMatch m = apply.match(line);
            if (!m.hasMatch())
                continue;
            if (++asked == 1)
                sim.process.write("pressure " + m.captured(1).toLatin1() + '\n');
            else
                ::kill(static_cast<pid_t>(cli.processId()), signal);
        }
    });
    cli.start(QStringLiteral(TXSETUP_CLI_PATH), {"--json",
                                                 "--port",
                                                 sim.link,
                                                 "verify",
                                                 "--reference-port",
                                                 sim.referenceLink,
                                                 "--reference-type",
                                                 "KTR-9",
                                                 "--reference-serial",
                                                 "PR-7",
                                                 "--points",
                                                 "0,50,100",
                                                 "--direction",
                                                 "up",
                                                 "--stable",
                                                 "0.5",
                                                 "--readings",
                                                 "2",
                                                 "--site",
                                                 "PTY"});
    QVERIFY(realClock().waitFor([&] { return cli.state() == QProcess::NotRunning; }, kRunLimit));
    QCOMPARE(cli.exitStatus(), QProcess::NormalExit);
    QCOMPARE(cli.exitCode(), exitCode);
    QCOMPARE(asked, 2);
    QVERIFY2(allErr.contains(name + QStringLiteral(": stopping")), qPrintable(allErr));

    const QJsonObject o = QJsonDocument::fromJson(out).object();
    QCOMPARE(o.value("verdict").toString(), QStringLiteral("aborted"));
    QCOMPARE(o.value("interrupted").toBool(), true);
    QCOMPARE(o.value("signal").toString(), name);
    QCOMPARE(o.value("exitCode").toInt(), exitCode);
    QVERIFY(o.value("certificate_number").isNull());
    VerificationDatabase db(history);
    const QList<StoredVerification> runs = db.runs();
    QCOMPARE(runs.size(), 1);
    QCOMPARE(runs.at(0).verdict, QStringLiteral("aborted"));
    QVERIFY(runs.at(0).certificateNumber.isEmpty());
    QCOMPARE(runs.at(0).points.size(), 3);
    for (const StoredVerification::Point &p : runs.at(0).points)
        QVERIFY2(p.verdict != QLatin1String("pass") && p.verdict != QLatin1String("fail"),
                 qPrintable(p.verdict));
}

QTEST_GUILESS_MAIN(TestVerifyPty)
#include "tst_verify_pty.moc"
