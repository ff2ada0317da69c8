// txsetup-cli's commands on the virtual clock against the simulated
// instrument: what each prints, its exit code and what went on the wire.
#include "messages.h"
#include "testrig.h"

#include "cli/clirunner.h"
#include "files/datafileexchange.h"
#include "history/historystore.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Told after a lost instrument when the command line named no port.
const QString kNoAnswerOnPort1 = QStringLiteral(
    "txsetup-cli: no answer on port 1, the instrument port txsetup last used (--port names "
    "another)");

struct CliRun
{
    TestRig r;
    QStringList out;
    QStringList err;
    int code = -1;

    explicit CliRun(const QStringList &arguments, const std::function<void(TestRig &)> &setUp = {})
    {
        r.MSComm1.close(); // the run opens it
        if (setUp)
            setUp(r);
        const Cli::Parsed p = Cli::parse(arguments);
        if (!p.options)
            qFatal("%s", qPrintable(p.error));
        CliRunner::Output output;
        output.out = [this](const QString &l) { out << l; };
        output.err = [this](const QString &l) { err << l; };
        code = CliRunner(r.clock, r.MSComm1, QStringLiteral("port 1"), *p.options, output).run();
    }
    QJsonObject json() const
    {
        return QJsonDocument::fromJson(out.join(QLatin1Char('\n')).toUtf8()).object();
    }
};

} // namespace

class TestCliRunner : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void readShowsTheFirstTab_data();
    void readShowsTheFirstTab();
    void readAsJson();
    void lostInstrument();
    void monitorPrintsTheTraffic();
    void zero();
    void calibrationQuestion_data();
    void calibrationQuestion();
    void portThatWillNotOpen();
    void compare_data();
    void compare();
    void compareWithAnUnusableFile_data();
    void compareWithAnUnusableFile();
    void compareLosesTheInstrument();
    void historyThatCannotBeWritten();

private:
    QTemporaryDir m_dir;
};

void TestCliRunner::initTestCase()
{
    QLocale::setDefault(QLocale::c());
    // The change log never reaches the user's own history.
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(m_dir.isValid());
    qputenv("TXSETUP_HISTORY", m_dir.filePath(QStringLiteral("history.sqlite")).toUtf8());
}

void TestCliRunner::readShowsTheFirstTab_data()
{
    QTest::addColumn<QString>("issue");
    QTest::addColumn<QStringList>("expected"); // lines that start so
    QTest::newRow("E740A03")
        << QStringLiteral("E740A03")
        << QStringList{"Firmware = E740A03",         "Unit ID = 00012345",
                       "Instrument Range = 500  Pa", "Auto Zero Interval (min's) = 60 ",
                       "Diff. Press. Hi = 500 ",     "Relay1 On = 400 ",
                       "Relay1 Delay(s) = 2 ",       "Relay1 Display Alarm =  "};
    QTest::newRow("E741S01") << QStringLiteral("E741S01")
                             << QStringList{"Firmware = E741S01",
                                            "Auto Zero Interval (hour's) = OFF", "Relay1 On = "};
}

void TestCliRunner::readShowsTheFirstTab()
{
    QFETCH(QString, issue);
    QFETCH(QStringList, expected);
    CliRun run({QStringLiteral("read")}, [&](TestRig &r) { r.instrument.loadVariant(issue); });
    QCOMPARE(run.code, 0);
    QVERIFY(run.err.isEmpty());
    QCOMPARE(run.out.size(), 23);
    for (const QString &start : expected) {
        bool found = false;
        for (const QString &line : run.out)
            found = found || line.startsWith(start);
        QVERIFY2(found, qPrintable(start + QLatin1String(" in\n") + run.out.join('\n')));
    }
    // The read's own exchanges, as "Read from Tx" makes them.
    QCOMPARE(run.r.wire().count(QStringLiteral("!I")), 1);
    QCOMPARE(run.r.wire().first(), QStringLiteral("!VE 19"));
    if (issue == QLatin1String("E741S01")) {
        const QStringList relays = run.out.filter(QStringLiteral("Relay1 On = "));
        QVERIFY(relays.front().endsWith(QLatin1String("(not offered)")));
    }
}

void TestCliRunner::readAsJson()
{
    CliRun run({QStringLiteral("--json"), QStringLiteral("read")});
    QCOMPARE(run.code, 0);
    const QJsonObject o = run.json();
    QCOMPARE(o.value(QLatin1String("ok")).toBool(), true);
    const QJsonArray settings = o.value(QLatin1String("settings")).toArray();
    QJsonObject high;
    for (const QJsonValue &v : settings)
        if (v.toObject().value(QLatin1String("key")).toString() == QLatin1String("pressureHigh"))
            high = v.toObject();
    QCOMPARE(high.value(QLatin1String("parameter")).toInt(), 5);
    QCOMPARE(high.value(QLatin1String("counts")).toDouble(), 5000.0);
    QCOMPARE(high.value(QLatin1String("shown")).toString(), QStringLiteral("500"));
    QCOMPARE(high.value(QLatin1String("label")).toString(), QStringLiteral("Diff. Press. Hi"));
}

void TestCliRunner::lostInstrument()
{
    CliRun run({QStringLiteral("read")}, [](TestRig &r) { r.instrument.stopAfter(5); });
    QCOMPARE(run.code, 1);
    // No --port: the port is the one txsetup last used, and is named.
    QCOMPARE(run.err, (QStringList{kLost, kNoAnswerOnPort1}));
    QVERIFY(run.out.isEmpty());
    QVERIFY(!run.r.MSComm1.isOpen()); // the run leaves the port closed
}

void TestCliRunner::monitorPrintsTheTraffic()
{
    CliRun run({QStringLiteral("monitor"), QStringLiteral("identify")},
               [](TestRig &r) { r.instrument.setEchoCaseSwapped(true); });
    // Every try's echo fails: the traffic shows each try and its fault.
    QCOMPARE(run.code, 1);
    const QStringList faults = run.out.filter(QRegularExpression(QStringLiteral("^\\*\\*")));
    QCOMPARE(faults.filter(QStringLiteral("bad echo")).size(), 5);
    QCOMPARE(faults.filter(QStringLiteral("retry")).size(), 4);
    QVERIFY(run.out.front().endsWith(QStringLiteral("port 1  sent       !I\u23CE")));
    QVERIFY(run.out.at(1).endsWith(QStringLiteral("port 1  echo       !i\u23CE")));
}

void TestCliRunner::zero()
{
    CliRun run({QStringLiteral("zero")});
    QCOMPARE(run.code, 0);
    QCOMPARE(run.out, QStringList{QStringLiteral("zeroed")});
    QCOMPARE(run.r.wire(), QStringList{QStringLiteral("!Z")});
    QCOMPARE(run.r.instrument.zeroCount(), 1);
}

void TestCliRunner::calibrationQuestion_data()
{
    QTest::addColumn<bool>("yes");
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("writes");
    QTest::newRow("refused") << false << 1 << 0;
    QTest::newRow("--yes: user data only") << true << 0 << 17;
}

// A long-form file of another instrument, loaded with --calibration.
void TestCliRunner::calibrationQuestion()
{
    QFETCH(bool, yes);
    QFETCH(int, code);
    QFETCH(int, writes);
    const QString file = QStringLiteral(TX_FILES_FIXTURES "/longform.txt");
    QStringList arguments{QStringLiteral("load"), file, QStringLiteral("--calibration")};
    if (yes)
        arguments << QStringLiteral("--yes");
    CliRun run(arguments,
               [](TestRig &r) { r.instrument.setUnitIdReply(QStringLiteral("00099999")); });
    QCOMPARE(run.code, code);
    QVERIFY(run.err.front().startsWith(
        QLatin1String("Calibration data is available, but not for this device.")));
    QCOMPARE(run.r.wire().filter(QRegularExpression(QStringLiteral("^!SE "))).size(), writes);
    QVERIFY(!run.r.wire().contains(QStringLiteral("!SC")));
}

void TestCliRunner::portThatWillNotOpen()
{
    CliRun run({QStringLiteral("--json"), QStringLiteral("identify")},
               [](TestRig &r) { r.MSComm1.setAvailablePorts({2}); });
    QCOMPARE(run.code, 1);
    QCOMPARE(run.err, QStringList{QStringLiteral("txsetup-cli: cannot open port 1: no such port")});
    QCOMPARE(run.json().value(QLatin1String("error")).toString(),
             QStringLiteral("cannot open port 1: no such port"));
    QVERIFY(run.r.wire().isEmpty());
}

void TestCliRunner::compare_data()
{
    // The file: saved from the instrument as it was made, whole or cut to
    // its first 26 lines (a short-form file).
    QTest::addColumn<bool>("shortForm");
    QTest::addColumn<std::function<void(TestRig &)>>("change");
    QTest::addColumn<QList<int>>("differing");
    QTest::addColumn<int>("highest");
    const auto none = std::function<void(TestRig &)>();
    const auto changed = std::function<void(TestRig &)>([](TestRig &r) {
        r.instrument.setParam(5, 1234);
        r.instrument.setParam(11, 900);
    });
    QTest::newRow("matches") << false << none << QList<int>() << DataFile::LastParameter;
    QTest::newRow("two settings changed since the save")
        << false << changed << QList<int>{5, 11} << DataFile::LastParameter;
    QTest::newRow("short-form file: the user blocks only")
        << true << changed << QList<int>{5, 11} << DataFile::LastUserParameter;
    QTest::newRow("short-form file that matches")
        << true << none << QList<int>() << DataFile::LastUserParameter;
}

void TestCliRunner::compare()
{
    QFETCH(bool, shortForm);
    QFETCH(std::function<void(TestRig &)>, change);
    QFETCH(QList<int>, differing);
    QFETCH(int, highest);
    const QString file = m_dir.filePath(QStringLiteral("saved.txt"));
    QCOMPARE(CliRun({QStringLiteral("save"), file}).code, 0);
    if (shortForm) {
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray lines = f.readAll();
        f.close();
        qsizetype end = 0;
        for (int i = 0; i <= DataFile::LastUserParameter; ++i)
            end = lines.indexOf("\r\n", end) + 2;
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(lines.left(end));
    }
    CliRun text({QStringLiteral("compare"), file}, change);
    CliRun json({QStringLiteral("--json"), QStringLiteral("compare"), file}, change);
    QCOMPARE(text.code, 0); // compared: a difference is no failure
    QCOMPARE(json.code, 0);
    QVERIFY2(text.err.isEmpty(), qPrintable(text.err.join('\n')));

    const QJsonObject o = json.json();
    QCOMPARE(o.value(QLatin1String("matches")).toBool(), differing.isEmpty());
    QCOMPARE(o.value(QLatin1String("highestCompared")).toInt(), highest);
    QList<int> numbers;
    for (const QJsonValue &v : o.value(QLatin1String("differences")).toArray())
        numbers << v.toObject().value(QLatin1String("parameter")).toInt();
    QCOMPARE(numbers, differing);

    if (differing.isEmpty()) {
        QCOMPARE(text.out.front(), QStringLiteral("The instrument matches the file."));
    } else {
        QCOMPARE(text.out.front(), QStringLiteral("%1 parameter(s) differ from %2")
                                       .arg(differing.size())
                                       .arg(QDir::toNativeSeparators(file)));
        QVERIFY(text.out.at(1).startsWith(QLatin1String("Parameter  Meaning")));
        QCOMPARE(text.out.size(),
                 2 + differing.size() + (highest < DataFile::LastParameter ? 1 : 0));
    }
    if (highest < DataFile::LastParameter)
        QCOMPARE(text.out.last(),
                 QStringLiteral("Only the user settings (parameters 0 to 25) were compared."));
    if (differing.contains(5)) {
        const QJsonObject d = o.value(QLatin1String("differences")).toArray().at(0).toObject();
        QCOMPARE(d.value(QLatin1String("meaning")).toString().isEmpty(), false);
        QCOMPARE(d.value(QLatin1String("instrument")).toString(), QStringLiteral("1234"));
        QVERIFY(text.out.at(2).startsWith(QLatin1String("05 ")));
        QVERIFY2(text.out.at(2).contains(QRegularExpression(QStringLiteral(" 1234 +\\d+$"))),
                 qPrintable(text.out.at(2)));
    }
    // Reads only.
    for (const QString &line : text.r.wire())
        QVERIFY2(!line.startsWith(QLatin1String("!S")), qPrintable(line));
}

void TestCliRunner::compareWithAnUnusableFile_data()
{
    QTest::addColumn<QByteArray>("contents"); // empty: no such file
    QTest::addColumn<QString>("error");       // %1: the file
    const QString corrupt = CliPrompts::plainText(DataFileTexts::fileCorrupt());
    QTest::newRow("no such file") << QByteArray()
                                  << QStringLiteral("txsetup-cli: %1 does not exist");
    QTest::newRow("between the two forms") << QByteArray(" 00100\r\n").repeated(30) << corrupt;
    QTest::newRow("no number") << QByteArray("hello\r\n").repeated(26) << corrupt;
}

void TestCliRunner::compareWithAnUnusableFile()
{
    QFETCH(QByteArray, contents);
    QFETCH(QString, error);
    const QString file = m_dir.filePath(QStringLiteral("unusable.txt"));
    QFile::remove(file);
    if (!contents.isEmpty()) {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(contents);
    }
    CliRun run({QStringLiteral("--json"), QStringLiteral("compare"), file});
    QCOMPARE(run.code, 3);
    QCOMPARE(run.err, QStringList{error.arg(QDir::toNativeSeparators(file))});
    QCOMPARE(run.json().value(QLatin1String("ok")).toBool(), false);
    QVERIFY(!run.json().contains(QLatin1String("matches")));
    QVERIFY(run.r.wire().isEmpty()); // the file is checked first
}

void TestCliRunner::compareLosesTheInstrument()
{
    const QString file = QStringLiteral(TX_FILES_FIXTURES "/longform.txt");
    CliRun run({QStringLiteral("compare"), file}, [](TestRig &r) { r.instrument.stopAfter(10); });
    QCOMPARE(run.code, 1);
    QCOMPARE(run.err, (QStringList{kLost, kNoAnswerOnPort1}));
    QVERIFY(run.out.isEmpty());
}

void TestCliRunner::historyThatCannotBeWritten()
{
    // A history file inside a file: the changes are made and the user is
    // told they were not recorded.
    const QString blocker = m_dir.filePath(QStringLiteral("blocker"));
    {
        QFile f(blocker);
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    const QByteArray saved = qgetenv("TXSETUP_HISTORY");
    qputenv("TXSETUP_HISTORY", (blocker + QStringLiteral("/history.sqlite")).toUtf8());
    CliRun run({QStringLiteral("--json"), QStringLiteral("zero")});
    qputenv("TXSETUP_HISTORY", saved);
    QCOMPARE(run.code, 0);
    QCOMPARE(run.r.instrument.zeroCount(), 1);
    QCOMPARE(run.err.size(), 1);
    QVERIFY2(run.err.front().startsWith(
                 QStringLiteral("txsetup-cli: the history of changes could not be written to ")),
             qPrintable(run.err.front()));
    QVERIFY(run.err.front().endsWith(QLatin1String("(1 change(s) not recorded)")));
    QVERIFY(run.json().value(QLatin1String("historyError")).toString().contains(blocker));
}

QTEST_GUILESS_MAIN(TestCliRunner)
#include "tst_clirunner.moc"
