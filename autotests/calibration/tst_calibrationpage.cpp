// The "Calibration" tab on the real main window, against the simulated
// instrument on the virtual clock: reading, typing, stepping and writing
// the gain and the output levels, and the output test levels.
#include "formrig.h"
#include "progresswatch.h"
#include "scripteddevice.h"

#include "calibration/calibrationpage.h"
#include "calibration/finalsettingspage.h"
#include "calibration/frmhpset.h"
#include "calibration/gainlevels.h"
#include "calibration/hpconfig.h"
#include "controls.h"
#include "files/loadsavetab.h"
#include "linearise/finetuningframe.h"
#include "settings/textbox.h"
#include "settings/updown.h"
#include "sim/simmeter.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using GainLevels::Field;

namespace {

// Drives the tab as a user does, with clicks and keys on the real window, and looks at the result
// in the boxes, in the commands the instrument received and in the messages shown. A test builds
// one Rig, usually calls readFirst() to unlock the boxes, acts, and then compares wire() and
// messages() with what it expects.
struct Rig
{
    FormRig f;
    // Points into the window that f holds, so it is valid only as long as f is.
    CalibrationPage *page = nullptr;

    explicit Rig(const QString &issue = QStringLiteral("E740A03"))
    {
        f.rig.instrument.loadVariant(issue);
        // Qt gives keyboard focus only to widgets in the active window, and both the typing and
        // the focus tests depend on it.
        QApplication::setActiveWindow(f.form.get());
        f.form->setUpdatesEnabled(false);
        // A QVERIFY here would only leave the constructor, and the test would go on with a null
        // page; qFatal ends the run instead.
        if (!f.clickTab(4))
            qFatal("tab 4 cannot be chosen");
        page = findControl<CalibrationPage>(f.form.get(), "CalibrationPage");
        if (!page)
            qFatal("no calibration page");
        // Drops whatever was sent or shown while the window and the tab opened, so that a test
        // sees only its own traffic.
        clear();
    }

    SimInstrument &sim() { return f.rig.instrument; }
    QStringList wire() const { return f.rig.wire(); }
    QStringList messages() const { return f.rig.prompts.messageTexts(); }
    // Empties the two logs only; the instrument's parameters and the page's values stay as they
    // are.
    void clear()
    {
        sim().clearReceived();
        f.rig.prompts.clear();
    }
    // The click returns when the read is over, because the handler runs inside it on the virtual
    // clock. Tests can therefore check the results on the next line.
    void read() { QTest::mouseClick(page->UpFromTxr2, Qt::LeftButton); }
    // Unlocks the boxes and arrows, which stay disabled until a complete read, and then forgets
    // the three read commands.
    void readFirst()
    {
        read();
        clear();
    }
    void write() { QTest::mouseClick(page->UpToTxr2, Qt::LeftButton); }

    TextBox *box(Field field) const
    {
        return field == Field::Gain    ? page->Gain
               : field == Field::OpMin ? page->OpMin
                                       : page->OpMax;
    }
    // Must pair the fields as box() does: UpDown6 with Gain, UpDown7 with OpMin and UpDown8 with
    // OpMax.
    UpDown *arrows(Field field) const
    {
        return field == Field::Gain    ? page->UpDown6
               : field == Field::OpMin ? page->UpDown7
                                       : page->UpDown8;
    }
    // The user types into a box and moves on to a button.
    void enter(TextBox *b, const QString &text)
    {
        b->setFocus(Qt::MouseFocusReason);
        b->selectAll();
        // Deleting first matters for an empty text, where the loop below types nothing and the old
        // value would otherwise stay in the box.
        QTest::keyClick(b, Qt::Key_Delete);
        for (const QChar c : text)
            QTest::keyClick(b, c.toLatin1());
        // Leaving the box is what makes the page check the entry and take or refuse it; until then
        // the typed text is only text.
        page->UpFromTxr2->setFocus(Qt::TabFocusReason);
    }
    void click(UpDown *u, int delta)
    {
        // Only the sign of delta counts: one call is one press of one arrow.
        QTest::mouseClick(delta > 0 ? u->upButton() : u->downButton(), Qt::LeftButton);
    }
    // The state to which read and write must return even when they fail: window unlocked, bar at 0
    // and caption blank. "Write to Tx" is left out because its state depends on whether a value
    // was changed.
    bool idle() const
    {
        return f.tabs()->isEnabled() && f.window().fraPortSelection->isEnabled() &&
               page->UpFromTxr2->isEnabled() && page->ProgressBar3->value() == 0 &&
               page->Frame12->title().isEmpty();
    }
    // True only if all six controls are enabled. A false result means that at least one is
    // disabled, not that all are.
    bool editable() const
    {
        for (QWidget *w : std::initializer_list<QWidget *>{
                 page->Gain, page->OpMin, page->OpMax, page->UpDown6, page->UpDown7, page->UpDown8})
            if (!w->isEnabled())
                return false;
        return true;
    }
};

// The window in calibration mode, where other tabs change the calibration
// too: the simulated multimeter reads the instrument's output on the meter
// port; a high-pressure unit comes unconfigured (its button reads
// "Config.H.P.Ranging" after the first tab's read).
struct CalModeRig
{
    FormRig f;
    // Members are initialised in the order they are declared, so f must stay first: the meter
    // needs its clock, and the two page pointers are looked up in its window.
    SimMeter meter{f.rig.clock};
    QTemporaryDir dir;
    CalibrationPage *page = findControl<CalibrationPage>(f.form.get(), "CalibrationPage");
    FinalSettingsPage *final = qobject_cast<FinalSettingsPage *>(f.tabs()->widget(5));

    explicit CalModeRig(bool highPressure)
        : f([highPressure] {
              FormRigOptions o = FormRigOptions::calibration();
              // The unit is chosen in a hook inside the options because f is already built when
              // the constructor's body runs, too late to change what the window meets as it loads.
              o.beforeLoad = [highPressure](TestRig &r) {
                  if (!highPressure)
                      return;
                  r.instrument.loadVariant(QStringLiteral("E740B03"),
                                           SimInstrument::Setup::Unconfigured);
                  // The long table writes are echoed as they are heard.
                  r.instrument.setEchoAsHeard(true);
              };
              return o;
          }())
    {
        f.rig.MSComm2.setDevice(&meter);
        // The source refers to this object, so the meter follows the instrument's output as it is
        // at each reading. This is also why the rig cannot be copied: a copy's meter would read
        // the first rig's instrument.
        meter.setSource([this] { return f.rig.instrument.analogueOutput(); });
        final->backupStore().setFolder(dir.path());
        QApplication::setActiveWindow(f.form.get());
    }
    // The meter is destroyed before f, because it is declared after it. Taking it off the port
    // first keeps the port from holding a pointer to a dead device.
    ~CalModeRig() { f.rig.MSComm2.setDevice(nullptr); }
    CalModeRig(const CalModeRig &) = delete;
    CalModeRig &operator=(const CalModeRig &) = delete;

    SimInstrument &sim() { return f.rig.instrument; }
    bool clickTab(int index) { return f.clickTab(index); }
    // A failed QVERIFY leaves only this helper, so a caller that needs the values has to check for
    // them itself.
    void readCalibration()
    {
        QVERIFY(clickTab(4));
        QTest::mouseClick(page->UpFromTxr2, Qt::LeftButton);
        QVERIFY(page->Gain->isEnabled());
    }
};

// Finds the window among the application's top-level widgets, since the page opens it itself and
// hands out no pointer. The result is null while none exists.
frmHPSet *hpWindow()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *set = qobject_cast<frmHPSet *>(w))
            return set;
    return nullptr;
}

// A device that answers every line from a table (the echo first), "OK" to
// anything the table does not name.
struct TableDevice : ScriptedDevice
{
    // Keyed by the whole command line without its ending. It is looked up when the command
    // arrives, so a test may fill it at any time before that.
    QHash<QByteArray, QByteArray> replies;
    TableDevice()
    {
        answer = [this](const QByteArray &line) {
            return Answer(echoThen(line, replies.value(line, "OK") + '\r'));
        };
    }
};

} // namespace

class TestCalibrationPage : public QObject
{
    Q_OBJECT
private slots:
    void controlsAndNames();
    void readShowsTheInstrumentValues_data();
    void readShowsTheInstrumentValues();
    void readGatesAndProgress();
    void readFailing_data();
    void readFailing();
    void readReplyWithoutANumber();
    void arrows_data();
    void arrows();
    void typedValues_data();
    void typedValues();
    void writeSequence();
    void writeSendsTheValidatedNumbers_data();
    void writeSendsTheValidatedNumbers();
    void writeRefused_data();
    void writeRefused();
    void writeWithTheInstrumentLost();
    void outputTests_data();
    void outputTests();
    void outputTestWithoutTestFunctions();
    void outputTestRefused();
    void commandsThatChangeTheCalibration_data();
    void commandsThatChangeTheCalibration();
    void focusChangeArmsNothing_data();
    void focusChangeArmsNothing();
    void staleAfterAnotherOperation_data();
    void staleAfterAnotherOperation();
    void staleReadFailingPartWay();
};

void TestCalibrationPage::controlsAndNames()
{
    Rig r;
    CalibrationPage *p = r.page;
    QCOMPARE(r.f.tabs()->indexOf(p), 4);
    // Every name the main window looks up on this tab (load, resets) and
    // the progress bar the page moves on the "Load and Save" tab.
    for (const char *name : {"UpToTxr2", "UpDown6", "UpDown7", "UpDown8", "Gain", "OpMin", "OpMax",
                             "UpFromTxr2", "ProgressBar3", "Frame12"}) {
        // The search starts at the window, as the main window's own does. If another tab had a
        // control of the same name and it were found first, the ancestor check would fail.
        QWidget *w = findControl<QWidget>(&r.f.window(), name);
        QVERIFY2(w, name);
        QVERIFY2(p->isAncestorOf(w), name);
    }
    QVERIFY(findControl<QProgressBar>(&r.f.window(), "ProgressBar4"));
    for (const char *name :
         {"Frame1_4", "Label21", "Label3", "DACMinimum", "DACMid", "DACMaximum", "StopDACTest"})
        QVERIFY2(findControl<QWidget>(p, name), name);

    QCOMPARE(p->Label21->text(), QStringLiteral("WARNING"));
    QCOMPARE(p->Label3->text(), QStringLiteral("Using this function will permanently alter the "
                                               "calibration of the attached instrument."));
    QCOMPARE(p->lblGain->text(), QStringLiteral("Gain  factor %"));
    QCOMPARE(p->lblOpMin->text(), QStringLiteral("Min. O/P level"));
    QCOMPARE(p->lblOpMax->text(), QStringLiteral("Max. O/P level"));
    QCOMPARE(p->UpFromTxr2->text(), QStringLiteral("Read from Tx"));
    QCOMPARE(p->UpToTxr2->text(), QStringLiteral("Write to Tx"));
    QCOMPARE(p->DACMinimum->text(), QStringLiteral("Minimum"));
    QCOMPARE(p->DACMid->text(), QStringLiteral("Mid"));
    QCOMPARE(p->DACMaximum->text(), QStringLiteral("Maximum"));
    QCOMPARE(p->StopDACTest->text(), QStringLiteral("Stop"));
    // The limits are whole per cent, but an arrow click moves the gain by 0.01 %, as the arrow
    // tests show. The control's range is therefore not its step.
    QCOMPARE(p->UpDown6->minimum(), 95);
    QCOMPARE(p->UpDown6->maximum(), 105);
    QCOMPARE(p->UpDown7->minimum(), 0);
    QCOMPARE(p->UpDown7->maximum(), 1000);
    QCOMPARE(p->UpDown8->minimum(), 3000);
    QCOMPARE(p->UpDown8->maximum(), 4094);

    // As the window opens.
    QCOMPARE(p->Gain->text(), QStringLiteral("100"));
    QCOMPARE(p->OpMin->text(), QStringLiteral("0"));
    QCOMPARE(p->OpMax->text(), QStringLiteral("4000"));
    QVERIFY(!r.editable());
    // Writing stays locked until a value has been changed after a complete read, so the opening
    // texts 100, 0 and 4000 can never reach an instrument.
    QVERIFY(!p->UpToTxr2->isEnabled());
    QVERIFY(p->UpFromTxr2->isEnabled());
    QVERIFY(r.wire().isEmpty());
}

// The gain is held in hundredths of a per cent and shown without trailing zeros: 10001 gives
// 100.01, 9950 gives 99.5 and 10000 gives 100. The other rows put the minimum and the maximum at
// both ends of their ranges.
void TestCalibrationPage::readShowsTheInstrumentValues_data()
{
    QTest::addColumn<int>("gain");
    QTest::addColumn<int>("minimum");
    QTest::addColumn<int>("maximum");
    QTest::addColumn<QString>("gainText");
    QTest::newRow("factory") << 10000 << 562 << 3610 << "100";
    QTest::newRow("99.5 %") << 9950 << 0 << 4094 << "99.5";
    QTest::newRow("100.01 %") << 10001 << 1000 << 3000 << "100.01";
}

void TestCalibrationPage::readShowsTheInstrumentValues()
{
    QFETCH(int, gain);
    QFETCH(int, minimum);
    QFETCH(int, maximum);
    QFETCH(QString, gainText);
    Rig r;
    r.sim().setParam(30, gain);
    r.sim().setParam(26, minimum);
    r.sim().setParam(27, maximum);
    r.read();
    // Parameter 30 is the gain, 26 the minimum and 27 the maximum. The order of reading matters to
    // the failure tests, which count how many replies arrive before the link breaks.
    QCOMPARE(r.wire(), QStringList({"!VE 30", "!VE 26", "!VE 27"}));
    QCOMPARE(r.page->Gain->text(), gainText);
    QCOMPARE(r.page->OpMin->text(), QString::number(minimum));
    QCOMPARE(r.page->OpMax->text(), QString::number(maximum));
    QVERIFY(r.editable());
    // A read alone leaves nothing to write, so the button waits for an edit.
    QVERIFY(!r.page->UpToTxr2->isEnabled());
    QVERIFY(r.idle());
    QVERIFY(r.messages().isEmpty());
}

void TestCalibrationPage::readGatesAndProgress()
{
    Rig r;
    // These start with the opposite of what is expected, so a look that never takes place cannot
    // pass for a correct result.
    bool seen = false, tabStrip = true, button = true;
    QString caption;
    QList<int> bar3, bar4;
    QProgressBar *report = findControl<QProgressBar>(&r.f.window(), "ProgressBar4");
    QObject::connect(r.page->ProgressBar3, &QProgressBar::valueChanged, [&](int v) { bar3 << v; });
    QObject::connect(report, &QProgressBar::valueChanged, [&](int v) { bar4 << v; });
    ProgressWatch watch3(r.page->ProgressBar3, r.f.rig.MSComm1);
    ProgressWatch watch4(report, r.f.rig.MSComm1);
    // The read blocks inside the click, so its middle can only be observed from a callback on the
    // virtual clock. At 20 ms the first command is still under way.
    r.f.at(r.f.rig.clock.now() + Clock::ms(20), [&] {
        seen = true;
        tabStrip = r.f.tabs()->isEnabled();
        button = r.page->UpFromTxr2->isEnabled();
        caption = r.page->Frame12->title();
    });
    r.read();
    QVERIFY(seen);
    QVERIFY(!tabStrip);
    QVERIFY(!button);
    QCOMPARE(caption, QStringLiteral("Upload Progress"));
    QCOMPARE(bar3, QList<int>({33, 66, 99, 0}));
    // The report's bar moves along and stays for the report to reset.
    QCOMPARE(bar4, QList<int>({33, 66, 99}));
    // Each step but the last waits for the next command to be out.
    QCOMPARE(watch3.takenAfterARead(), QList<int>{99});
    QCOMPARE(watch4.takenAfterARead(), QList<int>{99});
    QCOMPARE(report->maximum(), 100);
    QVERIFY(r.idle());
}

void TestCalibrationPage::readFailing_data()
{
    QTest::addColumn<int>("answered");
    QTest::addColumn<QStringList>("texts");
    QTest::newRow("at !VE 30") << 0 << QStringList({"100", "0", "4000"});
    QTest::newRow("at !VE 26") << 1 << QStringList({"99.5", "0", "4000"});
    QTest::newRow("at !VE 27") << 2 << QStringList({"99.5", "562", "4000"});
}

void TestCalibrationPage::readFailing()
{
    QFETCH(int, answered);
    QFETCH(QStringList, texts);
    Rig r;
    r.sim().setParam(30, 9950);
    // The instrument goes silent after that many replies, which moves the failure from one command
    // to the next, row by row.
    r.sim().stopAfter(answered);
    r.read();
    // The later values are not asked for (a silent instrument records
    // nothing); the boxes show what was held.
    QCOMPARE(r.wire(), QStringList({"!VE 30", "!VE 26", "!VE 27"}).mid(0, answered));
    QCOMPARE(r.messages(), QStringList({kLost}));
    QCOMPARE(r.page->Gain->text(), texts[0]);
    QCOMPARE(r.page->OpMin->text(), texts[1]);
    QCOMPARE(r.page->OpMax->text(), texts[2]);
    // Values not all read from this instrument cannot be written to it.
    QVERIFY(!r.editable());
    QVERIFY(!r.page->UpToTxr2->isEnabled());
    QVERIFY(r.idle());
}

void TestCalibrationPage::readReplyWithoutANumber()
{
    // The first read leaves 562 in the minimum box, so the test can tell a kept value from one
    // replaced by 0.
    Rig r;
    r.readFirst();
    TableDevice dev;
    dev.replies["!VE 30"] = " 10001";
    dev.replies["!VE 26"] = "Error";
    r.f.rig.MSComm1.setDevice(&dev);
    r.read();
    // The answer without a number ends the read: "!VE 27" is not sent, although the gain before it
    // has already been taken.
    QCOMPARE(dev.lines, QList<QByteArray>({"!VE 30", "!VE 26"}));
    QCOMPARE(r.messages().size(), 1);
    QVERIFY(r.messages().front().contains(QLatin1String("!VE 26")));
    // Not taken as 0.
    QCOMPARE(r.page->Gain->text(), QStringLiteral("100.01"));
    QCOMPARE(r.page->OpMin->text(), QStringLiteral("562"));
    QVERIFY(!r.editable());
    QVERIFY(r.idle());
    // dev is declared after r and so destroyed before it; the port gets the simulator back while
    // both still exist.
    r.f.rig.MSComm1.setDevice(&r.sim());
}

// One click changes the stored number by 1, which for the gain is 0.01 %. The rows sit at the
// limits: 10499 may still step up to 10500, shown as 105, while a click at 10500 does nothing.
void TestCalibrationPage::arrows_data()
{
    QTest::addColumn<int>("field");
    QTest::addColumn<int>("stored");
    QTest::addColumn<int>("delta");
    QTest::addColumn<QString>("shown"); // empty: nothing happens
    const int gain = int(Field::Gain), opMin = int(Field::OpMin), opMax = int(Field::OpMax);
    QTest::newRow("gain 100 up") << gain << 10000 << 1 << "100.01";
    QTest::newRow("gain 100 down") << gain << 10000 << -1 << "99.99";
    QTest::newRow("gain 105 up") << gain << 10500 << 1 << "";
    QTest::newRow("gain 104.99 up") << gain << 10499 << 1 << "105";
    QTest::newRow("gain 95 down") << gain << 9500 << -1 << "";
    QTest::newRow("minimum 0 down") << opMin << 0 << -1 << "";
    QTest::newRow("minimum 999 up") << opMin << 999 << 1 << "1000";
    QTest::newRow("minimum 1000 up") << opMin << 1000 << 1 << "";
    QTest::newRow("maximum 4093 up") << opMax << 4093 << 1 << "4094";
    QTest::newRow("maximum 4094 up") << opMax << 4094 << 1 << "";
    QTest::newRow("maximum 3000 down") << opMax << 3000 << -1 << "";
}

void TestCalibrationPage::arrows()
{
    QFETCH(int, field);
    QFETCH(int, stored);
    QFETCH(int, delta);
    QFETCH(QString, shown);
    const Field fld = Field(field);
    const int param = fld == Field::Gain ? 30 : fld == Field::OpMin ? 26 : 27;
    Rig r;
    r.sim().setParam(param, stored);
    r.readFirst();
    const QString before = r.box(fld)->text();
    r.click(r.arrows(fld), delta);
    // At a limit the click must not count as an edit: text, held value and the locked write button
    // all stay as they were.
    if (shown.isEmpty()) {
        QCOMPARE(r.box(fld)->text(), before);
        QVERIFY(!r.page->UpToTxr2->isEnabled());
        QCOMPARE(r.page->values().of(fld), stored);
    } else {
        QCOMPARE(r.box(fld)->text(), shown);
        QVERIFY(r.page->UpToTxr2->isEnabled());
        QCOMPARE(r.page->values().of(fld), stored + delta);
    }
    // Stepping changes only the value held in the page. Nothing goes to the instrument before
    // "Write to Tx".
    QVERIFY(r.wire().isEmpty());
    QVERIFY(r.messages().isEmpty());
}

// A refused entry leaves the value that was read: 10000, 562 or 3610. Both ends of a range are
// accepted, and so is a decimal comma. Text that is only partly a number, such as "12x" or "100
// 200", is refused as a whole instead of being read up to the first odd character.
void TestCalibrationPage::typedValues_data()
{
    QTest::addColumn<int>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message"); // empty: accepted
    QTest::addColumn<int>("stored");
    const int gain = int(Field::Gain), opMin = int(Field::OpMin), opMax = int(Field::OpMax);
    const QString gainMsg = QStringLiteral("Value must be between 95% to 105%");
    const QString minMsg = QStringLiteral("Value must be between 0 and 1000");
    const QString maxMsg = QStringLiteral("Value must be between 3000 and 4090");
    QTest::newRow("gain 94.9") << gain << "94.9" << gainMsg << 10000;
    QTest::newRow("gain 105.01") << gain << "105.01" << gainMsg << 10000;
    QTest::newRow("gain 95") << gain << "95"
                             << "" << 9500;
    QTest::newRow("gain 99,5") << gain << "99,5"
                               << "" << 9950;
    QTest::newRow("gain not a number") << gain << "abc" << gainMsg << 10000;
    QTest::newRow("gain empty") << gain << "" << gainMsg << 10000;
    QTest::newRow("minimum 1000") << opMin << "1000"
                                  << "" << 1000;
    QTest::newRow("minimum -1") << opMin << "-1" << minMsg << 562;
    QTest::newRow("minimum 1001") << opMin << "1001" << minMsg << 562;
    QTest::newRow("minimum not a number") << opMin << "12x" << minMsg << 562;
    QTest::newRow("minimum with a blank") << opMin << "100 200" << minMsg << 562;
    QTest::newRow("maximum 4094") << opMax << "4094"
                                  << "" << 4094;
    QTest::newRow("maximum 4095") << opMax << "4095" << maxMsg << 3610;
    QTest::newRow("maximum 2999") << opMax << "2999" << maxMsg << 3610;
    QTest::newRow("maximum not a number") << opMax << "max" << maxMsg << 3610;
}

void TestCalibrationPage::typedValues()
{
    QFETCH(int, field);
    QFETCH(QString, typed);
    QFETCH(QString, message);
    QFETCH(int, stored);
    const Field fld = Field(field);
    Rig r;
    r.readFirst();
    const QString before = r.box(fld)->text();
    r.enter(r.box(fld), typed);
    QCOMPARE(r.page->values().of(fld), stored);
    // An accepted entry keeps the user's own spelling, so "99,5" stays in the box while 9950 is
    // held. A refused one brings back the earlier text and leaves the write button locked.
    if (message.isEmpty()) {
        QVERIFY(r.messages().isEmpty());
        QVERIFY(r.page->UpToTxr2->isEnabled());
        QCOMPARE(r.box(fld)->text(), typed);
    } else {
        QCOMPARE(r.messages(), QStringList({message}));
        QCOMPARE(r.box(fld)->text(), before);
        QVERIFY(!r.page->UpToTxr2->isEnabled());
    }
    QVERIFY(r.wire().isEmpty());
}

void TestCalibrationPage::writeSequence()
{
    Rig r;
    r.readFirst();
    // Gives the write something to do: without an edit its button is disabled. The gain goes from
    // 10000 to 10001.
    r.click(r.page->UpDown6, +1);
    bool seen = false, portStrip = true, tabStrip = true;
    QString caption;
    r.f.at(r.f.rig.clock.now() + Clock::ms(20), [&] {
        seen = true;
        portStrip = r.f.window().fraPortSelection->isEnabled();
        tabStrip = r.f.tabs()->isEnabled();
        caption = r.page->Frame12->title();
    });
    ProgressWatch watch(r.page->ProgressBar3, r.f.rig.MSComm1);
    r.write();
    QVERIFY(seen);
    QVERIFY(!portStrip);
    QVERIFY(!tabStrip);
    QCOMPARE(caption, QStringLiteral("Download Progress"));
    // The three values go out before "!SC", so the store covers them all. The read after it shows
    // what the instrument really holds, not what was sent.
    QCOMPARE(r.wire(), QStringList({"!SE 26 562", "!SE 27 3610", "!SE 30 10001", "!SC", "!VE 30",
                                    "!VE 26", "!VE 27"}));
    // The store's own pause and the 0.7 s after it come before the read.
    const QList<SimInstrument::Received> &got = r.sim().received();
    // Entry 3 is "!SC" and entry 4 the first read command. 1100 ms is the 700 ms wait plus 400 ms
    // for the store.
    QVERIFY(got[4].at - got[3].at >= Clock::ms(1100));
    QCOMPARE(r.sim().param(30), 10001);
    // The store renews the checksum over the changed parameters; without it the instrument would
    // hold a new gain under an old sum.
    QVERIFY(r.sim().calibrationChecksumValid());
    // The write's steps and the read's after it move the bar once the next
    // command is out, each but the read's last.
    QCOMPARE(watch.values, QList<int>({33, 66, 99, 0, 33, 66, 99, 0}));
    QCOMPARE(watch.takenAfterARead(), QList<int>{99});
    QCOMPARE(r.page->Gain->text(), QStringLiteral("100.01"));
    QVERIFY(!r.page->UpToTxr2->isEnabled());
    QVERIFY(r.editable());
    QVERIFY(r.idle());
    QVERIFY(r.messages().isEmpty());
}

// The number is sent, not the text, so "0100" goes out as 100. Halves round to the even neighbour:
// 99.555 % is 9955.5 hundredths and 99.565 % is 9956.5, and both become 9956. Likewise 12.5 gives
// 12 and 13.5 gives 14.
void TestCalibrationPage::writeSendsTheValidatedNumbers_data()
{
    QTest::addColumn<int>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("command");
    const int gain = int(Field::Gain), opMin = int(Field::OpMin), opMax = int(Field::OpMax);
    QTest::newRow("gain 99.5") << gain << "99.5"
                               << "!SE 30 9950";
    QTest::newRow("gain 99.555") << gain << "99.555"
                                 << "!SE 30 9956";
    QTest::newRow("gain 99.565") << gain << "99.565"
                                 << "!SE 30 9956";
    QTest::newRow("minimum 12.5") << opMin << "12.5"
                                  << "!SE 26 12";
    QTest::newRow("minimum 13.5") << opMin << "13.5"
                                  << "!SE 26 14";
    QTest::newRow("minimum 0100") << opMin << "0100"
                                  << "!SE 26 100";
    QTest::newRow("maximum 4094") << opMax << "4094"
                                  << "!SE 27 4094";
    QTest::newRow("maximum 3500,4") << opMax << "3500,4"
                                    << "!SE 27 3500";
}

void TestCalibrationPage::writeSendsTheValidatedNumbers()
{
    QFETCH(int, field);
    QFETCH(QString, typed);
    QFETCH(QString, command);
    Rig r;
    r.readFirst();
    r.enter(r.box(Field(field)), typed);
    r.write();
    QVERIFY(r.messages().isEmpty());
    QVERIFY(r.wire().contains(command));
    // All three values are written even though only one was edited, ahead of the store in fourth
    // place.
    QCOMPARE(r.wire().mid(0, 4).filter(QLatin1String("!SE")).size(), 3);
}

// A refused write skips the values after it, but the store and the read still follow. The gain is
// the last of the three writes, so refusing it leaves the sequence complete, as does refusing the
// store.
void TestCalibrationPage::writeRefused_data()
{
    QTest::addColumn<QByteArray>("refused");
    QTest::addColumn<QStringList>("sent");
    const QStringList all{"!SE 26 562", "!SE 27 3610", "!SE 30 10050", "!SC",
                          "!VE 30",     "!VE 26",      "!VE 27"};
    QTest::newRow("minimum") << QByteArray("!SE 26 562")
                             << QStringList({"!SE 26 562", "!SC", "!VE 30", "!VE 26", "!VE 27"});
    QTest::newRow("gain") << QByteArray("!SE 30 10050") << all;
    QTest::newRow("store") << QByteArray("!SC") << all;
}

void TestCalibrationPage::writeRefused()
{
    QFETCH(QByteArray, refused);
    QFETCH(QStringList, sent);
    Rig r;
    r.readFirst();
    // The edit unlocks the button and makes the gain command "!SE 30 10050", which one row refuses
    // by that exact text.
    r.enter(r.page->Gain, QStringLiteral("100.5"));
    TableDevice dev;
    dev.replies["!VE 30"] = " 10000";
    dev.replies["!VE 26"] = " 00562";
    dev.replies["!VE 27"] = " 03610";
    dev.replies[refused] = "Error";
    r.f.rig.MSComm1.setDevice(&dev);
    r.write();
    QStringList heard;
    for (const QByteArray &l : std::as_const(dev.lines))
        heard << QString::fromLatin1(l);
    QCOMPARE(heard, sent);
    // Told, never passed over as done.
    QCOMPARE(r.messages(), QStringList({GainLevels::refusedText(QString::fromLatin1(refused))}));
    // The read after the refusal succeeded, so the boxes show the instrument's values again and no
    // edit is pending.
    QVERIFY(!r.page->UpToTxr2->isEnabled());
    QVERIFY(r.idle());
    r.f.rig.MSComm1.setDevice(&r.sim());
}

void TestCalibrationPage::writeWithTheInstrumentLost()
{
    Rig r;
    r.readFirst();
    // Raises the minimum from 562 to 563, which is the one value that gets through before the link
    // breaks.
    r.click(r.page->UpDown7, +1);
    r.sim().stopAfter(1);
    r.write();
    // The first write went; the second was lost, so the gain is not sent.
    // The store and the read-back are tried all the same, each told (the
    // silent instrument records nothing more).
    QCOMPARE(r.wire(), QStringList({"!SE 26 563"}));
    // One message each for the second write, the store and the first read command. The read stops
    // at its first failure, so the other two reads add none.
    QCOMPARE(r.messages(), QStringList({kLost, kLost, kLost}));
    QVERIFY(!r.page->UpToTxr2->isEnabled());
    QVERIFY(!r.editable());
    QVERIFY(r.idle());
    // The tab's own write and store are no change made elsewhere: the boxes
    // show the values held, as after any failed read.
    QCOMPARE(r.page->Gain->text(), QStringLiteral("100"));
    QCOMPARE(r.page->OpMin->text(), QStringLiteral("563"));
    QCOMPARE(r.page->OpMax->text(), QStringLiteral("3610"));
}

void TestCalibrationPage::outputTests_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("level");
    QTest::newRow("Minimum") << "DACMinimum"
                             << "!T1" << 1;
    QTest::newRow("Mid") << "DACMid"
                         << "!T2" << 2;
    QTest::newRow("Maximum") << "DACMaximum"
                             << "!T3" << 3;
    QTest::newRow("Stop") << "StopDACTest"
                          << "!T0" << 0;
}

// Each button first asks for the unit's identity with "!I" and sends its test command only if that
// unit has test levels.
void TestCalibrationPage::outputTests()
{
    QFETCH(QString, button);
    QFETCH(QString, command);
    QFETCH(int, level);
    Rig r;
    auto *b = findControl<QPushButton>(r.page, button.toLatin1().constData());
    QVERIFY(b);
    // The output is at level 0 to begin with, so Stop would pass without doing anything. Starting
    // from Maximum gives it a level to leave.
    if (level == 0) {
        QTest::mouseClick(r.page->DACMaximum, Qt::LeftButton);
        r.clear();
    }
    bool tabStrip = true;
    r.f.at(r.f.rig.clock.now() + Clock::ms(20), [&] { tabStrip = r.f.tabs()->isEnabled(); });
    QTest::mouseClick(b, Qt::LeftButton);
    QCOMPARE(r.wire(), QStringList({"!I", command}));
    QCOMPARE(r.sim().testLevel(), level);
    QVERIFY(!tabStrip);
    QVERIFY(r.f.tabs()->isEnabled());
    QVERIFY(r.messages().isEmpty());
    QVERIFY(b->isEnabled());
}

void TestCalibrationPage::outputTestWithoutTestFunctions()
{
    // This unit's identity is enough to decide: no "!T" command goes out, and the user is told
    // instead.
    Rig r(QStringLiteral("E741S01"));
    QTest::mouseClick(r.page->DACMid, Qt::LeftButton);
    QCOMPARE(r.wire(), QStringList({"!I"}));
    QCOMPARE(r.messages(), QStringList({"Function not available in this instrument"}));
    QCOMPARE(r.sim().testLevel(), 0);
    QVERIFY(r.f.tabs()->isEnabled());
}

void TestCalibrationPage::outputTestRefused()
{
    Rig r;
    TableDevice dev;
    // The identity has to be that of a unit with test levels; otherwise the page would stop before
    // "!T3" and the refusal could not be seen.
    dev.replies["!I"] = "E740A03";
    dev.replies["!T3"] = "Error";
    r.f.rig.MSComm1.setDevice(&dev);
    QTest::mouseClick(r.page->DACMaximum, Qt::LeftButton);
    QCOMPARE(dev.lines, QList<QByteArray>({"!I", "!T3"}));
    QCOMPARE(r.messages(), QStringList({GainLevels::refusedText(QStringLiteral("!T3"))}));
    QVERIFY(r.f.tabs()->isEnabled());
    r.f.rig.MSComm1.setDevice(&r.sim());
}

// The calibration block runs from parameter 26 to 62; 63, the checksum, does not count. A command
// with several values fills consecutive parameters, so "!SE 25 7 8" starts outside the block and
// reaches 26. A four-digit number may be followed at once by a minus sign, and extra blanks make
// no difference.
void TestCalibrationPage::commandsThatChangeTheCalibration_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("changes");
    QTest::newRow("store") << "!SC" << true;
    QTest::newRow("user store") << "!SU" << false;
    QTest::newRow("four-digit zero count") << "!SE 0026 571" << true;
    QTest::newRow("four-digit, negative") << "!SE 0026-120" << true;
    QTest::newRow("tweak's spacing") << "!SE 30  9960 " << true;
    QTest::newRow("last calibration parameter") << "!SE 62 0" << true;
    QTest::newRow("checksum") << "!SE 63 0" << false;
    QTest::newRow("user parameter") << "!SE 25 7" << false;
    QTest::newRow("values reaching into the block") << "!SE 25 7 8" << true;
    QTest::newRow("high-pressure range") << "!SE 40 8211 256" << true;
    QTest::newRow("unit ID") << "!SE 18 4660" << false;
    QTest::newRow("four-digit user setting") << "!SE 0005 10000" << false;
    QTest::newRow("read") << "!VE 26" << false;
    QTest::newRow("test level") << "!T1" << false;
    QTest::newRow("zero") << "!Z" << false;
}

void TestCalibrationPage::commandsThatChangeTheCalibration()
{
    QFETCH(QString, command);
    QFETCH(bool, changes);
    QCOMPARE(GainLevels::changesCalibration(command), changes);
}

void TestCalibrationPage::focusChangeArmsNothing_data()
{
    QTest::addColumn<int>("field");
    // Null and empty must be kept apart here: null means no typing at all, while an empty text
    // would mean that the box was cleared.
    QTest::addColumn<QString>("typed"); // null: the box is only passed through
    QTest::newRow("gain") << int(Field::Gain) << QString();
    QTest::newRow("minimum") << int(Field::OpMin) << QString();
    QTest::newRow("maximum") << int(Field::OpMax) << QString();
    // Spelled differently from the 100 in the box but the same number, so it must not count as an
    // edit. The row below does the same with a decimal comma.
    QTest::newRow("gain typed as it was") << int(Field::Gain) << "100.00";
    QTest::newRow("maximum typed as it was") << int(Field::OpMax) << "3610,0";
}

void TestCalibrationPage::focusChangeArmsNothing()
{
    QFETCH(int, field);
    QFETCH(QString, typed);
    Rig r;
    r.readFirst();
    TextBox *box = r.box(Field(field));
    // The box has the focus (the tab gave it, or the user clicked into it),
    // then the user clicks an output test button.
    box->setFocus(Qt::OtherFocusReason);
    QVERIFY(box->hasFocus());
    if (!typed.isNull()) {
        box->selectAll();
        QTest::keyClick(box, Qt::Key_Delete);
        QTest::keyClicks(box, typed);
    }
    // The click takes the focus from the box, and losing it runs the same check as a finished
    // entry. An unchanged value must come through that check without unlocking the write button.
    QTest::mouseClick(r.page->DACMinimum, Qt::LeftButton);
    QVERIFY(!box->hasFocus());
    QVERIFY(!r.page->UpToTxr2->isEnabled());
    // The button is disabled, so this click must have no effect. The comparison below would show
    // the seven commands of a write if it did.
    QTest::mouseClick(r.page->UpToTxr2, Qt::LeftButton);
    QCOMPARE(r.wire(), (QStringList{"!I", "!T1"}));
    QVERIFY(r.messages().isEmpty());
}

void TestCalibrationPage::staleAfterAnotherOperation_data()
{
    // The instrument's gain, minimum and maximum after the operation (it
    // starts at 10000, 562, 3610 in each).
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QList<int>>("after");
    QTest::newRow("Auto Set DAC Output") << "dac" << QList<int>{10000, 571, 3621};
    QTest::newRow("TWEAK GAIN") << "tweak" << QList<int>{9970, 562, 3610};
    // The three values are the same before and after, yet the boxes must still go blank: the range
    // is written into the calibration block, and that alone makes the old read stale.
    QTest::newRow("high-pressure configuration") << "hp" << QList<int>{10000, 562, 3610};
    QTest::newRow("load with calibration data") << "load" << QList<int>{9950, 571, 3621};
}

// Reads the tab, changes the calibration from another tab, and then tries to write the old values
// back. Were they still there, "Write to Tx" would undo the other operation without the user
// noticing.
void TestCalibrationPage::staleAfterAnotherOperation()
{
    QFETCH(QString, operation);
    QFETCH(QList<int>, after);
    CalModeRig c(operation == QLatin1String("hp"));
    SimInstrument &sim = c.sim();
    QCOMPARE(QList<int>({sim.param(30), sim.param(26), sim.param(27)}),
             QList<int>({10000, 562, 3610}));
    const QString file = c.dir.filePath(QStringLiteral("unit.txt"));
    // The file is made by the program itself: the instrument is given the other calibration and
    // saved to disk, then put back to the starting values so that the later load has something to
    // change.
    if (operation == QLatin1String("load")) {
        // A data file of this unit with another calibration.
        sim.setParam(30, after[0]);
        sim.setParam(26, after[1]);
        sim.setParam(27, after[2]);
        sim.storeChecksums();
        QVERIFY(c.clickTab(3));
        // The answer is queued before the click because the file is asked for while the click is
        // being handled.
        c.f.rig.prompts.answerFiles({file});
        QTest::mouseClick(c.f.window().loadSaveTab()->cmdDownLoad, Qt::LeftButton);
        QVERIFY(QFileInfo::exists(file));
        sim.setParam(30, 10000);
        sim.setParam(26, 562);
        sim.setParam(27, 3610);
        sim.storeChecksums();
    }
    // The first tab has to be read beforehand, since only then does the button on the "Final
    // Settings" page offer the configuration.
    if (operation == QLatin1String("hp")) {
        QVERIFY(c.clickTab(0));
        QTest::mouseClick(findControl<QPushButton>(&c.f.window(), "UpFromTxr"), Qt::LeftButton);
    }
    c.readCalibration();
    // Shows that the boxes did hold the old calibration, without which finding them blank later
    // would prove nothing.
    QCOMPARE(c.page->OpMin->text(), QStringLiteral("562"));
    c.f.rig.prompts.clear();

    if (operation == QLatin1String("dac")) {
        QVERIFY(c.clickTab(5));
        QVERIFY(FormRig::choose(c.final->SupplyType, c.final->SupplyType->itemText(0)));
        // Supply, range and square-root choice must be made before the set button can be used.
        c.final->SqRootOptionX->click();
        c.final->SetDacButton->click();
        QCOMPARE(c.final->AutoStatus->text(), QStringLiteral("SUCCESS!!"));
    } else if (operation == QLatin1String("tweak")) {
        QVERIFY(c.clickTab(5));
        findControl<QLineEdit>(c.final->CalFrame, "PosGainAdj")->setText(QStringLiteral("0.4"));
        findControl<QLineEdit>(c.final->CalFrame, "NegGainAdj")->setText(QStringLiteral("0.2"));
        findControl<QPushButton>(c.final->CalFrame, "btnTweak")->click();
    } else if (operation == QLatin1String("hp")) {
        QVERIFY(c.clickTab(5));
        QCOMPARE(c.final->btnLinCorrect->text(), HighPressure::ConfigCaption);
        // Queued before the click further down, because that click does not return until the
        // configuration is finished. The callback fills in the window and confirms it while the
        // page waits.
        c.f.at(c.f.rig.clock.now() + Clock::ms(1000), [&] {
            frmHPSet *w = hpWindow();
            QVERIFY(w);
            w->HPOption[2]->click();
            QTest::keyClicks(w->txtUIDentry, QStringLiteral("00001234"));
            w->cmdOK->click();
        });
        c.final->btnLinCorrect->click();
        QCOMPARE(c.final->btnLinCorrect->text(), QStringLiteral("Correct Linearity"));
    } else {
        QVERIFY(c.clickTab(3));
        c.f.window().loadSaveTab()->chkCalDataWrite->setChecked(true);
        c.f.rig.prompts.answerFiles({file});
        QTest::mouseClick(c.f.window().loadSaveTab()->cmdFileLoad, Qt::LeftButton);
    }
    // Confirms that the operation itself worked, so that a blank tab below is not the mark of one
    // that failed.
    QCOMPARE(QList<int>({sim.param(30), sim.param(26), sim.param(27)}), after);

    // Back on the "Calibration" tab: nothing of the old read is left to
    // write back. The user clicks an output test level, then "Write to Tx".
    QVERIFY(c.clickTab(4));
    for (TextBox *box : {c.page->Gain, c.page->OpMin, c.page->OpMax}) {
        QVERIFY2(box->text().isEmpty(), qPrintable(box->objectName()));
        QVERIFY(!box->isEnabled());
    }
    QVERIFY(!c.page->UpDown6->isEnabled() && !c.page->UpDown7->isEnabled() &&
            !c.page->UpDown8->isEnabled());
    QVERIFY(!c.page->UpToTxr2->isEnabled());
    sim.clearReceived();
    QTest::mouseClick(c.page->DACMinimum, Qt::LeftButton);
    // The button is locked, so the list below contains only the commands of the two test buttons,
    // and the instrument keeps its new calibration.
    QTest::mouseClick(c.page->UpToTxr2, Qt::LeftButton);
    QTest::mouseClick(c.page->StopDACTest, Qt::LeftButton);
    QCOMPARE(c.f.rig.wire(), (QStringList{"!I", "!T1", "!I", "!T0"}));
    QCOMPARE(QList<int>({sim.param(30), sim.param(26), sim.param(27)}), after);

    // The next read shows the new calibration and unlocks the tab.
    QTest::mouseClick(c.page->UpFromTxr2, Qt::LeftButton);
    // shownText() turns the stored number into the box's form, so 9970 has to appear as 99.7.
    QCOMPARE(c.page->Gain->text(), GainLevels::shownText(Field::Gain, after[0]));
    QCOMPARE(c.page->OpMin->text(), QString::number(after[1]));
    QCOMPARE(c.page->OpMax->text(), QString::number(after[2]));
    QVERIFY(c.page->Gain->isEnabled() && c.page->UpDown8->isEnabled());
    QVERIFY(!c.page->UpToTxr2->isEnabled());
}

// Joins the two cases above: the values are stale and the next read breaks off. Unlike a failed
// read on its own, the boxes not reached must stay blank, since the 562 still held is no longer
// what the instrument has.
void TestCalibrationPage::staleReadFailingPartWay()
{
    Rig r;
    r.readFirst();
    // Another part of the program writes the zero count.
    QVERIFY(r.f.rig.transport.SendNRecieve(QStringLiteral("!SE 26 571")));
    // The command went out through the shared transport and not through the page, and the boxes
    // are blank as soon as it returns.
    QVERIFY(r.page->OpMin->text().isEmpty());
    // A read that brings only the gain: the counts held are the old ones,
    // not the instrument's, and stay blank.
    r.sim().stopAfter(1);
    r.read();
    QCOMPARE(r.page->Gain->text(), QStringLiteral("100"));
    QVERIFY(r.page->OpMin->text().isEmpty());
    QVERIFY(r.page->OpMax->text().isEmpty());
    QVERIFY(!r.editable());
    QVERIFY(!r.page->UpToTxr2->isEnabled());
    // A complete read brings them.
    r.sim().stopAfter(-1);
    r.read();
    QCOMPARE(r.page->OpMin->text(), QStringLiteral("571"));
    QVERIFY(r.editable());
}

// Creates a full QApplication, which the real window, its focus handling and the mouse clicks
// need.
QTEST_MAIN(TestCalibrationPage)
#include "tst_calibrationpage.moc"
