// txsetup-cli's commands on the virtual clock against the simulated
// instrument: what each prints, its exit code and what went on the wire.
#include "messages.h"
#include "testrig.h"

#include "cli/clirunner.h"
#include "files/datafileexchange.h"
#include "history/historystore.h"
#include "platform/stopsignals.h"

#include <QDir>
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

// One complete command-line run, made by constructing the object: when the constructor returns the
// command has ended, so a test only has to check code, out and err. The rig is a member and
// outlives the run, which lets tests look at the wire, the port and the simulated instrument
// afterwards. Each CliRun has a rig of its own, so a change made to one run's instrument doesn't
// reach the next run.
struct CliRun
{
    TestRig r;
    QStringList out;
    QStringList err;
    // Not an exit code that any test expects; run() overwrites it.
    int code = -1;

    // before: what to do with the runner before it runs (ask it to stop
    // at some point, ...).
    explicit CliRun(const QStringList &arguments, const std::function<void(TestRig &)> &setUp = {},
                    const std::function<void(TestRig &, CliRunner &)> &before = {})
    {
        r.MSComm1.close(); // the run opens it
        // setUp comes before the runner exists and before the first command, so an instrument
        // variant, a reply or a port list set here holds for the whole run.
        if (setUp)
            setUp(r);
        const Cli::Parsed p = Cli::parse(arguments);
        // Arguments that don't parse end the whole test program, not just the one test, so CliRun
        // is for command lines that Cli::parse accepts.
        if (!p.options)
            qFatal("%s", qPrintable(p.error));
        CliRunner::Output output;
        // The lines are gathered in the object itself, standard output and standard error apart,
        // so that a test can tell which stream a message went to.
        output.out = [this](const QString &l) { out << l; };
        output.err = [this](const QString &l) { err << l; };
        CliRunner runner(r.clock, r.MSComm1, QStringLiteral("port 1"), *p.options, output);
        // before needs the runner already made but not yet running, as stopAt() connects the
        // instrument to it. The runner is local to this constructor, so what before connects may
        // use it only until the run is over.
        if (before)
            before(r, runner);
        code = runner.run();
    }
    QJsonObject json() const
    {
        // All of standard output is parsed as one document. A stray line of plain text among the
        // JSON gives an empty object, and the checks on its members then fail instead of passing
        // unnoticed.
        return QJsonDocument::fromJson(out.join(QLatin1Char('\n')).toUtf8()).object();
    }
};

// A block of a load's JSON result in short: "17 stored", "5 not stored",
// "0 not written: <why>".
QString blockText(const QJsonObject &result, const char *block)
{
    // A missing block gives an empty object here and so the text "0 not stored", which a test
    // reports as a mismatch.
    const QJsonObject b =
        result.value(QLatin1String("blocks")).toObject().value(QLatin1String(block)).toObject();
    QString text = QString::number(b.value(QLatin1String("written")).toInt());
    // The number written doesn't say whether the block was stored: when "!SU" is refused all 17
    // writes have gone out and the text is still "17 not stored". The flag therefore decides
    // before anything else.
    if (b.value(QLatin1String("stored")).toBool())
        return text + QStringLiteral(" stored");
    // The reason is present for a block that was left out altogether; a block begun and broken off
    // has only its count.
    if (b.contains(QLatin1String("notWritten")))
        return text + QStringLiteral(" not written: ") +
               b.value(QLatin1String("notWritten")).toString();
    return text + QStringLiteral(" not stored");
}

// The instrument garbles its echo of every try of the commands that start
// so: they fail, the others go through.
std::function<void(TestRig &)> garbling(const QString &prefix)
{
    // The prefix is captured by value because the handler runs long after garbling() has returned.
    return [prefix](TestRig &r) {
        // The switch is set anew at each line heard, on for a match and off otherwise, so retries
        // of the matching command fail as well while the next command gets a clean echo. Prefixes
        // such as "!SE 5 " end in a space, or they would match "!SE 50 " too.
        QObject::connect(&r.instrument, &SimInstrument::lineReceived, &r.instrument,
                         [&r, prefix](const QString &line) {
                             r.instrument.setGarbledEcho(line.startsWith(prefix));
                         });
    };
}

// Asks the run to stop while the instrument hears a command that starts
// so: the exchange is on the wire, its echo not yet sent.
std::function<void(TestRig &, CliRunner &)> stopAt(const QString &prefix, StopSignals::Kind kind)
{
    return [prefix, kind](TestRig &r, CliRunner &runner) {
        // The request is made from inside the instrument's handler, while run() is under way. That
        // fixes the stop to one exact exchange on the virtual clock, which a real signal could not
        // do.
        QObject::connect(&r.instrument, &SimInstrument::lineReceived, &r.instrument,
                         [&runner, prefix, kind](const QString &line) {
                             if (line.startsWith(prefix))
                                 runner.requestStop(kind);
                         });
    };
}

// In the order a full load sends them, user block first. The list serves both to pick the store
// commands from the wire and as the expected result when both go out, so its order matters.
const QStringList kStoreCommands{QStringLiteral("!SU"), QStringLiteral("!SC")};

} // namespace

// Qt Test runs the private slots in the order declared, initTestCase() first and each _data() slot
// before its test. The tests share one temporary folder and the TXSETUP_HISTORY variable, which
// belongs to the process: a test that chooses a database leaves it in place for those after it. A
// test that counts or lists history entries therefore starts by choosing a path of its own.
class TestCliRunner : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void readShowsTheFirstTab_data();
    void readShowsTheFirstTab();
    void readAsJson();
    void readThatEndsAtTsq();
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
    void historyThatCannotBeWritten_data();
    void historyThatCannotBeWritten();
    void historyFailingDuringTheRunIsKeptForTheNext();
    void refusedWriteOfALoadIsRecordedAsRefused();
    void historySetAsideIsTold();

    void loadTellsEachBlock_data();
    void loadTellsEachBlock();
    void stopDuringLoad_data();
    void stopDuringLoad();
    void stopDuringOtherCommands_data();
    void stopDuringOtherCommands();

private:
    // The history database of the runs from now on (TXSETUP_HISTORY).
    QString useHistory(const QString &name)
    {
        // The name has to be one no other test uses, since the callers expect exact entries and
        // would find those of an earlier run too.
        const QString path = m_dir.filePath(name);
        qputenv("TXSETUP_HISTORY", path.toUtf8());
        return path;
    }
    static QList<ChangeEntry> entriesOf(const QString &path)
    {
        HistoryStore store(path);
        QList<ChangeEntry> e = store.entries();
        // The store lists the newest change first; reversed, the entries stand in the order the
        // commands went out and can be compared with the wire.
        std::reverse(e.begin(), e.end());
        return e;
    }
    // A history database of its own for the test (returned: its path).
    QString freshHistory();
    // Removed with everything in it when the test object goes. Fixed names such as "saved.txt" are
    // written again for each data row.
    QTemporaryDir m_dir;
    // Number of the last database handed out by freshHistory().
    int m_histories = 0;
};

QString TestCliRunner::freshHistory()
{
    // The counter is raised before use, so the first path is history-1.sqlite. Each data row of a
    // test gets another file and never sees the entries of the row before.
    const QString path = m_dir.filePath(QStringLiteral("history-%1.sqlite").arg(++m_histories));
    qputenv("TXSETUP_HISTORY", path.toUtf8());
    return path;
}

void TestCliRunner::initTestCase()
{
    // The expected texts hold numbers, which must not take on the separators of the machine's own
    // locale.
    QLocale::setDefault(QLocale::c());
    // The change log never reaches the user's own history.
    QStandardPaths::setTestModeEnabled(true);
    // A failure here makes Qt Test skip all the tests, so none runs with a history path in a
    // folder that doesn't exist.
    QVERIFY(m_dir.isValid());
    // The database for tests that choose none. Entries of several runs pile up in it, so nothing
    // may rely on how many it holds.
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
    // For this issue "Relay1 On = " is given without a value: the test checks the end of that line
    // separately.
    QTest::newRow("E741S01") << QStringLiteral("E741S01")
                             << QStringList{"Firmware = E741S01",
                                            "Auto Zero Interval (hour's) = OFF", "Relay1 On = "};
}

void TestCliRunner::readShowsTheFirstTab()
{
    QFETCH(QString, issue);
    QFETCH(QStringList, expected);
    // The variant is loaded in setUp because the read begins with the firmware's answers.
    // Capturing by reference is enough, as the lambda runs within the constructor.
    CliRun run({QStringLiteral("read")}, [&](TestRig &r) { r.instrument.loadVariant(issue); });
    QCOMPARE(run.code, 0);
    QVERIFY(run.err.isEmpty());
    // One line for each setting; the JSON form lists the same number of settings.
    QCOMPARE(run.out.size(), 23);
    for (const QString &start : expected) {
        // Each expected start may be on any line: the test fixes the texts but not their order.
        bool found = false;
        for (const QString &line : run.out)
            found = found || line.startsWith(start);
        QVERIFY2(found, qPrintable(start + QLatin1String(" in\n") + run.out.join('\n')));
    }
    // The read's own exchanges, as "Read from Tx" makes them.
    QCOMPARE(run.r.wire().count(QStringLiteral("!I")), 1);
    // The firmware question comes first and "!I" occurs once in all, so the command line adds no
    // identification of its own ahead of the read.
    QCOMPARE(run.r.wire().first(), QStringLiteral("!VE 19"));
    if (issue == QLatin1String("E741S01")) {
        // The relay line is still printed for an issue that doesn't offer the setting, and is
        // marked so; leaving it out would also upset the count of 23.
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
    // Filled when the key is found. If it is not, the object stays empty and the first comparison
    // below fails with 0 against 5.
    QJsonObject high;
    for (const QJsonValue &v : settings)
        if (v.toObject().value(QLatin1String("key")).toString() == QLatin1String("pressureHigh"))
            high = v.toObject();
    QCOMPARE(high.value(QLatin1String("parameter")).toInt(), 5);
    // The same setting in both of its forms: 5000 counts on the instrument, shown to the user as
    // 500.
    QCOMPARE(high.value(QLatin1String("counts")).toDouble(), 5000.0);
    QCOMPARE(high.value(QLatin1String("shown")).toString(), QStringLiteral("500"));
    QCOMPARE(high.value(QLatin1String("label")).toString(), QStringLiteral("Diff. Press. Hi"));
}

void TestCliRunner::readThatEndsAtTsq()
{
    // An instrument that answers "!VE 33" with "TSQ...": the rest is not
    // asked for, the settings are shown as far as they were read, the unit
    // identity is not available; the report says the same.
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("tsq.txt"));
    const auto tsq = [](TestRig &r) {
        SimInstrument &sim = r.instrument;
        // The handler silences the simulator's own answer, so that just the echo of "!VE 33" goes
        // out. The zero-delay callback runs after the handler has returned, sends the "TSQ..."
        // reply in place of the answer and lets the simulator answer normally again.
        QObject::connect(&sim, &SimInstrument::lineReceived, &sim, [&r, &sim](const QString &l) {
            if (l != QLatin1String("!VE 33"))
                return;
            sim.setEchoOnly(true);
            r.clock.callAfter(0, &sim, [&sim] {
                sim.line()->deviceSend("TSQ1000\r");
                sim.setEchoOnly(false);
            });
        });
    };
    CliRun read({QStringLiteral("--json"), QStringLiteral("read")}, tsq);
    // An early end of this kind is no failure: the exit code is 0 and the JSON marks the result as
    // partial.
    QCOMPARE(read.code, 0);
    // The whole list is compared, so this also shows that neither the remaining settings nor "!U"
    // was asked for after the TSQ reply.
    QCOMPARE(read.r.wire(), (QStringList{"!VE 19", "!VE 22", "!VE 32", "!VE 33"}));
    const QJsonObject o = read.json();
    QVERIFY(o.value(QLatin1String("partial")).toBool());
    const QJsonArray settings = o.value(QLatin1String("settings")).toArray();
    // Settings that were not read stay in the list, so its length is that of a full read.
    QCOMPARE(settings.size(), 23);
    // Taken by position; the check of the key next makes a changed order show up as such and not
    // as a wrong value.
    const QJsonObject unitId = settings.at(1).toObject();
    QCOMPARE(unitId.value(QLatin1String("key")).toString(), QStringLiteral("unitId"));
    QCOMPARE(unitId.value(QLatin1String("shown")).toString(), QStringLiteral("Not Available"));
    QVERIFY(!unitId.value(QLatin1String("available")).toBool());

    // The same setUp serves again because this run has a new rig with its own instrument.
    CliRun report({QStringLiteral("report"), file}, tsq);
    QCOMPARE(report.code, 0);
    QFile written(file);
    // Opened without the text flag: the check of the first line includes its "\r\n", which text
    // mode would turn into a bare newline.
    QVERIFY(written.open(QIODevice::ReadOnly));
    QVERIFY(written.readLine().startsWith(
        "740 Series Instrument Setup File for unit ID: Not Available\r\n"));
    // value(0) gives an empty string when nothing was printed, so the test fails with a message
    // where front() would not be allowed.
    QVERIFY2(report.out.value(0).endsWith(QLatin1String("unit ID Not Available)")),
             qPrintable(report.out.value(0)));
}

void TestCliRunner::lostInstrument()
{
    CliRun run({QStringLiteral("read")}, [](TestRig &r) { r.instrument.stopAfter(5); });
    // An instrument lost in mid-read is a failure, unlike the TSQ reply, and what had been read by
    // then is not printed.
    QCOMPARE(run.code, 1);
    // No --port: the port is the one txsetup last used, and is named.
    QCOMPARE(run.err, (QStringList{kLost, kNoAnswerOnPort1}));
    QVERIFY(run.out.isEmpty());
    QVERIFY(!run.r.MSComm1.isOpen()); // the run leaves the port closed
}

void TestCliRunner::monitorPrintsTheTraffic()
{
    // With the case swapped "!I" comes back as "!i", which is readable but not the echo expected,
    // so each try is rejected.
    CliRun run({QStringLiteral("monitor"), QStringLiteral("identify")},
               [](TestRig &r) { r.instrument.setEchoCaseSwapped(true); });
    // Every try's echo fails: the traffic shows each try and its fault.
    QCOMPARE(run.code, 1);
    const QStringList faults = run.out.filter(QRegularExpression(QStringLiteral("^\\*\\*")));
    // Five tries give five bad echoes but four retry lines: after the fifth the command gives up
    // and there is no further try to announce.
    QCOMPARE(faults.filter(QStringLiteral("bad echo")).size(), 5);
    QCOMPARE(faults.filter(QStringLiteral("retry")).size(), 4);
    // Just the end of the line is compared, so whatever stands ahead of the port's name is left
    // open. The sign at the end shows the carriage return of the command.
    QVERIFY(run.out.front().endsWith(QStringLiteral("port 1  sent       !I\u23CE")));
    QVERIFY(run.out.at(1).endsWith(QStringLiteral("port 1  echo       !i\u23CE")));
}

void TestCliRunner::zero()
{
    CliRun run({QStringLiteral("zero")});
    QCOMPARE(run.code, 0);
    QCOMPARE(run.out, QStringList{QStringLiteral("zeroed")});
    // The command is a single exchange: the instrument is not identified before it is zeroed.
    QCOMPARE(run.r.wire(), QStringList{QStringLiteral("!Z")});
    // The output and the wire show what was asked; the simulator's own count shows that it was
    // carried out, and once.
    QCOMPARE(run.r.instrument.zeroCount(), 1);
}

void TestCliRunner::calibrationQuestion_data()
{
    QTest::addColumn<bool>("yes");
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("writes");
    // Without --yes the question counts as refused and the load stops as a whole: the exit code is
    // 1 and not even the user data is written.
    QTest::newRow("refused") << false << 1 << 0;
    // --yes agrees to go on without the calibration. The 17 writes are those of the user block,
    // and the exit code is 0 because leaving out the calibration was accepted.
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
    // The instrument reports a serial number other than the one in the file, which is what raises
    // the question.
    CliRun run(arguments,
               [](TestRig &r) { r.instrument.setUnitIdReply(QStringLiteral("00099999")); });
    QCOMPARE(run.code, code);
    // The message is on standard error in both rows, so --yes answers the question without hiding
    // it.
    QVERIFY(run.err.front().startsWith(
        QLatin1String("Calibration data is available, but not for this device.")));
    // The space after "!SE" keeps this to parameter writes; the store commands are not counted.
    QCOMPARE(run.r.wire().filter(QRegularExpression(QStringLiteral("^!SE "))).size(), writes);
    QVERIFY(!run.r.wire().contains(QStringLiteral("!SC")));
}

void TestCliRunner::portThatWillNotOpen()
{
    // The rig now has port 2 alone, so opening port 1 fails before anything can be sent.
    CliRun run({QStringLiteral("--json"), QStringLiteral("identify")},
               [](TestRig &r) { r.MSComm1.setAvailablePorts({2}); });
    QCOMPARE(run.code, 1);
    QCOMPARE(run.err, QStringList{QStringLiteral("txsetup-cli: cannot open port 1: no such port")});
    // The JSON carries the message without the program's name, which standard error puts in front.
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
    // Parameter numbers in rising order, as the report lists them; the test compares the lists
    // element by element.
    QTest::addColumn<QList<int>>("differing");
    QTest::addColumn<int>("highest");
    // Qt Test wants each value in the column's exact type, so the lambdas are wrapped in
    // std::function. An empty one means that the instrument is left as it was made.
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
    // This run has an untouched instrument, so the file holds the values as made. The comparisons
    // below run on new rigs, and "change" alone makes them differ from the file.
    QCOMPARE(CliRun({QStringLiteral("save"), file}).code, 0);
    if (shortForm) {
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray lines = f.readAll();
        f.close();
        qsizetype end = 0;
        // Each turn moves end past one more line ending: a first line of 6 characters has its
        // "\r\n" at 6, so end becomes 8. Counting from 0 to 25 makes 26 turns, which leaves end
        // just behind the 26th line. The saved file must have at least that many lines.
        for (int i = 0; i <= DataFile::LastUserParameter; ++i)
            end = lines.indexOf("\r\n", end) + 2;
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The cut keeps the last line's own "\r\n". The file is flushed and closed as f leaves
        // this block, before the runs below read it.
        f.write(lines.left(end));
    }
    // The text and the JSON come from two runs with the same change, so each form can be checked
    // against the same expected numbers.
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
        // The heading and the column titles make 2 lines, then comes one for each difference and,
        // for a short-form file, the closing remark. Two differences in a short-form file give 2 +
        // 2 + 1 = 5.
        QCOMPARE(text.out.size(),
                 2 + differing.size() + (highest < DataFile::LastParameter ? 1 : 0));
    }
    if (highest < DataFile::LastParameter)
        QCOMPARE(text.out.last(),
                 QStringLiteral("Only the user settings (parameters 0 to 25) were compared."));
    if (differing.contains(5)) {
        // Parameter 5 is the lowest that differs in any row, so it is the first entry here and the
        // third line of the text.
        const QJsonObject d = o.value(QLatin1String("differences")).toArray().at(0).toObject();
        QCOMPARE(d.value(QLatin1String("meaning")).toString().isEmpty(), false);
        QCOMPARE(d.value(QLatin1String("instrument")).toString(), QStringLiteral("1234"));
        QVERIFY(text.out.at(2).startsWith(QLatin1String("05 ")));
        // The instrument's value comes before the file's, which ends the line. Exchanged columns
        // would fail here.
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
    // Thirty lines are too many for the 26 of a short-form file and too few for a long-form one.
    // The lines themselves are proper numbers, so the count alone is at fault.
    QTest::newRow("between the two forms") << QByteArray(" 00100\r\n").repeated(30) << corrupt;
    // Here the count of 26 is right and the contents are not numbers.
    QTest::newRow("no number") << QByteArray("hello\r\n").repeated(26) << corrupt;
}

void TestCliRunner::compareWithAnUnusableFile()
{
    QFETCH(QByteArray, contents);
    QFETCH(QString, error);
    const QString file = m_dir.filePath(QStringLiteral("unusable.txt"));
    // The path is the same for all rows, so without this the "no such file" row could find a file
    // left from another row or run.
    QFile::remove(file);
    if (!contents.isEmpty()) {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(contents);
    }
    CliRun run({QStringLiteral("--json"), QStringLiteral("compare"), file});
    // An unusable file gives exit code 3, while a lost or refusing instrument gives 1.
    QCOMPARE(run.code, 3);
    QCOMPARE(run.err, QStringList{error.arg(QDir::toNativeSeparators(file))});
    QCOMPARE(run.json().value(QLatin1String("ok")).toBool(), false);
    // A "matches" member, even a false one, would suggest that a comparison had been made.
    QVERIFY(!run.json().contains(QLatin1String("matches")));
    QVERIFY(run.r.wire().isEmpty()); // the file is checked first
}

void TestCliRunner::compareLosesTheInstrument()
{
    const QString file = QStringLiteral(TX_FILES_FIXTURES "/longform.txt");
    // The fixture is a usable file, so the run gets past the file check and loses the instrument
    // in the middle of reading.
    CliRun run({QStringLiteral("compare"), file}, [](TestRig &r) { r.instrument.stopAfter(10); });
    QCOMPARE(run.code, 1);
    QCOMPARE(run.err, (QStringList{kLost, kNoAnswerOnPort1}));
    // The parameters read before the loss are not reported as a partial comparison.
    QVERIFY(run.out.isEmpty());
}

void TestCliRunner::historyThatCannotBeWritten_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("changes"); // "!SE", "!SU", "!SC" and "!Z" on the wire
    const QString file = QStringLiteral(TX_FILES_FIXTURES "/longform.txt");
    QTest::newRow("zero: refused") << QStringList{"--json", "zero"} << 3 << 0;
    QTest::newRow("load: refused") << QStringList{"--json", "load", file} << 3 << 0;
    QTest::newRow("zero --no-history") << QStringList{"--json", "--no-history", "zero"} << 0 << 1;
    // 17 parameter writes and the "!SU" that stores them make 18. Here --no-history stands after
    // the file, in the row before ahead of the command: both places are accepted.
    QTest::newRow("load --no-history")
        << QStringList{"--json", "load", file, "--no-history"} << 0 << 18;
    // A command that changes nothing doesn't need the history and runs even when it can't be
    // written.
    QTest::newRow("read: changes nothing") << QStringList{"--json", "read"} << 0 << 0;
}

// A history file inside a file: a command that would change the instrument
// changes nothing and says why, unless --no-history says to go on.
void TestCliRunner::historyThatCannotBeWritten()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, code);
    QFETCH(int, changes);
    // A plain file where the path needs a folder: nothing can be created beneath it, whatever
    // rights the user running the tests has.
    const QString blocker = m_dir.filePath(QStringLiteral("blocker"));
    {
        QFile f(blocker);
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    const QByteArray saved = qgetenv("TXSETUP_HISTORY");
    qputenv("TXSETUP_HISTORY", (blocker + QStringLiteral("/history.sqlite")).toUtf8());
    CliRun run(arguments);
    // Put back before the first check, because a failing check leaves the function at once and
    // would leave the unusable path to the tests that follow.
    qputenv("TXSETUP_HISTORY", saved);
    QCOMPARE(run.code, code);
    // The pattern takes in the writes, both store commands and the zeroing, and leaves out the
    // reading commands.
    QCOMPARE(run.r.wire().filter(QRegularExpression(QStringLiteral("^!(S|Z)"))).size(), changes);
    const QJsonObject o = run.json();
    QCOMPARE(o.value(QLatin1String("ok")).toBool(), code == 0);
    if (code == 3) {
        QVERIFY(run.r.wire().isEmpty()); // checked before the port is used
        QCOMPARE(run.err.size(), 1);
        QVERIFY2(run.err.front().startsWith(
                     QStringLiteral("txsetup-cli: the history of changes cannot be written to ")),
                 qPrintable(run.err.front()));
        // The message has to name the option that lets the user go on regardless.
        QVERIFY(run.err.front().contains(QLatin1String("--no-history")));
        QVERIFY(o.value(QLatin1String("error")).toString().contains(blocker));
    } else {
        // With --no-history, or with nothing to record, the unusable path is not reported as an
        // error either.
        QVERIFY(!o.contains(QLatin1String("historyError")));
    }
}

// The history can be written when the run starts and no longer when the
// instrument has been changed: the run says so and fails, the entry waits in
// the journal, and the next run writes it.
void TestCliRunner::historyFailingDuringTheRunIsKeptForTheNext()
{
    const QString path = useHistory(QStringLiteral("failing.sqlite"));
    CliRun run({QStringLiteral("--json"), QStringLiteral("zero")}, [&](TestRig &r) {
        // While "!Z" is on the wire, a folder takes the database's place.
        r.clock.callAfter(Clock::ms(1), nullptr, [path] {
            // SQLite may keep a write-ahead log and a shared-memory file beside the database; they
            // go too, so that nothing of the old database is left at this path.
            for (const char *suffix : {"", "-wal", "-shm"})
                QFile::remove(path + QLatin1String(suffix));
            // A folder can't be opened as a database, so recording the change fails.
            QDir().mkpath(path);
        });
    });
    QCOMPARE(run.r.instrument.zeroCount(), 1);
    // The instrument was zeroed, yet the exit code is 3: a change that could not be recorded
    // doesn't pass for a success.
    QCOMPARE(run.code, 3);
    const QJsonObject o = run.json();
    QCOMPARE(o.value(QLatin1String("ok")).toBool(), false);
    QVERIFY(o.value(QLatin1String("historyError"))
                .toString()
                .startsWith(QLatin1String("1 change(s) and 0 calibration record(s) could not be "
                                          "written")));
    const QString journal = o.value(QLatin1String("historyJournal")).toString();
    QVERIFY2(QFile::exists(journal), qPrintable(journal));
    QCOMPARE(run.err.size(), 1);
    // The user is told on standard error which file holds the change, not just in the JSON.
    QVERIFY(run.err.front().contains(journal));

    // With the folder gone the next run can create a database at the same path.
    QVERIFY(QDir(path).removeRecursively());
    // identify changes nothing on the instrument, so an entry found afterwards can come only from
    // the journal.
    CliRun next({QStringLiteral("identify")});
    QCOMPARE(next.code, 0);
    QVERIFY2(next.err.isEmpty(), qPrintable(next.err.join('\n')));
    const QList<ChangeEntry> entries = entriesOf(path);
    // Exactly one: the change was neither lost nor entered twice on its way through the journal.
    QCOMPARE(entries.size(), 1);
    QCOMPARE(entries.first().command, QStringLiteral("!Z"));
    QCOMPARE(entries.first().outcome, ChangeEntry::Outcome::Ok);
    // Once its entries are in the database the journal is removed; otherwise a later run would
    // find them again.
    QVERIFY(!QFile::exists(journal));
}

// The load sends "!SE" without waiting for a reply; the refusal that comes
// in the pause after it is the entry's outcome.
void TestCliRunner::refusedWriteOfALoadIsRecordedAsRefused()
{
    const QString path = useHistory(QStringLiteral("refused.sqlite"));
    const QString file = m_dir.filePath(QStringLiteral("refused.txt"));
    // The file holds this instrument's own values, so each write of the load is one it would
    // accept but for the refusal set up next. The save records no change in the history.
    QCOMPARE(CliRun({QStringLiteral("save"), file}).code, 0);
    CliRun run({QStringLiteral("load"), file}, [](TestRig &r) { r.instrument.refuseWritesTo(5); });
    QCOMPARE(run.code, 1); // the instrument refused
    QStringList refused;
    for (const ChangeEntry &e : entriesOf(path)) {
        if (e.outcome == ChangeEntry::Outcome::Refused) {
            refused << e.command;
            QCOMPARE(e.reply, QStringLiteral("Error"));
        } else {
            // The writes before and after the refused one keep their own outcome; the refusal must
            // not be put down to a neighbour.
            QCOMPARE(e.outcome, ChangeEntry::Outcome::Ok);
        }
    }
    // Parameter 5 with its 5000 counts, sent as five digits. One entry alone is refused.
    QCOMPARE(refused, QStringList{QStringLiteral("!SE 5 05000")});
}

// A file at the history's place that is no database is set aside and a new
// one started; standard error says where the old one went.
void TestCliRunner::historySetAsideIsTold()
{
    const QString path = useHistory(QStringLiteral("garbage.sqlite"));
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Longer than the 100-byte header of an SQLite file and unlike it from the first byte, so
        // it can't be taken for a new or empty database.
        f.write(QByteArray(4096, 'x'));
    }
    CliRun run({QStringLiteral("zero")});
    // Setting the old file aside is worth a message but is no failure.
    QCOMPARE(run.code, 0);
    QCOMPARE(run.err.size(), 1);
    QVERIFY2(run.err.front().startsWith(QLatin1String("txsetup-cli: The history file ")) &&
                 run.err.front().contains(QLatin1String("garbage.sqlite.unreadable-")),
             qPrintable(run.err.front()));
    // The new database stands at the same path and already holds the zeroing of this very run.
    QCOMPARE(entriesOf(path).size(), 1);
}

void TestCliRunner::loadTellsEachBlock_data()
{
    QTest::addColumn<QString>("file"); // a fixture
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<std::function<void(TestRig &)>>("setUp");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("user"); // see blockText()
    QTest::addColumn<QString>("calibration");
    QTest::addColumn<QStringList>("stores"); // the store commands on the wire
    QTest::addColumn<QString>("told"); // the last line, stdout when done, else stderr; %1: file

    const QString longForm = QStringLiteral("longform.txt");
    const QStringList calibration{QStringLiteral("--calibration")};
    const auto none = std::function<void(TestRig &)>();
    // Makes a setUp that has "!U" answer with the given text; the text is copied into the lambda,
    // which is run later.
    const auto unitId = [](const QString &reply) {
        return std::function<void(TestRig &)>(
            [reply](TestRig &r) { r.instrument.setUnitIdReply(reply); });
    };
    const QString noSerial =
        QStringLiteral("0 not written: the instrument reports no serial number");
    // Qt Test turns a plain string literal in a row into a QString, so these fit the QString
    // columns as they are.
    QTest::newRow("user data only")
        << longForm << QStringList() << none << 0 << "17 stored"
        << "0 not written: not asked for: no --calibration" << QStringList{"!SU"}
        << "loaded %1: user data written and stored";
    QTest::newRow("both blocks")
        << longForm << calibration << none << 0 << "17 stored"
        << "37 stored" << kStoreCommands
        << "loaded %1: user data written and stored; calibration data written and stored";
    // The user data is stored all the same. The exit code is 1 because the calibration was asked
    // for and the instrument gave no number to check it against.
    QTest::newRow("\"!U\" answers Error")
        << longForm << calibration << unitId(QStringLiteral("Error")) << 1 << "17 stored"
        << noSerial << QStringList{"!SU"}
        << "txsetup-cli: the calibration data was not written: the instrument reports no serial "
           "number";
    QTest::newRow("\"!U\" answers no serial number")
        << longForm << calibration << unitId(QStringLiteral("00000000")) << 1 << "17 stored"
        << noSerial << QStringList{"!SU"}
        << "txsetup-cli: the calibration data was not written: the instrument reports no serial "
           "number";
    // The same outcome for the blocks as with no serial number, but the cause lies in the file, so
    // the exit code is 3 and not 1.
    QTest::newRow("short-form file")
        << QStringLiteral("shortform.txt") << calibration << none << 3 << "17 stored"
        << "0 not written: the file holds no calibration data" << QStringList{"!SU"}
        << "txsetup-cli: the calibration data was not written: the file holds no calibration "
           "data";
    // The user was told and agreed, so leaving out the calibration is no failure and the result
    // goes to standard output.
    QTest::newRow("another instrument's file, answered OK")
        << longForm << QStringList{"--calibration", "--yes"} << unitId(QStringLiteral("00099999"))
        << 0 << "17 stored"
        << "0 not written: the file's calibration data is for another instrument"
        << QStringList{"!SU"}
        << "loaded %1: user data written and stored; calibration data not written (the file's "
           "calibration data is for another instrument)";
    // Parameters 0 to 4 go through and 5 fails, which makes "5 not stored". A block written in
    // part gets no store command, so "!SU" is absent, while the calibration pass is still made.
    QTest::newRow("the user pass fails, the calibration pass stores")
        << longForm << calibration << garbling(QStringLiteral("!SE 5 ")) << 1 << "5 not stored"
        << "37 stored" << QStringList{"!SC"}
        << "txsetup-cli: user data 5 of 17 parameters written, not stored; calibration data "
           "written and stored";
    // All 17 writes went out and only the store failed. "!SU" is on the wire because it was sent,
    // even though it was refused.
    QTest::newRow("\"!SU\" refused")
        << longForm << calibration << std::function<void(TestRig &)>([](TestRig &r) {
               r.instrument.refuseCommands(QStringLiteral("!SU"));
           })
        << 1 << "17 not stored"
        << "37 stored" << kStoreCommands
        << "txsetup-cli: user data written, not stored; calibration data written and stored";
    // The calibration block starts at parameter 26, so 26 to 39 are written before 40 fails: 14 of
    // 37. "!SC" is then not sent.
    QTest::newRow("the calibration pass fails at parameter 40")
        << longForm << calibration << garbling(QStringLiteral("!SE 40 ")) << 1 << "17 stored"
        << "14 not stored" << QStringList{"!SU"}
        << "txsetup-cli: user data written and stored; calibration data 14 of 37 parameters "
           "written, not stored";
}

// What became of each block of a load is told, and a calibration asked
// for that was not written is a failure.
void TestCliRunner::loadTellsEachBlock()
{
    QFETCH(QString, file);
    QFETCH(QStringList, options);
    QFETCH(std::function<void(TestRig &)>, setUp);
    QFETCH(int, code);
    QFETCH(QString, user);
    QFETCH(QString, calibration);
    QFETCH(QStringList, stores);
    QFETCH(QString, told);
    const QString path = QStringLiteral(TX_FILES_FIXTURES "/") + file;
    const QStringList arguments = QStringList{QStringLiteral("load"), path} + options;
    // Each run gets its own rig from the same setUp, so the first load can't influence what the
    // second one finds.
    CliRun text(arguments, setUp);
    CliRun json(QStringList{QStringLiteral("--json")} + arguments, setUp);
    QCOMPARE(text.code, code);
    QCOMPARE(json.code, code);

    told = told.arg(QDir::toNativeSeparators(path));
    // contains() on a list compares whole lines, so the message must be a line of its own with
    // nothing added. A finished load is told on standard output and a failed one on standard
    // error.
    QVERIFY2((code == 0 ? text.out : text.err).contains(told),
             qPrintable(text.out.join('\n') + QLatin1Char('\n') + text.err.join('\n')));
    if (code == 0)
        QVERIFY2(text.err.filter(QStringLiteral("Complete")).isEmpty(),
                 qPrintable(text.err.join('\n'))); // the result is told once
    const QJsonObject o = json.json();
    QCOMPARE(blockText(o, "user"), user);
    QCOMPARE(blockText(o, "calibration"), calibration);
    const QJsonObject blocks = o.value(QLatin1String("blocks")).toObject();
    // The size of a block is given even when none of it was written, so a reader of the JSON can
    // set the count written against it.
    QCOMPARE(blocks.value(QLatin1String("user")).toObject().value(QLatin1String("parameters")), 17);
    QCOMPARE(
        blocks.value(QLatin1String("calibration")).toObject().value(QLatin1String("parameters")),
        37);
    QCOMPARE(o.value(QLatin1String("ok")).toBool(), code == 0);
    if (code != 0)
        QCOMPARE(o.value(QLatin1String("error")).toString(),
                 told.mid(13)); // without "txsetup-cli: "
    QStringList wireStores;
    for (const QString &line : json.r.wire())
        if (kStoreCommands.contains(line))
            wireStores << line;
    // Compared as a list: a store command sent twice, or the calibration's ahead of the user
    // block's, would fail.
    QCOMPARE(wireStores, stores);
}

void TestCliRunner::stopDuringLoad_data()
{
    QTest::addColumn<QString>("at"); // the command on the wire when the stop comes
    QTest::addColumn<StopSignals::Kind>("kind");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("calibration");
    QTest::addColumn<QString>("last"); // the last command on the wire, its start
    using K = StopSignals::Kind;
    // The write under way is finished and counts: parameters 0 to 5 make 6. With the block
    // incomplete no "!SU" follows. The exit code is 128 plus the signal's number, here 2.
    QTest::newRow("SIGINT in the user pass") << "!SE 5 " << K::Interrupt << 130 << "6 not stored"
                                             << "0 not written: stopped at SIGINT"
                                             << "!SE 5 ";
    // The user block was complete and stored before this. Calibration parameters 26 to 30 make the
    // 5 written, and the exit code is 128 + 15 for SIGTERM.
    QTest::newRow("SIGTERM in the calibration pass")
        << "!SE 30 " << K::Terminate << 143 << "17 stored"
        << "5 not stored"
        << "!SE 30 ";
    // A block whose writes have all gone is stored whole; no pass follows.
    QTest::newRow("SIGINT at the user block's last write")
        << "!SE 16 " << K::Interrupt << 130 << "17 stored"
        << "0 not written: stopped at SIGINT"
        << "!SU";
    // The serial number is asked for before the first write, so neither block has been touched.
    QTest::newRow("SIGTERM while the serial number is asked")
        << "!U" << K::Terminate << 143 << "0 not written: stopped at SIGTERM"
        << "0 not written: stopped at SIGTERM"
        << "!U";
}

// A stop during a load: the exchange on the wire ends, nothing follows but
// the store command of a block whose writes have all gone, every change
// made is recorded, and an open calibration record is closed as aborted.
void TestCliRunner::stopDuringLoad()
{
    QFETCH(QString, at);
    QFETCH(StopSignals::Kind, kind);
    QFETCH(int, code);
    QFETCH(QString, user);
    QFETCH(QString, calibration);
    QFETCH(QString, last);
    // A database of its own, because everything recorded is compared below with everything that
    // went out in this one run.
    const QString history = freshHistory();
    const QString file = QStringLiteral(TX_FILES_FIXTURES "/longform.txt");
    // No setUp is needed; the stop goes in as the third argument because it has to have the
    // runner.
    CliRun run(
        {QStringLiteral("--json"), QStringLiteral("load"), file, QStringLiteral("--calibration")},
        {}, stopAt(at, kind));
    QCOMPARE(run.code, code);
    const QJsonObject o = run.json();
    QCOMPARE(o.value(QLatin1String("interrupted")).toBool(), true);
    QCOMPARE(o.value(QLatin1String("signal")).toString(), StopSignals::name(kind));
    QCOMPARE(o.value(QLatin1String("exitCode")).toInt(), code);
    QCOMPARE(blockText(o, "user"), user);
    QCOMPARE(blockText(o, "calibration"), calibration);
    // The first line is told at once when the stop is asked for, before the result is known.
    QCOMPARE(run.err.value(0), QStringLiteral("txsetup-cli: %1: stopping once the exchange on the "
                                              "wire is over")
                                   .arg(StopSignals::name(kind)));

    const QStringList wire = run.r.wire();
    QVERIFY2(wire.last().startsWith(last), qPrintable(wire.join(',')));
    // Every change that went out is in the history, as gone through.
    HistoryStore store(history);
    QVERIFY(store.open());
    QList<ChangeEntry> entries = store.entries();
    std::reverse(entries.begin(), entries.end());
    QStringList recorded;
    for (const ChangeEntry &e : entries) {
        QVERIFY2(e.outcome == ChangeEntry::Outcome::Ok, qPrintable(e.command));
        recorded << e.command;
    }
    // Writes and store commands alike, since both are recorded as changes.
    QStringList changes = wire.filter(QRegularExpression(QStringLiteral("^!S[EUC]")));
    // Same commands, same number, same order: no change made before the stop is missing, and none
    // is recorded that never went out.
    QCOMPARE(recorded, changes);
    const QList<CalibrationRecord> records = store.records();
    // Parameter 26 is the first of the calibration block, so a write to it tells that the pass had
    // begun. The expected number of records thus follows from the wire and needs no column in the
    // data.
    const bool calibrationStarted = !wire.filter(QStringLiteral("!SE 26 ")).isEmpty();
    QCOMPARE(records.size(), calibrationStarted ? 1 : 0);
    // The record opened for the calibration must be closed with this outcome even though the pass
    // did not end by itself.
    if (calibrationStarted)
        QCOMPARE(records.front().outcome, QStringLiteral("interrupted"));
}

void TestCliRunner::stopDuringOtherCommands_data()
{
    QTest::addColumn<QStringList>("arguments"); // %1: a file in a temporary folder
    QTest::addColumn<QString>("at");
    QTest::addColumn<QString>("last");   // the last command on the wire, its start
    QTest::addColumn<QString>("absent"); // a member of the result that is not there
    QTest::newRow("save") << QStringList{"save", "%1"} << "!VE 10"
                          << "!VE 10"
                          << "lines";
    QTest::newRow("compare") << QStringList{"compare", TX_FILES_FIXTURES "/longform.txt"}
                             << "!VE 10"
                             << "!VE 10"
                             << "matches";
    QTest::newRow("identify") << QStringList{"identify"} << "!I"
                              << "!I"
                              << "unitId";
    // The settings read runs to its end (it changes nothing); nothing after it.
    QTest::newRow("read") << QStringList{"read"} << "!VE 19"
                          << "!U"
                          << "settings";
    // As with the read, the stop comes at the first command while the last is "!U". The report is
    // then not written.
    QTest::newRow("report") << QStringList{"report", "%1"} << "!VE 19"
                            << "!U"
                            << "lines";
}

void TestCliRunner::stopDuringOtherCommands()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, at);
    QFETCH(QString, last);
    QFETCH(QString, absent);
    // A new folder for each row, so a file found at the end can only have come from this run.
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("out.txt"));
    // An argument without a %1 comes back unchanged, so the fixture's path and the command names
    // pass through as they are.
    for (QString &a : arguments)
        a = a.arg(file);
    CliRun run(QStringList{QStringLiteral("--json")} + arguments, {},
               stopAt(at, StopSignals::Kind::Interrupt));
    QCOMPARE(run.code, 130);
    const QJsonObject o = run.json();
    QCOMPARE(o.value(QLatin1String("interrupted")).toBool(), true);
    QCOMPARE(o.value(QLatin1String("error")).toString(), QStringLiteral("stopped at SIGINT"));
    // The member that would carry the command's result must be absent, so a stopped run can't be
    // read as one with an empty result.
    QVERIFY(!o.contains(absent));
    QVERIFY2(run.r.wire().last().startsWith(last), qPrintable(run.r.wire().join(',')));
    // A save or report that was stopped leaves no file behind, not even an empty or partial one.
    QVERIFY(!QFile::exists(file));
}

// A main with a QCoreApplication: the commands need an event loop at most and no display.
QTEST_GUILESS_MAIN(TestCliRunner)
#include "tst_clirunner.moc"
