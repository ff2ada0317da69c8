// txsetup-cli's calibrate-output and hp-config on the virtual clock against
// the simulated instrument and multimeter: the exit codes of a calibration
// that converges, does not converge or loses a device, the square-root
// option, an older instrument's kept settings, the calibration record of the
// run, and the high-pressure configuration's guard and failures.
#include "messages.h"
#include "testrig.h"

#include "calibration/hpconfig.h"
#include "calibration/outputservice.h"
#include "cli/clirunner.h"
#include "history/historystore.h"
#include "platform/memorysettingsstore.h"
#include "sim/simmeter.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

namespace {

// The text is matched both as the start of an error line and, in the silent-meter row, as a whole
// line that has to occur exactly three times.
const QString kSilentMeter = QStringLiteral("Multimeter has stopped responding, try again");

// One run of txsetup-cli with the simulated meter on the meter port
// reading the simulated instrument's output; the kept output settings go to
// a folder of the run's own.
struct CliCalRun
{
    // It has to stay the first member: the meter is built from its clock, and members are
    // destroyed in reverse order, so the rig outlives the meter.
    TestRig r;
    // Sharing the rig's clock keeps the meter's timing in step with the virtual time the runner
    // waits on.
    SimMeter meter{r.clock};
    MemorySettingsStore settings;
    QTemporaryDir keep;
    QStringList out;
    QStringList err;
    // Stays -1 until run() has returned, a value that none of the expected exit codes uses.
    int code = -1;

    // Prepares both ports and the settings, then calls setUp last, so a test can override what is
    // done here. The record test replaces the meter's source that way, and the older-instrument
    // test puts an earlier backup into the keep folder.
    explicit CliCalRun(const std::function<void(CliCalRun &)> &setUp = {})
    {
        r.MSComm1.close(); // the run opens it
        r.MSComm2.setDevice(&meter);
        // The source reads the instrument's output whenever the meter wants a value, so a count
        // written during the run shows in the next reading. The lambda holds this object's
        // address, which is one reason why copying is deleted.
        meter.setSource([this] { return r.instrument.analogueOutput(); });
        // OutputService's backup folder is pointed at the temporary folder, so kept settings
        // neither reach a real one nor pass from one run to another.
        settings.save(SettingsStore::ProgramApplication, SettingsStore::ConfigSection,
                      QString::fromLatin1(OutputService::BackupFolderKey), keep.path());
        if (setUp)
            setUp(*this);
    }
    // The meter is destroyed before the rig that owns the port, so the port has to let go of it
    // here or it would be left with a dangling pointer.
    ~CliCalRun() { r.MSComm2.setDevice(nullptr); }
    CliCalRun(const CliCalRun &) = delete;
    CliCalRun &operator=(const CliCalRun &) = delete;

    // Parses the arguments as the command line would, runs the command to its end in this call and
    // collects its lines in out and err. Failures of the command itself come back as the exit
    // code.
    int run(const QStringList &arguments)
    {
        const Cli::Parsed p = Cli::parse(arguments);
        // Arguments that do not parse are a mistake in the test row, so the program stops here.
        // That also makes it valid to dereference p.options below.
        if (!p.options)
            qFatal("%s", qPrintable(p.error));
        CliRunner::Output output;
        output.out = [this](const QString &l) { out << l; };
        output.err = [this](const QString &l) { err << l; };
        CliRunner runner(r.clock, r.MSComm1, QStringLiteral("port 1"), *p.options, output);
        // The name given here is what the user is told: the missing-port row expects "cannot open
        // the meter port port 2: ".
        runner.setMeter(&r.MSComm2, QStringLiteral("port 2"));
        runner.setSettings(&settings);
        code = runner.run();
        return code;
    }
    // Standard output has to be one JSON document. If it does not parse, the object is empty and
    // the lookups give default values, so a test has to check at least one value that differs from
    // the default.
    QJsonObject json() const
    {
        return QJsonDocument::fromJson(out.join(QLatin1Char('\n')).toUtf8()).object();
    }
    SimInstrument &tx() { return r.instrument; }
};

// The command alone; the rows append their options to it.
const QStringList kCalibrate{"calibrate-output"};

// An unscoped enum, so its values convert to the int that the data columns carry without a
// registered metatype, and the fetched int can be compared with the names directly.
enum Fault { None, OutputLimited, InstrumentLost, MeterSilent, WriteRefused, MeterPortMissing };

} // namespace

// The first two tests only parse command lines; the others drive whole runs through CliCalRun.
// Their expectations rest on the exact commands on the instrument's wire, often by position, so a
// command added to or taken from a sequence shifts the indexes and the stopAfter() counts used
// here.
class TestCliCalibration : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void optionsAccepted_data();
    void optionsAccepted();
    void optionErrors_data();
    void optionErrors();
    void calibrateOutputEnds_data();
    void calibrateOutputEnds();
    void resultAsJsonWithTheMeterTraffic();
    void squareRootOption_data();
    void squareRootOption();
    void olderInstrumentKeptSettings_data();
    void olderInstrumentKeptSettings();
    void oneCalibrationRecordPerRun_data();
    void oneCalibrationRecordPerRun();
    void hpConfig_data();
    void hpConfig();

private:
    // Holds the history database of the runs that do not choose their own, and is removed with the
    // test object.
    QTemporaryDir m_dir;
};

void TestCliCalibration::initTestCase()
{
    // The expected texts contain numbers such as 3.8898 with a decimal point, so the default
    // locale must not come from the machine.
    QLocale::setDefault(QLocale::c());
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(m_dir.isValid());
    // Completed runs leave a calibration record, so the history goes to a temporary file and not
    // to the user's.
    qputenv("TXSETUP_HISTORY", m_dir.filePath(QStringLiteral("history.sqlite")).toUtf8());
}

// The rows state the whole parsed result, including what was not given: 0 and an empty string for
// the meter port, -1 for the square root and the range, and 10 passes as the default.
void TestCliCalibration::optionsAccepted_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("meterPortNumber");
    QTest::addColumn<QString>("meterPortDevice");
    QTest::addColumn<int>("squareRoot"); // -1: as the instrument has it
    QTest::addColumn<int>("maxPasses");
    QTest::addColumn<int>("range"); // -1: none
    QTest::addColumn<QString>("unitId");
    QTest::newRow("calibrate-output, defaults")
        << QStringList{"calibrate-output"} << 0 << QString() << -1 << 10 << -1 << QString();
    // A plain number fills the port number and leaves the device empty; the next row shows the
    // reverse for a path.
    QTest::newRow("meter port number, square root on")
        << QStringList{"--meter-port", "3", "calibrate-output", "--square-root", "on"} << 3
        << QString() << 1 << 10 << -1 << QString();
    QTest::newRow("meter device, passes")
        << QStringList{"calibrate-output", "--meter-port=/dev/ttyUSB2", "--max-passes=4"} << 0
        << "/dev/ttyUSB2" << -1 << 4 << -1 << QString();
    // The range is stored as its position in the list 1, 2, 6, 8, 9.999, so 9.999 gives 4 and the
    // 1 in the next row gives 0. The unit ID is kept as typed: 42 is not padded to eight digits.
    QTest::newRow("hp-config 9.999 bar")
        << QStringList{"hp-config", "--range", "9.999", "--unit-id", "12345678"} << 0 << QString()
        << -1 << 10 << 4 << "12345678";
    QTest::newRow("hp-config 1 bar, short unit ID")
        << QStringList{"--range=1", "--unit-id=42", "hp-config"} << 0 << QString() << -1 << 10 << 0
        << "42";
}

void TestCliCalibration::optionsAccepted()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, meterPortNumber);
    QFETCH(QString, meterPortDevice);
    QFETCH(int, squareRoot);
    QFETCH(int, maxPasses);
    QFETCH(int, range);
    QFETCH(QString, unitId);
    const Cli::Parsed p = Cli::parse(arguments);
    QVERIFY2(p.options, qPrintable(p.error));
    const Cli::CalibrationOptions &o = p.options->calibrationCommand;
    QCOMPARE(o.meterPortNumber, meterPortNumber);
    QCOMPARE(o.meterPortDevice, meterPortDevice);
    // The option has three states: on becomes 1, off becomes 0, and not given becomes -1, so a
    // default of off could not pass for a missing option.
    QCOMPARE(o.squareRoot ? int(*o.squareRoot) : -1, squareRoot);
    QCOMPARE(o.maxPasses, maxPasses);
    QCOMPARE(o.range.value_or(-1), range);
    QCOMPARE(o.unitId.value_or(QString()), unitId);
}

// Each row breaks one rule and gives the full message, since the test compares it for equality.
// The text comes from the parser without the "txsetup-cli: " that messages of a run can carry.
void TestCliCalibration::optionErrors_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("error");
    QTest::newRow("meter port 9") << QStringList{"calibrate-output", "--meter-port", "9"}
                                  << "port number 9 is not 1 to 8";
    // The option is the last word, so there is no value left for it to take.
    QTest::newRow("meter port missing") << QStringList{"calibrate-output", "--meter-port"}
                                        << "--meter-port needs a device or a port number 1 to 8";
    QTest::newRow("meter port with another command")
        << QStringList{"read", "--meter-port", "2"}
        << "--meter-port goes with calibrate-output and verify only";
    QTest::newRow("meter port and simulate")
        << QStringList{"--simulate", "calibrate-output", "--meter-port", "2"}
        << "--meter-port and --simulate exclude each other";
    QTest::newRow("square root maybe") << QStringList{"calibrate-output", "--square-root", "yes"}
                                       << "--square-root takes on or off";
    QTest::newRow("no passes") << QStringList{"calibrate-output", "--max-passes", "0"}
                               << "--max-passes takes a number 1 to 1000";
    QTest::newRow("range 5 bar") << QStringList{"hp-config", "--range", "5", "--unit-id", "1"}
                                 << "--range takes 1, 2, 6, 8 or 9.999 (bar)";
    QTest::newRow("range missing")
        << QStringList{"hp-config", "--unit-id", "1"} << "hp-config needs --range 1|2|6|8|9.999";
    QTest::newRow("unit ID missing")
        << QStringList{"hp-config", "--range", "2"} << "hp-config needs --unit-id ID";
    QTest::newRow("unit ID of nine digits")
        << QStringList{"hp-config", "--range", "2", "--unit-id", "123456789"}
        << "--unit-id takes the unit ID as up to eight decimal digits";
    QTest::newRow("unit ID 12.5") << QStringList{"hp-config", "--range", "2", "--unit-id", "12.5"}
                                  << "--unit-id takes the unit ID as up to eight decimal digits";
    // The equals sign ties -1 to the option, so the row tests the check of the value and not how a
    // separate word with a leading dash is read.
    QTest::newRow("unit ID -1") << QStringList{"hp-config", "--range", "2", "--unit-id=-1"}
                                << "--unit-id takes the unit ID as up to eight decimal digits";
    QTest::newRow("range with calibrate-output")
        << QStringList{"calibrate-output", "--range", "2"} << "--range goes with hp-config only";
    QTest::newRow("calibrate-output with a file")
        << QStringList{"calibrate-output", "x.txt"} << "calibrate-output takes no argument: x.txt";
}

void TestCliCalibration::optionErrors()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, error);
    const Cli::Parsed p = Cli::parse(arguments);
    // A failed parse gives no options at all, so a caller cannot go on with a half-filled set.
    QVERIFY(!p.options);
    QCOMPARE(p.error, error);
}

// Exit code 0 stands for converged, 4 for passes used up without converging and 1 for a run that
// could not be completed. passLines counts the completed passes, which is why the runs that break
// off have none.
void TestCliCalibration::calibrateOutputEnds_data()
{
    QTest::addColumn<int>("fault");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<int>("passLines");
    QTest::addColumn<QString>("lastErr"); // the last line on standard error starts so
    // The numbers can be checked by hand: 16.0000 mA over 3600 - 550 = 3050 counts is 190.625
    // counts per mA, and both ends read 0.1102 mA low, which is 21 counts. So 550 becomes 571 and
    // 3600 becomes 3621.
    QTest::newRow("converges") << int(None) << QStringList() << 0 << 1
                               << "pass 1: LO 3.8898 mA at count 550, HI 19.8898 mA at count "
                                  "3600; corrected to 571 and 3621; checked LO 4.0000 mA, HI "
                                  "20.0000 mA: within tolerance";
    // The low end comes right at 571 as in the first row, but the output is capped at 19.5 mA, so
    // raising the full-scale count to 3799 does not bring the high end to 20 mA.
    QTest::newRow("does not converge")
        << int(OutputLimited) << QStringList{"--max-passes", "2"} << 4 << 2
        << "txsetup-cli: the calibration did not converge in 2 pass(es); left at zero count 571, "
           "full-scale count 3799 (LO 4.0000 mA, HI 19.5000 mA)";
    QTest::newRow("instrument lost") << int(InstrumentLost) << QStringList() << 1 << 0 << kLost;
    QTest::newRow("meter silent") << int(MeterSilent) << QStringList() << 1 << 0 << kSilentMeter;
    // The refused command sets parameter 26, the zero count, to its starting value 550, so the run
    // stops before a pass is complete.
    QTest::newRow("write refused")
        << int(WriteRefused) << QStringList() << 1 << 0
        << "The instrument refused \"!SE 0026 550\". The output set-up has been stopped.";
    // The expected text ends at the colon, which leaves the reason that follows it out of the
    // comparison.
    QTest::newRow("meter port missing") << int(MeterPortMissing) << QStringList() << 1 << 0
                                        << "txsetup-cli: cannot open the meter port port 2: ";
}

// Runs one calibration per fault and checks what the user is told, what went over the wire and the
// state in which both devices are left. lastErr may match the start of any error line, as further
// lines can follow the reason.
void TestCliCalibration::calibrateOutputEnds()
{
    QFETCH(int, fault);
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(int, passLines);
    QFETCH(QString, lastErr);
    CliCalRun c([fault](CliCalRun &c) {
        // None has no case because that row leaves the simulators as the constructor set them up.
        switch (fault) {
        case OutputLimited:
            c.tx().setOutputLimit(19.5);
            break;
        case InstrumentLost: // silent from the pass's "!T3" on
            // The number depends on the commands sent before that point. If the opening sequence
            // gets longer or shorter, the instrument falls silent in another place and the count
            // has to follow.
            c.tx().stopAfter(14);
            break;
        case MeterSilent:
            c.meter.setSilent(true);
            break;
        case WriteRefused:
            // The command is given without its value, and the row expects "!SE 0026 550" to be
            // refused by it.
            c.tx().refuseCommands(QStringLiteral("!SE 0026"));
            break;
        case MeterPortMissing:
            c.r.MSComm2.setAvailablePorts({});
            break;
        }
    });
    QCOMPARE(c.run(kCalibrate + arguments), exitCode);
    // The reason is told (a lost instrument on the port txsetup last used is
    // named after it).
    QVERIFY2(std::any_of(c.err.cbegin(), c.err.cend(),
                         [&](const QString &line) { return line.startsWith(lastErr); }),
             qPrintable(c.err.join('\n')));
    // The pattern is anchored at the start of the line, so the closing message with "2 pass(es)"
    // in it is not counted as a pass.
    QCOMPARE(c.err.filter(QRegularExpression(QStringLiteral("^pass \\d+: "))).size(), passLines);
    // Standard output carries the result of a success and nothing else; pass lines and reasons go
    // to standard error, so a script can read the result alone.
    if (exitCode == 0)
        QCOMPARE(c.out, QStringList{"SUCCESS: zero count 571, full-scale count 3621 (LO 4.0000 "
                                    "mA, HI 20.0000 mA) after 1 pass(es)"});
    else
        QVERIFY(c.out.isEmpty());
    if (fault == MeterSilent) // given up after the third reminder in a row
        QCOMPARE(c.err.count(kSilentMeter), 3);
    if (fault == MeterPortMissing) {
        // The meter port has to be opened before the first command goes out, so a missing meter
        // leaves the instrument untouched.
        QVERIFY(c.r.wire().isEmpty());
    } else {
        QCOMPARE(c.r.wire().mid(0, 3), (QStringList{"!SE 19 0", "!SU", "!I"}));
        // Whatever ends the run, the last command takes the instrument out of its output test. A
        // lost instrument is left out because it no longer answers.
        if (fault != InstrumentLost)
            QCOMPARE(c.r.wire().last(), QStringLiteral("!T0"));
    }
    // The test level confirms it from the instrument's side: back at 0, except that the lost
    // instrument is still at level 3.
    QCOMPARE(c.tx().testLevel(), fault == InstrumentLost ? 3 : 0);
    QVERIFY(!c.r.MSComm2.isOpen());
}

// The 19.5 mA limit makes all three passes fail, so the result has several pass entries and the
// last one can be compared with the summary and with the instrument.
void TestCliCalibration::resultAsJsonWithTheMeterTraffic()
{
    CliCalRun c([](CliCalRun &c) { c.tx().setOutputLimit(19.5); });
    QCOMPARE(c.run({"--json", "monitor", "calibrate-output", "--max-passes", "3"}), 4);
    const QJsonObject o = c.json();
    QCOMPARE(o.value(QLatin1String("outcome")).toString(), QStringLiteral("not converged"));
    QCOMPARE(o.value(QLatin1String("exitCode")).toInt(), 4);
    const QJsonArray passes = o.value(QLatin1String("passes")).toArray();
    QCOMPARE(passes.size(), 3);
    const QJsonObject last = passes.at(2).toObject();
    QCOMPARE(last.value(QLatin1String("pass")).toInt(), 3);
    QCOMPARE(last.value(QLatin1String("converged")).toBool(), false);
    QCOMPARE(last.value(QLatin1String("hiCheck")).toDouble(), 19.5);
    QCOMPARE(o.value(QLatin1String("fsdCount")).toInt(),
             last.value(QLatin1String("fsdCountAfter")).toInt());
    // The count reported is the one really left in the instrument: the summary, the last pass and
    // parameter 27 have to agree.
    QCOMPARE(o.value(QLatin1String("fsdCount")).toInt(), c.tx().param(27));
    // The meter's lines are in the traffic beside the instrument's.
    QStringList meterLines;
    // The traffic array holds both devices' lines in one list, so the meter's are picked out by
    // their direction.
    for (const QJsonValue &v : o.value(QLatin1String("traffic")).toArray())
        if (v.toObject().value(QLatin1String("direction")).toString() == QLatin1String("meter"))
            meterLines << v.toObject().value(QLatin1String("text")).toString();
    // The last character is the return symbol, which stands for the carriage return that ends the
    // meter's line.
    QVERIFY2(meterLines.contains(QStringLiteral("DC,AUTO,19.5000\u23CE")),
             qPrintable(meterLines.join(',')));
}

// In binary, 6 is 110 and 5 is 101. The stored 7 is 111, with both low bits set, and so fits
// neither pattern; without an option it is written as 5, which is off. The last two rows start
// from the opposite value to show that the option wins over the instrument.
void TestCliCalibration::squareRootOption_data()
{
    QTest::addColumn<int>("parameter42");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("written");
    QTest::newRow("as the instrument has it: on") << 6 << QStringList() << "!SE 42 6";
    QTest::newRow("as the instrument has it: off") << 5 << QStringList() << "!SE 42 5";
    QTest::newRow("neither bit pattern: off") << 7 << QStringList() << "!SE 42 5";
    QTest::newRow("--square-root on") << 5 << QStringList{"--square-root", "on"} << "!SE 42 6";
    QTest::newRow("--square-root off") << 6 << QStringList{"--square-root=off"} << "!SE 42 5";
}

void TestCliCalibration::squareRootOption()
{
    QFETCH(int, parameter42);
    QFETCH(QStringList, arguments);
    QFETCH(QString, written);
    CliCalRun c([parameter42](CliCalRun &c) { c.tx().setParam(42, parameter42); });
    QCOMPARE(c.run(kCalibrate + arguments), 0);
    // The first three commands are the fixed opening, so the option's part starts at index 3.
    // Parameter 42 is read even when the option settles the value.
    QCOMPARE(c.r.wire().mid(3, 3), (QStringList{"!VE 42", written, "!SC"}));
}

void TestCliCalibration::olderInstrumentKeptSettings_data()
{
    QTest::addColumn<bool>("yes");
    QTest::newRow("--yes: written back first") << true;
    QTest::newRow("no answer: the earlier file stays") << false;
}

// An older instrument: its settings kept on disk for the run and written
// back; settings an earlier run kept are offered first, answered by --yes.
void TestCliCalibration::olderInstrumentKeptSettings()
{
    QFETCH(bool, yes);
    // The earlier file is saved under this ID, and the run asks the instrument for its ID with
    // "!U" before it deals with kept settings.
    const QString unit = QStringLiteral("00045678");
    CliCalRun c([&](CliCalRun &c) {
        c.tx().loadVariant(QStringLiteral("E741S01"));
        OutputBackupStore earlier(c.keep.path());
        // These are raw replies: a blank or minus sign, five digits and a carriage return. They
        // belong to parameters 1, 3, 4 and 5 in that order, so "-00050\r" has to come back as "!SE
        // 0004 -50". A failing check leaves just this lambda, but still marks the test as failed.
        QVERIFY(earlier.save(unit, {" 00033\r", " 00001\r", "-00050\r", " 00900\r"}));
    });
    // Both answers lead to a successful calibration; declining the earlier settings does not stop
    // the run.
    QCOMPARE(c.run(yes ? QStringList{"--yes", "calibrate-output"} : kCalibrate), 0);
    const QStringList w = c.r.wire();
    QCOMPARE(w.mid(2, 2), (QStringList{"!I", "!U"}));
    OutputBackupStore store(c.keep.path());
    if (yes) {
        // The old values go back and are committed by "!SU" before the run reads the settings it
        // will keep itself. The other order would keep the wrong values and restore those at the
        // end.
        QCOMPARE(w.mid(4, 5),
                 (QStringList{"!SE 0001 33", "!SE 0003 1", "!SE 0004 -50", "!SE 0005 900", "!SU"}));
        // Still 33 after the run: the written-back value was kept for this run and restored when
        // it ended.
        QCOMPARE(c.tx().param(1), 33);
        // Neither the earlier file nor this run's own remains once its values are back in the
        // instrument.
        QVERIFY(store.isEmpty());
    } else {
        // With the offer declined, the run goes straight on to read parameter 1, with no write in
        // between.
        QCOMPARE(w.at(4), QStringLiteral("!VE 0001"));
        QVERIFY(c.err.contains(QStringLiteral("(answered No; give --yes to answer Yes)")));
        // The earlier file must survive this run's own keeping and restoring, so the user can
        // still accept it another time.
        QVERIFY(store.load(unit));
    }
    // This run's own settings came back at its end.
    QCOMPARE(w.last(), QStringLiteral("!SU"));
    QVERIFY(!w.contains(QStringLiteral("!T1")));
}

// A run that used up its passes and one that lost its instrument are both recorded as aborted,
// although their exit codes differ.
void TestCliCalibration::oneCalibrationRecordPerRun_data()
{
    QTest::addColumn<int>("fault");
    QTest::addColumn<QString>("outcome");
    QTest::newRow("converged") << int(None) << "success";
    QTest::newRow("not converged") << int(OutputLimited) << "aborted";
    QTest::newRow("instrument lost") << int(InstrumentLost) << "aborted";
}

void TestCliCalibration::oneCalibrationRecordPerRun()
{
    QFETCH(int, fault);
    QFETCH(QString, outcome);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("history.sqlite"));
    // A database of its own, so that the single record found below can only come from this run.
    qputenv("TXSETUP_HISTORY", path.toUtf8());
    // Declared before the run object because the meter's source holds a reference to it.
    QStringList answered; // every line the meter sent, without its CR
    CliCalRun c([&](CliCalRun &c) {
        if (fault == OutputLimited)
            c.tx().setOutputLimit(19.5);
        if (fault == InstrumentLost)
            c.tx().stopAfter(14);
        // Replaces the constructor's source with one that also notes the line for each value
        // handed out. This gives an independent list to hold against the stored readings.
        c.meter.setSource([&c, &answered] {
            const double reading = c.tx().analogueOutput();
            answered << QString::fromLatin1(SimMeter::lineFor(reading).chopped(1));
            return reading;
        });
    });
    // The exit code is not compared here, so the function cannot return before the history path is
    // put back.
    c.run({"calibrate-output", "--max-passes", "2"});
    // The temporary folder goes away with this function, and later tests must not be left pointing
    // into it.
    qputenv("TXSETUP_HISTORY", m_dir.filePath(QStringLiteral("history.sqlite")).toUtf8());

    HistoryStore store(path);
    QVERIFY(store.open());
    const QList<CalibrationRecord> records = store.records();
    QCOMPARE(records.size(), 1);
    QCOMPARE(records.first().outcome, outcome);
    QCOMPARE(records.first().operation, QStringLiteral("Automatic output calibration"));
    QStringList texts;
    for (const CalibrationRecord::Reading &reading : records.first().readings) {
        QCOMPARE(reading.source, QStringLiteral("meter"));
        texts << reading.text;
    }
    // Comparing the whole lists shows that no reading is missing, repeated or out of order,
    // including those taken before an aborted end.
    QCOMPARE(texts, answered);
}

// The two refused rows cover both halves of the guard: a high-pressure issue that already has its
// range, and an unranged instrument of another issue.
void TestCliCalibration::hpConfig_data()
{
    QTest::addColumn<QString>("issue");
    QTest::addColumn<bool>("unconfigured");
    QTest::addColumn<int>("stopAfter"); // -1: never
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("lastErr");
    QTest::newRow("6 bar") << "E740B03" << true << -1 << 0 << QString();
    QTest::newRow("already ranged") << "E740B03" << false << -1 << 1
                                    << "txsetup-cli: the instrument (E740B03) is no "
                                       "high-pressure unit waiting for its range; nothing was "
                                       "written";
    QTest::newRow("not high pressure")
        << "E740A03" << true << -1 << 1
        << "txsetup-cli: the instrument (E740A03) is no high-pressure unit waiting for its "
           "range; nothing was written";
    // The read (32 exchanges, "!I", "!U", "!I"), the option bits, 32 and 40,
    // then nothing more: the unit ID is not written.
    QTest::newRow("lost at the unit ID")
        << "E740B03" << true << 39 << 1 << "Please Check transmitter and cabling, then try again";
}

// A successful run is checked by parameters and command order and returns early. The rest serves
// the two kinds of failure: refused before writing, and lost part of the way through.
void TestCliCalibration::hpConfig()
{
    QFETCH(QString, issue);
    QFETCH(bool, unconfigured);
    QFETCH(int, stopAfter);
    QFETCH(int, exitCode);
    QFETCH(QString, lastErr);
    CliCalRun c([&](CliCalRun &c) {
        c.tx().loadVariant(issue, unconfigured ? SimInstrument::Setup::Unconfigured
                                               : SimInstrument::Setup::Configured);
        c.tx().setEchoAsHeard(true); // the long table commands
        // The count of 39 in the lost row is 32 parameter reads, three commands for issue and unit
        // ID, two reads of parameter 22 and the writes of parameters 32 and 40.
        c.tx().stopAfter(stopAfter);
    });
    // Taken before the run, to show afterwards that a refused instrument still has its old value.
    const int param40 = c.tx().param(40);
    QCOMPARE(c.run({"hp-config", "--range", "6", "--unit-id", "00001234"}), exitCode);
    const QStringList w = c.r.wire();
    if (exitCode == 0) {
        QCOMPARE(c.out, QStringList{"configured for 6.000 bar, unit ID 00001234"});
        // The range is stored in thousandths of a bar: 6.000 bar is 6000.
        QCOMPARE(c.tx().param(32), 6000);
        QCOMPARE(c.tx().param(40), 8211);
        // The digits of the unit ID are stored as hexadecimal digits: 1234 becomes 0x1234, which
        // is 4096 + 512 + 48 + 4 = 4660.
        QCOMPARE(c.tx().param(18), 4660);
        // The read and the option bits as the window's gestures send them,
        // then the run.
        const qsizetype run = w.indexOf(HighPressure::ranges().at(2).param32);
        QCOMPARE(w.mid(run - 5, 5), (QStringList{"!I", "!U", "!I", "!VE 22", "!VE 22"}));
        QCOMPARE(w.mid(w.size() - 2), (QStringList{"!SC", "!SU"}));
        QVERIFY(c.err.isEmpty());
        return;
    }
    QVERIFY2(std::any_of(c.err.cbegin(), c.err.cend(),
                         [&](const QString &line) { return line.endsWith(lastErr); }),
             qPrintable(c.err.join('\n')));
    QVERIFY(c.out.isEmpty());
    // The prefix "!S" covers "!SE", "!SC" and "!SU", so this rules out committing as well as
    // setting a parameter.
    if (stopAfter < 0) { // refused before anything is written
        for (const QString &line : w)
            QVERIFY2(!line.startsWith(QLatin1String("!S")), qPrintable(line));
        QCOMPARE(c.tx().param(40), param40);
    } else {
        QVERIFY(c.err.contains(kLost));
        // The wire ends with the last command the instrument answered, so the unit ID that came
        // next does not appear.
        QCOMPARE(w.last(), QStringLiteral("!SE 40 8211 256"));
    }
}

QTEST_GUILESS_MAIN(TestCliCalibration)
#include "tst_clicalibration.moc"
