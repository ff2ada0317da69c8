// The main window on the virtual clock: its state after loading, the port
// choices and their fall-back, closing while busy, the tab gates, the tab
// change, the retry indicator and the reset after a lost instrument.
#include "formrig.h"

#include "calibration/finalsettingspage.h"
#include "calibration/frmhpset.h"
#include "calibration/hpconfig.h"
#include "controls.h"
#include "linearise/finetuningframe.h"
#include "linearise/frmlinearise.h"
#include "link/transport.h"
#include "monitor/linemonitor.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The fixed text shown for a port that will not open. Tests compare it whole against
// messageTexts(); the device and the reason travel separately, in the message's detail.
const QString kPortUnavailable =
    QStringLiteral("This port is in use or unavailable. Please select another port.");
// The port choices are kept under this application name and the section below, apart from the
// calibration token, which the token test saves under "txsetup" and "Config".
const QString kPortApp = QStringLiteral("741vura");
const QString kPortSection = QStringLiteral("startup");

// A control that another page will own: the real one when it exists,
// otherwise a stand-in with its name on the given page.
template <class T> T *control(QWidget *page, const char *name)
{
    if (T *existing = findControl<T>(page->window(), name))
        return existing;
    T *made = new T(page);
    made->setObjectName(QString::fromLatin1(name));
    return made;
}

// Reads a port choice back from the rig's settings. A key that was not saved gives "<unset>",
// which keeps it apart from a choice saved as an empty string.
QString stored(const TestRig &rig, const QString &key)
{
    return rig.settings.get(kPortApp, kPortSection, key, QStringLiteral("<unset>"));
}

// One flag for each tab in index order, hidden tabs included, since being enabled and being
// visible are separate states in Qt. That is why normal mode still gives six values although tab 5
// is not shown.
QList<bool> tabsEnabled(const QTabWidget *tabs)
{
    QList<bool> out;
    for (int i = 0; i < tabs->count(); ++i)
        out << tabs->isTabEnabled(i);
    return out;
}

} // namespace

// Every test builds its own FormRig, with its own settings, simulated ports and virtual clock, so
// no port, message or stored choice carries over from one test to the next. Timed events are
// queued with f.at() and fire when code under test moves that clock.
class TestForm1 : public QObject
{
    Q_OBJECT
private slots:
    void loadsIdleOnFirstTab();
    void calibrationModeShowsItsTabAndMeterPort_data();
    void calibrationModeShowsItsTabAndMeterPort();
    void storedPortFallsBackOverTheList_data();
    void storedPortFallsBackOverTheList();
    void storedMeterPortNotAnEntryLeavesTheListEmpty();
    void meterPortFallsBackInCalibrationMode();
    void port1ChoiceFailingThenSucceeding();
    void port2ChoiceFailingThenSucceeding();
    void port1ChoiceInCalibrationModeReopensTheMeter();
    void lostPortIsReopenedByChoosingItAgain();
    void readOnAPortThatDidNotOpenIsToldOnce();
    void portListsNameTheirDevices();
    void portChosenDuringALiveReading();
    void closingRefusedWhileBusy_data();
    void closingRefusedWhileBusy();
    void closingStoresChoicesAndClosesPorts();
    void closeButtonEndsTheProgramEvenWhenRefused();
    void closeButtonDuringATestTickReleasesTheRelay();
    void closingClosesEveryWindowOfTheProgram();
    void closingRefusedWhileTheLinearisingToolIsOpen();
    void closingRefusedWhileTheHighPressureWindowIsOpen();
    void disableOtherTabsOnTab3_data();
    void disableOtherTabsOnTab3();
    void leavingTab0ForTabs1To4SendsNothing_data();
    void leavingTab0ForTabs1To4SendsNothing();
    void leavingAnotherTabRestoresTheTestButtons();
    void finalSettingsWithoutInstrument();
    void finalSettingsReadsTheOptionBits_data();
    void finalSettingsReadsTheOptionBits();
    void finalSettingsChosenDuringALiveReading();
    void autoZeroBoxDrivesTheFirstTabsInterval();
    void retryIndicatorDuringFailingExchange();
    void deviceLostResetsTheCurrentTab_data();
    void deviceLostResetsTheCurrentTab();
    void namesLookedUpOnTabs1And2Exist_data();
    void namesLookedUpOnTabs1And2Exist();
    void everyNameTheMainWindowLooksUpExists();
};

// Checks the state right after loading in normal mode with nothing prepared beforehand, so each
// value seen here is a default.
void TestForm1::loadsIdleOnFirstTab()
{
    FormRig f;
    Form1 &w = f.window();
    QCOMPARE(w.windowTitle(), QStringLiteral("740 Series Setup Software"));
    // Equal minimum and maximum sizes are what make the window impossible to resize.
    QCOMPARE(w.minimumSize(), w.maximumSize());
    QVERIFY(!(w.windowFlags() & Qt::WindowMinimizeButtonHint));
    QVERIFY(!(w.windowFlags() & Qt::WindowMaximizeButtonHint));
    QCOMPARE(w.Command1->text(), QStringLiteral("Cl&ose"));
    QCOMPARE(w.Command2->text(), QStringLiteral("Info"));
    QCOMPARE(w.Label28->text(), QStringLiteral("RS232 PORT"));
    QCOMPARE(w.Label32->text(), QStringLiteral("METER PORT"));
    QVERIFY(w.CommsErrorBx->isHidden());
    QVERIFY(w.CommsErrorBx->isReadOnly());
    QCOMPARE(w.Port1Combo->count(), 8);
    QCOMPARE(w.Port1Combo->itemText(0), QStringLiteral("1"));
    QCOMPARE(w.Port1Combo->itemText(7), QStringLiteral("8"));

    const QStringList captions{"Set Custom Values", "View Display", "Test a Device",
                               "Load and Save",     "Calibration",  "Final Settings"};
    QCOMPARE(f.tabs()->count(), 6);
    for (int i = 0; i < 6; ++i) {
        const QString caption = f.tabs()->tabText(i);
        QCOMPARE(caption.trimmed(), captions.at(i));
        // Captions are padded with blanks, so the text is compared trimmed and the padding is
        // checked apart: two to four blanks in all, counting both ends.
        const qsizetype blanks = caption.size() - caption.trimmed().size();
        QVERIFY2(blanks >= 2 && blanks <= 4, qPrintable(caption));
    }
    QCOMPARE(f.tabs()->currentIndex(), 0);
    // Tab 5 is hidden but stays enabled, as the next check shows with six true values. Calibration
    // mode has only to show it.
    QVERIFY(!f.tabs()->isTabVisible(5));
    QCOMPARE(tabsEnabled(f.tabs()), QList<bool>(6, true));
    // isHidden() is asked here, not isVisible(): a control on a tab that is not the current one is
    // invisible even when nobody hid it.
    QVERIFY(!findControl<QGroupBox>(&w, "fraInternalMeas")->isHidden());
    QVERIFY(w.Port2Combo->isHidden());
    QVERIFY(w.Label32->isHidden());

    QVERIFY(f.rig.utils.StartupDone);
    QVERIFY(!f.rig.utils.CalibrationMode);
    QVERIFY(!w.Timer2.isActive());
    QCOMPARE(w.Timer2.interval(), 100);
    QVERIFY(!w.Timer5.isActive());
    QCOMPARE(w.Timer5.interval(), 5000);
    // The stored defaults: instrument on 1 at 2400 baud; the meter port is
    // left alone in normal mode.
    QCOMPARE(w.Port1Combo->currentText(), QStringLiteral("1"));
    QCOMPARE(w.Port2Combo->currentText(), QStringLiteral("2"));
    QVERIFY(f.rig.MSComm1.isOpen());
    QCOMPARE(f.rig.MSComm1.portNumber(), 1);
    QCOMPARE(f.rig.MSComm1.lineSettings(), QStringLiteral("2400,N,8,1"));
    QVERIFY(!f.rig.MSComm2.isOpen());
    // The load waits for the splash and says nothing to anyone.
    QCOMPARE(f.rig.clock.now(), Clock::ms(1500));
    QVERIFY(f.window().splash()->isHidden());
    QVERIFY(f.rig.wire().isEmpty());
    QVERIFY(f.rig.prompts.messageTexts().isEmpty());
    // Loading must not write settings. Otherwise a default or a fall-back port would replace the
    // user's stored choice without the user having chosen anything.
    QCOMPARE(f.rig.settings.saveCount(), 0);
}

// A stored token replaces the default one instead of adding to it, and the match depends on case.
// In the third row the token stands after another argument, so it need not come first.
void TestForm1::calibrationModeShowsItsTabAndMeterPort_data()
{
    QTest::addColumn<QString>("storedToken"); // empty: none stored
    QTest::addColumn<QString>("launchArguments");
    QTest::addColumn<bool>("calibration");

    QTest::newRow("default token") << ""
                                   << "OpenTrimMode " << true;
    QTest::newRow("default token, other case") << ""
                                               << "openTrimMode " << false;
    QTest::newRow("token from the setting") << "Service42"
                                            << "--simulate Service42 " << true;
    QTest::newRow("default no longer works") << "Service42"
                                             << "OpenTrimMode " << false;
}

// One flag from the launch arguments decides everything that differs between the modes, so each
// row checks the window's flag, the shared flag, the controls and the meter port together.
void TestForm1::calibrationModeShowsItsTabAndMeterPort()
{
    QFETCH(QString, storedToken);
    QFETCH(QString, launchArguments);
    QFETCH(bool, calibration);
    FormRigOptions o;
    o.launchArguments = launchArguments;
    // The hook runs before the window loads, which is the only moment at which a stored token can
    // still take effect. It captures locals by reference, which works because the rig is built in
    // the same scope.
    o.beforeLoad = [&](TestRig &rig) {
        if (!storedToken.isEmpty())
            rig.settings.save(QStringLiteral("txsetup"), QStringLiteral("Config"),
                              QStringLiteral("CalibrationToken"), storedToken);
    };
    FormRig f(o);
    Form1 &w = f.window();
    QCOMPARE(w.CalibrationMode, calibration);
    QCOMPARE(f.rig.utils.CalibrationMode, calibration);
    QCOMPARE(w.LaunchArguments, launchArguments);
    QCOMPARE(f.tabs()->isTabVisible(5), calibration);
    QCOMPARE(w.Port2Combo->isVisible(), calibration);
    QCOMPARE(w.Label32->isVisible(), calibration);
    // This group box goes the other way round from the rest: it is hidden in calibration mode and
    // shown in normal mode.
    QCOMPARE(findControl<QGroupBox>(&w, "fraInternalMeas")->isHidden(), calibration);
    QCOMPARE(f.rig.MSComm2.isOpen(), calibration);
    // Only calibration mode opens the meter port, so number, line settings and RTS mean something
    // only there. The meter runs at 9600 baud, against 2400 for the instrument.
    if (calibration) {
        QCOMPARE(f.rig.MSComm2.portNumber(), 2);
        QCOMPARE(f.rig.MSComm2.lineSettings(), QStringLiteral("9600,N,8,1"));
        QVERIFY(f.rig.MSComm2.rts());
        QVERIFY(!findControl<QGroupBox>(&w, "fraADCtest")->isHidden());
    }
}

// The stored port is tried first, then the list from its top. With "6" stored and ports 4 and 7
// present, 6 fails, 1 to 3 fail and 4 opens, so 7 is not reached. If nothing opens, the list keeps
// the stored entry, or stays blank when the stored text is no entry.
void TestForm1::storedPortFallsBackOverTheList_data()
{
    QTest::addColumn<QString>("storedCom1");
    QTest::addColumn<QList<int>>("available");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("openPort"); // 0: none open

    QTest::newRow("stored port opens") << "3" << QList<int>{1, 3, 5} << "3" << 3;
    QTest::newRow("stored port busy: first that opens") << "3" << QList<int>{1, 2, 4} << "1" << 1;
    QTest::newRow("first ports missing") << "6" << QList<int>{4, 7} << "4" << 4;
    QTest::newRow("not an entry, falls back") << "abc" << QList<int>{2} << "2" << 2;
    QTest::newRow("not an entry, nothing opens") << "abc" << QList<int>{} << "" << 0;
    QTest::newRow("nothing opens: stored choice kept") << "5" << QList<int>{} << "5" << 0;
    QTest::newRow("zero is not a port") << "0" << QList<int>{8} << "8" << 8;
}

// Follows one stored choice through load and close: what the list shows, which port opens, and
// when the setting changes.
void TestForm1::storedPortFallsBackOverTheList()
{
    QFETCH(QString, storedCom1);
    QFETCH(QList<int>, available);
    QFETCH(QString, shown);
    QFETCH(int, openPort);
    FormRigOptions o;
    o.beforeLoad = [&](TestRig &rig) {
        rig.settings.save(kPortApp, kPortSection, QStringLiteral("Com1Port"), storedCom1);
        // Both the setting and the set of ports that can be opened have to be in place before
        // loading, because the fall-back runs during the load.
        rig.MSComm1.setAvailablePorts(QSet<int>(available.begin(), available.end()));
    };
    FormRig f(o);
    QCOMPARE(f.window().Port1Combo->currentText(), shown);
    QCOMPARE(f.rig.MSComm1.isOpen(), openPort != 0);
    // An open port with the right number is not enough: a real exchange shows that the instrument
    // answers on the port that was fallen back to.
    if (openPort) {
        QCOMPARE(f.rig.MSComm1.portNumber(), openPort);
        QVERIFY(f.rig.transport.SendNRecieve(QStringLiteral("!VE 04")));
    }
    // No message, and the stored choice stays until the user chooses or the
    // program closes.
    QVERIFY(f.rig.prompts.messageTexts().isEmpty());
    // The fall-back itself does not save. With "3" stored and port 1 opened, the setting still
    // says "3", so the user's port is tried again if the program ends without storing.
    QCOMPARE(stored(f.rig, QStringLiteral("Com1Port")), storedCom1);
    QVERIFY(f.window().close());
    // Closing saves the text the list shows, not the text that was loaded. "abc" becomes "2" when
    // port 2 was opened, and an empty string when nothing could be.
    QCOMPARE(stored(f.rig, QStringLiteral("Com1Port")), shown);
}

// The stored text has to equal an entry, and the entries are bare numbers, so "COM9" selects
// nothing. In normal mode the meter port is not opened, so no fall-back fills the list either.
void TestForm1::storedMeterPortNotAnEntryLeavesTheListEmpty()
{
    FormRigOptions o;
    o.beforeLoad = [](TestRig &rig) {
        rig.settings.save(kPortApp, kPortSection, QStringLiteral("Com2Port"),
                          QStringLiteral("COM9"));
    };
    FormRig f(o);
    QCOMPARE(f.window().Port2Combo->currentIndex(), -1);
    QCOMPARE(f.window().Port2Combo->currentText(), QString());
}

// The default meter port 2 is not among the available ones, so the list is walked from the top and
// 5 is the first to open, before 6.
void TestForm1::meterPortFallsBackInCalibrationMode()
{
    FormRigOptions o = FormRigOptions::calibration();
    o.beforeLoad = [](TestRig &rig) { rig.MSComm2.setAvailablePorts({5, 6}); };
    FormRig f(o);
    QCOMPARE(f.window().Port2Combo->currentText(), QStringLiteral("5"));
    QVERIFY(f.rig.MSComm2.isOpen());
    QCOMPARE(f.rig.MSComm2.portNumber(), 5);
    QVERIFY(f.rig.MSComm2.rts());
    // Still unset: falling back changes what is shown and opened but saves nothing, the same rule
    // as for the instrument port.
    QCOMPARE(stored(f.rig, QStringLiteral("Com2Port")), QStringLiteral("<unset>"));
}

// A failed choice locks the tabs and a later good choice has to undo all of it, so both are made
// in one run on the same window.
void TestForm1::port1ChoiceFailingThenSucceeding()
{
    FormRig f;
    Form1 &w = f.window();
    auto *read = control<QPushButton>(w.settingsTab(), "UpFromTxr");
    // Set after loading, so port 1 is already open at this point. The choice of 3 therefore has to
    // give up a working port before it fails.
    f.rig.MSComm1.setAvailablePorts({1, 4});

    // True here means that the entry could be chosen, not that the port opened: the message
    // expected next shows that opening it failed.
    QVERIFY(f.choosePort1(QStringLiteral("3")));
    QCOMPARE(f.rig.prompts.messageTexts(), QStringList{kPortUnavailable});
    // Under the fixed text: which device would not open, and why.
    QCOMPARE(f.rig.prompts.shown().front().message.detail,
             QStringLiteral("Port 3 (simulated): no such port"));
    QCOMPARE(w.lblPort1Device->text(), QStringLiteral("3 \u2014 missing"));
    // The choice is stored although the port did not open. It is the user's choice, unlike a
    // fall-back, which is not saved.
    QCOMPARE(stored(f.rig, QStringLiteral("Com1Port")), QStringLiteral("3"));
    QVERIFY(!read->isEnabled());
    QVERIFY(!f.tabs()->isEnabled());
    // Two locks are at work: the tab widget as a whole is disabled, and each tab except the
    // current one is disabled by itself. Both have to be lifted again, which is why both are
    // checked after the good choice.
    QCOMPARE(tabsEnabled(f.tabs()), (QList<bool>{true, false, false, false, false, false}));
    QVERIFY(!f.rig.MSComm1.isOpen());
    // The port strip stays usable so that another port can be chosen.
    QVERIFY(w.fraPortSelection->isEnabled());

    f.rig.prompts.clear();
    QVERIFY(f.choosePort1(QStringLiteral("4")));
    QVERIFY(f.rig.prompts.messageTexts().isEmpty());
    QCOMPARE(stored(f.rig, QStringLiteral("Com1Port")), QStringLiteral("4"));
    QVERIFY(read->isEnabled());
    QVERIFY(f.tabs()->isEnabled());
    QCOMPARE(tabsEnabled(f.tabs()), QList<bool>(6, true));
    QVERIFY(f.rig.MSComm1.isOpen());
    QCOMPARE(f.rig.MSComm1.portNumber(), 4);
    // A reply over port 4 shows that the transport uses the newly opened port and is not left in
    // the failed state.
    QVERIFY(f.rig.transport.SendNRecieve(QStringLiteral("!VE 04")));
    // The meter port is not touched in normal mode.
    QVERIFY(!f.rig.MSComm2.isOpen());
}

// The meter port's choice follows the same pattern as the instrument port's, with one more rule:
// the instrument port must be open and working afterwards even when the meter port is not.
void TestForm1::port2ChoiceFailingThenSucceeding()
{
    FormRigOptions o = FormRigOptions::calibration();
    o.beforeLoad = [](TestRig &rig) { rig.MSComm2.setAvailablePorts({2, 6}); };
    FormRig f(o);
    Form1 &w = f.window();
    auto *read = control<QPushButton>(w.settingsTab(), "UpFromTxr");

    QVERIFY(f.choosePort2(QStringLiteral("7")));
    QCOMPARE(f.rig.prompts.messageTexts(), QStringList{kPortUnavailable});
    QCOMPARE(stored(f.rig, QStringLiteral("Com2Port")), QStringLiteral("7"));
    QVERIFY(!read->isEnabled());
    QVERIFY(!f.tabs()->isEnabled());
    QVERIFY(!f.rig.MSComm2.isOpen());
    // The instrument port is back whatever became of the meter's.
    QVERIFY(f.rig.MSComm1.isOpen());
    // The tabs are locked, yet the transport still works. What locks the window is the failed
    // meter port, not a lost instrument.
    QVERIFY(f.rig.transport.SendNRecieve(QStringLiteral("!VE 04")));

    f.rig.prompts.clear();
    QVERIFY(f.choosePort2(QStringLiteral("6")));
    QVERIFY(f.rig.prompts.messageTexts().isEmpty());
    QCOMPARE(stored(f.rig, QStringLiteral("Com2Port")), QStringLiteral("6"));
    QVERIFY(read->isEnabled());
    QVERIFY(f.tabs()->isEnabled());
    QVERIFY(f.rig.MSComm2.isOpen());
    QCOMPARE(f.rig.MSComm2.portNumber(), 6);
    // RTS has to be raised again on every opening, also when the meter moves to another port later
    // on.
    QVERIFY(f.rig.MSComm2.rts());
    QVERIFY(f.rig.MSComm1.isOpen());
}

// In calibration mode, choosing the instrument port opens the meter port again as well, so either
// of the two can make the choice fail.
void TestForm1::port1ChoiceInCalibrationModeReopensTheMeter()
{
    FormRigOptions o = FormRigOptions::calibration();
    o.beforeLoad = [](TestRig &rig) { rig.MSComm2.setAvailablePorts({5}); };
    FormRig f(o);
    // The default 2 was not available, so the load fell back to 5. The choice below has to keep 5
    // and not return to the default.
    QCOMPARE(f.rig.MSComm2.portNumber(), 5);

    QVERIFY(f.choosePort1(QStringLiteral("1")));
    QVERIFY(f.rig.prompts.messageTexts().isEmpty());
    QVERIFY(f.rig.MSComm1.isOpen());
    QVERIFY(f.rig.MSComm2.isOpen());
    QCOMPARE(f.rig.MSComm2.portNumber(), 5);

    // A meter port that cannot be opened again fails the choice.
    f.rig.MSComm2.setAvailablePorts({});
    // Entry 1 is already the current one. Picking it again must still count as a choice, since
    // that is how a user opens a port once more.
    QVERIFY(f.choosePort1(QStringLiteral("1")));
    QCOMPARE(f.rig.prompts.messageTexts(), QStringList{kPortUnavailable});
    // The instrument port did open, but that is not enough: with the meter port closed the tabs
    // stay locked.
    QVERIFY(f.rig.MSComm1.isOpen());
    QVERIFY(!f.tabs()->isEnabled());
}

// Goes through an unplugged adapter in order: the message at the loss, a refused exchange while
// the port is gone, then recovery by choosing the same port number again.
void TestForm1::lostPortIsReopenedByChoosingItAgain()
{
    FormRig f;
    auto *read = control<QPushButton>(f.window().settingsTab(), "UpFromTxr");
    f.rig.MSComm1.hangUp(); // the adapter is unplugged
    QCOMPARE(f.rig.prompts.messageTexts(), QStringList{kCommsError});
    QVERIFY(!f.rig.MSComm1.isOpen());

    // The box of the loss names the port; the next exchange on the port
    // still gone says which device and why, not "stopped responding".
    QCOMPARE(f.rig.prompts.shown().front().message.title,
             QStringLiteral("Lost: Port 1 (simulated)"));
    // Clearing the record after each stage lets the next check count only the messages of its own
    // stage.
    f.rig.prompts.clear();
    QVERIFY(!f.rig.transport.SendNRecieve(QStringLiteral("!VE 04")));
    QCOMPARE(f.rig.prompts.messageTexts().size(), 1);
    QVERIFY(f.rig.prompts.messageTexts().front().startsWith(
        QStringLiteral("Port 1 (simulated) cannot be used: the device hung up")));
    QVERIFY(read->isEnabled()); // the reset leaves "Read from Tx" usable

    f.rig.prompts.clear();
    QVERIFY(f.choosePort1(QStringLiteral("1")));
    QVERIFY(f.rig.prompts.messageTexts().isEmpty());
    QVERIFY(f.rig.MSComm1.isOpen());
    // The instrument's record is emptied so that the wire check below sees just this one command,
    // sent once and without a retry.
    f.rig.instrument.clearReceived();
    QVERIFY(f.rig.transport.SendNRecieve(QStringLiteral("!VE 04")));
    QCOMPARE(f.rig.wire(), QStringList{QStringLiteral("!VE 04")});
}

void TestForm1::readOnAPortThatDidNotOpenIsToldOnce()
{
    // No port opens at start: nothing is said then (the stored choice stays
    // shown); "Read from Tx" says which device and why, before anything is
    // sent, and no "stopped responding" follows.
    FormRigOptions o;
    o.beforeLoad = [](TestRig &rig) {
        rig.MSComm1.setAvailablePorts({});
        rig.settings.save(kPortApp, kPortSection, QStringLiteral("Com1Port"), QStringLiteral("2"));
    };
    // Port 2 is stored but cannot be opened, and neither can any other, so the fall-back ends with
    // the stored choice shown and silence.
    FormRig f(o);
    QVERIFY(f.rig.prompts.messageTexts().isEmpty());
    // The number of the wanted port is kept although it is not open. The message below needs it to
    // name the device.
    QCOMPARE(f.rig.MSComm1.portNumber(), 2);
    f.rig.instrument.clearReceived();
    // Taken just before the click. The clock must not have moved afterwards, which shows that the
    // refusal comes at once, with no wait for a reply and no retries.
    const Clock::Micros t0 = f.rig.clock.now();
    QTest::mouseClick(control<QPushButton>(f.window().settingsTab(), "UpFromTxr"), Qt::LeftButton);
    QCOMPARE(f.rig.prompts.messageTexts().size(), 1);
    QVERIFY2(f.rig.prompts.messageTexts().front().startsWith(
                 QStringLiteral("Port 2 (simulated) cannot be used: no such port")),
             qPrintable(f.rig.prompts.messageTexts().front()));
    QVERIFY(f.rig.wire().isEmpty());
    QCOMPARE(f.rig.clock.now(), t0);
    // The tab is back as after a lost instrument: "Read from Tx" usable.
    QVERIFY(control<QPushButton>(f.window().settingsTab(), "UpFromTxr")->isEnabled());
    QVERIFY(f.window().fraPortSelection->isEnabled());
}

// The device names are extras around the port number: tool tips, a status tip and a label. The
// entries' own texts must stay plain numbers, because they are what gets stored and matched.
void TestForm1::portListsNameTheirDevices()
{
    FormRigOptions o = FormRigOptions::calibration();
    o.beforeLoad = [](TestRig &rig) {
        rig.MSComm1.setAvailablePorts({1, 4});
        rig.MSComm2.setAvailablePorts({2});
    };
    FormRig f(o);
    Form1 &w = f.window();
    for (QComboBox *combo : {w.Port1Combo, w.Port2Combo}) {
        QCOMPARE(combo->count(), 8);
        // The two ports have different sets on purpose, so a list filled from the wrong port
        // object would fail.
        const QSet<int> there = combo == w.Port1Combo ? QSet<int>{1, 4} : QSet<int>{2};
        for (int i = 0; i < 8; ++i) {
            // The entries' texts stay the port numbers.
            QCOMPARE(combo->itemText(i), QString::number(i + 1));
            // Entry i stands for port i + 1. With ports 1 and 4 present, entries 0 and 3 read
            // "simulated" and the other six carry "(missing)".
            QCOMPARE(combo->itemData(i, Qt::ToolTipRole).toString(),
                     there.contains(i + 1) ? QStringLiteral("simulated")
                                           : QStringLiteral("simulated (missing)"));
        }
    }
    QCOMPARE(w.lblPort1Device->text(), QStringLiteral("1 \u2014 simulated"));
    QCOMPARE(w.Port1Combo->statusTip(), QStringLiteral("1 \u2014 simulated"));
    QCOMPARE(w.lblPort2Device->text(), QStringLiteral("2 \u2014 simulated"));
    QVERIFY(w.lblPort2Device->isVisible());

    // A device that comes later is seen when the list is opened.
    f.rig.MSComm1.setAvailablePorts({1, 4, 7});
    // A real mouse click is needed, as it is the opening of the list that looks at the devices
    // again. Setting the available ports does not update the tips by itself.
    QTest::mouseClick(w.Port1Combo, Qt::LeftButton);
    // Entry 6 is port 7, the one that has just been added.
    QCOMPARE(w.Port1Combo->itemData(6, Qt::ToolTipRole).toString(), QStringLiteral("simulated"));
    // The list opened by the click is closed again first, so that the following choice does not
    // act on a window with a popup still open.
    w.Port1Combo->hidePopup();
    QVERIFY(f.choosePort1(QStringLiteral("4")));
    QCOMPARE(w.lblPort1Device->text(), QStringLiteral("4 \u2014 simulated"));
}

void TestForm1::portChosenDuringALiveReading()
{
    // The user picks another instrument port while a live reading waits for
    // its reply: the port changes once that exchange is over, so the
    // reading is not cut off and retried.
    FormRig f;
    f.rig.MSComm1.setAvailablePorts({1, 5});
    auto *start = findControl<QPushButton>(&f.window(), "btnStartReadings");
    QVERIFY(start);
    QVERIFY(f.clickTab(1));
    f.rig.prompts.clear();
    int faults = 0;
    // Counts failed tries within an exchange. A reading that is cut off and then succeeds on a
    // retry shows no message, so the messages alone would not reveal it.
    connect(&f.rig.transport, &Transport::exchangeFault, this, [&] { ++faults; });
    bool chosen = false;
    // Looks every 2 ms until Timer1 runs, which marks an exchange in progress, and only then
    // chooses the port. It refers to itself by reference, so it has to stay in scope until it has
    // fired.
    std::function<void()> probe = [&] {
        if (!f.rig.transport.Timer1.isActive()) {
            f.at(f.rig.clock.now() + Clock::ms(2), probe);
            return;
        }
        chosen = f.choosePort1(QStringLiteral("5"));
    };
    // The choice and the stop are both queued before the start button is clicked, so they fire at
    // their times whether the click or the pause below moves the clock.
    f.at(f.rig.clock.now() + Clock::ms(300), probe);
    f.at(f.rig.clock.now() + Clock::ms(1500),
         [&] { findControl<QPushButton>(&f.window(), "btnStopReadings")->click(); });
    QTest::mouseClick(start, Qt::LeftButton);
    f.rig.clock.pause(1.0);
    // Without this check the test could pass with the port never chosen in the middle of an
    // exchange.
    QVERIFY(chosen);
    QCOMPARE(f.rig.MSComm1.portNumber(), 5);
    QVERIFY(f.rig.MSComm1.isOpen());
    QCOMPARE(stored(f.rig, QStringLiteral("Com1Port")), QStringLiteral("5"));
    QCOMPARE(f.rig.prompts.messageTexts(), QStringList{});
    // No fault at all: the running exchange was allowed to finish on the old port before the
    // change to 5.
    QCOMPARE(faults, 0);
    QVERIFY(f.tabs()->isEnabled());
}

// Four separate reasons to refuse closing. Each row sets up one of them alone, so the loss of any
// single check shows as one failing row.
void TestForm1::closingRefusedWhileBusy_data()
{
    QTest::addColumn<QString>("busy");
    QTest::newRow("exchange running (Timer1)") << "exchange";
    QTest::newRow("WaitSeconds running") << "wait";
    QTest::newRow("port strip disabled") << "strip";
    QTest::newRow("ADC measurement pending") << "measure";
}

// Tries to close the window in each busy state and checks that nothing was half done: the window
// is shown, the port is open and no setting was saved.
void TestForm1::closingRefusedWhileBusy()
{
    QFETCH(QString, busy);
    FormRig f;
    Form1 &w = f.window();
    const int savesBefore = f.rig.settings.saveCount();
    // Starts as true, the failing value, so a close attempt that did not run cannot pass for a
    // refusal.
    bool closed = true;
    bool busyWhenProbed = false;
    // For the first two rows this runs from the clock, inside the exchange or the wait. The second
    // flag records that it ran at all.
    const auto tryClose = [&] {
        closed = w.close();
        busyWhenProbed = true;
    };
    const Clock::Micros t0 = f.rig.clock.now();
    if (busy == QLatin1String("exchange")) {
        // Half-way through the reply of a slow exchange.
        f.at(t0 + Clock::ms(60), [&] {
            // A failed check in a lambda leaves only the lambda. Here that would skip the close
            // attempt, and the busyWhenProbed check further down then fails the test itself.
            QVERIFY(f.rig.transport.Timer1.isActive());
            tryClose();
        });
        QVERIFY(f.rig.transport.SendNRecieve(QStringLiteral("!VE 04")));
    } else if (busy == QLatin1String("wait")) {
        // Queued for the middle of the one-second wait below. WaitSeconds blocks this method, so
        // the attempt has to come from the clock.
        f.at(t0 + Clock::ms(500), tryClose);
        f.rig.transport.WaitSeconds(1.0);
    } else if (busy == QLatin1String("strip")) {
        w.fraPortSelection->setEnabled(false);
        tryClose();
    } else {
        f.rig.utils.MeasureRequested = true;
        tryClose();
    }
    QVERIFY(busyWhenProbed);
    QVERIFY(!closed);
    QVERIFY(w.isVisible());
    QVERIFY(f.rig.MSComm1.isOpen());
    // The refusal has to come before the choices are stored, otherwise each refused attempt would
    // write the settings.
    QCOMPARE(f.rig.settings.saveCount(), savesBefore);

    // Once idle the window closes.
    w.fraPortSelection->setEnabled(true);
    // Both the strip and this flag are reset for all rows, which is harmless where they were not
    // touched. The exchange and the wait have ended by themselves.
    f.rig.utils.MeasureRequested = false;
    QVERIFY(w.close());
    QVERIFY(!f.rig.MSComm1.isOpen());
}

// A normal close from the window itself: choices saved, both ports closed, the information window
// gone too.
void TestForm1::closingStoresChoicesAndClosesPorts()
{
    FormRig f(FormRigOptions::calibration());
    Form1 &w = f.window();
    f.rig.MSComm1.setAvailablePorts({1, 5});
    QVERIFY(f.choosePort1(QStringLiteral("5")));
    w.Command2_Click();
    QVERIFY(w.about()->isVisible());
    QVERIFY(w.close());
    QVERIFY(!w.isVisible());
    QVERIFY(!w.about()->isVisible());
    QVERIFY(!f.rig.MSComm1.isOpen());
    QVERIFY(!f.rig.MSComm2.isOpen());
    QCOMPARE(stored(f.rig, QStringLiteral("Com1Port")), QStringLiteral("5"));
    // The meter port was not chosen by hand in this test. Closing saves what each list shows, so
    // the default 2 is written out as well.
    QCOMPARE(stored(f.rig, QStringLiteral("Com2Port")), QStringLiteral("2"));
    // Closing the window does not by itself ask for the program's end; the next test shows that
    // the "Cl&ose" button does.
    QVERIFY(!f.ended);
}

// The button asks for the end of the program whether or not the window agrees to close. Each case
// has its own block, so the first rig is gone before the second is built.
void TestForm1::closeButtonEndsTheProgramEvenWhenRefused()
{
    {
        FormRig f;
        // A pending measurement is one of the reasons for which closing is refused, and the
        // simplest to set up.
        f.rig.utils.MeasureRequested = true;
        QTest::mouseClick(f.window().Command1, Qt::LeftButton);
        QVERIFY(f.ended);
        QVERIFY(f.window().isVisible()); // the unload refused
    }
    {
        FormRig f;
        QTest::mouseClick(f.window().Command1, Qt::LeftButton);
        QVERIFY(f.ended);
        QVERIFY(!f.window().isVisible());
        QVERIFY(!f.rig.MSComm1.isOpen());
    }
}

// The outcome is read from the simulated instrument as well as from the wire: the relay has to be
// off there, not merely the window closed.
void TestForm1::closeButtonDuringATestTickReleasesTheRelay()
{
    // "Cl&ose" clicked while the test tick waits for the instrument's reply
    // closes the window once that exchange is over, so the relay under test
    // is released before the program ends.
    FormRig f(FormRigOptions::calibration());
    Form1 &w = f.window();
    QVERIFY(f.clickTab(2));
    f.rig.instrument.clearReceived();
    bool clicked = false;
    // Waits in 2 ms steps for an exchange to be running, then clicks the button in the middle of
    // it. A click between two exchanges would not test the order of release and close.
    std::function<void()> probe = [&] {
        if (!f.rig.transport.Timer1.isActive()) {
            f.at(f.rig.clock.now() + Clock::ms(2), probe);
            return;
        }
        QTest::mouseClick(w.Command1, Qt::LeftButton);
        clicked = true;
    };
    // The first look comes 1 ms after the start, so the button is clicked during the earliest
    // exchange that can be caught. It is queued before the relay button is pressed.
    f.at(f.rig.clock.now() + Clock::ms(1), probe);
    QTest::mouseClick(findControl<QPushButton>(&w, "btnR1ON"), Qt::LeftButton);
    f.rig.clock.pause(1.0);
    QVERIFY(clicked);
    QVERIFY(f.ended);
    QVERIFY(!w.isVisible());
    QVERIFY(!f.rig.instrument.relay1On());
    // The release has to be the very last command. Anything sent after it could switch the
    // instrument's outputs again.
    QCOMPARE(f.rig.wire().last(), QStringLiteral("!R255"));
    QVERIFY(!f.rig.MSComm1.isOpen());
}

void TestForm1::closingClosesEveryWindowOfTheProgram()
{
    // Every window the main window opened goes with it, also those its
    // pages open of their own (the comparison with a file, made when a
    // comparison has differences to show).
    FormRig f;
    Form1 &w = f.window();
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("other.txt"));
    QFile data(file);
    QVERIFY(data.open(QIODevice::WriteOnly));
    // Builds a file in the instrument's long form: 64 values, each a blank and five digits, then
    // the serial number. Parameter 4 is given another value than the rest to make a difference
    // that the comparison can show.
    for (int n = 0; n <= 63; ++n)
        data.write(n == 4 ? " 00001\r\n" : " 00000\r\n");
    data.write(" 123456 \r\n");
    // Closing writes out what is still buffered. Without it the page could read a file that is cut
    // short.
    data.close();
    QVERIFY(f.clickTab(3));
    // The answer to the file dialog is queued first, because the click below asks for the file
    // before it returns.
    f.rig.prompts.answerFiles({file});
    QTest::mouseClick(w.loadSaveTab()->cmdCompare, Qt::LeftButton);
    // A QPointer turns null when its window is deleted. The checks after closing can therefore
    // accept both outcomes, deleted or just hidden, without touching a dead object.
    const QPointer<QWidget> compare = w.findChild<QWidget *>(QStringLiteral("frmCompare"));
    QVERIFY(compare && compare->isWindow() && compare->isVisible());
    w.Command2_Click();
    w.cmdMonitor_Click();
    const QPointer<QWidget> monitor = w.lineMonitor();
    QVERIFY(monitor && monitor->isVisible());
    QVERIFY(w.close());
    QVERIFY(!w.isVisible());
    QVERIFY(!w.about()->isVisible());
    QVERIFY(!compare || !compare->isVisible());
    QVERIFY(!monitor || !monitor->isVisible());
    // A sweep over every top-level window in the application also catches windows that this test
    // does not know by name.
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget *window : windows)
        QVERIFY2(!window->isVisible(), qPrintable(window->objectName()));
}

// The close attempt is made from the clock while the tool is open, because the button that opens
// the tool does not return before the tool is closed.
void TestForm1::closingRefusedWhileTheLinearisingToolIsOpen()
{
    // The main window waits for the tool: closing it meanwhile is refused,
    // and once the tool is closed the main window is back, still open.
    FormRig f(FormRigOptions::calibration());
    Form1 &w = f.window();
    QVERIFY(f.clickTab(5));
    auto *frame = findControl<FineTuningFrame>(&w, "CalFrame");
    QVERIFY(frame);
    bool closed = true;
    bool toolStayed = false;
    // Queued before the click for that reason. One second later it tries the main window, notes
    // whether the tool survived, and then closes the tool; without that last step the click would
    // not return.
    f.at(f.rig.clock.now() + Clock::ms(1000), [&] {
        frmLinearise *tool = frame->tool();
        QVERIFY(tool && tool->isVisible());
        closed = w.close();
        toolStayed = tool->isVisible();
        tool->close();
    });
    frame->btnLinCorrect->click();
    QVERIFY(!closed);
    QVERIFY(toolStayed);
    // The frame no longer hands out the tool once it is closed, so a new opening starts afresh.
    QVERIFY(!frame->tool());
    QVERIFY(w.isVisible());
    // The main window has to accept input again. Being visible would not be enough if it had
    // stayed disabled after the tool.
    QVERIFY(w.isEnabled());
    QVERIFY(f.rig.MSComm1.isOpen());
    // Now idle, the window closes and stays closed.
    QVERIFY(w.close());
    QVERIFY(!w.isVisible());
}

void TestForm1::closingRefusedWhileTheHighPressureWindowIsOpen()
{
    // "High Pressure Range Selection" keeps the main window disabled: closing
    // it meanwhile is refused; Cancel gives the window back, still open.
    FormRigOptions o = FormRigOptions::calibration();
    // An unconfigured instrument of this variant is needed: it is what gives the button on "Final
    // Settings" its high-pressure caption, checked below.
    o.beforeLoad = [](TestRig &r) {
        r.instrument.loadVariant(QStringLiteral("E740B03"), SimInstrument::Setup::Unconfigured);
    };
    FormRig f(o);
    Form1 &w = f.window();
    // The instrument is read before the tab is opened, so that the window knows which variant is
    // connected.
    QTest::mouseClick(findControl<QPushButton>(&w, "UpFromTxr"), Qt::LeftButton);
    QVERIFY(f.clickTab(5));
    auto *page = qobject_cast<FinalSettingsPage *>(f.tabs()->widget(5));
    QCOMPARE(page->btnLinCorrect->text(), HighPressure::ConfigCaption);
    // Drops the commands of the read and of the tab change, so that the check for an empty wire
    // covers just the high-pressure window.
    f.rig.instrument.clearReceived();
    bool closed = true;
    bool stayed = false;
    f.at(f.rig.clock.now() + Clock::ms(1000), [&] {
        // The window is looked up among the application's top-level widgets by its type. It stays
        // null if the button opened nothing, and the check after the loop reports that.
        frmHPSet *hp = nullptr;
        for (QWidget *top : QApplication::topLevelWidgets())
            if (auto *set = qobject_cast<frmHPSet *>(top))
                hp = set;
        QVERIFY(hp && hp->isVisible());
        closed = w.close();
        stayed = hp->isVisible();
        // Cancel ends the window and lets the click below return. It has to come after the two
        // results are noted.
        hp->cmdCancel_Click();
    });
    QTest::mouseClick(page->btnLinCorrect, Qt::LeftButton);
    QVERIFY(!closed);
    QVERIFY(stayed);
    QVERIFY(w.isVisible());
    QVERIFY(w.isEnabled());
    // Opening the window, the refused close and Cancel must send nothing: a cancelled choice
    // leaves the instrument as it was.
    QCOMPARE(f.rig.wire(), QStringList{});
    QVERIFY(w.close());
    for (QWidget *top : QApplication::topLevelWidgets())
        QVERIFY2(!top->isVisible(), qPrintable(top->objectName()));
}

void TestForm1::disableOtherTabsOnTab3_data()
{
    QTest::addColumn<bool>("calibration");
    QTest::newRow("normal mode, tab 5 hidden") << false;
    QTest::newRow("calibration mode") << true;
}

// Locks all tabs but the current one, tries to leave, and unlocks again, with tab 5 hidden and
// with it shown.
void TestForm1::disableOtherTabsOnTab3()
{
    QFETCH(bool, calibration);
    FormRig f(calibration ? FormRigOptions::calibration() : FormRigOptions{});
    QVERIFY(f.clickTab(3));
    f.window().DisableOtherTabs(true);
    QCOMPARE(tabsEnabled(f.tabs()), (QList<bool>{false, false, false, true, false, false}));
    // Locking and unlocking work on the enabled state only. In normal mode tab 5 must not become
    // visible as a side effect.
    QCOMPARE(f.tabs()->isTabVisible(5), calibration);
    // clickTab returns false when the click did not lead to the tab, and the current tab stays 3.
    QVERIFY(!f.clickTab(0));
    QCOMPARE(f.tabs()->currentIndex(), 3);
    f.window().DisableOtherTabs(false);
    QCOMPARE(tabsEnabled(f.tabs()), QList<bool>(6, true));
    QVERIFY(f.clickTab(0));
}

void TestForm1::leavingTab0ForTabs1To4SendsNothing_data()
{
    QTest::addColumn<int>("tab");
    for (int t = 1; t <= 4; ++t)
        QTest::addRow("tab %d", t) << t;
}

// Changing from the first tab is silent on the wire, but it still clears two leftovers, whichever
// of the tabs 1 to 4 is chosen.
void TestForm1::leavingTab0ForTabs1To4SendsNothing()
{
    QFETCH(int, tab);
    FormRig f(FormRigOptions::calibration());
    auto *calData = control<QCheckBox>(f.window().loadSaveTab(), "chkCalDataWrite");
    // This box lets calibration data be written along with a loaded file, so it must not stay
    // ticked from an earlier visit. It is set here, together with the running flag, to give the
    // tab change something to clear.
    calData->setChecked(true);
    f.rig.utils.OperationRunning = true;
    QVERIFY(f.clickTab(tab));
    QVERIFY(f.rig.wire().isEmpty());
    QVERIFY(f.rig.prompts.messageTexts().isEmpty());
    QVERIFY(!f.rig.utils.OperationRunning);
    QVERIFY(!calData->isChecked());
}

// Puts the buttons into the state of a running test or reading, then leaves the tab and expects
// the idle state back.
void TestForm1::leavingAnotherTabRestoresTheTestButtons()
{
    FormRig f(FormRigOptions::calibration());
    Form1 &w = f.window();
    QWidget *page = f.tabs()->widget(2);
    // Looked up from tab 2, although ZeroTx1 stands on tab 1: the helper searches the whole
    // window, so the page given is of no consequence for a control that exists.
    auto *zero1 = control<QPushButton>(page, "ZeroTx1");
    auto *zero2 = control<QPushButton>(page, "ZeroTx2");
    auto *testZero = control<QPushButton>(page, "cmdTestZero");
    auto *testStop = control<QPushButton>(page, "cmdTestStop");
    auto *start = control<QPushButton>(f.tabs()->widget(1), "btnStartReadings");
    auto *stop = control<QPushButton>(f.tabs()->widget(1), "btnStopReadings");
    auto *loUnits = control<QLabel>(f.tabs()->widget(5), "LoUnits");
    auto *meterHi = control<QLabel>(f.tabs()->widget(5), "MeterHi");
    // The casts give the list one element type, since the loop needs plain QWidget pointers.
    for (QWidget *b : {static_cast<QWidget *>(zero1), static_cast<QWidget *>(zero2),
                       static_cast<QWidget *>(testZero), static_cast<QWidget *>(start)})
        b->setEnabled(false);
    testStop->setEnabled(true);
    stop->setEnabled(true);
    QVERIFY(f.clickTab(2));
    // The two labels are shown between the two tab changes, so it is the change from tab 2 to tab
    // 3 that has to hide them.
    loUnits->show();
    meterHi->show();
    QVERIFY(f.clickTab(3));
    QVERIFY(zero1->isEnabled() && zero2->isEnabled() && testZero->isEnabled() &&
            start->isEnabled());
    QVERIFY(!testStop->isEnabled() && !stop->isEnabled());
    QVERIFY(loUnits->isHidden() && meterHi->isHidden());
    Q_UNUSED(w);
}

// Opens "Final Settings" with no instrument on the line. Both options have to end up cleared, with
// one message for each of the two failed reads.
void TestForm1::finalSettingsWithoutInstrument()
{
    FormRig f(FormRigOptions::calibration());
    auto *page = qobject_cast<FinalSettingsPage *>(f.tabs()->widget(5));
    QVERIFY(page);
    page->chkAZOption->setChecked(true);
    page->chkDisableZlim->setChecked(true);
    QList<bool> loadingWhenSet;
    // Notes the loading flag at the moment each box changes. The flag marks a change made by the
    // program, which must not be written to the instrument as if the user had clicked.
    const auto record = [&] { loadingWhenSet << f.rig.utils.LoadingOptionFlags; };
    connect(page->chkAZOption, &QCheckBox::toggled, this, record);
    connect(page->chkDisableZlim, &QCheckBox::toggled, this, record);
    // Removed only now, after the boxes are set, so that the failed exchanges and the time
    // measured below belong to the tab change alone.
    f.rig.MSComm1.setDevice(nullptr);

    const Clock::Micros t0 = f.rig.clock.now();
    QVERIFY(f.clickTab(5));
    QCOMPARE(f.rig.prompts.messageTexts(), (QStringList{kLost, kLost}));
    QVERIFY(!page->chkAZOption->isChecked());
    QVERIFY(!page->chkDisableZlim->isChecked());
    // Two entries, one per box, both made while the flag was set. A false would mean that a failed
    // read had been treated as a user's change.
    QCOMPARE(loadingWhenSet, (QList<bool>{true, true}));
    QVERIFY(!f.rig.utils.LoadingOptionFlags);
    // Two failed exchanges: the first 4.5 s, the second starts with a retry
    // pause after the first one's failure and costs 5 s.
    QCOMPARE(f.rig.clock.now() - t0, Clock::ms(9500));
}

// Bit 0 belongs to the auto-zero option and bit 1 to the zero limit, both inverted. 2 is binary
// 10, so bit 0 is clear and auto-zero is on, while bit 1 is set and the limit box is off. 0xFC has
// bits 2 to 7 set and both low bits clear, so other bits must be ignored.
void TestForm1::finalSettingsReadsTheOptionBits_data()
{
    QTest::addColumn<int>("param22");
    QTest::addColumn<bool>("autoZero");
    QTest::addColumn<bool>("zeroLimitOff");
    // A bit of 0 means the option is on.
    QTest::newRow("both bits 0") << 0 << true << true;
    QTest::newRow("bit 0 set") << 1 << false << true;
    QTest::newRow("bit 1 set") << 2 << true << false;
    QTest::newRow("both set") << 3 << false << false;
    QTest::newRow("other bits only") << 0x00FC << true << true;
}

void TestForm1::finalSettingsReadsTheOptionBits()
{
    QFETCH(int, param22);
    QFETCH(bool, autoZero);
    QFETCH(bool, zeroLimitOff);
    FormRig f(FormRigOptions::calibration());
    auto *page = qobject_cast<FinalSettingsPage *>(f.tabs()->widget(5));
    f.rig.utils.LoadingOptionFlags = true; // set up the boxes without writing
    // Both boxes start as the opposite of what is expected, so a box that the read leaves alone
    // fails the test.
    page->chkAZOption->setChecked(!autoZero);
    page->chkDisableZlim->setChecked(!zeroLimitOff);
    f.rig.utils.LoadingOptionFlags = false;
    f.rig.instrument.setParam(22, param22);
    // Needed so that the comparison of the whole wire below sees the commands of the tab change
    // and no earlier ones.
    f.rig.instrument.clearReceived();
    QVERIFY(f.clickTab(5));
    QCOMPARE(page->chkAZOption->isChecked(), autoZero);
    QCOMPARE(page->chkDisableZlim->isChecked(), zeroLimitOff);
    // A box checked for the auto-zero option reads the interval all the same.
    QCOMPARE(f.rig.wire(), autoZero ? (QStringList{"!VE 22", "!VE 19", "!VE 22"})
                                    : (QStringList{"!VE 22", "!VE 22"}));
    QVERIFY(f.rig.prompts.messageTexts().isEmpty());
    QVERIFY(!f.rig.utils.LoadingOptionFlags);
    // Nothing was written back.
    QCOMPARE(f.rig.instrument.param(22), param22);
}

// Ticks and clears the box by real clicks, so the loading flag is off and each click is written to
// parameter 22, unlike the changes that the program makes itself.
void TestForm1::autoZeroBoxDrivesTheFirstTabsInterval()
{
    // "Auto Zero Option Fitted" on the "Final Settings" tab: cleared, the
    // first tab's interval controls go off at "OFF"; ticked again, they come
    // back on at the instrument's interval.
    FormRig f(FormRigOptions::calibration());
    Form1 &w = f.window();
    f.rig.instrument.setParam(22, 0); // the option fitted
    QTest::mouseClick(findControl<QPushButton>(&w, "UpFromTxr"), Qt::LeftButton);
    auto *interval = findControl<QComboBox>(w.settingsTab(), "cboAZero");
    auto *label1 = findControl<QWidget>(w.settingsTab(), "lblAZ1");
    auto *label2 = findControl<QWidget>(w.settingsTab(), "lblAZ2");
    QVERIFY(interval && label1 && label2);
    QVERIFY(interval->isEnabled());
    const QString read = interval->currentText();
    // Entry 0 is "OFF". The test needs a real interval to start from, or coming back to it later
    // would prove nothing.
    QVERIFY(interval->currentIndex() > 0);
    QVERIFY(f.clickTab(5));
    auto *page = qobject_cast<FinalSettingsPage *>(f.tabs()->widget(5));
    QVERIFY(page->chkAZOption->isChecked());
    f.rig.instrument.clearReceived();

    QTest::mouseClick(page->chkAZOption, Qt::LeftButton);
    QVERIFY(!interval->isEnabled() && !label1->isEnabled() && !label2->isEnabled());
    QCOMPARE(interval->currentIndex(), 0);
    // Clearing the box sets bit 0 to 1, as a set bit means the option is off. Only this bit is
    // compared, through the mask.
    QCOMPARE(f.rig.instrument.param(22) & 1, 1);

    f.rig.instrument.clearReceived();
    QTest::mouseClick(page->chkAZOption, Qt::LeftButton);
    QVERIFY(interval->isEnabled() && label1->isEnabled() && label2->isEnabled());
    QCOMPARE(interval->currentText(), read);
    QCOMPARE(f.rig.instrument.param(22) & 1, 0);
    // The interval comes back by reading parameter 19 from the instrument, not from a value
    // remembered by the first tab.
    QVERIFY(f.rig.wire().contains(QStringLiteral("!VE 19")));
    QVERIFY(f.rig.prompts.messageTexts().isEmpty());
}

void TestForm1::finalSettingsChosenDuringALiveReading()
{
    // The user leaves "View Display" for "Final Settings" while a live
    // reading waits for its reply: the option bits are read once that
    // exchange is over, never in the middle of it.
    FormRig f(FormRigOptions::calibration());
    auto *page = qobject_cast<FinalSettingsPage *>(f.tabs()->widget(5));
    auto *start = findControl<QPushButton>(&f.window(), "btnStartReadings");
    QVERIFY(page && start);
    f.rig.utils.LoadingOptionFlags = true;
    page->chkAZOption->setChecked(true);
    page->chkDisableZlim->setChecked(false);
    f.rig.utils.LoadingOptionFlags = false;
    // 1 has bit 0 set and bit 1 clear, so the auto-zero box has to end cleared and the limit box
    // ticked: the reverse of how both were just set.
    f.rig.instrument.setParam(22, 1); // auto-zero option off, zero-limit check off
    QVERIFY(f.clickTab(1));
    f.rig.instrument.clearReceived();
    f.rig.prompts.clear();
    bool clicked = false;
    // Waits in 2 ms steps until an exchange is running and clicks the tab then, so that the change
    // falls between a command and its reply.
    std::function<void()> probe = [&] {
        if (!f.rig.transport.Timer1.isActive()) {
            f.at(f.rig.clock.now() + Clock::ms(2), probe);
            return;
        }
        clicked = f.clickTab(5);
    };
    f.at(f.rig.clock.now() + Clock::ms(300), probe);
    QTest::mouseClick(start, Qt::LeftButton);
    f.rig.clock.pause(2.0);
    QVERIFY(clicked);
    QCOMPARE(f.tabs()->currentIndex(), 5);
    QCOMPARE(f.rig.prompts.messageTexts(), QStringList{});
    QVERIFY(!page->chkAZOption->isChecked());
    QVERIFY(page->chkDisableZlim->isChecked());
    const QStringList wire = f.rig.wire();
    // The live readings first, then the reset of the outputs and the two
    // option-bit reads, each exchange whole.
    QVERIFY(wire.size() > 4);
    QCOMPARE(wire.mid(wire.size() - 4), (QStringList{"!I", "!T0", "!VE 22", "!VE 22"}));
    // Everything before the last four commands must be a live reading. An option read that slipped
    // in between would be found here.
    for (const QString &command : wire.first(wire.size() - 4))
        QCOMPARE(command, QStringLiteral("!L"));
    // The receive-failure flag must be clear too: a tab change that broke the exchange could leave
    // it set without a message.
    QVERIFY(!f.rig.transport.fFailRx);
    QVERIFY(!f.rig.utils.LoadingOptionFlags);
}

// Samples the retry box at two moments inside one failing exchange and once after it: hidden at
// 200 ms, shown at 1000 ms, hidden again at the end.
void TestForm1::retryIndicatorDuringFailingExchange()
{
    FormRig f;
    QLineEdit *box = f.window().CommsErrorBx;
    f.rig.MSComm1.setDevice(nullptr);
    const Clock::Micros t0 = f.rig.clock.now();
    QString textAt1s;
    // Each flag starts with the value that fails, so a sample that did not run cannot pass.
    bool visibleAt1s = false;
    bool visibleAt02s = true;
    f.at(t0 + Clock::ms(200), [&] { visibleAt02s = box->isVisible(); });
    // The text is taken while the exchange is still going on, as the box is hidden again by the
    // time SendNRecieve returns.
    f.at(t0 + Clock::ms(1000), [&] {
        textAt1s = box->text();
        visibleAt1s = box->isVisible();
    });
    QVERIFY(!f.rig.transport.SendNRecieve(QStringLiteral("!VE 04")));
    QVERIFY(!visibleAt02s);
    QVERIFY(visibleAt1s);
    // One second into the failing exchange the count has reached 2. Label and number stand
    // together with no blank between them.
    QCOMPARE(textAt1s, QStringLiteral("Retries2"));
    QVERIFY(box->isHidden());
    QPalette pal = box->palette();
    QCOMPARE(pal.color(QPalette::Text), QColor(128, 0, 0));
    QVERIFY(box->font().bold());
}

// For each tab, the controls that a lost instrument has to put back: those to enable, those to
// disable, the progress bars to return to zero and the captions to empty.
void TestForm1::deviceLostResetsTheCurrentTab_data()
{
    QTest::addColumn<int>("tab");
    QTest::addColumn<QStringList>("enabled");
    QTest::addColumn<QStringList>("disabled");
    QTest::addColumn<QStringList>("zeroed");  // progress bars
    QTest::addColumn<QStringList>("emptied"); // captions

    QTest::newRow("0 Set Custom Values")
        << 0 << QStringList{"fraPortSelection", "UpFromTxr"} << QStringList{}
        << QStringList{"ProgressBar2"} << QStringList{"Frame8"};
    QTest::newRow("1 View Display")
        << 1 << QStringList{"btnStartReadings"} << QStringList{"btnStopReadings"} << QStringList{}
        << QStringList{"lblDisplay"};
    QTest::newRow("2 Test a Device")
        << 2 << QStringList{"cmdTestZero"} << QStringList{"cmdTestStop"} << QStringList{}
        << QStringList{};
    QTest::newRow("3 Load and Save")
        << 3 << QStringList{"cmdDownLoad", "cmdFileLoad"} << QStringList{}
        << QStringList{"prgDownload"} << QStringList{};
    QTest::newRow("4 Calibration") << 4 << QStringList{"cmdDownLoad"} << QStringList{}
                                   << QStringList{"prgDownload"} << QStringList{};
    QTest::newRow("5 Final Settings") << 5 << QStringList{"UpFromTxr2"} << QStringList{}
                                      << QStringList{"ProgressBar3"} << QStringList{"Frame12"};
}

// Puts each listed control into the opposite of its expected state, loses the instrument in an
// exchange, and checks that the reset restored the current tab.
void TestForm1::deviceLostResetsTheCurrentTab()
{
    QFETCH(int, tab);
    QFETCH(QStringList, enabled);
    QFETCH(QStringList, disabled);
    QFETCH(QStringList, zeroed);
    QFETCH(QStringList, emptied);
    FormRig f(FormRigOptions::calibration());
    Form1 &w = f.window();
    QWidget *page = f.tabs()->widget(tab);
    // The controls in their busy state.
    for (const QString &n : enabled)
        control<QPushButton>(page, n.toLatin1().constData())->setEnabled(false);
    for (const QString &n : disabled)
        control<QPushButton>(page, n.toLatin1().constData())->setEnabled(true);
    for (const QString &n : zeroed)
        control<QProgressBar>(page, n.toLatin1().constData())->setValue(40);
    // Names that begin with "Frame" are group boxes, whose caption is the title; the others are
    // labels, whose caption is the text.
    for (const QString &n : emptied) {
        if (n.startsWith(QLatin1String("Frame")))
            control<QGroupBox>(page, n.toLatin1().constData())->setTitle(QStringLiteral("busy"));
        else
            control<QLabel>(page, n.toLatin1().constData())->setText(QStringLiteral("busy"));
    }
    // The tab is changed while the instrument still answers, and the messages are cleared after
    // it. What the change itself sends or says cannot then be mistaken for part of the loss.
    f.tabs()->setCurrentIndex(tab);
    f.rig.prompts.clear();
    f.rig.MSComm1.setDevice(nullptr);
    // The reset has to clear this flag, otherwise the window would go on as if the interrupted
    // operation were still running.
    f.rig.utils.OperationRunning = true;

    QVERIFY(!f.rig.transport.SendNRecieve(QStringLiteral("!VE 04")));
    QCOMPARE(f.rig.prompts.messageTexts(), QStringList{kLost});
    QVERIFY(!f.rig.utils.OperationRunning);
    for (const QString &n : enabled)
        QVERIFY2(findControl<QWidget>(&w, n.toLatin1().constData())->isEnabled(), qPrintable(n));
    for (const QString &n : disabled)
        QVERIFY2(!findControl<QWidget>(&w, n.toLatin1().constData())->isEnabled(), qPrintable(n));
    for (const QString &n : zeroed)
        QCOMPARE(findControl<QProgressBar>(&w, n.toLatin1().constData())->value(), 0);
    // Searched from the window and by the general widget type; the cast then tells whether to look
    // at a title or at a text.
    for (const QString &n : emptied) {
        QWidget *c = findControl<QWidget>(&w, n.toLatin1().constData());
        if (auto *frame = qobject_cast<QGroupBox *>(c))
            QCOMPARE(frame->title(), QString());
        else
            QCOMPARE(qobject_cast<QLabel *>(c)->text(), QString());
    }
}

// The spellings "lblText1" and "lbltext2" differ in case as the controls' names do. Qt compares
// object names with regard to case, so they must stay as written.
void TestForm1::namesLookedUpOnTabs1And2Exist_data()
{
    QTest::addColumn<int>("tab");
    QTest::addColumn<QStringList>("buttons");
    QTest::addColumn<QStringList>("labels");
    // What the device-lost reset, the tab change and the load look up by
    // name on the device-test tabs.
    QTest::newRow("1 View Display")
        << 1 << QStringList{"btnStartReadings", "btnStopReadings", "ZeroTx1"}
        << QStringList{"lblDisplay"};
    QTest::newRow("2 Test a Device") << 2 << QStringList{"cmdTestZero", "cmdTestStop", "ZeroTx2"}
                                     << QStringList{"lblText1", "lbltext2", "lbltext3", "lbltext4"};
}

// Uses findControl directly, because the helper above would make a missing control and hide the
// mistake. Here a null result fails and prints the name.
void TestForm1::namesLookedUpOnTabs1And2Exist()
{
    QFETCH(int, tab);
    QFETCH(QStringList, buttons);
    QFETCH(QStringList, labels);
    FormRig f;
    QWidget *page = f.tabs()->widget(tab);
    for (const QString &n : buttons)
        QVERIFY2(findControl<QPushButton>(page, n.toLatin1().constData()), qPrintable(n));
    for (const QString &n : labels)
        QVERIFY2(findControl<QLabel>(page, n.toLatin1().constData()), qPrintable(n));
    // Each name stands for one control in the whole window.
    for (const QString &n : buttons + labels)
        QCOMPARE(f.window().findChildren<QWidget *>(n).size(), 1);
}

// A page that renames one of these controls breaks the main window's lookups without a compile
// error. This test is where such a change shows up.
void TestForm1::everyNameTheMainWindowLooksUpExists()
{
    // The load, the tab change and the resets after a lost instrument set
    // these controls of the pages by name (calibration mode has them all).
    FormRig f(FormRigOptions::calibration());
    Form1 &w = f.window();
    for (const char *name : {"PinChange",    "PinValue",
                             "DisplayCombo", "UnitsCombo",
                             "CustCombo",    "DecCombo",
                             "FailCombo",    "dplo",
                             "dphi",         "dslo",
                             "dshi",         "Filter",
                             "AutoStatus",   "lblText1",
                             "lbltext2",     "lbltext3",
                             "lbltext4",     "UpFromTxr",
                             "UpToTxr",      "UpToTxr2",
                             "UpDown6",      "UpDown7",
                             "UpDown8",      "Gain",
                             "OpMin",        "OpMax",
                             "LoUnits",      "HiUnits",
                             "MeterLo",      "MeterHi",
                             "ZeroTx1",      "ZeroTx2",
                             "cmdTestZero",  "btnStartReadings",
                             "cmdTestStop",  "btnStopReadings",
                             "Frame8",       "lblDisplay",
                             "cmdDownLoad",  "cmdFileLoad",
                             "UpFromTxr2",   "Frame12"})
        QVERIFY2(findControl<QWidget>(&w, name), name);
    // These are looked up by their exact type and not as plain widgets, since a control of another
    // kind under the same name would be of no use to code that ticks a box or sets a bar.
    for (const char *name : {"chkPreview", "chkCalDataWrite"})
        QVERIFY2(findControl<QCheckBox>(&w, name), name);
    for (const char *name : {"ProgressBar2", "prgDownload", "ProgressBar3"})
        QVERIFY2(findControl<QProgressBar>(&w, name), name);
    // The captions the load empties and the defaults it sets took.
    for (const char *name : {"lblText1", "lbltext2", "lbltext3", "lbltext4"}) {
        // Null is tested before the text, so a missing label gives a failure with its name and not
        // a crash.
        auto *label = findControl<QLabel>(&w, name);
        QVERIFY2(label && label->text().isEmpty(), name);
    }
    // The three defaults set by the load: a gain of 100 and an output range from 0 to 4000, held
    // as text in the edit fields.
    QCOMPARE(findControl<QLineEdit>(&w, "Gain")->text(), QStringLiteral("100"));
    QCOMPARE(findControl<QLineEdit>(&w, "OpMin")->text(), QStringLiteral("0"));
    QCOMPARE(findControl<QLineEdit>(&w, "OpMax")->text(), QStringLiteral("4000"));
}

// Supplies main() with a QApplication, which the widgets need, and runs the private slots. The
// include after it is required because the Q_OBJECT class is defined in a source file and not in a
// header.
QTEST_MAIN(TestForm1)
#include "tst_form1.moc"
