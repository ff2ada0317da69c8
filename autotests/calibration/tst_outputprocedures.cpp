// The procedures of the "Final Settings" tab without any widget, on the
// virtual clock against the simulated instrument and multimeter: the
// automatic output calibration driven only through its callbacks (and the
// limits txsetup-cli gives it), a refused write stopping the function that
// runs, the range pot set-up, the option bits and the high-pressure run.
#include "messages.h"
#include "testrig.h"

#include "calibration/hpconfig.h"
#include "calibration/meterlink.h"
#include "calibration/optionbits.h"
#include "calibration/outputcalibration.h"
#include "calibration/outputservice.h"
#include "calibration/potsetup.h"
#include "sim/simmeter.h"

#include <QTemporaryDir>
#include <QTest>

#include <tuple>

namespace {

// Passed to loadVariant, this choice decides how the calibration ends. The older instrument gets
// its own parameters written back, while the one with test outputs only has its output released
// with "!T0".
const QString kOlder = QStringLiteral("E741S01"); // no test outputs
const QString kWithTests = QStringLiteral("E740A03");

// The range the calibration tests run on. Its ends are the targets the check readings are held
// against, 4.0 and 20.0 mA.
OutputConfig::Record fourToTwenty()
{
    return *OutputConfig::record(OutputConfig::Supply::TwoWire, 0);
}

// The procedures on a TestRig, with the simulated meter on the meter port
// reading the simulated instrument's output, and every callback recorded.
struct ProcRig
{
    // Declared first because the members below take references to its clock, serial line, prompts
    // and transport in their initialisers. Moving it down would hand them a rig not yet
    // constructed.
    TestRig r;
    QTemporaryDir dir;
    SimMeter meterDevice{r.clock};
    ClockTimer timer5{r.clock};
    MeterLink meter{r.clock, r.MSComm2, timer5, r.prompts, r.utils};
    OutputService service{r.transport, r.ops, r.prompts, r.utils};

    // Consecutive repeats are dropped in controls(), so a test compares the sequence of texts and
    // not how often each was refreshed.
    QStringList statuses; // each change of the status text
    QStringList captions;
    QList<int> progress;
    QList<OutputCalibrationPass> passes;
    QList<double> loChecks, hiChecks;
    QList<int> parameter42Asked;
    // The answer given to the square-root question. With false, parameter 42 goes from 6 to 5 in
    // the first test.
    bool enableSquareRoot = false;

    explicit ProcRig(const QString &issue = kWithTests,
                     SimInstrument::OutputStage stage = SimInstrument::currentLoop())
    {
        r.MSComm2.setPortNumber(2);
        r.MSComm2.setDevice(&meterDevice);
        r.MSComm2.open();
        // The source is a callback, so a reading follows the instrument's output as test levels
        // and counts change, which closes the loop the calibration works in.
        meterDevice.setSource([this] { return r.instrument.analogueOutput(); });
        // Settings kept for an older instrument go to this rig's temporary folder, so one test
        // cannot find what another left behind. The folder is removed with the rig.
        service.store().setFolder(dir.path());
        r.instrument.loadVariant(issue);
        r.instrument.setOutputStage(stage);
    }
    // The meter device is declared after the rig and so is destroyed before it. Detaching it here
    // keeps the serial line from holding a pointer to a dead device.
    ~ProcRig() { r.MSComm2.setDevice(nullptr); }
    // The callbacks capture this and the members refer to each other, so a copy would go on
    // recording into the first object.
    ProcRig(const ProcRig &) = delete;
    ProcRig &operator=(const ProcRig &) = delete;

    SimInstrument &tx() { return r.instrument; }

    // Builds callbacks that write into this object's lists. The ProcRig must outlive whatever
    // procedure holds them, which is why the tests declare it before the run.
    OutputCalibrationControls controls()
    {
        OutputCalibrationControls c;
        c.setStatus = [this](const QString &t) {
            // Only the text just before is compared. A status that comes back after a different
            // one is recorded again.
            if (statuses.isEmpty() || statuses.last() != t)
                statuses << t;
        };
        c.setCaption = [this](const QString &t) { captions << t; };
        c.setProgress = [this](int v) { progress << v; };
        c.showLoCheck = [this](double v) { loChecks << v; };
        c.showHiCheck = [this](double v) { hiChecks << v; };
        c.passEnded = [this](const OutputCalibrationPass &p) { passes << p; };
        c.squareRoot = [this](int parameter42) {
            parameter42Asked << parameter42;
            return enableSquareRoot;
        };
        return c;
    }
    // Counts whole lines equal to the text, not prefixes: "!T1" does not match a longer command
    // that starts the same way.
    int countOf(const QString &line) const { return static_cast<int>(r.wire().count(line)); }
};

} // namespace

class TestOutputProcedures : public QObject
{
    Q_OBJECT
private slots:
    void calibrationShowsItsStepsThroughItsControls();
    void limitsEndTheRunAsNotConverged_data();
    void limitsEndTheRunAsNotConverged();
    void refusedWriteStopsTheFunctionRunning_data();
    void refusedWriteStopsTheFunctionRunning();
    void potSetupGuidedThroughItsControls();
    void stoppedPotSetupLeavesTheAbortToItsCaller();
    void optionBitsAsTheTabReadsThem_data();
    void optionBitsAsTheTabReadsThem();
    void highPressureRunStopsAtItsFirstFailedStep_data();
    void highPressureRunStopsAtItsFirstFailedStep();
};

// One successful run seen from outside: the stage's offset and gain are wrong by known amounts, so
// a single pass has to find the exact counts, write them and confirm them by reading back.
void TestOutputProcedures::calibrationShowsItsStepsThroughItsControls()
{
    // 3.9 mA at 550 and 19.8 mA at 3600: the counts become 569 and 3638.
    ProcRig p(kWithTests, {false, 550, 3.9, 3600, 19.8, false});
    p.tx().setParam(42, 6);
    OutputCalibration run(p.r.transport, p.r.ops, p.meter, p.service, p.r.utils, p.controls());
    QCOMPARE(run.run(fourToTwenty()), OutputCalibration::Outcome::Success);

    // The order matters as well as the texts: zero is measured before FSD, but after the
    // correction the high end is checked first and the low end last.
    QCOMPARE(
        p.statuses,
        (QStringList{"Checking firmware version", "Setting square root option",
                     "Downloading Default Zero settings", "Downloading Default FSD settings",
                     "Awaiting Zero Value from Meter", "Awaiting FSD Value from Meter",
                     "Checking corrected DAC HI reading", "Checking corrected DAC LO reading"}));
    QCOMPARE(p.captions,
             (QStringList{"Initialising", "Auto Output Calibration Progress      PASS 1"}));
    QCOMPARE(p.progress, (QList<int>{10, 20, 40, 60, 80, 100}));
    // The square-root question gets parameter 42 as the instrument holds it.
    QCOMPARE(p.parameter42Asked, QList<int>{6});
    // The callback answered false, and the option is written back accordingly: 6 becomes 5.
    QCOMPARE(p.tx().param(42), 5);

    QCOMPARE(p.passes.size(), 1);
    const OutputCalibrationPass &pass = p.passes.first();
    QCOMPARE(pass.number, 1);
    QCOMPARE(pass.zeroCount, 550.0);
    QCOMPARE(pass.fsdCount, 3600.0);
    QCOMPARE(pass.loReading, 3.9);
    QCOMPARE(pass.hiReading, 19.8);
    // A straight line through both readings gives these. The slope is (19.8 - 3.9) / (3600 - 550),
    // about 0.00521 mA per count; 0.1 mA short at zero is 19 counts, so 550 becomes 569, and 0.2
    // mA short at FSD is 38, so 3600 becomes 3638.
    QCOMPARE(pass.correction.NewZeroCount, 569);
    QCOMPARE(pass.correction.NewFsdCount, 3638);
    QVERIFY(pass.converged);
    QVERIFY(run.lastPass() && run.lastPass()->number == 1);
    QCOMPARE(p.loChecks.size(), 1);
    // Counts are whole numbers, so the target is met only to within about half a count. Count 569
    // gives 3.9 + 19 x 0.00521, about 3.999 mA, well inside the 0.01 allowed.
    QVERIFY(std::abs(p.loChecks.first() - 4.0) < 0.01);
    QVERIFY(std::abs(p.hiChecks.first() - 20.0) < 0.01);
    QCOMPARE(p.tx().param(26), 569);
    QCOMPARE(p.tx().param(27), 3638);
    QCOMPARE(p.tx().testLevel(), 0);
    QVERIFY(!run.running());
    QVERIFY(p.r.prompts.messageTexts().isEmpty());
}

// A limit of 0 does not end the run: the first row completes 3 passes with 0 settle readings
// given, and the second reaches its settle limit with 0 passes given.
void TestOutputProcedures::limitsEndTheRunAsNotConverged_data()
{
    QTest::addColumn<QString>("issue");
    QTest::addColumn<bool>("deadOutput"); // else the loop cannot carry more than 19.5 mA
    QTest::addColumn<int>("maxPasses");
    QTest::addColumn<int>("maxSettleReadings");
    QTest::addColumn<int>("passes");
    QTest::newRow("pass limit") << kWithTests << false << 3 << 0 << 3;
    QTest::newRow("settle limit, dead output") << kWithTests << true << 0 << 5 << 0;
    QTest::newRow("settle limit, older instrument") << kOlder << true << 10 << 2 << 0;
}

void TestOutputProcedures::limitsEndTheRunAsNotConverged()
{
    QFETCH(QString, issue);
    QFETCH(bool, deadOutput);
    QFETCH(int, maxPasses);
    QFETCH(int, maxSettleReadings);
    QFETCH(int, passes);
    ProcRig p(issue);
    // A recognisable value in parameter 1, so the older instrument's row can tell that its own
    // setting came back and not some default.
    p.tx().setParam(1, 25);
    if (deadOutput)
        p.meterDevice.setSource([] { return 12.0; }); // never nearer either end
    else
        p.tx().setOutputLimit(19.5);
    OutputCalibration run(p.r.transport, p.r.ops, p.meter, p.service, p.r.utils, p.controls());
    QCOMPARE(run.run(fourToTwenty(), {maxPasses, maxSettleReadings}),
             OutputCalibration::Outcome::NotConverged);

    QCOMPARE(p.passes.size(), passes);
    // Each pass sends one "!Z". With a dead output no pass is completed, yet the first one was
    // begun, hence at least 1.
    QCOMPARE(p.countOf(QStringLiteral("!Z")), std::max(passes, 1));
    for (const OutputCalibrationPass &pass : p.passes)
        QVERIFY(!pass.converged);
    // It ends as an abort does, without the abort's shortened retries: the
    // output released, an older instrument's own settings back.
    QCOMPARE(p.statuses.last(), QStringLiteral("Aborting Setup Process."));
    QVERIFY(!p.r.utils.DacSetupAbort);
    QCOMPARE(p.tx().testLevel(), 0);
    const QStringList w = p.r.wire();
    if (issue == kOlder) {
        // The older instrument's closing sequence: its four saved parameters are written back
        // first, and "!SU" comes last.
        QCOMPARE(w.mid(w.size() - 5),
                 (QStringList{"!SE 0001 25", "!SE 0003 0", "!SE 0004 0", "!SE 0005 10000", "!SU"}));
        QCOMPARE(p.tx().param(1), 25);
        // The saved copy is dropped once the settings are back in the instrument, so nothing is
        // left to restore later.
        QVERIFY(p.service.store().isEmpty());
    } else {
        QCOMPARE(w.last(), QStringLiteral("!T0"));
    }
    if (deadOutput && issue == kWithTests) // "!T1", then once after each reading
        QCOMPARE(p.countOf(QStringLiteral("!T1")), 1 + maxSettleReadings);
    QVERIFY(p.r.prompts.messageTexts().isEmpty());
}

void TestOutputProcedures::refusedWriteStopsTheFunctionRunning_data()
{
    QTest::addColumn<bool>("stopSet");
    QTest::newRow("the running function's own stop") << true;
    QTest::newRow("none set: the output calibration's abort") << false;
}

// Calls one service write directly, with no calibration running, to see where a refusal is sent. A
// stop callback, if set, takes the place of the abort flag, so exactly one of the two reacts.
void TestOutputProcedures::refusedWriteStopsTheFunctionRunning()
{
    QFETCH(bool, stopSet);
    ProcRig p;
    int stops = 0;
    if (stopSet)
        p.service.setStopOnRefusal([&] { ++stops; });
    // The start of the command is enough to have it refused: the line actually sent is "!SE 0026
    // 550".
    p.tx().refuseCommands(QStringLiteral("!SE 0026"));
    p.service.WriteZeroDac(550);
    // Stored whatever became of the write, and the refusal told.
    QCOMPARE(p.r.wire(), (QStringList{"!SE 0026 550", "!SC"}));
    QCOMPARE(p.r.prompts.messageTexts(),
             QStringList{"The instrument refused \"!SE 0026 550\". The output set-up has been "
                         "stopped."});
    QCOMPARE(stops, stopSet ? 1 : 0);
    QCOMPARE(p.r.utils.DacSetupAbort, !stopSet);
}

// A complete guided run in which the test plays the technician: an output that is 5 % high is
// brought into the band by turning the pot between two meter requests.
void TestOutputProcedures::potSetupGuidedThroughItsControls()
{
    ProcRig p(kWithTests, SimInstrument::threeWire(0, 10));
    // The first reading is 10.5 V; the technician then turns VR3 until the
    // output is right.
    p.meterDevice.queueAnswer("DC,AUTO,10.5000\r");
    // Acts once, when the second request is logged. The first request has by then used up the
    // queued 10.5 V answer, so later readings come from the simulated output.
    QObject::connect(&p.meterDevice, &SimMeter::requested, &p.meterDevice, [&] {
        if (p.meterDevice.requests().size() == 2)
            p.tx().setPotFactor(1.0);
    });
    // A factor of 1.05 on the 10 V end is 10.5 V, in agreement with the queued first answer.
    p.tx().setPotFactor(1.05);
    QStringList calls;
    QStringList instructions;
    QList<double> pointers;
    PotSetupControls c;
    // Phase callbacks and status texts share one list, so the comparison further down also checks
    // their order relative to each other. The aborted callback is recorded to show that it does
    // not fire.
    c.began = [&] { calls << "began"; };
    c.adjusting = [&] { calls << "adjusting"; };
    c.setStatus = [&](const QString &t) { calls << t; };
    c.setInstruction = [&](const QString &t) { instructions << t; };
    c.placePointers = [&](double left) { pointers << left; };
    QList<std::tuple<double, double, double>> readings;
    c.showReading = [&](double reading, double low, double high) {
        readings.append({reading, low, high});
    };
    c.inBand = [&] { calls << "in band"; };
    c.passed = [&] { calls << "passed"; };
    c.aborted = [&] { calls << "aborted"; };
    PotSetup pot(p.r.transport, p.r.ops, p.meter, p.service, c);
    const OutputConfig::Record range =
        *OutputConfig::record(OutputConfig::Supply::ThreeWire, 4); // "0-10 v"
    QVERIFY(pot.run(range));

    QCOMPARE(calls, (QStringList{"began", "adjusting", "Zeroing Instrument",
                                 "Adjusting to FSD output voltage", "in band",
                                 "VR3 NOW WITHIN LIMITS", "passed"}));
    QCOMPARE(instructions,
             (QStringList{"", "ADJUST VR3 CLOCKWISE", "PASS (do not adjust further)"}));
    // (10.5 - 10) x 45 = 22.5 pixels, added to the centre position 192.
    QCOMPARE(pointers.first(), 192 + 22.5); // 10.5 V: 45 pixels per volt right of the centre
    // Every reading of the meter is shown while VR3 is turned, with its
    // band: the first one high, the last one (the confirmation) inside.
    QCOMPARE(readings.size(), p.meterDevice.requests().size());
    QVERIFY(readings.size() >= 3);
    // The band is 0.2 V either side of 10 V, so 10.5 is too high and the clockwise instruction
    // follows.
    QCOMPARE(readings.first(), std::tuple(10.5, 9.8, 10.2));
    const auto [last, low, high] = readings.last();
    QVERIFY2(low <= last && last <= high, qPrintable(QString::number(last)));
    const QStringList w = p.r.wire();
    // The FSD count is written and stored before "!T3" puts the output at the level being
    // adjusted.
    QCOMPARE(w.mid(0, 5), (QStringList{"!I", "!Z", "!SE 0027 3800", "!SC", "!T3"}));
    QCOMPARE(w.last(), QStringLiteral("!T0"));
    QVERIFY(!pot.running());
    QVERIFY(!pot.abortRequested());
}

// A stop and an abort are different things here: a stop only leaves the wait, with the output
// still at its test level, and releasing it is a separate call the caller has to make.
void TestOutputProcedures::stoppedPotSetupLeavesTheAbortToItsCaller()
{
    ProcRig p(kWithTests, SimInstrument::threeWire(0, 10));
    p.meterDevice.setSilent(true);
    bool stopped = false;
    // Only two callbacks are set, so the run and the abort also have to work with the others left
    // empty.
    PotSetupControls c;
    c.stopped = [&] { return stopped; };
    QStringList statuses;
    c.setStatus = [&](const QString &t) { statuses << t; };
    PotSetup pot(p.r.transport, p.r.ops, p.meter, p.service, c);
    // Stopped while it waits for the silent meter (the window closes): the
    // wait ends at once and nothing more goes to the instrument.
    const Clock::Micros stopAt = p.r.clock.now() + Clock::ms(30000);
    p.r.clock.callAt(stopAt, &p.meter, [&] { stopped = true; });
    QVERIFY(!pot.run(*OutputConfig::record(OutputConfig::Supply::ThreeWire, 4)));
    QVERIFY(p.r.clock.now() - stopAt < Clock::ms(100));
    QCOMPARE(p.r.wire().last(), QStringLiteral("!T3"));
    QCOMPARE(p.tx().testLevel(), 3);
    QVERIFY(!pot.abortRequested());

    // The abort, when its caller asks for it: identified again, the output
    // released.
    p.tx().clearReceived();
    // Empties the log of received commands, so the comparison below sees only what the abort
    // sends.
    pot.abort();
    QCOMPARE(p.r.wire(), (QStringList{"!I", "!T0"}));
    QCOMPARE(statuses.last(), QStringLiteral("Pot Setup Aborted."));
    QCOMPARE(p.tx().testLevel(), 0);
}

// Both boxes are the inverse of their bit: a clear bit gives true. Bit 0 drives the auto-zero box
// and bit 1 the zero-limit box, so 2 leaves the first true and makes the second false.
void TestOutputProcedures::optionBitsAsTheTabReadsThem_data()
{
    QTest::addColumn<int>("param22");
    QTest::addColumn<bool>("autoZeroFitted");
    QTest::addColumn<bool>("zeroLimitDisabled");
    QTest::newRow("both bits clear") << 0 << true << true;
    QTest::newRow("bit 0 set") << 1 << false << true;
    QTest::newRow("bit 1 set") << 2 << true << false;
    QTest::newRow("both set") << 3 << false << false;
}

void TestOutputProcedures::optionBitsAsTheTabReadsThem()
{
    QFETCH(int, param22);
    QFETCH(bool, autoZeroFitted);
    QFETCH(bool, zeroLimitDisabled);
    TestRig r;
    r.instrument.setParam(22, param22);
    const OptionBits::Boxes boxes = OptionBits::read(r.ops);
    QCOMPARE(boxes.autoZeroFitted, autoZeroFitted);
    QCOMPARE(boxes.zeroLimitDisabled, zeroLimitDisabled);
    // Parameter 22 is asked for twice, once for each box.
    QCOMPARE(r.wire(), (QStringList{"!VE 22", "!VE 22"}));

    // A lost instrument leaves both boxes unchecked.
    r.instrument.setSilent(true);
    // A failed read must not pass for the value 0, which would make both boxes true.
    const OptionBits::Boxes lost = OptionBits::read(r.ops);
    QVERIFY(!lost.autoZeroFitted && !lost.zeroLimitDisabled);
}

// A step is counted only after it succeeds, so a failure at step 5 leaves 4 done and one at step 9
// leaves 8. The failing hooks send nothing, so the last command belongs to an earlier step. 22136
// is hex 5678, the lower half of the unit ID 12345678.
void TestOutputProcedures::highPressureRunStopsAtItsFirstFailedStep_data()
{
    QTest::addColumn<int>("failingStep"); // 5: the settings read, 9: the zero-limit box; 0: none
    QTest::addColumn<int>("stepsDone");
    QTest::addColumn<QString>("lastCommand");
    QTest::newRow("all eleven") << 0 << 11 << "!SU";
    QTest::newRow("settings read failed") << 5 << 4 << "!SE 18 22136";
    QTest::newRow("zero-limit check failed") << 9 << 8 << "!SE 28 0 0";
}

void TestOutputProcedures::highPressureRunStopsAtItsFirstFailedStep()
{
    QFETCH(int, failingStep);
    QFETCH(int, stepsDone);
    QFETCH(QString, lastCommand);
    TestRig r;
    r.instrument.loadVariant(QStringLiteral("E740B03"), SimInstrument::Setup::Unconfigured);
    // At 2400 baud the longest line takes about 280 ms to send. An echo begun only after it would
    // end near 560 ms, past the transport's 500 ms limit.
    r.instrument.setEchoAsHeard(true); // the long table commands
    int steps = 0;
    HighPressure::RunHooks hooks;
    // The hooks stand in for the real settings read and zero-limit change, so a step can be made
    // to fail without disturbing the instrument.
    hooks.readSettings = [&] { return failingStep != 5; };
    hooks.disableZeroLimit = [&] { return failingStep != 9; };
    hooks.stepDone = [&] { ++steps; };
    const bool done =
        HighPressure::configure(r.transport, r.ops, 0, QStringLiteral("12345678"), hooks);
    QCOMPARE(done, failingStep == 0);
    QCOMPARE(steps, stepsDone);
    QCOMPARE(r.wire().last(), lastCommand);
    QCOMPARE(r.wire().first(), QStringLiteral("!SE 32 1000 1000 1000 1450 4015 7501 2953"));
    // Holds in all three rows, even when step 5 fails, so this value does not depend on the later
    // steps.
    QCOMPARE(r.instrument.param(40), 8211);
}

// Runs the slots under a QCoreApplication without a GUI, which is enough because the procedures
// reach their display only through callbacks.
QTEST_GUILESS_MAIN(TestOutputProcedures)
#include "tst_outputprocedures.moc"
