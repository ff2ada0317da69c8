// The "Final Settings" tab on the virtual clock, through its real controls,
// against the simulated instrument and multimeter: the output configuration,
// the option boxes, the automatic output calibration of both kinds of
// instrument (passes, aborts, a lost instrument and the kept settings), and
// the range pot set-up.
#include "formrig.h"
#include "progresswatch.h"

#include "calibration/finalsettingspage.h"
#include "calibration/meterlink.h"
#include "calibration/potindicator.h"
#include "controls.h"
#include "history/changelog.h"
#include "history/historystore.h"
#include "settings/settingstab.h"
#include "sim/simmeter.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The issue string goes to loadVariant and decides which path a run takes. With this one the tests
// expect the settings 0001, 0003, 0004 and 0005 to be backed up, replaced by a standard set and
// written back, with no "!T" command in the calibration. With the other, "!T1" drives the output
// and "!T0" releases it, and those four settings stay as they are.
const QString kOlder = QStringLiteral("E741S01"); // no test outputs
const QString kWithTests = QStringLiteral("E740A03");

// The window in calibration mode with the simulated multimeter on the meter
// port reading the simulated instrument's output, and the kept output
// settings in a temporary folder.
struct CalRig
{
    QTemporaryDir dir;
    // The order of these members matters: the meter takes the rig's clock and page is looked up in
    // the window's tabs, so f must be built before both. Destruction runs the other way, so the
    // meter goes before the rig it was attached to.
    FormRig f{FormRigOptions::calibration()};
    SimMeter meter{f.rig.clock};
    // Tab 5 is also the index the constructor clicks. The cast gives null if another kind of page
    // ever moves to that place, so a change in tab order shows up here first.
    FinalSettingsPage *page = qobject_cast<FinalSettingsPage *>(f.tabs()->widget(5));

    // Brings the tab to the state a user finds with an instrument connected. The variant is loaded
    // before the tab is clicked because the click reads from the instrument, and the record is
    // cleared last, so that wire() starts with the test's own commands. A failed QVERIFY here or
    // in the helpers below returns from that function, not from the test that called it.
    explicit CalRig(const QString &issue = kWithTests,
                    SimInstrument::OutputStage stage = SimInstrument::currentLoop())
    {
        f.rig.MSComm2.setDevice(&meter);
        // The source is asked anew for each reading, so the meter follows the output as counts,
        // test levels and the pot change during a run. Tests that need a dead or false output
        // replace it later.
        meter.setSource([this] { return f.rig.instrument.analogueOutput(); });
        page->backupStore().setFolder(dir.path());
        f.rig.instrument.loadVariant(issue);
        f.rig.instrument.setOutputStage(stage);
        QVERIFY(f.clickTab(5)); // reads the option bits
        f.rig.instrument.clearReceived();
        f.rig.prompts.clear();
    }
    // The meter is a member and is destroyed before f. Taking it off the port first keeps the port
    // from holding a pointer to a meter that is gone while the window and the rig are torn down.
    ~CalRig() { f.rig.MSComm2.setDevice(nullptr); }
    CalRig(const CalRig &) = delete;
    CalRig &operator=(const CalRig &) = delete;

    SimInstrument &tx() { return f.rig.instrument; }
    VirtualClock &clock() { return f.rig.clock; }
    QStringList wire() const { return f.rig.wire(); }

    // The user's choices, in the tab's order.
    void supply(int index)
    {
        // The index is the place in the supply list: 0 is 2-wire, 1 is 3-wire and 2 is 4-wire.
        // Choosing a supply resets what follows it, so it has to be the first choice.
        QVERIFY(FormRig::choose(page->SupplyType, page->SupplyType->itemText(index)));
    }
    void squareRoot(bool enable)
    {
        QRadioButton *b = enable ? page->SqRootOption : page->SqRootOptionX;
        // click() does nothing on a disabled button, so without this check a choice made too early
        // would be skipped in silence and the test would go on with the wrong set-up.
        QVERIFY(b->isEnabled());
        b->click();
    }
    void range(const QString &entry)
    {
        // For the voltage supplies the list opens once a square-root option is chosen; after the
        // supply type alone it is still disabled. A call made before squareRoot() therefore fails
        // here.
        QVERIFY(page->OutputRange->isEnabled());
        QVERIFY(FormRig::choose(page->OutputRange, entry));
    }
    // Supply, square-root option and range, then a clean record of the wire.
    void configure(int supplyIndex, const QString &entry, bool sqrt = false)
    {
        supply(supplyIndex);
        squareRoot(sqrt);
        // The 2-wire supply has its one range, 4-20mA, selected by the tab itself while the list
        // stays closed to the user, so entry is ignored and callers pass an empty string.
        if (supplyIndex != 0)
            range(entry);
        // The choices send commands of their own, for example "!SE 19 0" and "!SU" for 2-wire.
        // Dropping them makes index 0 of wire() the first command of the run under test, which the
        // comparisons with mid(0, n) rely on.
        tx().clearReceived();
        f.rig.prompts.clear();
    }
    // Runs fn when the instrument hears a line that starts with prefix (n-th
    // time, from 1); the hook runs while the exchange is still in flight.
    void onLine(const QString &prefix, int n, std::function<void()> fn)
    {
        // The counter is shared through a pointer because the lambda captures by value and its
        // call operator is const, so a plain int could not be counted up. Lines with another
        // prefix don't count, and fn runs once, when the count equals n. With n = 3 the first two
        // matching lines pass without effect.
        auto count = std::make_shared<int>(0);
        QObject::connect(&tx(), &SimInstrument::lineReceived, page, [=](const QString &line) {
            if (line.startsWith(prefix) && ++*count == n)
                fn();
        });
    }
    // Counts whole lines, unlike onLine, which matches a prefix: countOf("!SE 0026") finds nothing
    // when the wire holds "!SE 0026 550".
    int countOf(const QString &line) const { return static_cast<int>(wire().count(line)); }
};

QColor textColour(const QWidget *w)
{
    return w->palette().color(QPalette::WindowText);
}

} // namespace

// A run goes from start to end inside the click that starts it, because its waits advance the
// virtual clock. Checks after the click therefore see the finished run, and whatever a test wants
// to see or do in the middle has to be hooked up before the click, through onLine, f.at or
// SimMeter::requested. Each test, and each data row, builds its own CalRig, so no state passes
// from one to the next.
class TestFinalSettings : public QObject
{
    Q_OBJECT
private slots:
    // In test mode the standard locations point to folders set apart for tests, so a run doesn't
    // read or change the settings and data of the user who starts it.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void namesLookedUpExist();
    void twoWireSelectsItsRangeAndEnablesTheCalibration();
    void fourWireRangeGivesItsRecord();
    void supplyTypeResetsTheCalibrationArea();
    void optionBoxesWriteTheirBits_data();
    void optionBoxesWriteTheirBits();
    void writeAfterUncheckingTheAutoZeroOption();
    void calibrationWithTestOutputsConverges_data();
    void calibrationWithTestOutputsConverges();
    void failedCheckStartsTheNextPass();
    void squareRootOptionWritesParameter42_data();
    void squareRootOptionWritesParameter42();
    void olderInstrumentPassWaitsAndRestores();
    void abortInASettleLoop_data();
    void abortInASettleLoop();
    void calibrationRecordKeepsTheMeterLines_data();
    void calibrationRecordKeepsTheMeterLines();
    void refusedDacWriteStopsTheRun();
    void lostOlderInstrumentKeepsItsSettingsForTheNextRun();
    void keptSettingsAreOfferedBeforeANewRun_data();
    void keptSettingsAreOfferedBeforeANewRun();
    void keptSettingsThatAreNoCountsAreNotWrittenBack_data();
    void keptSettingsThatAreNoCountsAreNotWrittenBack();
    void fullScaleThatIsNoCountStopsBeforeTheStandardSet_data();
    void fullScaleThatIsNoCountStopsBeforeTheStandardSet();
    void pointersFollowTheReading_data();
    void pointersFollowTheReading();
    void potSetupGuidesIntoTheBand();
    void confirmingReadingDecides();
    void potAbortWaitsForTheExchangeInFlight();
    void olderPotAbortRestoresFirst();
    void closingTheWindowEndsThePotSetup();
    void potSetupRecordsItsOutcome_data();
    void potSetupRecordsItsOutcome();
    void voltageOutputCalibratesAfterThePot_data();
    void voltageOutputCalibratesAfterThePot();
};

void TestFinalSettings::namesLookedUpExist()
{
    CalRig c;
    // The names the tab's code finds on other pages.
    for (const char *name : {"cboAZero", "lblAZ1", "lblAZ2", "fraPortSelection"})
        QVERIFY2(findControl<QWidget>(&c.f.window(), name), name);
    // Its own controls, by the names tools look for.
    for (const char *name :
         {"InstrSupply",  "SupplyType",    "SqRootOption",    "SqRootOptionX",   "InstrRange",
          "OutputRange",  "chkAZOption",   "chkDisableZlim",  "btnLinCorrect",   "SetPotsButton",
          "SetDacButton", "AbortDacSetup", "ProgressCaption", "AutoStatus",      "ProgressBar1",
          "PotMessage",   "Picture1",      "TopIndicator",    "BottomIndicator", "LoUnits",
          "HiUnits",      "MeterLo",       "MeterHi",         "Shape1_1",        "Shape1_24",
          "Shape1_47"})
        QVERIFY2(findControl<QWidget>(c.page, name), name);
    // An index of -1 means that no supply is chosen yet. The tab starts with the first step open
    // and the later ones closed, which forces the order supply, square-root option, range, then
    // pot or calibration.
    QCOMPARE(c.page->SupplyType->currentIndex(), -1);
    QVERIFY(!c.page->SqRootOption->isEnabled());
    QVERIFY(!c.page->OutputRange->isEnabled());
    QVERIFY(!c.page->SetPotsButton->isEnabled());
    QVERIFY(!c.page->SetDacButton->isEnabled());
    QVERIFY(c.page->AbortDacSetup->isHidden());
    QCOMPARE(c.page->SetPotsButton->text(), QStringLiteral("Set Range Pot VR3"));
    QCOMPARE(c.page->InstrRange->text(), QStringLiteral("Select Instrument Output Range"));
}

void TestFinalSettings::twoWireSelectsItsRangeAndEnablesTheCalibration()
{
    CalRig c;
    c.supply(0);
    // The 2-wire choice writes to the instrument at once: parameter 19, the auto-zero interval,
    // goes to 0 and "!SU" follows.
    QCOMPARE(c.wire(), (QStringList{"!SE 19 0", "!SU"}));
    QCOMPARE(c.tx().param(19), 0);
    QVERIFY(!c.page->OutputRange->isEnabled());
    c.squareRoot(false);
    // The range appears with the square-root choice, without a step by the user, and it opens the
    // calibration directly. A current output has no pot step, so the pot button stays disabled.
    QCOMPARE(c.page->OutputRange->currentText(), QStringLiteral("4-20mA"));
    QVERIFY(c.page->SetDacButton->isEnabled());
    QVERIFY(!c.page->SetPotsButton->isEnabled());
    QCOMPARE(c.page->LoUnits->text(), QStringLiteral("mA LO"));
    QCOMPARE(c.page->HiUnits->text(), QStringLiteral("mA HI"));
    QVERIFY(c.page->MeterLo->isVisible());
}

void TestFinalSettings::fourWireRangeGivesItsRecord()
{
    CalRig c;
    c.supply(2);
    QCOMPARE(c.page->OutputRange->count(), 10);
    QCOMPARE(c.page->OutputRange->currentIndex(), -1);
    c.squareRoot(true);
    QCOMPARE(c.page->OutputRange->currentIndex(), -1); // no choice made for the user
    c.range(QStringLiteral("\u00b1 2 v"));
    // The record holds the targets in volts and the counts a run starts from. For this range a run
    // aims at -2 V and 2 V and begins at counts 433 and 3700.
    const OutputConfig::Record &r = c.page->outputConfig();
    QCOMPARE(r.ZeroTarget, -2.0);
    QCOMPARE(r.FsdTarget, 2.0);
    QCOMPARE(r.DefaultZeroDac, 433.0);
    QCOMPARE(r.DefaultFsdDac, 3700.0);
    QCOMPARE(c.page->LoUnits->text(), QStringLiteral("Volts LO"));
    QCOMPARE(c.page->HiUnits->text(), QStringLiteral("Volts HI"));
    QVERIFY(c.page->SetPotsButton->isEnabled());
    // A voltage output has to pass the range pot set-up first. The calibration button opens when
    // that set-up ends within limits, as potSetupGuidesIntoTheBand shows.
    QVERIFY(!c.page->SetDacButton->isEnabled());
}

void TestFinalSettings::supplyTypeResetsTheCalibrationArea()
{
    CalRig c;
    c.configure(1, QStringLiteral("0-10 v"));
    // Leaves the area as a finished run might, with a green scale and a meter reading, so that the
    // checks below can tell a real reset from an area that was never touched.
    c.page->Picture1->allGreen();
    c.page->MeterLo->setText(QStringLiteral("9.99"));
    c.supply(2);
    for (int p = 1; p <= 47; ++p) {
        // The segments count from 1 to 47 with 24 in the middle. The resting scale has a bright
        // green centre, a dark green neighbour on each side and red everywhere else, which is the
        // pattern the reset must bring back.
        const QColor want = p == 24                ? PotIndicator::BrightGreen
                            : (p == 23 || p == 25) ? PotIndicator::DarkGreen
                                                   : PotIndicator::Red;
        QCOMPARE(c.page->Picture1->segmentColour(p), want);
    }
    QVERIFY(c.page->MeterLo->isHidden());
    QVERIFY(c.page->MeterLo->text().isEmpty());
    QVERIFY(c.page->LoUnits->isHidden());
    QVERIFY(!c.page->SetDacButton->isEnabled());
    QVERIFY(!c.page->SetPotsButton->isEnabled());
    QVERIFY(!c.page->OutputRange->isEnabled());
    // Both buttons of the pair must be off, so the option has to be chosen again for the new
    // supply. An earlier choice must not carry over and open the range list by itself.
    QVERIFY(!c.page->SqRootOption->isChecked() && !c.page->SqRootOptionX->isChecked());
    QVERIFY(c.page->AutoStatus->isHidden());
}

void TestFinalSettings::optionBoxesWriteTheirBits_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<bool>("check");
    QTest::addColumn<int>("param22");
    QTest::addColumn<int>("interval");
    QTest::addColumn<QStringList>("wire");
    QTest::addColumn<int>("param22After");
    QTest::addColumn<int>("intervalAfter");
    // Parameter 22 is a set of bits. Bit 0 set means that the auto-zero option is off, and bit 1
    // set means that the zero limit check is on. Switching auto-zero off turns 2 (binary 10) into
    // 3 (binary 11). The "!VE 22" read comes first so that the other bit can be kept.
    QTest::newRow("auto-zero off")
        << "chkAZOption" << false << 2 << 60 << QStringList{"!VE 22", "!SE 22 3", "!SU"} << 3 << 60;
    // Switching the option on also reads the interval in parameter 19. Here 60 is kept and nothing
    // more is written; in the next row 250 is replaced by 0 with one further write.
    QTest::newRow("auto-zero on") << "chkAZOption" << true << 3 << 60
                                  << QStringList{"!VE 22", "!SE 22 2", "!SU", "!VE 19"} << 2 << 60;
    QTest::newRow("auto-zero on, interval 250 cleared")
        << "chkAZOption" << true << 3 << 250
        << QStringList{"!VE 22", "!SE 22 2", "!SU", "!VE 19", "!SE 19 0"} << 2 << 0;
    // The box disables the check, so its sense is opposite to the bit: checking it clears bit 1
    // and turns 2 into 0, and unchecking it turns 0 back into 2.
    QTest::newRow("zero limit check off") << "chkDisableZlim" << true << 2 << 60
                                          << QStringList{"!VE 22", "!SE 22 0", "!SU"} << 0 << 60;
    QTest::newRow("zero limit check on") << "chkDisableZlim" << false << 0 << 60
                                         << QStringList{"!VE 22", "!SE 22 2", "!SU"} << 2 << 60;
}

void TestFinalSettings::optionBoxesWriteTheirBits()
{
    QFETCH(QString, box);
    QFETCH(bool, check);
    QFETCH(int, param22);
    QFETCH(int, interval);
    QFETCH(QStringList, wire);
    QFETCH(int, param22After);
    QFETCH(int, intervalAfter);
    CalRig c;
    auto *b = findControl<QCheckBox>(c.page, box.toLatin1().constData());
    // click() toggles, so the box must first stand at the opposite of the wanted state. The flag
    // marks that preset as loading, not as a user's choice. The parameters are set and the wire is
    // cleared after it, so each row starts from its own values whatever the preset did.
    c.f.rig.utils.LoadingOptionFlags = true;
    b->setChecked(!check);
    c.f.rig.utils.LoadingOptionFlags = false;
    c.tx().setParam(22, param22);
    c.tx().setParam(19, interval);
    c.tx().clearReceived();
    b->click();
    QCOMPARE(b->isChecked(), check);
    QCOMPARE(c.wire(), wire);
    QCOMPARE(c.tx().param(22), param22After);
    QCOMPARE(c.tx().param(19), intervalAfter);
    if (box == QLatin1String("chkAZOption")) {
        // The interval list sits on another page of the window, so it is looked up from the window
        // and not from this tab. It can be used just while the auto-zero option is ticked.
        auto *list = findControl<QComboBox>(&c.f.window(), "cboAZero");
        QCOMPARE(list->isEnabled(), check);
        // Set with the box; unchecking it leaves it to the next read.
        QVERIFY(c.f.window().settingsTab()->model().AutoZeroFitted);
    }
}

void TestFinalSettings::writeAfterUncheckingTheAutoZeroOption()
{
    CalRig c;
    // With bit 0 clear in the value 2, the option counts as fitted. The read on the first tab then
    // fills the settings model, and the later click on tab 5 ticks the box from the same
    // parameter.
    c.tx().setParam(22, 2); // auto-zero option fitted
    c.tx().setParam(19, 60);
    SettingsTab *tab = c.f.window().settingsTab();
    QVERIFY(c.f.clickTab(0));
    findControl<QPushButton>(tab, "UpFromTxr")->click();
    QVERIFY(tab->model().AutoZeroFitted);
    QVERIFY(c.f.clickTab(5));
    QVERIFY(c.page->chkAZOption->isChecked());
    c.page->chkAZOption->click();
    auto *list = findControl<QComboBox>(&c.f.window(), "cboAZero");
    QVERIFY(!list->isEnabled());
    // Unticking the option also moves the list to its first entry, "OFF". Without that the list
    // would still stand at the 60 read earlier, and the next write would send that interval to an
    // instrument whose option is off.
    QCOMPARE(list->currentIndex(), 0);
    // The next "Write to Tx" sends the interval the list now shows, "OFF".
    QVERIFY(c.f.clickTab(0));
    c.tx().clearReceived();
    tab->UpToTxr_Click();
    // value(0) gives an empty string when nothing was sent, so a missing write fails the
    // comparison instead of reading past the end of the list.
    QCOMPARE(c.wire().value(0), QStringLiteral("!SE 19 0"));
    QCOMPARE(c.tx().param(19), 0);
}

void TestFinalSettings::calibrationWithTestOutputsConverges_data()
{
    // Each row describes the simulated output as a straight line through two points, each a count
    // and the current it gives. In the worked example the slope is 15.9 mA over 3050 counts, about
    // 0.00521 mA per count. At 550 the output is 0.1 mA low, which takes 19 counts and gives 569;
    // at 3600 it is 0.2 mA low, which takes 38 and gives 3638.
    QTest::addColumn<double>("lowDac");
    QTest::addColumn<double>("lowMa");
    QTest::addColumn<double>("highDac");
    QTest::addColumn<double>("highMa");
    QTest::addColumn<int>("zeroCount");
    QTest::addColumn<int>("fsdCount");
    QTest::addColumn<int>("passes");
    QTest::addColumn<QString>("meterLo");
    QTest::addColumn<QString>("meterHi");
    // 3.9 mA at 550 and 19.8 mA at 3600: the counts become 569 and 3638.
    QTest::newRow("worked example") << 550.0 << 3.9 << 3600.0 << 19.8 << 569 << 3638 << 1 << "4.00"
                                    << "20.00";
    // This line has its true points at 571 and 3621. Both starting counts, 550 and 3600, are 21
    // too low, so the same shift corrects both ends.
    QTest::newRow("true counts 571 and 3621")
        << 571.0 << 4.0 << 3621.0 << 20.0 << 571 << 3621 << 1 << "4.00"
        << "20.00";
    // The starting counts already hit both targets, so the calculated counts must equal them and
    // the run must still finish in one pass.
    QTest::newRow("already right") << 550.0 << 4.0 << 3600.0 << 20.0 << 550 << 3600 << 1 << "4.00"
                                   << "20.00";
}

void TestFinalSettings::calibrationWithTestOutputsConverges()
{
    QFETCH(double, lowDac);
    QFETCH(double, lowMa);
    QFETCH(double, highDac);
    QFETCH(double, highMa);
    QFETCH(int, zeroCount);
    QFETCH(int, fsdCount);
    QFETCH(int, passes);
    QFETCH(QString, meterLo);
    QFETCH(QString, meterHi);
    CalRig c(kWithTests, {false, lowDac, lowMa, highDac, highMa, false});
    c.configure(0, QString());
    QStringList captions;
    // Where the bar and the scale beneath the captions stand: the step, the
    // pass in the frame's title and the outcome in its large font come and
    // go above them without moving them.
    const auto tops = [&] {
        // Layout changes wait in the event queue, so they are let through before the positions are
        // measured. mapTo gives both positions in the page's own coordinates, however deeply the
        // widgets are nested.
        c.clock().yieldEvents();
        return std::pair(c.page->ProgressBar1->mapTo(c.page, QPoint()).y(),
                         c.page->Picture1->mapTo(c.page, QPoint()).y());
    };
    const auto topsBefore = tops();
    std::pair<int, int> topsDuring;
    c.onLine(QStringLiteral("!Z"), 1, [&] {
        captions << c.page->ProgressCaption->title();
        // Measured while "!Z" is in flight, when the title and the step are on the screen. The
        // test compares this moment, and the end of the run, with the layout before it.
        topsDuring = tops();
    });
    // The watcher has to exist before the click, because the bar runs through all its values, and
    // back to 0, before click() returns.
    ProgressWatch watch(c.page->ProgressBar1, c.f.rig.MSComm1);
    c.page->SetDacButton->click();
    QCOMPARE(topsDuring, topsBefore);
    QCOMPARE(tops(), topsBefore);
    QCOMPARE(watch.values, QList<int>({10, 20, 40, 60, 80, 100, 0}));
    // The steps before a command move the bar once the command is out; the
    // others come in the waits for the meter.
    QCOMPARE(watch.takenAfterARead(), QList<int>({40, 80, 100}));

    QCOMPARE(c.tx().param(26), zeroCount);
    QCOMPARE(c.tx().param(27), fsdCount);
    QCOMPARE(c.countOf(QStringLiteral("!Z")), passes);
    QCOMPARE(captions, QStringList{"Auto Output Calibration Progress      PASS 1"});
    // Level 0 means that the output follows the measurement again. An instrument left at a test
    // level would go on giving a fixed output after the run.
    QCOMPARE(c.tx().testLevel(), 0);
    QVERIFY(c.tx().calibrationChecksumValid());
    const QStringList w = c.wire();
    // The fixed opening of a run: identify, update parameter 42, zero, then load and store the
    // range's starting counts before a test output is switched on. The first measurement thus
    // belongs to known counts, whatever the instrument held before.
    QCOMPARE(w.mid(0, 10), (QStringList{"!I", "!VE 42", "!SE 42 1", "!SC", "!Z", "!SE 0026 550",
                                        "!SC", "!SE 0027 3600", "!SC", "!T1"}));
    QCOMPARE(w.last(), QStringLiteral("!T0"));
    QVERIFY(w.contains(QStringLiteral("!SE 0026 %1").arg(zeroCount)));
    QCOMPARE(c.page->AutoStatus->text(), QStringLiteral("SUCCESS!!"));
    QCOMPARE(textColour(c.page->AutoStatus), QColor(0, 128, 0));
    QCOMPARE(c.page->AutoStatus->font().pointSize(), 20);
    QVERIFY(c.page->AutoStatus->font().bold());
    // The shown readings come from the corrected counts. In the worked example 569 gives about
    // 3.999 mA and 3638 about 19.998 mA, which show as 4.00 and 20.00.
    QCOMPARE(c.page->MeterLo->text(), meterLo);
    QCOMPARE(c.page->MeterHi->text(), meterHi);
    QVERIFY(!c.page->MeterLo->isEnabled());
    // Ready for the next instrument, from the supply type.
    QVERIFY(c.page->SupplyType->isEnabled());
    // The choices are cleared after a success, so the next instrument can't be calibrated with the
    // supply and range of the last one by pressing the button again.
    QCOMPARE(c.page->SupplyType->currentIndex(), -1);
    QCOMPARE(c.page->OutputRange->currentIndex(), -1);
    QVERIFY(c.page->AbortDacSetup->isHidden());
    QVERIFY(!c.page->SetDacButton->isHidden());
    QVERIFY(!c.page->SetDacButton->isEnabled());
    QVERIFY(c.page->ProgressCaption->title().isEmpty());
    // The port selection and the other tabs must be usable again once the run is over, or the user
    // could not go on without restarting the program.
    QVERIFY(c.f.window().fraPortSelection->isEnabled());
    QVERIFY(c.f.tabs()->isTabEnabled(0));
    QVERIFY(c.f.rig.prompts.messageTexts().isEmpty());
}

void TestFinalSettings::failedCheckStartsTheNextPass()
{
    CalRig c;
    c.configure(0, QString());
    // The corrected full scale reads 0.1 mA high once: the first pass fails
    // its check, the second passes.
    int requests = 0;
    // Replaces the meter's source by one that counts requests and adds the error to the third
    // alone. The two readings before it are true, so the counts worked out in the first pass are
    // right, 571 and 3621, and the check fails because of this one reading. From the fourth
    // request on the meter tells the truth, so the second pass can succeed.
    c.meter.setSource([&] {
        ++requests;
        return c.tx().analogueOutput() + (requests == 3 ? 0.1 : 0.0);
    });
    QStringList captions, zeroStatus, fsdStatus;
    // The status text is sampled as the instrument hears the command, because it is overwritten
    // many times before the run ends. "!Z" marks the start of a pass, and "!SE 0027" comes twice
    // in each, so two passes give two and four samples.
    QObject::connect(&c.tx(), &SimInstrument::lineReceived, c.page, [&](const QString &line) {
        if (line == QLatin1String("!Z")) {
            captions << c.page->ProgressCaption->title();
            zeroStatus << c.page->AutoStatus->text();
        }
        if (line.startsWith(QLatin1String("!SE 0027")))
            fsdStatus << c.page->AutoStatus->text();
    });
    c.page->SetDacButton->click();

    QCOMPARE(c.page->AutoStatus->text(), QStringLiteral("SUCCESS!!"));
    QCOMPARE(captions, (QStringList{"Auto Output Calibration Progress      PASS 1",
                                    "Auto Output Calibration Progress      PASS 2"}));
    QCOMPARE(zeroStatus, (QStringList{"Downloading Default Zero settings",
                                      "Downloading Default Zero settings"}));
    // The full-scale count of each pass, then the corrected one: the FSD
    // status only in pass 1.
    QCOMPARE(
        fsdStatus,
        (QStringList{"Downloading Default FSD settings", "Checking corrected DAC HI reading",
                     "Downloading Default Zero settings", "Checking corrected DAC HI reading"}));
    // The second pass starts from the counts the first corrected.
    const QStringList w = c.wire();
    // The last "!Z" is where the second pass begins. It must load the counts corrected before, not
    // 550 and 3600 again, or a new pass would throw away what the first one achieved.
    const qsizetype second = w.lastIndexOf(QStringLiteral("!Z"));
    QCOMPARE(w.mid(second, 5), (QStringList{"!Z", "!SE 0026 571", "!SC", "!SE 0027 3621", "!SC"}));
    QCOMPARE(c.tx().param(26), 571);
    QCOMPARE(c.tx().param(27), 3621);
    QCOMPARE(c.tx().testLevel(), 0);
}

void TestFinalSettings::squareRootOptionWritesParameter42_data()
{
    QTest::addColumn<int>("before");
    QTest::addColumn<bool>("enable");
    QTest::addColumn<int>("after");
    // Bits 0 and 1 of parameter 42 exclude each other, and the higher bits are kept. Disabling
    // turns 6 (binary 110) into 5 (binary 101), and enabling turns it back, with bit 2 untouched
    // both times.
    QTest::newRow("disable: 6 -> 5") << 6 << false << 5;
    QTest::newRow("enable: 5 -> 6") << 5 << true << 6;
}

void TestFinalSettings::squareRootOptionWritesParameter42()
{
    QFETCH(int, before);
    QFETCH(bool, enable);
    QFETCH(int, after);
    CalRig c;
    c.tx().setParam(42, before);
    c.configure(0, QString(), enable);
    c.page->SetDacButton->click();
    QCOMPARE(c.tx().param(42), after);
    // Index 0 is the identification "!I", so the comparison starts at 1. The parameter is read,
    // changed and stored before the zeroing begins.
    QCOMPARE(c.wire().mid(1, 3),
             (QStringList{"!VE 42", QStringLiteral("!SE 42 %1").arg(after), "!SC"}));
}

void TestFinalSettings::olderInstrumentPassWaitsAndRestores()
{
    CalRig c(kOlder);
    // These four values differ from the standard set 0, 0, 0, 10000. Had they been equal to it, a
    // run that forgot to write them back would look the same as one that did.
    c.tx().setParam(1, 25);
    c.tx().setParam(3, 2);
    c.tx().setParam(4, -100);
    c.tx().setParam(5, 4000);
    c.configure(0, QString());
    bool keptDuringRun = false;
    QString statusAtRestore;
    // The backup must be on disk before the measurements start, because by "!Z" the instrument
    // already holds the standard set and the file is the lasting copy of the user's settings. It
    // is filed under the unit's number, here 00045678.
    c.onLine(QStringLiteral("!Z"), 1, [&] {
        keptDuringRun = c.page->backupStore().load(QStringLiteral("00045678")).has_value();
    });
    c.onLine(QStringLiteral("!SE 0001 25"), 1,
             [&] { statusAtRestore = c.page->AutoStatus->text(); });
    c.page->SetDacButton->click();

    const QStringList w = c.wire();
    // All the reads come before the first write, so the backup can't pick up standard values.
    // Parameter 0032 is the instrument's full scale, and its value 10000 becomes the range high in
    // 0005. The standard values go out with four digits or more, while the restore sends plain
    // numbers such as "25", which lets the tests tell the two apart.
    QCOMPARE(w.mid(0, 13), (QStringList{"!I", "!U", "!VE 0001", "!VE 0003", "!VE 0004", "!VE 0005",
                                        "!VE 0032", "!SE 0001 0000", "!SE 0003 0000",
                                        "!SE 0004 0000", "!SE 0005 10000", "!SU", "!VE 42"}));
    QCOMPARE(w.mid(w.size() - 5),
             (QStringList{"!SE 0001 25", "!SE 0003 2", "!SE 0004 -100", "!SE 0005 4000", "!SU"}));
    QVERIFY(!w.contains(QStringLiteral("!T1")));
    QCOMPARE(c.tx().param(1), 25);
    QCOMPARE(c.tx().param(5), 4000);
    QCOMPARE(c.tx().param(26), 571);
    QCOMPARE(c.tx().param(27), 3621);
    QCOMPARE(statusAtRestore, QStringLiteral("Restoring current settings"));
    QCOMPARE(c.page->AutoStatus->text(), QStringLiteral("SUCCESS!!"));
    QVERIFY(keptDuringRun);
    // The file is removed once the settings are back on the instrument. If it stayed, the next
    // identification of this unit would offer them again.
    QVERIFY(c.page->backupStore().isEmpty());

    // One pass: four 22 s settling waits, four 2 s meter pauses and the
    // second after zeroing, at least 97 s from the zero to the restore.
    const QList<SimInstrument::Received> &heard = c.tx().received();
    Clock::Micros zeroAt = 0, restoreAt = 0;
    // Each received line carries the virtual time of its arrival, so the length of the pass
    // doesn't depend on the speed of the machine. The waits add up to 4 x 22 + 4 x 2 + 1 = 97 s.
    for (const SimInstrument::Received &r : heard) {
        if (r.line == QLatin1String("!Z"))
            zeroAt = r.at;
        if (r.line == QLatin1String("!SE 0001 25"))
            restoreAt = r.at;
    }
    const double pass = static_cast<double>(restoreAt - zeroAt) / 1e6;
    // The rest is the line's own time and the 0.4 s after each store.
    QVERIFY2(pass >= 97 && pass < 105, qPrintable(QString::number(pass)));
    QCOMPARE(c.countOf(QStringLiteral("!Z")), 1);
}

void TestFinalSettings::abortInASettleLoop_data()
{
    QTest::addColumn<QString>("issue");
    QTest::newRow("with test outputs") << kWithTests;
    QTest::newRow("older instrument") << kOlder;
}

void TestFinalSettings::abortInASettleLoop()
{
    QFETCH(QString, issue);
    const bool older = issue == kOlder;
    CalRig c(issue);
    c.tx().setParam(1, 25);
    c.configure(0, QString());
    // A dead output: the meter always reads half way, so the LO settle loop
    // never ends until the user aborts.
    c.meter.setSource([] { return 12.0; });
    const Clock::Micros t0 = c.clock().now();
    // The abort is put on the virtual clock before the run starts, 60 s ahead, because control
    // doesn't come back here until the run is over. The button has to be visible by then, as a
    // hidden one would leave the user no way out of the loop.
    c.f.at(t0 + Clock::ms(60000), [&] {
        QVERIFY(c.page->AbortDacSetup->isVisible());
        c.page->AbortDacSetup->click();
    });
    QString statusAtEnding;
    // The first command of the ending differs by variant: the older instrument gets its settings
    // back, the other has its output released. "Aborting Setup Process." must be shown by then,
    // and "ABORTED!!" replaces it once the ending is done.
    c.onLine(older ? QStringLiteral("!SE 0001 25") : QStringLiteral("!T0"), 1,
             [&] { statusAtEnding = c.page->AutoStatus->text(); });
    c.page->SetDacButton->click();

    // The abort comes at 60 s, so 3 s remain for the loop to notice it and for the closing
    // commands. A loop that finished a whole settling wait first would miss this limit.
    QVERIFY(c.clock().now() - t0 < Clock::ms(63000)); // ends at the next check
    QCOMPARE(statusAtEnding, QStringLiteral("Aborting Setup Process."));
    QCOMPARE(c.page->AutoStatus->text(), QStringLiteral("ABORTED!!"));
    QCOMPARE(textColour(c.page->AutoStatus), QColor(128, 0, 0));
    QCOMPARE(c.tx().testLevel(), 0);
    const QStringList w = c.wire();
    if (older) {
        // The filter was set to 25 above, so the first line is what proves the restore. The other
        // three values equal the standard set, but they are written back all the same, since the
        // whole backup goes out.
        QCOMPARE(w.mid(w.size() - 5),
                 (QStringList{"!SE 0001 25", "!SE 0003 0", "!SE 0004 0", "!SE 0005 10000", "!SU"}));
        QVERIFY(!w.contains(QStringLiteral("!T0")));
        QCOMPARE(c.tx().param(1), 25);
        QVERIFY(c.page->backupStore().isEmpty());
    } else {
        // The output is released; no settings written back.
        QCOMPARE(w.last(), QStringLiteral("!T0"));
        QVERIFY(!w.contains(QStringLiteral("!SE 0001 25")));
    }
    QVERIFY(c.f.window().fraPortSelection->isEnabled());
    QVERIFY(c.page->SupplyType->isEnabled());
}

void TestFinalSettings::calibrationRecordKeepsTheMeterLines_data()
{
    QTest::addColumn<QString>("issue");
    QTest::addColumn<bool>("abort");
    QTest::newRow("with test outputs, converged") << kWithTests << false;
    QTest::newRow("older instrument, converged") << kOlder << false;
    QTest::newRow("with test outputs, aborted") << kWithTests << true;
    QTest::newRow("older instrument, aborted") << kOlder << true;
}

void TestFinalSettings::calibrationRecordKeepsTheMeterLines()
{
    QFETCH(QString, issue);
    QFETCH(bool, abort);
    CalRig c(issue);
    // Declared before the store so that the folder outlives the database file in it.
    QTemporaryDir dbDir;
    HistoryStore store(dbDir.filePath(QStringLiteral("history.sqlite")));
    ChangeLog log(c.clock(), c.f.rig.transport, c.f.rig.prompts, c.f.rig.utils, store);
    // The history has to be attached before the run, since the record grows as the run goes on:
    // each meter line is added when it arrives.
    c.f.window().attachHistory(store, log);
    c.configure(0, QString());
    // Every line the meter answers, as it sent it without its CR.
    QStringList answered;
    // The source also notes the text the meter is about to send. chopped(1) takes off the closing
    // CR, which the record doesn't keep either, so the two lists can be compared line by line and
    // in order.
    c.meter.setSource([&] {
        const double reading = abort ? 12.0 : c.tx().analogueOutput();
        answered << QString::fromLatin1(SimMeter::lineFor(reading).chopped(1));
        return reading;
    });
    if (abort) // a dead output: the LO settle loop runs until the user aborts
        c.f.at(c.clock().now() + Clock::ms(60000), [&] { c.page->AbortDacSetup->click(); });
    c.page->SetDacButton->click();
    QCOMPARE(c.page->AutoStatus->text(),
             abort ? QStringLiteral("ABORTED!!") : QStringLiteral("SUCCESS!!"));

    QVERIFY(!log.recordOpen());
    // Flushing brings what the log still holds into the store, which has to happen before the
    // records are read back.
    log.flush();
    // One record for the whole run, its several stores included.
    const QList<CalibrationRecord> records = store.records();
    QCOMPARE(records.size(), 1);
    const CalibrationRecord &r = records.first();
    QCOMPARE(r.outcome, abort ? QStringLiteral("aborted") : QStringLiteral("success"));
    QCOMPARE(r.operation, QStringLiteral("Automatic output calibration"));
    QVERIFY(!answered.isEmpty());
    QStringList texts;
    for (const CalibrationRecord::Reading &reading : r.readings) {
        QCOMPARE(reading.source, QStringLiteral("meter"));
        QVERIFY(reading.target.isEmpty());
        texts << reading.text;
    }
    // Equal lists mean that no reading was lost, repeated, reordered or rounded, also in the
    // aborted run, whose lines all say 12 mA.
    QCOMPARE(texts, answered);
    // The value recorded as left must be what the instrument holds after the run: the corrected
    // count after a success, or the starting count when the abort came before a correction.
    for (const CalibrationRecord::Value &v : r.values)
        if (v.parameter == 26)
            QCOMPARE(v.asLeft, QString::number(c.tx().param(26)));
}

void TestFinalSettings::refusedDacWriteStopsTheRun()
{
    CalRig c;
    c.configure(0, QString());
    // The text works as a prefix: it refuses "!SE 0026 550", the first count a run writes.
    // Carrying on would mean measuring an output that doesn't belong to the count the program
    // believes in.
    c.tx().refuseCommands(QStringLiteral("!SE 0026"));
    c.page->SetDacButton->click();
    // Not taken as done: the user is told and the run ends as aborted, with
    // the output released.
    const QStringList shown = c.f.rig.prompts.messageTexts();
    QCOMPARE(shown.size(), 1);
    QVERIFY2(shown.at(0).contains(QStringLiteral("\"!SE 0026 550\"")), qPrintable(shown.at(0)));
    QCOMPARE(c.page->AutoStatus->text(), QStringLiteral("ABORTED!!"));
    const QStringList w = c.wire();
    // "!T0" is sent although no test output was switched on yet. The ending releases the output
    // whatever step the run had reached, so it doesn't have to know how far it got.
    QCOMPARE(w.mid(w.size() - 3), (QStringList{"!SE 0026 550", "!SC", "!T0"}));
    QVERIFY(!w.contains(QStringLiteral("!T1")));
}

void TestFinalSettings::lostOlderInstrumentKeepsItsSettingsForTheNextRun()
{
    // This folder stands in for the disk that survives between two runs of the program, so it
    // lives outside the block and is given to both rigs in place of their own. The inner block
    // ends the first run by destroying its window.
    QTemporaryDir keep;
    {
        CalRig c(kOlder);
        c.page->backupStore().setFolder(keep.path());
        c.tx().setParam(1, 25);
        c.tx().setParam(3, 2);
        c.tx().setParam(4, -100);
        c.tx().setParam(5, 4000);
        c.tx().storeChecksums();
        c.configure(0, QString());
        // The instrument goes away half way through the pass; the user
        // aborts a minute later.
        c.onLine(QStringLiteral("!SE 0027"), 1, [&] { c.tx().setSilent(true); });
        const Clock::Micros t0 = c.clock().now();
        c.f.at(t0 + Clock::ms(90000), [&] { c.page->AbortDacSetup->click(); });
        c.page->SetDacButton->click();
        QCOMPARE(c.page->AutoStatus->text(), QStringLiteral("ABORTED!!"));
        QVERIFY(c.f.rig.prompts.messageTexts().contains(kLost));
        const std::optional<QStringList> kept =
            c.page->backupStore().load(QStringLiteral("00045678"));
        QVERIFY(kept);
        // The replies are kept as the instrument sent them: a space or a minus sign, five digits
        // and the CR. They stand in the order 0001, 0003, 0004, 0005, so index 2 is the range low.
        QCOMPARE(kept->value(0), QStringLiteral(" 00025\r"));
        QCOMPARE(kept->value(2), QStringLiteral("-00100\r"));
        // The instrument holds the standard settings.
        QCOMPARE(c.tx().param(1), 0);
        QCOMPARE(c.tx().param(5), 10000);
    }

    // The next run of the program: the instrument is back, with the
    // standard settings; the settings read identifies the unit.
    CalRig c(kOlder);
    c.page->backupStore().setFolder(keep.path());
    c.tx().setParam(1, 0);
    c.tx().setParam(3, 0);
    c.tx().setParam(4, 0);
    c.tx().setParam(5, 10000);
    c.tx().storeChecksums();
    // The answer is laid down before the read, because the offer comes up during it and has to
    // find its answer waiting.
    c.f.rig.prompts.answerMessages({Prompts::Answer::Yes});
    auto *read = findControl<QPushButton>(&c.f.window(), "UpFromTxr");
    read->click();
    // Moves the virtual clock on a little, so that work the read has left on it can run before the
    // prompts are looked at.
    c.clock().advance(Clock::ms(10));
    const QList<ScriptedPrompts::Shown> &shown = c.f.rig.prompts.shown();
    QCOMPARE(shown.size(), 2);
    const QString offer = shown.at(0).message.text;
    QCOMPARE(shown.at(0).message.buttons, Prompts::Buttons::YesNo);
    QVERIFY2(offer.contains(QStringLiteral("00045678")), qPrintable(offer));
    // The offer shows plain numbers, 25 for the kept " 00025" and -100 for "-00100", so the user
    // can judge the values before agreeing to have them written.
    QVERIFY2(offer.contains(QStringLiteral("filter (0001) 25")), qPrintable(offer));
    QVERIFY2(offer.contains(QStringLiteral("range low (0004) -100")), qPrintable(offer));
    QVERIFY2(offer.contains(QStringLiteral("range high (0005) 4000")), qPrintable(offer));
    // The same five lines as at the end of an undisturbed run, closed by "!SU". Once they are
    // through, the file goes and the offer isn't repeated.
    QCOMPARE(c.wire().mid(c.wire().size() - 5),
             (QStringList{"!SE 0001 25", "!SE 0003 2", "!SE 0004 -100", "!SE 0005 4000", "!SU"}));
    QCOMPARE(c.tx().param(1), 25);
    QCOMPARE(c.tx().param(4), -100);
    QVERIFY(c.page->backupStore().isEmpty());
}

void TestFinalSettings::keptSettingsAreOfferedBeforeANewRun_data()
{
    QTest::addColumn<bool>("takeBack");
    QTest::newRow("written back first") << true;
    QTest::newRow("declined: the earlier file stays") << false;
}

void TestFinalSettings::keptSettingsAreOfferedBeforeANewRun()
{
    QFETCH(bool, takeBack);
    CalRig c(kOlder);
    const QString unit = QStringLiteral("00045678");
    // An earlier run lost the instrument: its settings 33, 1, -50, 900 are
    // kept; the instrument holds the standard set.
    QVERIFY(c.page->backupStore().save(unit, {" 00033\r", " 00001\r", "-00050\r", " 00900\r"}));
    // The instrument holds the standard set, as the lost run left it. Its own values thus differ
    // from the kept ones in all four places, and either answer leaves a clear trace in parameters
    // 1 and 5.
    c.tx().setParam(1, 0);
    c.tx().setParam(3, 0);
    c.tx().setParam(4, 0);
    c.tx().setParam(5, 10000);
    c.configure(0, QString());
    c.f.rig.prompts.answerMessages({takeBack ? Prompts::Answer::Yes : Prompts::Answer::No});
    c.page->SetDacButton->click();

    QCOMPARE(c.page->AutoStatus->text(), QStringLiteral("SUCCESS!!"));
    const QStringList w = c.wire();
    // The unit must be identified before the offer, since its number is the key to the kept file.
    // Nothing may be written before the user has answered.
    QCOMPARE(w.mid(0, 2), (QStringList{"!I", "!U"}));
    if (takeBack) {
        // Back on the instrument before the new backup reads them.
        QCOMPARE(w.mid(2, 5),
                 (QStringList{"!SE 0001 33", "!SE 0003 1", "!SE 0004 -50", "!SE 0005 900", "!SU"}));
        // Still 33 after the whole run: the kept values were written first, then backed up by this
        // run, replaced by the standard set and restored at the end. Had the backup been read
        // before the write-back, the run would have ended with 0 here.
        QCOMPARE(c.tx().param(1), 33);
        QCOMPARE(c.tx().param(5), 900);
        QVERIFY(c.page->backupStore().isEmpty());
    } else {
        QCOMPARE(w.at(2), QStringLiteral("!VE 0001"));
        QCOMPARE(c.tx().param(1), 0); // this run's own settings came back
        // This run makes and clears its own backup for the same unit, and neither step may touch
        // the earlier file. Its first line still reads 33, not the 0 of this run.
        const std::optional<QStringList> kept = c.page->backupStore().load(unit);
        QVERIFY(kept);
        QCOMPARE(kept->value(0), QStringLiteral(" 00033\r"));
    }
}

void TestFinalSettings::keptSettingsThatAreNoCountsAreNotWrittenBack_data()
{
    QTest::addColumn<QByteArray>("rangeHigh"); // the kept line of 0005
    QTest::addColumn<QString>("told");         // what the message quotes; empty: offered
    // Far beyond what a double can hold, whose largest value is about 1.8e308. The message quotes
    // just the beginning, so a damaged file can't fill the screen.
    QTest::newRow("400 nines") << QByteArray(400, '9') << "\"99999999999999999999...\"";
    // A double holds this number exactly, but a 32-bit integer can't, so checking that the text
    // converts is not enough; the range has to be checked before it is turned into a count.
    QTest::newRow("9e15") << QByteArray("9000000000000000") << "\"9000000000000000\"";
    // 70000 is above 65535, the most that 16 bits can hold with or without a sign. In the next row
    // -40000 is below -32768, the lowest signed value.
    QTest::newRow("beyond the 16-bit word") << QByteArray(" 70000") << "\" 70000\"";
    QTest::newRow("below the 16-bit word") << QByteArray("-40000") << "\"-40000\"";
    QTest::newRow("not a number") << QByteArray("Error") << "\"Error\"";
    QTest::newRow("a fraction") << QByteArray("12.5") << "\"12.5\"";
    QTest::newRow("a valid value") << QByteArray(" 00900") << "";
}

void TestFinalSettings::keptSettingsThatAreNoCountsAreNotWrittenBack()
{
    QFETCH(QByteArray, rangeHigh);
    QFETCH(QString, told);
    CalRig c(kOlder);
    const QString unit = QStringLiteral("00045678");
    QFile file(c.page->backupStore().fileFor(unit));
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The file is written by hand because the test needs contents that a normal backup wouldn't
    // have. The first three values are good, so the row's last line alone decides whether the set
    // is offered.
    file.write("txsetup output settings 0001 0003 0004 0005\n 00033\n 00001\n-00050\n" + rangeHigh +
               '\n');
    file.close();
    c.tx().setParam(5, 10000);
    // "Yes" is ready in every row. If a bad set were offered after all, it would be accepted, and
    // the writes would show on the wire.
    c.f.rig.prompts.answerMessages({Prompts::Answer::Yes});
    findControl<QPushButton>(&c.f.window(), "UpFromTxr")->click();
    c.clock().advance(Clock::ms(10));

    const QStringList shown = c.f.rig.prompts.messageTexts();
    QVERIFY(!shown.isEmpty());
    // The settings read puts lines of its own on the wire, so the comparison keeps the writes
    // alone. The "!SU" that ends a restore drops out here as well.
    const QStringList writes = c.wire().filter(QStringLiteral("!SE"));
    if (told.isEmpty()) {
        // Offered and written back with the commands it always had.
        QVERIFY2(shown.at(0).contains(QStringLiteral("range high (0005) 900")),
                 qPrintable(shown.at(0)));
        QCOMPARE(writes,
                 (QStringList{"!SE 0001 33", "!SE 0003 1", "!SE 0004 -50", "!SE 0005 900"}));
        QVERIFY(c.page->backupStore().isEmpty());
        return;
    }
    // Told, never offered, nothing written; the file stays for whoever can
    // tell what it held.
    QCOMPARE(c.f.rig.prompts.shown().at(0).message.buttons, Prompts::Buttons::Ok);
    QVERIFY2(shown.at(0).contains(QStringLiteral("range high (0005) reads ") + told),
             qPrintable(shown.at(0)));
    QVERIFY2(shown.at(0).contains(QDir::toNativeSeparators(file.fileName())),
             qPrintable(shown.at(0)));
    QCOMPARE(writes, QStringList());
    QCOMPARE(c.tx().param(5), 10000);
    // The file must still load after the message. Removing it would destroy the three good values
    // along with the bad one.
    QVERIFY(c.page->backupStore().load(unit));
}

void TestFinalSettings::fullScaleThatIsNoCountStopsBeforeTheStandardSet_data()
{
    QTest::addColumn<bool>("potSetup"); // else the automatic output calibration
    QTest::newRow("automatic output calibration") << false;
    QTest::newRow("range pot set-up") << true;
}

void TestFinalSettings::fullScaleThatIsNoCountStopsBeforeTheStandardSet()
{
    QFETCH(bool, potSetup);
    CalRig c(kOlder, potSetup ? SimInstrument::threeWire(0, 10) : SimInstrument::currentLoop());
    c.tx().setParam(1, 25);
    // The full scale read from parameter 0032 would be written to 0005 as the range high. The
    // user's 4000 there differs from it, so any write to 0005 can be seen.
    c.tx().setParam(5, 4000);
    // Six digits: beyond what the instrument's 16-bit word holds.
    c.tx().setParam(32, 100000);
    if (potSetup) {
        c.configure(1, QStringLiteral("0-10 v"));
        QVERIFY(c.page->SetPotsButton->isEnabled());
        c.page->SetPotsButton->click();
    } else {
        c.configure(0, QString());
        c.page->SetDacButton->click();
    }
    const QStringList shown = c.f.rig.prompts.messageTexts();
    QVERIFY(!shown.isEmpty());
    QVERIFY2(shown.at(0).contains(QStringLiteral("full scale (parameter 0032) reads \" 100000\"")),
             qPrintable(shown.at(0)));
    const QStringList w = c.wire();
    // Checking the full scale after the first standard value had gone out would be too late: the
    // filter would then stand at 0 for no purpose. The standard set must therefore not be started
    // at all.
    QVERIFY2(!w.contains(QStringLiteral("!SE 0001 0000")), qPrintable(w.join(QLatin1Char(','))));
    QVERIFY(w.filter(QStringLiteral("!SE 0005")).filter(QStringLiteral("100000")).isEmpty());
    QCOMPARE(c.tx().param(1), 25);
    QCOMPARE(c.tx().param(5), 4000);
}

void TestFinalSettings::pointersFollowTheReading_data()
{
    QTest::addColumn<double>("reading");
    QTest::addColumn<int>("left");
    // Range "0-10 v": 192 pixels at the target, 45 pixels per volt, also for
    // readings that put the pointers outside the picture.
    QTest::newRow("on target") << 10.0 << 192;
    // 45 pixels for each volt off target, so 0.5 V is 22.5 pixels and 192 + 22.5 = 214.5 is drawn
    // at 215. On the other side 169.5 is drawn at 170, so a half goes up both times.
    QTest::newRow("10.5 V") << 10.5 << 215; // 214.5, at the nearest pixel
    QTest::newRow("9.5 V") << 9.5 << 170;   // 169.5
    QTest::newRow("5 V, left of the picture") << 5.0 << -33;
    QTest::newRow("0 V") << 0.0 << -258;
    QTest::newRow("15 V, right of the picture") << 15.0 << 417;
}

void TestFinalSettings::pointersFollowTheReading()
{
    QFETCH(double, reading);
    QFETCH(int, left);
    PotIndicator picture;
    // The second argument is the target, 10 V. The picture is never shown, as a widget has its
    // position without being on the screen.
    picture.placePointers(CalibrationMath::pointerLeft(reading, 10));
    QCOMPARE(picture.topIndicator()->x(), left);
    QCOMPARE(picture.bottomIndicator()->x(), left);
    // The middle segment starts at the same 192 pixels, so a pointer on target lines up with the
    // centre of the scale. Moving the segments without changing the calculation would break that.
    QCOMPARE(picture.findChild<QWidget *>(QStringLiteral("Shape1_24"))->x(), 192);
}

void TestFinalSettings::potSetupGuidesIntoTheBand()
{
    CalRig c(kWithTests, SimInstrument::threeWire(0, 10));
    c.configure(1, QStringLiteral("0-10 v"));
    QVERIFY(c.page->SetPotsButton->isEnabled());
    // The first reading is 10.5 V; the technician then turns VR3 until the
    // output is right.
    c.meter.queueAnswer("DC,AUTO,10.5000\r");
    QString message;
    double pointer = 0;
    int topX = 0, bottomX = 0;
    QString caption;
    QString reading;
    // The captions above the scale (the step, the instruction) appear with
    // the set-up; the scale beneath them stays where it was.
    const auto scaleTop = [&] {
        c.clock().yieldEvents();
        return c.page->Picture1->mapTo(c.page, QPoint()).y();
    };
    QVERIFY(!c.page->AutoStatus->isVisible() && !c.page->PotMessage->isVisible());
    const int topBefore = scaleTop();
    int topDuring = -1;
    // The second request is the first moment at which the effect of the 10.5 V answer is on the
    // screen. All the texts and positions are copied here, because the set-up overwrites them
    // before click() returns, and then the pot is put right so that the next readings can pass.
    QObject::connect(&c.meter, &SimMeter::requested, c.page, [&] {
        if (c.meter.requests().size() == 2) {
            reading = c.page->lblPotReading->text();
            topDuring = scaleTop();
            message = c.page->PotMessage->text();
            pointer = c.page->Picture1->pointerLeft();
            topX = c.page->Picture1->topIndicator()->x();
            bottomX = c.page->Picture1->bottomIndicator()->x();
            caption = c.page->SetPotsButton->text();
            c.tx().setPotFactor(1.0);
        }
    });
    // With the factor at 1.05 the output itself is about 5 % high, in line with the queued first
    // answer. Without the change in the hook above the set-up would not end.
    c.tx().setPotFactor(1.05);
    c.page->SetPotsButton->click();

    QCOMPARE(message, QStringLiteral("ADJUST VR3 CLOCKWISE"));
    // The meter's reading, while VR3 is turned, beside the band it must reach.
    QCOMPARE(reading, QStringLiteral("Meter: 10.500 Volts (band 9.8 to 10.2)"));
    QCOMPARE(topDuring, topBefore);
    QCOMPARE(scaleTop(), topBefore);
    // 0.5 V above the target at 45 pixels per volt. pointerLeft keeps the fraction, while the
    // widgets below can stand on whole pixels only.
    QCOMPARE(pointer, 192 + 22.5);
    QCOMPARE(topX, 215); // 214.5, drawn at the nearest pixel
    QCOMPARE(bottomX, 215);
    // The passing reading placed them last: 10.026 V, one pixel right.
    QCOMPARE(c.page->Picture1->topIndicator()->x(), 193);
    // The start button is also the abort button while the set-up runs, which is why other tests
    // click it a second time to stop.
    QCOMPARE(caption, QStringLiteral("ABORT Pot Setup"));
    QCOMPARE(c.page->PotMessage->text(), QStringLiteral("SUCCESS!!"));
    QCOMPARE(textColour(c.page->PotMessage), QColor(0, 128, 0));
    for (int p = 1; p <= 47; ++p)
        QCOMPARE(c.page->Picture1->segmentColour(p), PotIndicator::BrightGreen);
    QCOMPARE(c.page->AutoStatus->text(), QStringLiteral("VR3 NOW WITHIN LIMITS"));
    // Passing hands over from one step to the next: the calibration opens and the pot button
    // closes.
    QVERIFY(c.page->SetDacButton->isEnabled());
    QVERIFY(!c.page->SetPotsButton->isEnabled());
    QVERIFY(c.page->SupplyType->isEnabled());
    // Full scale at the range's starting count, then released.
    QCOMPARE(c.tx().param(27), 3800);
    const QStringList w = c.wire();
    // The pot is set at full scale, so only the full-scale count is loaded, and "!T3" then holds
    // the output there. The starting count 3800 is 10 above the 3790 that the calibration later
    // finds for this range, and at about 0.0026 V per count that gives the 10.026 V of the passing
    // reading.
    QCOMPARE(w.mid(0, 5), (QStringList{"!I", "!Z", "!SE 0027 3800", "!SC", "!T3"}));
    QCOMPARE(w.last(), QStringLiteral("!T0"));
    QCOMPARE(c.tx().testLevel(), 0);
}

void TestFinalSettings::confirmingReadingDecides()
{
    CalRig c(kWithTests, SimInstrument::threeWire(0, 10));
    c.configure(1, QStringLiteral("0-10 v"));
    // Round 1: 9.9 V, then 10.3 V (no pass), the confirming 10.5 V is
    // outside: round 2 reads 10.0 V three times.
    for (const char *line : {"DC,AUTO,9.9000\r", "DC,AUTO,10.3000\r", "DC,AUTO,10.5000\r",
                             "DC,AUTO,10.0000\r", "DC,AUTO,10.0000\r", "DC,AUTO,10.0000\r"})
        c.meter.queueAnswer(line);
    QStringList messages; // PotMessage as each request goes out
    QObject::connect(&c.meter, &SimMeter::requested, c.page,
                     [&] { messages << c.page->PotMessage->text(); });
    c.page->SetPotsButton->click();

    QCOMPARE(c.page->PotMessage->text(), QStringLiteral("SUCCESS!!"));
    // The band is 9.8 to 10.2 V. The second reading, 10.3 V, lies outside, so the third request
    // goes out without the pass text. The fifth reading is inside, so the sixth request, which
    // confirms it, is the first to go out with the user told to leave the pot alone.
    QCOMPARE(messages, (QStringList{"", "", "", "", "", "PASS (do not adjust further)"}));
    // Paced by the meter only, but for the 0.4 s before each confirming
    // reading.
    const QList<Clock::Micros> &at = c.meter.requests();
    // Two rounds of three requests. The set-up must use up the six queued answers and stop there,
    // without asking for a seventh.
    QCOMPARE(at.size(), 6);
    QVERIFY(at[2] - at[1] >= Clock::ms(400) && at[2] - at[1] < Clock::ms(500));
    QVERIFY(at[1] - at[0] < Clock::ms(400));
    QVERIFY(at[5] - at[4] >= Clock::ms(400));
    QCOMPARE(c.page->AutoStatus->text(), QStringLiteral("VR3 NOW WITHIN LIMITS"));
}

void TestFinalSettings::potAbortWaitsForTheExchangeInFlight()
{
    CalRig c(kWithTests, SimInstrument::threeWire(0, 10));
    c.configure(1, QStringLiteral("0-10 v"));
    // A factor of 1.2 puts the output near 12 V, far outside 9.8 to 10.2 V, so this set-up ends by
    // the abort alone.
    c.tx().setPotFactor(1.2); // never inside the band
    // The technician aborts while the loop's "!T3" is on the wire.
    c.onLine(QStringLiteral("!T3"), 3, [&] {
        QCOMPARE(c.page->SetPotsButton->text(), QStringLiteral("ABORT Pot Setup"));
        // This click arrives while the first one is still on the call stack, waiting for the reply
        // to "!T3". Sending at once would mix a new command into that exchange.
        c.page->SetPotsButton->click();
    });
    c.page->SetPotsButton->click();

    const QStringList w = c.wire();
    // The abort's identification follows the exchange it waited for; every
    // line arrived whole.
    QCOMPARE(w.mid(w.size() - 3), (QStringList{"!T3", "!I", "!T0"}));
    for (const QString &line : w)
        QVERIFY2(line == "!I" || line == "!Z" || line == "!SC" || line.startsWith("!T") ||
                     line.startsWith("!SE 0027"),
                 qPrintable(line));
    QCOMPARE(c.page->AutoStatus->text(), QStringLiteral("Pot Setup Aborted."));
    QCOMPARE(c.page->SetPotsButton->text(), QStringLiteral("Set Range Pot VR3"));
    // After an abort neither step can be started directly. The supply type is the one control left
    // open, so the user goes through the choices again.
    QVERIFY(!c.page->SetPotsButton->isEnabled());
    QVERIFY(!c.page->SetDacButton->isEnabled());
    QVERIFY(!c.page->OutputRange->isEnabled());
    QVERIFY(c.page->SupplyType->isEnabled());
    QCOMPARE(c.tx().testLevel(), 0);
    QVERIFY(c.f.rig.prompts.messageTexts().isEmpty());
}

void TestFinalSettings::olderPotAbortRestoresFirst()
{
    CalRig c(kOlder, SimInstrument::threeWire(0, 10));
    c.tx().setParam(1, 25);
    c.configure(1, QStringLiteral("0-10 v"));
    c.tx().setPotFactor(1.2);
    QString statusAtRestore;
    c.onLine(QStringLiteral("!SE 0001 25"), 1,
             [&] { statusAtRestore = c.page->AutoStatus->text(); });
    // Lands in the middle of the set-up, where the button means abort. It is laid on the clock
    // first because the next line doesn't return until the set-up has ended.
    c.f.at(c.clock().now() + Clock::ms(20000), [&] { c.page->SetPotsButton->click(); });
    c.page->SetPotsButton->click();
    // The closing text must wait for the restore. Shown earlier, it could lead the user to unplug
    // an instrument that still holds the standard set.
    QVERIFY(statusAtRestore != QStringLiteral("Pot Setup Aborted."));
    QCOMPARE(c.page->AutoStatus->text(), QStringLiteral("Pot Setup Aborted."));
    QCOMPARE(c.tx().param(1), 25);
    QCOMPARE(c.tx().param(5), 10000); // its own full scale, as it was
    QVERIFY(c.page->backupStore().isEmpty());
    // This variant has no test output to release, so its ending consists of the restore alone.
    QVERIFY(!c.wire().contains(QStringLiteral("!T0")));
}

void TestFinalSettings::closingTheWindowEndsThePotSetup()
{
    CalRig c(kOlder, SimInstrument::threeWire(0, 10));
    c.tx().setParam(1, 25);
    c.configure(1, QStringLiteral("0-10 v"));
    c.tx().setPotFactor(1.2);
    // The start value can't equal a number of lines, so the comparison at the end also fails if
    // the window was never closed.
    int linesAtClose = -1;
    QObject::connect(&c.meter, &SimMeter::requested, c.page, [&] {
        if (c.meter.requests().size() == 3) {
            linesAtClose = static_cast<int>(c.wire().size());
            // close() is called from inside the set-up's own wait for the meter. The set-up has to
            // notice, when control returns to it, that the ports are gone, and leave without a
            // restore.
            QVERIFY(c.f.window().close()); // the pot set-up leaves the gates open
        }
    });
    c.page->SetPotsButton->click();
    // Nothing more on the closed ports; the user's settings are kept for the
    // next time this unit is identified.
    QCOMPARE(static_cast<int>(c.wire().size()), linesAtClose);
    QVERIFY(c.page->backupStore().load(QStringLiteral("00045678")));
    // The standard filter value is still on the instrument, which is why the backup has to survive
    // the closing.
    QCOMPARE(c.tx().param(1), 0);
}

void TestFinalSettings::potSetupRecordsItsOutcome_data()
{
    QTest::addColumn<QString>("issue");
    QTest::addColumn<bool>("abort");
    QTest::newRow("with test outputs, passed") << kWithTests << false;
    QTest::newRow("with test outputs, aborted") << kWithTests << true;
    QTest::newRow("older instrument, aborted") << kOlder << true;
}

void TestFinalSettings::potSetupRecordsItsOutcome()
{
    QFETCH(QString, issue);
    QFETCH(bool, abort);
    CalRig c(issue, SimInstrument::threeWire(0, 10));
    QTemporaryDir dbDir;
    HistoryStore store(dbDir.filePath(QStringLiteral("history.sqlite")));
    ChangeLog log(c.clock(), c.f.rig.transport, c.f.rig.prompts, c.f.rig.utils, store);
    c.f.window().attachHistory(store, log);
    c.configure(1, QStringLiteral("0-10 v"));
    QString instruction;
    if (abort) {
        // VR3 far off: the technician gives up after 20 s of turning.
        c.tx().setPotFactor(1.2);
        c.f.at(c.clock().now() + Clock::ms(20000), [&] {
            // The instruction is copied just before the abort, because ending the set-up clears
            // and hides it.
            instruction = c.page->PotMessage->text();
            c.page->SetPotsButton->click();
        });
    }
    c.page->SetPotsButton->click();

    // The set-up wrote and stored its full-scale count on the way; its one
    // record has the set-up's own outcome, not that store's.
    QVERIFY(c.wire().contains(QStringLiteral("!SC")));
    QVERIFY(!log.recordOpen());
    log.flush();
    const QList<CalibrationRecord> records = store.records();
    // The store of the full-scale count is part of the set-up and must not open or close a record
    // of its own. Otherwise an aborted set-up could show up as a success.
    QCOMPARE(records.size(), 1);
    QCOMPARE(records.first().outcome,
             abort ? QStringLiteral("aborted") : QStringLiteral("success"));
    QCOMPARE(records.first().operation, QStringLiteral("Range pot set-up"));
    if (abort) {
        QCOMPARE(instruction, QStringLiteral("ADJUST VR3 CLOCKWISE"));
        QCOMPARE(c.page->AutoStatus->text(), QStringLiteral("Pot Setup Aborted."));
        // No instruction is left on the screen.
        QVERIFY(c.page->PotMessage->text().isEmpty());
        QVERIFY(c.page->PotMessage->isHidden());
    } else {
        QCOMPARE(c.page->PotMessage->text(), QStringLiteral("SUCCESS!!"));
        QVERIFY(c.page->PotMessage->isVisible());
    }
}

void TestFinalSettings::voltageOutputCalibratesAfterThePot_data()
{
    QTest::addColumn<int>("supply");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<int>("zeroCount");
    // For the first row the slope is about 10 V over 3790 counts, or 0.0026 V per count, so the
    // tolerance is about 0.0103 V. The reading misses its target by 0.0013 V, well inside it.
    QTest::addColumn<int>("fsdCount");
    // 0.0053 V at count 3 against 0.004 V: within 2 x slope + 0.005 V, so
    // the zero count stays 3.
    QTest::newRow("3-wire 0-10 v") << 1 << "0-10 v" << 3 << 3790;
    QTest::newRow("3-wire 1-5 v") << 1 << "1-5 v" << 770 << 3790;
    QTest::newRow("4-wire \u00b1 5 v") << 2 << "\u00b1 5 v" << 440 << 3690;
}

void TestFinalSettings::voltageOutputCalibratesAfterThePot()
{
    QFETCH(int, supply);
    QFETCH(QString, entry);
    QFETCH(int, zeroCount);
    QFETCH(int, fsdCount);
    // Looks up the record by the entry's place in the list of that supply, so the simulated output
    // is built from the same targets the tab will aim at.
    const std::optional<OutputConfig::Record> r = OutputConfig::record(
        *OutputConfig::supplyAt(supply),
        static_cast<int>(
            OutputConfig::rangeEntries(*OutputConfig::supplyAt(supply)).indexOf(entry)));
    QVERIFY(r);
    // The 3-wire range that starts at 0 has a small positive target, 0.004 V, while the simulated
    // output is built from a true 0 V. The supply has to be part of the condition: -5 V of a
    // 4-wire range is also below 0.01 and would become 0 without it.
    const double low = supply == 1 && r->ZeroTarget < 0.01 ? 0.0 : r->ZeroTarget;
    CalRig c(kWithTests, supply == 1 ? SimInstrument::threeWire(low, r->FsdTarget)
                                     : SimInstrument::fourWire(low, r->FsdTarget));
    c.configure(supply, entry);
    QVERIFY(!c.page->SetDacButton->isEnabled());
    c.page->SetPotsButton->click();
    QCOMPARE(c.page->AutoStatus->text(), QStringLiteral("VR3 NOW WITHIN LIMITS"));
    QVERIFY(c.page->SetDacButton->isEnabled());
    // The pot set-up sends a "!Z" of its own. Dropping it here makes the count at the end the
    // number of calibration passes.
    c.tx().clearReceived();
    c.page->SetDacButton->click();
    QCOMPARE(c.page->AutoStatus->text(), QStringLiteral("SUCCESS!!"));
    QCOMPARE(c.tx().param(26), zeroCount);
    QCOMPARE(c.tx().param(27), fsdCount);
    QCOMPARE(c.countOf(QStringLiteral("!Z")), 1);
}

// Makes the application object that widgets need and runs the slots of the class. The class is
// declared in a source file and not in a header, so its generated meta-object code has to be
// included below.
QTEST_MAIN(TestFinalSettings)
#include "tst_finalsettings.moc"
