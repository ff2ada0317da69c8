// The high-pressure range configuration: "High Pressure Range Selection"
// opened by btnLinCorrect while it reads "Config.H.P.Ranging", its entry
// check, and the run's exact wire on the simulated unconfigured
// high-pressure instrument, on the virtual clock.
#include "calibration/frmhpset.h"
#include "calibration/hpconfig.h"

#include "formrig.h"
#include "progresswatch.h"
#include "scripteddevice.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>

namespace {

// Compared whole with the prompt text in failedUnitIdWriteStopsTheRun, so the space before the
// line break counts too.
const QString kWarning =
    QStringLiteral("There was a problem communicating to the 740 Series device. \n"
                   "Please Check transmitter and cabling, then try again");

// Searches the application's top-level widgets, hidden ones included, and returns the first
// frmHPSet, or nullptr when none exists. The tests count on finding the window after a run has
// hidden it, to read its final state.
frmHPSet *hpWindow()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *set = qobject_cast<frmHPSet *>(w))
            return set;
    return nullptr;
}

// Calibration mode on an unconfigured high-pressure unit, read once so that
// the button reads "Config.H.P.Ranging", on the "Final Settings" tab.
struct HPRig
{
    // The lambda builds the options in place, so the variant, its unconfigured setup and the echo
    // mode are all handed over when the rig is constructed. This member must stay above `page`,
    // whose initializer uses it.
    FormRig f{[] {
        FormRigOptions o = FormRigOptions::calibration();
        o.beforeLoad = [](TestRig &r) {
            r.instrument.loadVariant(QStringLiteral("E740B03"), SimInstrument::Setup::Unconfigured);
            // At 2400 baud the 67 characters of "!SE 43 .." take 280 ms: a
            // unit must echo them as it hears them for the echo to end
            // within the transport's 500 ms.
            r.instrument.setEchoAsHeard(true);
        };
        return o;
    }()};
    // The cast gives null when tab 5 holds another kind of page; ready() tests for that before
    // anything uses the pointer.
    FinalSettingsPage *page = qobject_cast<FinalSettingsPage *>(f.tabs()->widget(5));

    // Must succeed before run(): it reads the instrument, opens tab 5 and reports whether the
    // button carries the configuration caption. Any false means the starting state was not
    // reached, and the tests stop there.
    bool ready()
    {
        auto *read = findControl<QPushButton>(&f.window(), "UpFromTxr");
        if (!read || !page)
            return false;
        QTest::mouseClick(read, Qt::LeftButton);
        if (!f.clickTab(5))
            return false;
        // Drops the traffic and prompts of the initial read, so that index 0 of the wire is the
        // first command of the run itself and an empty wire means that nothing was sent.
        f.rig.instrument.clearReceived();
        f.rig.prompts.clear();
        return page->btnLinCorrect->text() == HighPressure::ConfigCaption;
    }

    // Clicks the button; `user` acts in the window one second later.
    void run(std::function<void(frmHPSet &)> user)
    {
        // Queued before the click, because the click returns only after the window has been dealt
        // with and the run is over; the tests check results directly after run(). An action queued
        // after the click would come too late.
        f.at(f.rig.clock.now() + Clock::ms(1000), [this, user] {
            frmHPSet *w = hpWindow();
            // A failing QVERIFY leaves only this lambda, so `user` is then not called, while the
            // failure is still recorded against the running test.
            QVERIFY(w && w->isVisible() && w->isEnabled());
            QVERIFY(!f.window().isEnabled());
            user(*w);
        });
        QTest::mouseClick(page->btnLinCorrect, Qt::LeftButton);
    }
};

// On its round button: the option's row is wider than its button and text.
void clickOption(frmHPSet &w, int option)
{
    QRadioButton *b = w.HPOption[size_t(option)];
    // Six pixels from the left edge and half way down lands on the round indicator. Without a
    // position, mouseClick aims at the widget's centre.
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(6, b->height() / 2));
}

void choose(frmHPSet &w, int option, const QString &unitId)
{
    // The range comes first and the digits second; okWaitsForARange covers the other order. An
    // empty unitId types nothing, which leaves the field as it was.
    clickOption(w, option);
    QTest::keyClicks(w.txtUIDentry, unitId);
}

} // namespace

// Qt Test calls the private slots as test functions. A slot ending in _data fills the table for
// its namesake, which then runs once per row.
class TestHPConfig : public QObject
{
    Q_OBJECT
private slots:
    void hexToNumber_data();
    void hexToNumber();
    void entryCheck_data();
    void entryCheck();
    void okWaitsForARange();
    void windowTextsAndReset();
    void configuresSixBar();
    void everyRangeSendsItsCommands_data();
    void everyRangeSendsItsCommands();
    void cancelOrCloseWritesNothing_data();
    void cancelOrCloseWritesNothing();
    void failedUnitIdWriteStopsTheRun_data();
    void failedUnitIdWriteStopsTheRun();
};

void TestHPConfig::hexToNumber_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<qulonglong>("number");
    QTest::addColumn<QString>("high");
    QTest::addColumn<QString>("low");

    // The digits are read as hexadecimal and split into two 16-bit halves, each sent in decimal:
    // 12345678 becomes 0x1234 = 4660 for parameter 17 and 0x5678 = 22136 for parameter 18.
    QTest::newRow("12345678") << "12345678" << 0x12345678ull << "!SE 17 4660"
                              << "!SE 18 22136";
    QTest::newRow("00001234") << "00001234" << 0x1234ull << "!SE 17 0"
                              << "!SE 18 4660";
    QTest::newRow("99999999") << "99999999" << 0x99999999ull << "!SE 17 39321"
                              << "!SE 18 39321";
    // The smallest entry that reaches the high half: the fifth digit from the right is worth
    // 0x10000, which gives 1 and 0.
    QTest::newRow("00010000") << "00010000" << 0x10000ull << "!SE 17 1"
                              << "!SE 18 0";
    QTest::newRow("empty") << "" << 0ull << "!SE 17 0"
                           << "!SE 18 0";
    // A character that is not a decimal digit counts 0 but keeps its place, even the hexadecimal
    // letter a: 1a-2 reads as 1002, and 0x1002 is 4098.
    QTest::newRow("other characters count 0") << "1a-2" << 0x1002ull << "!SE 17 0"
                                              << "!SE 18 4098";
}

void TestHPConfig::hexToNumber()
{
    QFETCH(QString, entry);
    QFETCH(qulonglong, number);
    QFETCH(QString, high);
    QFETCH(QString, low);
    // The cast gives both sides the same type, which QCOMPARE requires.
    QCOMPARE(qulonglong(HighPressure::HexToNumber(entry)), number);
    QCOMPARE(HighPressure::unitIdHighCommand(entry), high);
    QCOMPARE(HighPressure::unitIdLowCommand(entry), low);
}

// Only plain digits enable OK. The check is on the characters, not the value: 1.0 and 1e3 are
// whole numbers and are still refused, while a single 0 passes.
void TestHPConfig::entryCheck_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("enabled");

    QTest::newRow("eight digits") << "12345678" << true;
    QTest::newRow("leading zeros") << "00001234" << true;
    QTest::newRow("largest") << "99999999" << true;
    QTest::newRow("zero") << "0" << true;
    QTest::newRow("fraction") << "12.5" << false;
    QTest::newRow("fraction with a comma") << "12,5" << false;
    QTest::newRow("negative") << "-1" << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("letters") << "12ab" << false;
    QTest::newRow("exponent") << "1e3" << false;
    QTest::newRow("whole number with a point") << "1.0" << false;
    QTest::newRow("blank before") << " 12" << false;
    QTest::newRow("plus sign") << "+12" << false;
}

void TestHPConfig::entryCheck()
{
    QFETCH(QString, typed);
    QFETCH(bool, enabled);
    Utils utils;
    frmHPSet w(utils);
    w.show();
    // A range is chosen in every row, so the typed text alone decides whether OK is enabled.
    choose(w, 1, typed);
    QCOMPARE(w.cmdOK->isEnabled(), enabled);
}

void TestHPConfig::okWaitsForARange()
{
    Utils utils;
    frmHPSet w(utils);
    w.show();
    QTest::keyClicks(w.txtUIDentry, QStringLiteral("123456789"));
    QCOMPARE(w.txtUIDentry->text(), QStringLiteral("12345678")); // at most eight
    QVERIFY(!w.cmdOK->isEnabled());
    // The ID is already valid here, so choosing the range must itself re-evaluate OK, without
    // another keystroke.
    clickOption(w, 4);
    QVERIFY(w.OptClicked);
    QVERIFY(w.cmdOK->isEnabled());
    // Seven digits are still accepted, so the ID need not be full length. The deletion also makes
    // room for the point typed next: with eight characters in the field it would be dropped and
    // the entry would stay valid.
    QTest::keyClick(w.txtUIDentry, Qt::Key_Backspace);
    QVERIFY(w.cmdOK->isEnabled());
    QTest::keyClicks(w.txtUIDentry, QStringLiteral("."));
    QVERIFY(!w.cmdOK->isEnabled());
}

void TestHPConfig::windowTextsAndReset()
{
    Utils utils;
    frmHPSet w(utils);
    w.show();
    QCOMPARE(w.windowTitle(), QStringLiteral("High Pressure Range Selection"));
    QCOMPARE(w.lblLabels[0]->text(), QStringLiteral("Select the instruments High pressure range:"));
    QCOMPARE(w.lblLabels[1]->text(), QStringLiteral("Enter the Units ID number below"));
    const QStringList captions{"1.000  bar", "2.000  bar", "6.000  bar", "8.000  bar",
                               "9.999  bar"};
    for (int i = 0; i < 5; ++i) {
        QCOMPARE(w.HPOption[size_t(i)]->text(), captions.at(i));
        QCOMPARE(w.HPOption[size_t(i)]->objectName(), QStringLiteral("HPOption_%1").arg(i));
    }
    QCOMPARE(w.Label1->text(), QStringLiteral("Please wait while your 740 Series instrument is "
                                              "configured for High pressure use."));
    QVERIFY(w.cmdOK->isDefault());
    QCOMPARE(w.pbaHPconfig->maximum(), HighPressure::StepCount);
    QVERIFY(!w.fraHPprogress->isVisible());
    QVERIFY(w.txtUIDentry->font().bold());
    QCOMPARE(w.txtUIDentry->font().pointSize(), 12);

    choose(w, 2, QStringLiteral("1234"));
    // No run is behind the window here, so this shows what OK does by itself: it sets RangeSet,
    // brings up the wait panel and disables both buttons, but leaves the window open.
    QTest::mouseClick(w.cmdOK, Qt::LeftButton);
    QVERIFY(w.RangeSet && w.fraHPprogress->isVisible());
    QVERIFY(!w.cmdOK->isEnabled() && !w.cmdCancel->isEnabled());
    // Shown again: all as new.
    w.hide();
    // The test hides the panel itself, so the checks below cover the flags, the choice, the entry
    // and the buttons, not the panel.
    w.fraHPprogress->hide();
    w.show();
    QVERIFY(!w.RangeSet && !w.OptClicked && !w.selectedOption());
    QVERIFY(w.txtUIDentry->text().isEmpty());
    QVERIFY(!w.cmdOK->isEnabled() && w.cmdCancel->isEnabled());
}

void TestHPConfig::configuresSixBar()
{
    HPRig h;
    QVERIFY(h.ready());
    QVERIFY(findControl<SettingsTab>(&h.f.window(), "SettingsTab"));
    // Set inside the timed lambda and checked after the run; if the probe never fired, its checks
    // would otherwise be skipped without a failure.
    bool probed = false;
    // Declared out here because it is created while the window is open but read after the run. It
    // has to be attached before OK is clicked to record the bar's first move.
    std::unique_ptr<ProgressWatch> watch;
    h.run([&](frmHPSet &w) {
        watch = std::make_unique<ProgressWatch>(w.pbaHPconfig, h.f.rig.MSComm1);
        choose(w, 2, QStringLiteral("00001234"));
        QTest::mouseClick(w.cmdOK, Qt::LeftButton);
        // Half a second into the run: the wait panel is up, the buttons are
        // off, the main window too, and the window will not close.
        h.f.at(h.f.rig.clock.now() + Clock::ms(500), [&] {
            probed = true;
            QVERIFY(w.fraHPprogress->isVisible());
            QVERIFY(!w.cmdOK->isEnabled() && !w.cmdCancel->isEnabled());
            QVERIFY(!h.f.window().isEnabled());
            // Strictly between the ends, which shows that the probe really falls in the middle of
            // the run.
            QVERIFY(w.pbaHPconfig->value() > 0 && w.pbaHPconfig->value() < 11);
            w.close();
            QVERIFY(w.isVisible());
        });
    });
    QVERIFY(probed);

    const QStringList wire = h.f.rig.wire();
    QCOMPARE(wire.mid(0, 4), (QStringList{"!SE 32 6000 6000 6000 8702 2409 4500 1772",
                                          "!SE 40 8211 256", "!SE 17 0", "!SE 18 4660"}));
    // Then the settings read, the tables, parameter 28, the zero-limit
    // option (its box's own writes, if any) and the two stores.
    const qsizetype tables = wire.indexOf(HighPressure::tableCommands().at(0));
    // The settings read has no fixed length, so the tables are located by their first command. A
    // missing command gives -1 and fails here, as does a run that goes from the four writes
    // straight to the tables.
    QVERIFY(tables > 4);
    const QStringList read = wire.mid(4, tables - 4);
    QVERIFY(read.contains(QStringLiteral("!VE 00")) && read.contains(QStringLiteral("!I")) &&
            read.contains(QStringLiteral("!U")));
    // Nothing but queries may appear in this stretch; a write among them would fail.
    for (const QString &line : read)
        QVERIFY2(line.startsWith(QStringLiteral("!VE ")) || line == QStringLiteral("!I") ||
                     line == QStringLiteral("!U"),
                 qPrintable(line));
    QCOMPARE(wire.mid(tables, 3), HighPressure::tableCommands());
    QCOMPARE(wire.mid(wire.size() - 2), (QStringList{"!SC", "!SU"}));
    for (const QString &line : wire.mid(tables + 3, wire.size() - tables - 5))
        QVERIFY2(
            QRegularExpression(QStringLiteral("^!(VE|SE) 22( |$)|^!SU$")).match(line).hasMatch(),
            qPrintable(line));

    SimInstrument &sim = h.f.rig.instrument;
    // One command fills consecutive parameters from the number it names: the seven values of "!SE
    // 32" start at 32, so the fourth, 8702, lands in 35. Likewise "!SE 40 8211 256" sets 40 and
    // 41.
    QCOMPARE(sim.param(32), 6000);
    QCOMPARE(sim.param(35), 8702);
    QCOMPARE(sim.param(40), 8211);
    QCOMPARE(sim.param(41), 256);
    QCOMPARE(sim.param(17), 0);
    QCOMPARE(sim.param(18), 4660);
    QCOMPARE(sim.param(28), 0);
    QVERIFY(sim.userChecksumValid() && sim.calibrationChecksumValid());

    QCOMPARE(h.page->btnLinCorrect->text(), HighPressure::LinearityCaption);
    QVERIFY(h.page->chkDisableZlim->isChecked());
    QVERIFY(h.f.rig.prompts.messageTexts().isEmpty());
    QVERIFY(h.f.window().isEnabled());
    frmHPSet *w = hpWindow();
    QVERIFY(w && !w->isVisible() && !w->fraHPprogress->isVisible());
    QCOMPARE(w->pbaHPconfig->value(), HighPressure::StepCount);
    // Each step moves the bar once the next command is out, but the last.
    QCOMPARE(watch->values, QList<int>({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
    QCOMPARE(watch->takenAfterARead(), QList<int>{11});

    // The caption is back: the next click is the linearity correction's,
    // not another configuration.
    h.f.rig.instrument.clearReceived();
    QTest::mouseClick(h.page->btnLinCorrect, Qt::LeftButton);
    QVERIFY(!w->isVisible());
    // The wire may be empty or hold other commands, but it must not begin with the first command
    // of a configuration.
    QVERIFY(h.f.rig.wire().isEmpty() || !h.f.rig.wire().first().startsWith("!SE 32"));
}

// Options are indexes into the window's list; index 2, six bar, is left out because
// configuresSixBar checks it in full. The first three values are the range in thousandths of a
// bar, so 9.999 bar gives 9999.
void TestHPConfig::everyRangeSendsItsCommands_data()
{
    QTest::addColumn<int>("option");
    QTest::addColumn<QString>("param32");
    QTest::addColumn<QString>("param40");
    QTest::newRow("1 bar") << 0 << "!SE 32 1000 1000 1000 1450 4015 7501 2953"
                           << "!SE 40 8211 529";
    QTest::newRow("2 bar") << 1 << "!SE 32 2000 2000 2000 2901 8029 1500 5906"
                           << "!SE 40 8211 513";
    QTest::newRow("8 bar") << 3 << "!SE 32 8000 8000 8000 1160 3212 6001 2362"
                           << "!SE 40 4115 256";
    QTest::newRow("9.999 bar") << 4 << "!SE 32 9999 9999 9999 1450 4014 7500 2953"
                               << "!SE 40 4115 256";
}

void TestHPConfig::everyRangeSendsItsCommands()
{
    QFETCH(int, option);
    QFETCH(QString, param32);
    QFETCH(QString, param40);
    HPRig h;
    QVERIFY(h.ready());
    h.run([&](frmHPSet &w) {
        choose(w, option, QStringLiteral("12345678"));
        QTest::mouseClick(w.cmdOK, Qt::LeftButton);
    });
    // This ID has a non-zero high half, 4660, where the six bar test sends 0 for it.
    QCOMPARE(h.f.rig.wire().mid(0, 4),
             (QStringList{param32, param40, "!SE 17 4660", "!SE 18 22136"}));
    QCOMPARE(h.page->btnLinCorrect->text(), HighPressure::LinearityCaption);
}

void TestHPConfig::cancelOrCloseWritesNothing_data()
{
    QTest::addColumn<int>("how"); // 0 Cancel, 1 the close box, 2 Esc
    QTest::newRow("Cancel after choosing") << 0;
    QTest::newRow("close box") << 1;
    QTest::newRow("Esc") << 2;
}

void TestHPConfig::cancelOrCloseWritesNothing()
{
    QFETCH(int, how);
    HPRig h;
    QVERIFY(h.ready());
    h.run([&](frmHPSet &w) {
        // A complete, valid choice is made first, so OK is available and only the way of leaving
        // keeps the wire empty.
        choose(w, 2, QStringLiteral("00001234"));
        if (how == 0)
            QTest::mouseClick(w.cmdCancel, Qt::LeftButton);
        else if (how == 1)
            w.close();
        else
            QTest::keyClick(&w, Qt::Key_Escape);
    });
    QCOMPARE(h.f.rig.wire(), QStringList());
    QVERIFY(h.f.rig.prompts.messageTexts().isEmpty());
    QVERIFY(h.f.window().isEnabled());
    QVERIFY(!hpWindow()->isVisible());
    // The unit is still unconfigured, so the button must go on offering the configuration.
    QCOMPARE(h.page->btnLinCorrect->text(), HighPressure::ConfigCaption);
}

void TestHPConfig::failedUnitIdWriteStopsTheRun_data()
{
    // Silence yields two messages, the lost connection and then the warning; a refusal yields the
    // warning alone.
    QTest::addColumn<bool>("refused"); // the instrument answers "Error"; else it is silent
    QTest::addColumn<QStringList>("messages");
    QTest::newRow("instrument lost") << false << QStringList{kLost, kWarning};
    QTest::newRow("write refused") << true << QStringList{kWarning};
}

void TestHPConfig::failedUnitIdWriteStopsTheRun()
{
    QFETCH(bool, refused);
    QFETCH(QStringList, messages);
    HPRig h;
    QVERIFY(h.ready());
    ScriptedDevice device;
    // Every command is echoed and accepted except the low half of the ID, so the run gets through
    // three writes and fails on the fourth. An empty answer plays the silent instrument.
    device.answer = [refused](const QByteArray &line) -> ScriptedDevice::Answer {
        if (line.startsWith("!SE 18"))
            return refused ? echoThen(line, "Error\r") : QByteArray();
        return echoThen(line, "OK\r");
    };
    // Swapped in only after ready(), which needs the simulated instrument to answer the initial
    // read.
    h.f.rig.MSComm1.setDevice(&device);
    h.run([&](frmHPSet &w) {
        choose(w, 2, QStringLiteral("00001234"));
        QTest::mouseClick(w.cmdOK, Qt::LeftButton);
    });
    // Detached before the function ends: `device` is declared after `h` and so is destroyed first,
    // while the rig still exists.
    h.f.rig.MSComm1.setDevice(nullptr);

    QList<QByteArray> expected{"!SE 32 6000 6000 6000 8702 2409 4500 1772", "!SE 40 8211 256",
                               "!SE 17 0"};
    // A refusal must not be retried, so exactly one line is expected. For silence the number of
    // tries is left open: the list is padded to the recorded length, so every further line must be
    // the same command and no later step may appear.
    if (refused)
        expected << "!SE 18 4660";
    else
        while (expected.size() < device.lines.size())
            expected << "!SE 18 4660"; // its tries
    QCOMPARE(device.lines, expected);
    QCOMPARE(h.f.rig.prompts.messageTexts(), messages);
    QCOMPARE(h.f.rig.prompts.shown().last().message.icon, Prompts::Icon::Warning);
    QCOMPARE(h.page->btnLinCorrect->text(), HighPressure::ConfigCaption);
    QVERIFY(h.f.window().isEnabled());
    frmHPSet *w = hpWindow();
    // A failed run must take down the panel and the window just as a successful one does.
    QVERIFY(!w->isVisible() && !w->fraHPprogress->isVisible());
    // Three writes were accepted, and the bar stays where the fourth failed.
    QCOMPARE(w->pbaHPconfig->value(), 3);
}

// Supplies main() with a QApplication, which the widgets need. The .moc include below it is
// required because the Q_OBJECT class is defined in a source file, not a header.
QTEST_MAIN(TestHPConfig)
#include "tst_hpconfig.moc"
