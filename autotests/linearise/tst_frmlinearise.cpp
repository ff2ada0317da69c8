// The re-linearising tool's window on the virtual clock against the
// simulated instrument and references: the table read and write with their
// progress, failures and kept tables; the grid, its validation and the
// chart; row and point selection; the point correction; and the reference
// calibration with every device, manual entry, a silent reference and
// cancelling.
#include "linrig.h"
#include "progresswatch.h"

#include "history/changelog.h"
#include "history/historystore.h"
#include "monitor/linemonitor.h"

#include "scripteddevice.h"
#include "testfiles.h"

#include "linearise/keptlintables.h"
#include "link/numbers.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QScreen>
#include <QValueAxis>

#include <cmath>

namespace {

// Runs the re-linearising window without hardware: each test builds its own LinRig with the form,
// a simulated instrument and reference, scripted prompts and a virtual clock, so tests share no
// state. A test usually reads the table, works the controls as a user would, then compares the
// grid, LinTable, the commands the instrument heard and the messages shown. Transfers and
// calibrations run to their end inside the call that starts them, so whatever is observed or
// clicked midway is scheduled beforehand. The 20 table entries are parameters 43 to 62, five each
// of positive X, positive Y, negative X and negative Y.
const QString kReadFailed = QStringLiteral("Unable to Get Linear values from instrument!");
const QString kWriteFailed = QStringLiteral("Unable to Write Linear values to D.P. instrument!");
const QString kNotResponding = QStringLiteral("Reference device not responding.");
const QString kFixComms = QStringLiteral("Please fix your communications, and try again.");
// Shown for a reference average outside the limits, and equally for a manual entry that is
// cancelled or holds no number.
const QString kOutOfRange = QStringLiteral(
    "Sorry, your applied pressure is out of the required range to calibrate this break point.");
const QString kSelectPoint =
    QStringLiteral("Please click on the break point you wish to calibrate");

// Sorted by name, so the result does not depend on the order the file system returns. The list is
// empty until a table write has kept something.
QStringList keptFiles(const LinRig &r)
{
    return QDir(r.keptDir.path()).entryList({QStringLiteral("*.lin")}, QDir::Files, QDir::Name);
}

// Entry k of the table goes to parameter 43 + k, so entry 0 is "!SE 43" and entry 19 is "!SE 62".
// The closing "!SC" is left to the caller, because a write that stops midway must not send it.
QStringList writeCommands(const Lin::Table &table)
{
    QStringList out;
    for (int k = 0; k < 20; ++k)
        out << QStringLiteral("!SE %1 %2").arg(43 + k).arg(table[static_cast<size_t>(k)]);
    return out;
}

// The table the simulated instrument starts with. k % 5 restarts in each group of five, so entries
// 0, 5, 10 and 15 are 5000 and entries 4, 9, 14 and 19 are 25000. X equals Y in each row, which
// means no correction anywhere.
Lin::Table straightTable()
{
    Lin::Table t{};
    for (int k = 0; k < 20; ++k)
        t[static_cast<size_t>(k)] = 5000 * (k % 5 + 1);
    return t;
}

} // namespace

// Qt Test calls the private slots in the order declared here, and a slot ending in _data supplies
// the rows for the slot of the same name. A new test has to be declared in this section to be run
// at all.
class TestFrmLinearise : public QObject
{
    Q_OBJECT
private slots:
    void controlNamesExist();
    void loadsEmpty();
    void readTable();
    void readRangeScaling_data();
    void readRangeScaling();
    void readFailingAtParameter50_data();
    void readFailingAtParameter50();
    void writeTable();
    void writeStops_data();
    void writeStops();
    void keptTableLoadsIntoGrid();
    void loadKeptTablePassesOverAnUnreadableOne();
    void cellValidation_data();
    void cellValidation();
    void editThenSwitchSideLosesEdit();
    void chartScaleFollowsCorrections();
    void chartAxes();
    void chartRepaintedWholeAfterACorrection();
    void rowAndPointSelection();
    void pointCorrection_data();
    void pointCorrection();
    void pointCorrectionRefusesTableNotRising();
    void calibrationWritesOnePointAndReadsBack();
    void calibrationOnTheMonitorAndInTheRecord();
    void calibrationDevices_data();
    void calibrationDevices();
    void calibrationManual_data();
    void calibrationManual();
    void calibrationSilentReference();
    void referenceReadingNearZero_data();
    void referenceReadingNearZero();
    void calibrationCancel_data();
    void calibrationCancel();
    void calibrationWriteRefused();
    void calibrationNeedsABreakpoint();
    void storedChoices();
    void closeDuringCalibrationCancels();
};

// The other tests reach controls by object name, so a renamed control is reported here by its name
// first.
void TestFrmLinearise::controlNamesExist()
{
    LinRig r;
    // The main window's controls the rig gives the tool, and the tool's own.
    for (const char *name : {"UnitsCombo", "UnitID", "frmProgress"})
        QVERIFY2(findControl<QWidget>(r.f.form.get(), name), name);
    QVERIFY(findControl<QProgressBar>(r.f.form->progress(), "pbaProgress"));
    QStringList names{
        "fraBPtbl",      "fraChart",      "fraBPrelin",     "fraRefSel",         "mscLinear",
        "optPOLARITY_0", "optPOLARITY_1", "btnValidateBPs", "btnApply",          "txtPCP",
        "txtPRC",        "lblUnits",      "lblRange",       "btnReadLinTbl",     "btnWriteLinTbl",
        "btnZeroTx",     "cboCalAvg",     "btnCalPoint",    "lblCalInstruction", "lblRefRdg",
        "lblTstRdg",     "btnCalOK",      "btnCalCancel",   "cboRefPort"};
    for (int i = 0; i < 5; ++i) {
        for (const char *col : {"lblYPP", "txtBPYP", "txtBPXP", "lblYPN", "txtBPYN", "txtBPXN"})
            names << QStringLiteral("%1_%2").arg(QLatin1String(col)).arg(i);
        names << QStringLiteral("optCalRef_%1").arg(i);
    }
    // A count of exactly one catches a duplicate name as well as a missing one; with two controls
    // of one name a lookup could return the wrong one.
    for (const QString &n : names)
        QCOMPARE(r.tool->findChildren<QWidget *>(n).size(), 1);
    QCOMPARE(r.tool->windowTitle(), QStringLiteral("740 Series Re-Linearising Tool"));
}

// The state before any table has been read: the three working frames are disabled and reading is
// possible, while writing is not. Tests that click inside those frames therefore have to read the
// table first.
void TestFrmLinearise::loadsEmpty()
{
    LinRig r;
    frmLinearise &t = r.t();
    QVERIFY(!t.flgLinDone);
    QVERIFY(!r.frame("fraBPtbl")->isEnabled() && !r.frame("fraBPrelin")->isEnabled() &&
            !r.frame("fraRefSel")->isEnabled());
    QVERIFY(!r.button("btnWriteLinTbl")->isEnabled());
    QVERIFY(r.button("btnReadLinTbl")->isEnabled());
    // Option 1 is the positive side and option 0 the negative one; Polarity holds +1 or -1 to
    // match.
    QVERIFY(r.side(1)->isChecked());
    QCOMPARE(t.Polarity, 1);
    // Zero means that no breakpoint is selected; rows 0 to 4 count as points 1 to 5.
    QCOMPARE(t.SelectedPoint, 0);
    QCOMPARE(r.cell("txtBPXP_0")->text(), QString());
    // "Update Graph" before any read does nothing.
    t.btnValidateBPs_Click();
    QCOMPARE(t.LinTable, Lin::Table{});
    QCOMPARE(r.cell("txtBPXP_0")->text(), QString());
    QVERIFY(r.wire().isEmpty());
    // The instruction line's light orange.
    QCOMPARE(r.label("lblCalInstruction")->palette().color(QPalette::Window),
             QColor(255, 224, 192));
}

// Follows one whole read, first from within while it runs and then by its result in the table, the
// labels, the grid and the chart.
void TestFrmLinearise::readTable()
{
    LinRig r;
    // Drops what the instrument heard while the form was opening, so that the exact comparison of
    // the wire below covers the table read alone.
    r.instrument().clearReceived();
    frmLinearise &t = r.t();
    // Both start as false, the opposite of what is expected, so a scheduled look that did not run
    // would fail the test.
    bool progressShown = false, toolDisabled = false;
    // Has to be scheduled before r.read(), which returns when the transfer is over. The 300 ms are
    // virtual time and fall inside the transfer.
    r.f.at(r.clock().now() + Clock::ms(300), [&] {
        progressShown = r.f.form->progress()->isVisible();
        toolDisabled = !t.isEnabled();
        r.f.form->progress()->close(); // refused while the transfer runs
    });
    ProgressWatch watch(findControl<QProgressBar>(r.f.form->progress(), "pbaProgress"),
                        r.f.rig.MSComm1);
    r.read();
    QVERIFY(progressShown);
    QVERIFY(toolDisabled);
    QCOMPARE(r.wire(), tableReadCommands());
    auto *bar = findControl<QProgressBar>(r.f.form->progress(), "pbaProgress");
    QCOMPARE(bar->maximum(), 22);
    QCOMPARE(bar->value(), 22);
    // Each step comes before its command and moves the bar once it is out.
    QList<int> steps;
    for (int v = 0; v <= 22; ++v)
        steps << v;
    // Comparing the whole sequence 0 to 22 shows that no step is skipped, repeated or taken out of
    // order, which the final value alone would not.
    QCOMPARE(watch.values, steps);
    QVERIFY(watch.takenAfterARead().isEmpty());
    QVERIFY(!r.f.form->progress()->isVisible());
    QVERIFY(t.isEnabled());
    QVERIFY(r.messages().isEmpty());

    QCOMPARE(t.LinTable, straightTable());
    QCOMPARE(t.InstrumentRange, 2.5);
    QCOMPARE(r.label("lblRange")->text(), QStringLiteral("2.5 Pa"));
    QCOMPARE(r.label("lblUnits")->text(), QStringLiteral("Pa"));
    QVERIFY(r.frame("fraBPtbl")->isEnabled() && r.frame("fraBPrelin")->isEnabled() &&
            r.frame("fraRefSel")->isEnabled());
    QVERIFY(r.button("btnWriteLinTbl")->isEnabled());
    // Row 2 of the positive X column is entry 2, and row 4 of the negative Y column is entry 15 +
    // 4 = 19.
    QCOMPARE(r.cell("txtBPXP_2")->text(), QStringLiteral("15000"));
    QCOMPARE(r.cell("txtBPYN_4")->text(), QStringLiteral("25000"));
    // Pressure labels come from the applied bits, with 25000 standing for the full range: 5000 /
    // 25000 * 2.5 gives 0.500, and row 3 of the negative side gives -(20000 / 25000 * 2.5) =
    // -2.000.
    QCOMPARE(r.label("lblYPP_0")->text(), QStringLiteral("0.500"));
    QCOMPARE(r.label("lblYPN_3")->text(), QStringLiteral("-2.000"));
    // Chart point 0 is the origin, so point 2 belongs to row 1: 10000 applied bits and a
    // correction of 0.
    QCOMPARE(r.chart()->points()[2], QPointF(10000, 0));
    QCOMPARE(r.chart()->scale(), 50);
    QVERIFY(r.label("lblTableStatus")->text().isEmpty());

    // "ZERO Tx" zeroes the instrument.
    r.instrument().clearReceived();
    r.button("btnZeroTx")->click();
    QCOMPARE(r.wire(), QStringList{QStringLiteral("!Z")});
    QCOMPARE(r.instrument().zeroCount(), 1);
}

// The low hexadecimal digit of the second value says how many decimals the first one has. 4115 is
// 0x1013, so 2500 is divided by 1000 to give 2.5; 4116 is 0x1014, so 32767 is divided by 10000 to
// give 3.2767.
void TestFrmLinearise::readRangeScaling_data()
{
    QTest::addColumn<int>("p32");
    QTest::addColumn<int>("p40");
    QTest::addColumn<QString>("range");
    QTest::newRow("low bits 3") << 2500 << 4115 << "2.5 Pa";
    QTest::newRow("low bits 0") << 2500 << 4112 << "2500 Pa";
    QTest::newRow("low bits 1") << 5000 << 0x1231 << "500 Pa";
    // The widest texts of a 16-bit range (labels up to "-32767.000").
    QTest::newRow("largest range") << 32767 << 4112 << "32767 Pa";
    QTest::newRow("largest with decimals") << 32767 << 4116 << "3.2767 Pa";
}

void TestFrmLinearise::readRangeScaling()
{
    QFETCH(int, p32);
    QFETCH(int, p40);
    QFETCH(QString, range);
    LinRig r;
    r.setRange(p32, p40);
    // Taken before the read, while the labels are still empty, so that a layout widened by long
    // texts would show up.
    const int width = r.t().width();
    r.read();
    QCOMPARE(r.label("lblRange")->text(), range);
    // The window keeps its width as the read fills the labels.
    r.clock().yieldEvents();
    QCOMPARE(r.t().width(), width);
}

void TestFrmLinearise::readFailingAtParameter50_data()
{
    QTest::addColumn<bool>("readBefore");
    QTest::newRow("first read") << false;
    QTest::newRow("after a complete read") << true;
}

// An interrupted read leaves new values in front of old ones. The test pins down that this mixture
// is shown and marked but cannot be written, both with and without an earlier complete table.
void TestFrmLinearise::readFailingAtParameter50()
{
    QFETCH(bool, readBefore);
    LinRig r;
    frmLinearise &t = r.t();
    if (readBefore)
        r.readClean();
    // On a first read this is the empty table of zeros; otherwise it is the table of the complete
    // read just done.
    const Lin::Table before = t.LinTable;
    // Moves each parameter by 7, so that a freshly read entry can be told from one left over from
    // the earlier read.
    for (int p = 43; p <= 62; ++p)
        r.instrument().setParam(p, r.instrument().param(p) + 7);
    r.instrument().stopAfter(7); // answers 43 to 49, then falls silent
    r.read();

    // The lost link is reported first and the failed table read second.
    QCOMPARE(r.messages(), (QStringList{kLost, kReadFailed}));
    QCOMPARE(r.prompts().shown().back().message.icon, Prompts::Icon::Warning);
    for (int k = 0; k < 20; ++k) {
        const auto i = static_cast<size_t>(k);
        // Entries 0 to 6 are parameters 43 to 49 and carry the new values; from entry 7, parameter
        // 50, the old ones remain.
        QCOMPARE(t.LinTable[i], k < 7 ? r.instrument().param(43 + k) : before[i]);
    }
    // The grid shows the mixture and says so; it cannot be written.
    QCOMPARE(r.cell("txtBPXP_0")->text(), QString::number(r.instrument().param(43)));
    // Row 2 of positive Y is entry 5 + 2 = 7, the first one that was not read.
    QCOMPARE(r.cell("txtBPYP_2")->text(), QString::number(before[7]));
    QVERIFY(r.label("lblTableStatus")->text().contains(QLatin1String("incomplete")));
    QVERIFY(r.label("lblTableStatus")->text().contains(QLatin1String("50")));
    QVERIFY(!r.button("btnWriteLinTbl")->isEnabled());
    QVERIFY(!t.tableComplete());
    // The frames keep the state they had before the failed read: still disabled after a first
    // read, still enabled if a complete read came earlier.
    QCOMPARE(r.frame("fraBPtbl")->isEnabled(), readBefore);
    QCOMPARE(r.frame("fraBPrelin")->isEnabled(), readBefore);

    // A complete read makes the table writable again.
    r.instrument().stopAfter(-1);
    // stopAfter(-1) lifts the limit, so the instrument answers without end again.
    r.readClean();
    QVERIFY(r.button("btnWriteLinTbl")->isEnabled());
    QVERIFY(r.label("lblTableStatus")->text().isEmpty());
}

// What goes out is LinTable, not the text in the cells, and the table as last read is kept in a
// file under the unit's identity before it is replaced on the instrument.
void TestFrmLinearise::writeTable()
{
    LinRig r;
    frmLinearise &t = r.t();
    // The kept file's name begins with this text, which the file check below relies on.
    findControl<QLabel>(r.f.form.get(), "UnitID")->setText(QStringLiteral("0001ABCD"));
    r.readClean();
    const Lin::Table asRead = t.LinTable;
    r.cell("txtBPXP_1")->setText(QStringLiteral("10040"));
    // "Update Graph" is the step that carries the cell texts into LinTable; the edit made after it
    // stays in the grid.
    r.button("btnValidateBPs")->click();
    r.cell("txtBPXP_2")->setText(QStringLiteral("15555")); // not taken over: not written
    QVERIFY(keptFiles(r).isEmpty());
    ProgressWatch watch(findControl<QProgressBar>(r.f.form->progress(), "pbaProgress"),
                        r.f.rig.MSComm1);
    r.button("btnWriteLinTbl")->click();

    Lin::Table expected = asRead;
    expected[1] = 10040;
    // The comparison is exact, so it also proves that all 20 values are sent in parameter order
    // and that "!SC" comes once, after the last of them.
    QCOMPARE(r.wire(), writeCommands(expected) << QStringLiteral("!SC"));
    QCOMPARE(findControl<QProgressBar>(r.f.form->progress(), "pbaProgress")->value(), 22);
    QVERIFY(watch.values.contains(22));
    QVERIFY(watch.takenAfterARead().isEmpty()); // the store comes after the last step
    QVERIFY(r.messages().isEmpty());
    QCOMPARE(r.instrument().param(44), 10040);
    QVERIFY(r.instrument().calibrationChecksumValid());
    // The table as read was kept first, under the unit's identity.
    const QStringList files = keptFiles(r);
    QCOMPARE(files.size(), 1);
    QVERIFY(files[0].startsWith(QLatin1String("0001ABCD_")));
    QFile file(QDir(r.keptDir.path()).filePath(files[0]));
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The kept table has 10000 in entry 1, not 10040: it is the table as read, without the edit.
    QCOMPARE(KeptLinTables::parse(file.readAll())->table, asRead);
}

// Both rows stop at parameter 47, which is row 4 of positive X. With a refusal the instrument has
// heard the refused command; with a lost link the last one it heard is 46, row 3 with 20000.
void TestFrmLinearise::writeStops_data()
{
    QTest::addColumn<bool>("refused");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QString>("lastHeard");
    QTest::newRow("Error at 47") << true << QStringList{kWriteFailed}
                                 << QStringLiteral("!SE 47 70000");
    // The instrument hears nothing from 47 on.
    QTest::newRow("instrument lost at 47")
        << false << QStringList{kLost, kWriteFailed} << QStringLiteral("!SE 46 20000");
}

// A write that fails midway must stop there and must not send "!SC".
void TestFrmLinearise::writeStops()
{
    QFETCH(bool, refused);
    QFETCH(QStringList, messages);
    QFETCH(QString, lastHeard);
    LinRig r;
    frmLinearise &t = r.t();
    r.readClean();
    if (refused) {
        // A value the instrument cannot hold: it answers "Error".
        r.cell("txtBPXP_4")->setText(QStringLiteral("70000"));
        // Setting the text and clicking from code move no focus, so the check on leaving a cell,
        // which cellValidation drives, is not what this value meets. It reaches the table and is
        // sent as "!SE 47 70000".
        r.button("btnValidateBPs")->click();
    } else {
        // Four more answers cover parameters 43 to 46; the command for 47 gets none.
        r.instrument().stopAfter(4);
    }
    r.button("btnWriteLinTbl")->click();

    QCOMPARE(r.messages(), messages);
    QCOMPARE(r.prompts().shown().back().message.icon, Prompts::Icon::Warning);
    const QStringList sent = r.wire();
    QCOMPARE(sent.back(), lastHeard);
    // Neither the store command nor the next parameter may follow the failure.
    QVERIFY(!sent.contains(QStringLiteral("!SC")));
    QVERIFY(r.linesStartingWith(QStringLiteral("!SE 48")).isEmpty());
    QVERIFY(t.isEnabled());
}

// Restores the table kept by the last write into the grid, and leaves the instrument as it is
// until the user writes.
void TestFrmLinearise::keptTableLoadsIntoGrid()
{
    LinRig r;
    frmLinearise &t = r.t();
    findControl<QLabel>(r.f.form.get(), "UnitID")->setText(QStringLiteral("0001ABCD"));
    r.readClean();
    const Lin::Table original = t.LinTable;

    // Nothing kept yet.
    r.button("btnLoadKeptTbl")->click();
    QCOMPARE(r.messages().size(), 1);
    QVERIFY(r.messages()[0].startsWith(QLatin1String("No kept table")));
    r.prompts().clear();

    r.cell("txtBPXP_0")->setText(QStringLiteral("5100"));
    r.button("btnValidateBPs")->click();
    // This write keeps the table as read, with 5000 in entry 0, and then sends 5100 to the
    // instrument.
    r.button("btnWriteLinTbl")->click();
    // The second read makes 5100 the table in the window, so getting 5000 back below can come only
    // from the kept file.
    r.readClean();
    QCOMPARE(t.LinTable[0], 5100);

    r.button("btnLoadKeptTbl")->click();
    QVERIFY(r.wire().isEmpty()); // only the grid changes
    QCOMPARE(t.LinTable, original);
    QCOMPARE(r.cell("txtBPXP_0")->text(), QStringLiteral("5000"));
    QCOMPARE(r.instrument().param(43), 5100);
    QCOMPARE(r.messages().size(), 1);
    // The message has to name the write button, because the instrument still holds 5100 at this
    // point.
    QVERIFY(r.messages()[0].contains(QLatin1String("Write Linear table to Txr")));
}

// A newest kept file that is empty (a write cut off by a full disk in an
// earlier version) does not hide the older whole one; the user is told
// which file was passed over.
void TestFrmLinearise::loadKeptTablePassesOverAnUnreadableOne()
{
    LinRig r;
    frmLinearise &t = r.t();
    findControl<QLabel>(r.f.form.get(), "UnitID")->setText(QStringLiteral("0001ABCD"));
    r.readClean();
    const Lin::Table original = t.LinTable;
    r.button("btnWriteLinTbl")->click(); // keeps the table as read
    QCOMPARE(keptFiles(r).size(), 1);
    // The far-future stamp sorts after the file just kept, so this one is tried first as the
    // newest.
    const QString empty = QStringLiteral("0001ABCD_29991231-235959-999.lin");
    QVERIFY(writeFile(QDir(r.keptDir.path()).filePath(empty), QByteArray()));
    // Changes the grid away from the kept table; otherwise the comparison after loading would hold
    // even if nothing had been loaded.
    r.cell("txtBPXP_0")->setText(QStringLiteral("5100"));
    r.button("btnValidateBPs")->click();
    r.prompts().clear();

    r.button("btnLoadKeptTbl")->click();
    QCOMPARE(t.LinTable, original);
    QCOMPARE(r.messages().size(), 1);
    QVERIFY2(r.messages()[0].contains(empty + QStringLiteral(" (not a kept table)")),
             qPrintable(r.messages()[0]));
    QCOMPARE(r.prompts().shown().back().message.icon, Prompts::Icon::Warning);
}

// A cell has to lie above 0 and below 30000, strictly above the row before it and strictly below
// the row after it. Equality is refused too: 10000 in row 2 fails against the 10000 of row 1,
// while 9999 in row 0 passes.
void TestFrmLinearise::cellValidation_data()
{
    QTest::addColumn<QString>("cell");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("keepsFocus");
    QTest::newRow("0") << "txtBPXP_2"
                       << "0" << true;
    QTest::newRow("30000 in row 4") << "txtBPXP_4"
                                    << "30000" << true;
    QTest::newRow("29999 in row 4") << "txtBPXP_4"
                                    << "29999" << false;
    QTest::newRow("between its neighbours") << "txtBPXP_2"
                                            << "12000" << false;
    QTest::newRow("not above the row before") << "txtBPYP_2"
                                              << "10000" << true;
    QTest::newRow("not below the row after") << "txtBPXN_2"
                                             << "20000" << true;
    QTest::newRow("row 0 below row 1") << "txtBPYN_0"
                                       << "9999" << false;
    QTest::newRow("row 0 against row 1") << "txtBPXP_0"
                                         << "10000" << true;
    QTest::newRow("row 4 against row 3") << "txtBPYN_4"
                                         << "20000" << true;
    QTest::newRow("no number") << "txtBPXP_1"
                               << "abc" << true;
}

// A refused value shows in two ways: the focus stays in the cell, and "Update Graph" leaves
// LinTable unchanged.
void TestFrmLinearise::cellValidation()
{
    QFETCH(QString, cell);
    QFETCH(QString, value);
    QFETCH(bool, keepsFocus);
    LinRig r;
    r.readClean();
    QLineEdit *edit = r.cell(cell.toLatin1().constData());
    // The focus needs somewhere else to go, so the cell under test must not be its own target.
    QLineEdit *other = r.cell(cell == QLatin1String("txtBPXP_1") ? "txtBPXP_3" : "txtBPXP_1");
    // The focus widget is set only in an active window, and focus changes are delivered by events;
    // hence the activation and the event passes between the steps.
    r.tool->activateWindow();
    r.clock().yieldEvents();
    edit->setFocus();
    r.clock().yieldEvents();
    QCOMPARE(QApplication::focusWidget(), edit);
    edit->setText(value);
    other->setFocus();
    r.clock().yieldEvents();
    QCOMPARE(QApplication::focusWidget(), keepsFocus ? edit : other);
    // "Update Graph" takes over only a grid without a refused cell.
    const Lin::Table before = r.t().LinTable;
    r.button("btnValidateBPs")->click();
    // Each accepted value differs from the one read, for example 29999 against 25000, so a table
    // taken over cannot equal the earlier one.
    QCOMPARE(r.t().LinTable == before, keepsFocus);
    QVERIFY(r.wire().isEmpty());
}

// Edits not taken over by "Update Graph" are dropped when the side changes, and the grid is filled
// again from LinTable.
void TestFrmLinearise::editThenSwitchSideLosesEdit()
{
    LinRig r;
    frmLinearise &t = r.t();
    r.readClean();
    r.cell("txtBPXP_0")->setText(QStringLiteral("5100"));
    r.cell("txtBPYP_1")->setText(QStringLiteral("11000"));
    QTest::mouseClick(r.side(0), Qt::LeftButton);
    QCOMPARE(t.Polarity, -1);
    // The first parameter of the side shown: 43 + 10 = 53 for the negative side.
    QCOMPARE(t.PolarityBase, 53);
    QCOMPARE(r.cell("txtBPXP_0")->text(), QStringLiteral("5000"));
    QCOMPARE(r.cell("txtBPYP_1")->text(), QStringLiteral("10000"));
    QCOMPARE(t.LinTable, straightTable());
}

// The scale grows with the largest correction X - Y. A correction of 40 fits into 50, while 17000
// - 20000 = -3000 takes it to 5000.
void TestFrmLinearise::chartScaleFollowsCorrections()
{
    LinRig r;
    frmLinearise &t = r.t();
    r.instrument().setParam(45, 15040); // +40 at row 2
    r.readClean();
    QCOMPARE(r.chart()->scale(), 50);
    // Row 2 is chart point 3, because the origin comes first.
    QCOMPARE(r.chart()->points()[3], QPointF(15000, 40));
    r.cell("txtBPXP_3")->setText(QStringLiteral("17000")); // -3000 at row 3
    r.button("btnValidateBPs")->click();
    QCOMPARE(t.ChartScale, 5000);
    QCOMPARE(r.chart()->scale(), 5000);
    QCOMPARE(r.chart()->points()[4], QPointF(20000, -3000));
}

// The axes carry real bit values, so they have to follow the chart's scale as it changes.
void TestFrmLinearise::chartAxes()
{
    LinRig r;
    r.instrument().setParam(45, 15040); // +40 at row 2
    r.readClean();
    const QValueAxis *x = r.chart()->axisX();
    const QValueAxis *y = r.chart()->axisY();
    QCOMPARE(x->titleText(), QStringLiteral("Applied Y (bits)"));
    QCOMPARE(y->titleText(), QStringLiteral("Correction X - Y (bits)"));
    for (const QValueAxis *axis : {x, y}) {
        QCOMPARE(axis->tickType(), QValueAxis::TicksDynamic);
        QCOMPARE(axis->tickAnchor(), 0.0);
        QCOMPARE(axis->labelFormat(), QStringLiteral("%.0f"));
    }
    // Up to 25000 bits across, every 5000, the origin inside the axis.
    QVERIFY(x->min() < 0);
    // The axis ends 5 % beyond the last breakpoint: 25000 * 1.05 = 26250.
    QCOMPARE(x->max(), 26250.0);
    QCOMPARE(x->tickInterval(), 5000.0);
    // The vertical scale of the corrections: -50..50 in steps of 25, then
    // -5000..5000 in steps of 2500.
    QCOMPARE(y->min(), -50.0);
    QCOMPARE(y->max(), 50.0);
    QCOMPARE(y->tickInterval(), 25.0);
    r.cell("txtBPXP_3")->setText(QStringLiteral("17000")); // -3000 at row 3
    r.button("btnValidateBPs")->click();
    QCOMPARE(y->min(), -5000.0);
    QCOMPARE(y->tickInterval(), 2500.0);
}

// Compares pixels, since points with correct values could still leave parts of an old drawing on
// the window.
void TestFrmLinearise::chartRepaintedWholeAfterACorrection()
{
    LinRig r(false);
    r.setRange(1000, 0x1231); // 100 Pa
    frmLinearise &t = r.t();
    r.readClean();
    BreakpointChart *chart = r.chart();
    // What the window shows of the chart against a fresh drawing of it,
    // once the chart's queued repaints have run.
    const auto shownAsDrawn = [&] {
        // The screen grab needs the chart's position within the window, not within its own frame.
        const QPoint at = chart->mapTo(&t, QPoint(0, 0));
        const auto same = [&] {
            const QImage shown =
                t.screen()
                    ->grabWindow(t.winId(), at.x(), at.y(), chart->width(), chart->height())
                    .toImage()
                    .convertToFormat(QImage::Format_RGB32);
            // Both pictures are brought to one pixel format, because QImage compares unequal when
            // the formats differ.
            return shown == chart->grab().toImage().convertToFormat(QImage::Format_RGB32);
        };
        // Queued repaints may need more than one pass of the event loop; five passes bound the
        // wait, so a chart that stays wrong fails instead of hanging.
        for (int pass = 0; pass < 5 && !same(); ++pass)
            r.clock().yieldEvents();
        return same();
    };
    QVERIFY(shownAsDrawn());
    // Row 1 selected (its marker drawn larger), then two corrections: the
    // first moves two points and the scale, the second two points only.
    LinRig::press(r.cellAt("txtBPYP", 1));
    QVERIFY(shownAsDrawn());
    // With a range of 100 Pa one Pa is 250 bits. 30 Pa is 7500 bits, between rows 0 and 1, and 50
    // Pa is 12500 bits, between rows 1 and 2.
    for (const auto &[P, E] : {std::pair{"30", "2"}, std::pair{"50", "-1"}}) {
        r.cell("txtPCP")->setText(QLatin1String(P));
        r.cell("txtPRC")->setText(QLatin1String(E));
        r.button("btnApply")->click();
        QVERIFY2(shownAsDrawn(), P);
    }
}

// Cells, pressure labels and chart points are three ways to select the same thing, so they must
// agree on the side, the point number and the highlighting.
void TestFrmLinearise::rowAndPointSelection()
{
    LinRig r;
    frmLinearise &t = r.t();
    r.readClean();

    // A negative cell while the positive side is shown switches the side.
    LinRig::press(r.cell("txtBPXN_2"));
    QCOMPARE(t.Polarity, -1);
    QVERIFY(r.side(0)->isChecked());
    QCOMPARE(t.SelectedPoint, 3);
    // The chart counts the origin as point 1, so its number is one above SelectedPoint: row 2 is
    // point 3 of the window and point 4 of the chart.
    QCOMPARE(r.chart()->selectedPoint(), 4);
    for (const char *name : {"txtBPXN_2", "txtBPYN_2", "lblYPN_2"})
        QVERIFY2(r.highlighted(findControl<QWidget>(r.tool.get(), name)), name);
    for (const char *name : {"txtBPXN_1", "txtBPXP_2", "lblYPP_2"})
        QVERIFY2(!r.highlighted(findControl<QWidget>(r.tool.get(), name)), name);

    // A pressure label of the other side.
    LinRig::press(r.label("lblYPP_1"));
    QCOMPARE(t.Polarity, 1);
    QCOMPARE(t.SelectedPoint, 2);
    QVERIFY(r.highlighted(r.label("lblYPP_1")));
    QVERIFY(!r.highlighted(r.cell("txtBPXN_2")));

    // A point of the chart.
    r.clickChartPoint(5);
    QCOMPARE(t.SelectedPoint, 4);
    QCOMPARE(r.chart()->selectedPoint(), 5);
    QVERIFY(r.highlighted(r.cell("txtBPXP_3")));
    QVERIFY(!r.highlighted(r.label("lblYPP_1")));

    // The origin selects no breakpoint.
    r.clickChartPoint(1);
    // Clicking the origin clears the selection instead of keeping the former row.
    QCOMPARE(t.SelectedPoint, 0);
    for (int i = 0; i < 5; ++i)
        QVERIFY(!r.highlighted(r.cellAt("txtBPXP", i)));
    QVERIFY(r.wire().isEmpty());
}

// At 100 Pa one Pa is 250 bits, and E is a percentage of P. The X values are such that the line
// through the two rows around P is raised by exactly that share, to within rounding, at P itself.
void TestFrmLinearise::pointCorrection_data()
{
    QTest::addColumn<int>("polarity");
    QTest::addColumn<QString>("P");
    QTest::addColumn<QString>("E");
    QTest::addColumn<QList<int>>("x");
    QTest::addColumn<QList<int>>("rows");
    // 30 Pa is 7500 bits, halfway between rows 0 and 1, and 1 % of it is 75 bits. The shifts of 62
    // and 88 average 75.
    QTest::newRow("P 30, E 1") << 1 << "30"
                               << "1" << QList<int>{5062, 10088, 15000, 20000, 25000}
                               << QList<int>{0, 1};
    // Above the last row the line through rows 3 and 4 is extended: 100.5 Pa is 25125 bits and 1 %
    // is 251. Row 3 stays, and a shift of 245 in row 4 gives 245 * 5125 / 5000 = 251 at P.
    QTest::newRow("P 100.5, E 1") << 1 << "100.5"
                                  << "1" << QList<int>{5000, 10000, 15000, 20000, 25245}
                                  << QList<int>{3, 4};
    // Below the first row the line starts at the origin: 10 Pa is 2500 bits, 1 % is 25, and a
    // shift of 50 at 5000 bits gives 25 at half the way.
    QTest::newRow("negative side, P -10")
        << -1 << "-10"
        << "1" << QList<int>{5050, 10000, 15000, 20000, 25000} << QList<int>{0};
    // 40 Pa is 10000 bits, exactly row 1, so that row takes the full 0.5 % of 50 bits and row 0
    // keeps its value. The decimal comma must count as a point.
    QTest::newRow("comma entry") << 1 << "40"
                                 << "0,5" << QList<int>{5000, 10050, 15000, 20000, 25000}
                                 << QList<int>{0, 1};
}

// Applies one correction and checks that X changes on the shown side alone, in the grid and in
// LinTable alike.
void TestFrmLinearise::pointCorrection()
{
    QFETCH(int, polarity);
    QFETCH(QString, P);
    QFETCH(QString, E);
    QFETCH(QList<int>, x);
    QFETCH(QList<int>, rows);
    LinRig r(false);
    r.setRange(1000, 0x1231); // 100 Pa
    frmLinearise &t = r.t();
    r.readClean();
    if (polarity == -1)
        QTest::mouseClick(r.side(0), Qt::LeftButton);
    QVERIFY(!r.button("btnApply")->isEnabled());
    r.cell("txtPCP")->setText(P);
    QVERIFY(!r.button("btnApply")->isEnabled());
    // 2.5 is beyond the accepted size of a correction, so the button stays disabled although both
    // fields now hold numbers.
    r.cell("txtPRC")->setText(QStringLiteral("2.5"));
    QVERIFY(!r.button("btnApply")->isEnabled());
    r.cell("txtPRC")->setText(E);
    QVERIFY(r.button("btnApply")->isEnabled());
    r.button("btnApply")->click();

    const char *column = polarity == 1 ? "txtBPXP" : "txtBPXN";
    const int base = polarity == 1 ? 0 : 10;
    for (int i = 0; i < 5; ++i) {
        QCOMPARE(r.cellAt(column, i)->text(), QString::number(x[i]));
        QCOMPARE(t.LinTable[static_cast<size_t>(base + i)], x[i]);
        // Both rows that frame P are highlighted, even one whose value did not change, such as row
        // 3 in the 100.5 Pa case.
        QCOMPARE(r.highlighted(r.cellAt(column, i)), rows.contains(i));
    }
    // The other side and the applied bits stay; nothing goes to the instrument.
    for (int k = 5; k < 10; ++k)
        QCOMPARE(t.LinTable[static_cast<size_t>(base + k)],
                 straightTable()[static_cast<size_t>(k)]);
    // The first X entry of the other side: entry 10 when the positive side was corrected, entry 0
    // when the negative one was.
    QCOMPARE(t.LinTable[static_cast<size_t>(10 - base)], 5000);
    QVERIFY(r.wire().isEmpty());
    QVERIFY(r.messages().isEmpty());
}

// 30 Pa falls between rows whose applied bits are equal, which leaves no slope to share the
// correction out by. The table must stay whole and the user must be told.
void TestFrmLinearise::pointCorrectionRefusesTableNotRising()
{
    LinRig r(false);
    r.setRange(1000, 0x1231);
    // Parameter 49 is entry 6, the applied bits of row 1, which normally hold 10000.
    r.instrument().setParam(49, 5000); // applied bits of rows 0 and 1 equal
    frmLinearise &t = r.t();
    r.readClean();
    const Lin::Table before = t.LinTable;
    r.cell("txtPCP")->setText(QStringLiteral("30"));
    r.cell("txtPRC")->setText(QStringLiteral("1"));
    r.button("btnApply")->click();
    QCOMPARE(r.messages().size(), 1);
    QVERIFY(r.messages()[0].contains(QLatin1String("do not rise")));
    QCOMPARE(t.LinTable, before);
    QCOMPARE(r.cell("txtBPXP_0")->text(), QStringLiteral("5000"));
}

// One calibration from start to end: readings from both devices, two values written for the chosen
// row, the store, and the table read back.
void TestFrmLinearise::calibrationWritesOnePointAndReadsBack()
{
    LinRig r;
    frmLinearise &t = r.t();
    r.instrument().setSensorBow(200); // reads 192 bits high at 1 Pa
    r.applyPressure(1.0);
    r.readClean();
    // 1 Pa of 2.5 Pa is 10000 bits when true; the bow makes the instrument report 10192.
    QCOMPARE(r.instrument().measurement()[3], 10192);
    r.reference.setModel(SimReference::Model::Ktr9);
    r.calRef(2)->click();

    // The starting values are the opposite of those expected, so a scheduled look that did not run
    // cannot pass for a good one.
    struct Seen
    {
        QString instruction;
        bool okEnabled = false, calPointEnabled = true, tableEnabled = true, portOpen = false;
        QString reference, instrument, count;
    } seen;
    r.f.at(r.clock().now() + Clock::ms(500), [&] {
        seen.instruction = r.label("lblCalInstruction")->text();
        seen.okEnabled = r.button("btnCalOK")->isEnabled();
        seen.calPointEnabled = r.button("btnCalPoint")->isEnabled();
        seen.tableEnabled = r.frame("fraBPtbl")->isEnabled();
        seen.portOpen = r.MSCommRef.isOpen();
    });
    // The first look falls while the tool waits for OK, this one while it averages.
    r.f.at(r.clock().now() + Clock::ms(2500), [&] {
        seen.reference = r.label("lblRefRdg")->text();
        seen.instrument = r.label("lblTstRdg")->text();
        seen.count = r.label("lblCalReading")->text();
    });
    r.calibrate(1, 1);

    QCOMPARE(seen.instruction,
             QStringLiteral("Apply 0.95 to 1.05 Pa\r\nThe press OK button to calibrate point."));
    QVERIFY(seen.okEnabled);
    QVERIFY(!seen.calPointEnabled);
    QVERIFY(!seen.tableEnabled);
    QVERIFY(seen.portOpen);
    QCOMPARE(seen.reference, QStringLiteral("Ref = 1.0000"));
    // 10192 / 25000 * 2.5 = 1.0192: the instrument's average is shown as a pressure, before any
    // correction.
    QCOMPARE(seen.instrument, QStringLiteral("740s = 1.0192"));
    // How far the averaging is, beside the averages (a reading takes an
    // "!M" and a reference query, some 70 ms: the count has moved on).
    QVERIFY2(seen.count.startsWith(QStringLiteral("reading ")) &&
                 seen.count.endsWith(QStringLiteral(" of 20")),
             qPrintable(seen.count));
    QVERIFY(r.messages().isEmpty());

    QStringList expected;
    for (int i = 0; i < 20; ++i)
        expected << QStringLiteral("!M");
    // Row 1 of the positive side is written as a pair: X in parameter 44 takes what the instrument
    // measured, Y in 49 what the reference says was applied. The store follows once both are in.
    expected << QStringLiteral("!SE 44 10192") << QStringLiteral("!SE 49 10000")
             << QStringLiteral("!SC") << tableReadCommands();
    QCOMPARE(r.wire(), expected);
    // One reference query belongs to each "!M".
    QCOMPARE(r.reference.requests().size(), 20);
    QCOMPARE(r.MSCommRef.portNumber(), 3);
    QCOMPARE(r.MSCommRef.lineSettings(), QStringLiteral("9600,N,8,1"));
    QVERIFY(!r.MSCommRef.isOpen());

    // The table read back; the instrument now reads true at that point.
    QCOMPARE(t.LinTable[1], 10192);
    QCOMPARE(t.LinTable[6], 10000);
    QCOMPARE(r.cell("txtBPXP_1")->text(), QStringLiteral("10192"));
    // The instrument now maps its own 10192 to the applied 10000, so the same pressure reads true.
    QCOMPARE(r.instrument().measurement()[3], 10000);
    QCOMPARE(r.instrument().displayText(), QStringLiteral("1.000"));
    QVERIFY(r.instrument().calibrationChecksumValid());
    QCOMPARE(keptFiles(r).size(), 1);
    // Back to rest.
    QVERIFY(r.label("lblCalInstruction")->text().isEmpty() &&
            r.label("lblRefRdg")->text().isEmpty() && r.label("lblCalReading")->text().isEmpty());
    QVERIFY(!r.button("btnCalOK")->isEnabled() && !r.button("btnCalCancel")->isEnabled());
    QVERIFY(r.button("btnCalPoint")->isEnabled() && r.frame("fraBPtbl")->isEnabled() &&
            r.button("btnWriteLinTbl")->isEnabled());
}

// "Calibrate Point" with the line monitor open and the history attached:
// the reference port's traffic shows in the monitor as the reference's, and
// the lines the reference sent are the readings of the point's record.
void TestFrmLinearise::calibrationOnTheMonitorAndInTheRecord()
{
    LinRig r;
    // Declared before the store, so that the directory outlives the database opened inside it.
    QTemporaryDir dbDir;
    HistoryStore store(dbDir.filePath(QStringLiteral("history.sqlite")));
    ChangeLog log(r.clock(), r.f.rig.transport, r.prompts(), r.f.rig.utils, store);
    r.f.window().attachHistory(store, log);
    r.f.window().cmdMonitor_Click();
    LineMonitor *monitor = r.f.window().lineMonitor();
    r.applyPressure(1.0);
    r.readClean();
    r.reference.setModel(SimReference::Model::Ktr9);
    r.calRef(2)->click();
    r.calibrate(1, 1);
    QVERIFY(r.messages().isEmpty());
    QVERIFY(!r.MSCommRef.isOpen());

    // The list starts at COM1, so a port's number is its index plus one. It must differ from the
    // instrument's port, since the loop below sorts the entries by port.
    const int refPort = r.list("cboRefPort")->currentIndex() + 1;
    QVERIFY(refPort != r.f.rig.MSComm1.portNumber());
    QStringList sentToReference, referenceLines;
    const MonitorLog &m = monitor->log();
    for (qsizetype i = 0; i < m.size(); ++i) {
        const MonitorEntry &e = m.at(i);
        if (e.kind == MonitorEntry::Kind::Reference) {
            QCOMPARE(e.port, refPort);
            referenceLines
                << QString::fromLatin1(e.bytes).remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));
        } else if (e.port == refPort) {
            // On the reference port, bytes that are not the reference's own answer may only be
            // sent or discarded ones, so no line of it can pass as the instrument's.
            QVERIFY(e.kind == MonitorEntry::Kind::Sent || e.kind == MonitorEntry::Kind::Discarded);
            if (e.kind == MonitorEntry::Kind::Sent)
                sentToReference << QString::fromLatin1(e.bytes);
        }
    }
    QVERIFY(!sentToReference.isEmpty());
    QVERIFY(!referenceLines.isEmpty());

    // Flushed before the store is asked, so the record is there to be found.
    log.flush();
    const QList<CalibrationRecord> records = store.records();
    QCOMPARE(records.size(), 1);
    QCOMPARE(records.first().outcome, QStringLiteral("success"));
    QCOMPARE(records.first().operation,
             QStringLiteral("Breakpoint calibrated against the reference"));
    QStringList readings;
    for (const CalibrationRecord::Reading &reading : records.first().readings) {
        QCOMPARE(reading.source, QStringLiteral("reference"));
        readings << reading.text;
    }
    // Compares text and order, so the record has to hold each line the reference sent, as it was
    // sent, and nothing besides.
    QCOMPARE(readings, referenceLines);
}

// The limits at row 1 are 0.95 and 1.05 Pa. The index is both the option button's and the
// simulated model's. A positive reading on the negative side is accepted from the MRX-2 x1 but
// refused from the KTR-9, whose sign is taken as it comes.
void TestFrmLinearise::calibrationDevices_data()
{
    QTest::addColumn<int>("device");
    QTest::addColumn<int>("polarity");
    QTest::addColumn<double>("pressure");
    QTest::addColumn<double>("fixedReading"); // NaN: follows the pressure
    QTest::addColumn<double>("offset");
    QTest::addColumn<bool>("accepted");
    const double follow = qQNaN();
    QTest::newRow("MRX-2 x1") << 0 << 1 << 1.0 << follow << 0.0 << true;
    QTest::newRow("MRX-2 x1 reads 0.99 on the negative side")
        << 0 << -1 << -0.99 << 0.99 << 0.0 << true;
    QTest::newRow("MRX-2 x10: 0.1 counts as 1") << 1 << 1 << 1.0 << follow << 0.0 << true;
    QTest::newRow("KTR-9 negative") << 2 << -1 << -1.0 << follow << 0.0 << true;
    QTest::newRow("DMX-7") << 3 << 1 << 1.0 << follow << 0.0 << true;
    QTest::newRow("DMX-7 at 1.06: refused") << 3 << 1 << 1.0 << follow << 0.06 << false;
    QTest::newRow("MRX-2 at 0.94: refused") << 0 << 1 << 0.94 << follow << 0.0 << false;
    QTest::newRow("KTR-9 positive reading on the negative side")
        << 2 << -1 << -1.0 << 1.0 << 0.0 << false;
}

// Drives one calibration per row and derives the expected parameters and bits from the side and
// the pressure.
void TestFrmLinearise::calibrationDevices()
{
    QFETCH(int, device);
    QFETCH(int, polarity);
    QFETCH(double, pressure);
    QFETCH(double, fixedReading);
    QFETCH(double, offset);
    QFETCH(bool, accepted);
    LinRig r;
    r.applyPressure(pressure);
    // A fixed reading replaces the coupling to the applied pressure; NaN marks the rows that keep
    // it. The test needs qIsNaN because NaN does not compare equal to itself.
    if (!qIsNaN(fixedReading))
        r.reference.setSource([fixedReading] { return fixedReading; });
    r.reference.setOffset(offset);
    r.reference.setModel(static_cast<SimReference::Model>(device));
    r.readClean();
    r.calRef(device)->click();
    r.list("cboCalAvg")->setCurrentIndex(4); // 5 readings
    r.calibrate(polarity, 1);

    // The readings are completed even in the refused rows: the limits are checked against the
    // average, not before it.
    QCOMPARE(r.linesStartingWith(QStringLiteral("!M")).size(), 5);
    QCOMPARE(r.reference.requests().size(), 5);
    const QStringList writes = r.linesStartingWith(QStringLiteral("!SE"));
    if (!accepted) {
        QCOMPARE(r.messages(), QStringList{kOutOfRange});
        QVERIFY(writes.isEmpty());
        QVERIFY(!r.wire().contains(QStringLiteral("!SC")));
        return;
    }
    QVERIFY(r.messages().isEmpty());
    QCOMPARE(writes.size(), 2);
    QCOMPARE(r.linesStartingWith(QStringLiteral("!SC")).size(), 1);
    // Row 1 is the second parameter of its group: 44 and 49 on the positive side, 54 and 59 on the
    // negative one.
    const int base = polarity == 1 ? 43 : 53;
    QVERIFY(writes[0].startsWith(QStringLiteral("!SE %1 ").arg(base + 1)));
    QVERIFY(writes[1].startsWith(QStringLiteral("!SE %1 ").arg(base + 6)));
    // Magnitudes within a bit of the pressure's 25000ths of the range.
    const int expected = qRound(std::fabs(pressure) / 2.5 * 25000);
    for (const QString &w : writes) {
        // The third field of the command is the value. Both X and Y are sent as magnitudes, so
        // -0.99 Pa must give about 9900; one bit of slack allows for rounding.
        const int v = w.section(QLatin1Char(' '), 2).toInt();
        QVERIFY2(v > 0 && std::abs(v - expected) <= 1, qPrintable(w));
    }
}

// An empty optional stands for a cancelled prompt, which is different from text that holds no
// number, though both end in the same refusal.
void TestFrmLinearise::calibrationManual_data()
{
    QTest::addColumn<std::optional<QString>>("typed");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("1.0 typed") << std::optional<QString>(QStringLiteral("1.0")) << true;
    QTest::newRow("1,02 typed") << std::optional<QString>(QStringLiteral("1,02")) << true;
    QTest::newRow("out of range") << std::optional<QString>(QStringLiteral("1.2")) << false;
    QTest::newRow("no number") << std::optional<QString>(QStringLiteral("abc")) << false;
    QTest::newRow("cancelled") << std::optional<QString>() << false;
}

// With option 4 the user types the reference's value, so the reference port must stay closed and
// unasked while the instrument is still averaged.
void TestFrmLinearise::calibrationManual()
{
    QFETCH(std::optional<QString>, typed);
    QFETCH(bool, accepted);
    LinRig r;
    r.applyPressure(1.0);
    r.readClean();
    r.calRef(4)->click();
    r.list("cboCalAvg")->setCurrentIndex(2);
    // The answer has to be queued before the calibration starts, because the prompt appears inside
    // calibrate().
    r.prompts().answerInputs({typed});
    QString during;
    r.f.at(r.clock().now() + Clock::ms(1300), [&] { during = r.label("lblRefRdg")->text(); });
    r.calibrate(1, 1);

    QCOMPARE(during, QStringLiteral("Manual"));
    QVERIFY(r.reference.requests().isEmpty());
    QVERIFY(!r.MSCommRef.isOpen());
    const auto &shown = r.prompts().shown();
    QCOMPARE(shown[0].kind, ScriptedPrompts::Shown::Kind::Input);
    QCOMPARE(shown[0].message.text, QStringLiteral("Please enter your reference reading."));
    QCOMPARE(shown[0].message.title, QStringLiteral("Manual Input"));
    // Index 2 of the averages list means three readings.
    QCOMPARE(r.linesStartingWith(QStringLiteral("!M")).size(), 3);
    if (accepted) {
        QVERIFY(r.messages().isEmpty());
        QCOMPARE(r.linesStartingWith(QStringLiteral("!SE")).size(), 2);
    } else {
        QCOMPARE(r.messages(), QStringList{kOutOfRange});
        QVERIFY(r.linesStartingWith(QStringLiteral("!SE")).isEmpty());
    }
}

// Two failures of the reference: one that does not answer and one whose port cannot be opened.
// Neither may write to the instrument, and both must bring the buttons back to rest.
void TestFrmLinearise::calibrationSilentReference()
{
    LinRig r;
    r.applyPressure(1.0);
    r.readClean();
    r.reference.setSilent(true);
    r.calibrate(1, 1);

    QCOMPARE(r.messages(), (QStringList{kNotResponding, kFixComms}));
    // The instrument is asked first in each reading, so one "!M" has gone out when the silence is
    // noticed; no further reading is tried.
    QCOMPARE(r.wire(), QStringList{QStringLiteral("!M")});
    QVERIFY(r.label("lblCalInstruction")->text().isEmpty());
    QVERIFY(!r.MSCommRef.isOpen());
    QVERIFY(r.button("btnCalPoint")->isEnabled() && !r.button("btnCalOK")->isEnabled());

    // A reference port that cannot be opened is told once, by its device
    // and the reason, before anything is sent.
    r.reference.setSilent(false);
    // Port 3 is the chosen one, and it is no longer among the ports there are.
    r.MSCommRef.setAvailablePorts({1});
    r.prompts().clear();
    r.calibrate(1, 1);
    QCOMPARE(r.messages(),
             QStringList{QStringLiteral(
                 "The reference port cannot be opened. Port 3 (simulated): no such port")});
    QVERIFY(r.wire().isEmpty());
    QVERIFY(r.button("btnCalPoint")->isEnabled() && !r.button("btnCalOK")->isEnabled());
}

// The sign rule shows here as well: the MRX-2 x1 row on the negative side is turned to minus,
// while the DMX-7 row on the same side keeps its plus.
void TestFrmLinearise::referenceReadingNearZero_data()
{
    QTest::addColumn<int>("device");
    QTest::addColumn<int>("polarity");
    QTest::addColumn<double>("shown"); // what the device reads
    QTest::addColumn<double>("expected");
    QTest::newRow("MRX-2 x1") << 0 << 1 << 0.00005 << 0.00005;
    QTest::newRow("MRX-2 x1, negative side") << 0 << -1 << 0.00005 << -0.00005;
    QTest::newRow("MRX-2 x10") << 1 << 1 << 0.00003 << 0.00003;
    QTest::newRow("KTR-9") << 2 << 1 << 0.00002 << 0.00002;
    QTest::newRow("DMX-7") << 3 << -1 << 0.00007 << 0.00007;
}

void TestFrmLinearise::referenceReadingNearZero()
{
    // A reading close to zero keeps its value (it is not taken as the
    // digits before an exponent).
    QFETCH(int, device);
    QFETCH(int, polarity);
    QFETCH(double, shown);
    QFETCH(double, expected);
    LinRig r;
    frmLinearise &t = r.t();
    // The reference reads this value whatever pressure is applied.
    r.reference.setSource([shown] { return shown; });
    r.reference.setModel(static_cast<SimReference::Model>(device));
    r.readClean();
    r.calRef(device)->click();
    if (polarity == -1)
        r.side(0)->click();
    // Calls the tool's own steps in the order a calibration needs: the port has to be open before
    // the query, and it is closed before the check so that a failure does not leave it open.
    t.OpenReferencePort();
    const QString s = t.ReadReferenceValue();
    t.CloseReferencePort();
    // 0.00005 written as 5e-05 and read by its leading digits would be 5, far outside this
    // tolerance.
    QVERIFY2(std::fabs(LeadingNumber(s) - expected) < 1e-12, qPrintable(s));
}

// Cancelling before OK is silent, since nothing has been measured; cancelling during the readings
// is confirmed by a message.
void TestFrmLinearise::calibrationCancel_data()
{
    QTest::addColumn<double>("cancelAt");
    QTest::addColumn<QStringList>("messages");
    QTest::newRow("instead of OK") << 0.5 << QStringList{};
    QTest::newRow("during the readings")
        << 2.0 << QStringList{QStringLiteral("Calibration Cancelled by user!")};
}

void TestFrmLinearise::calibrationCancel()
{
    QFETCH(double, cancelAt);
    QFETCH(QStringList, messages);
    LinRig r;
    r.applyPressure(1.0);
    r.readClean();
    // Scheduled before calibrate(), which returns when the calibration has ended.
    r.clickAfter(r.button("btnCalCancel"), cancelAt);
    r.calibrate(1, 1);
    QCOMPARE(r.messages(), messages);
    QVERIFY(r.linesStartingWith(QStringLiteral("!SE")).isEmpty());
    // "!M" lines are missing exactly when the cancel came before OK; in the other row some
    // readings had already been taken.
    QCOMPARE(r.linesStartingWith(QStringLiteral("!M")).isEmpty(), cancelAt < 1.0);
    QVERIFY(r.label("lblCalInstruction")->text().isEmpty() &&
            r.label("lblRefRdg")->text().isEmpty());
    QVERIFY(r.button("btnCalPoint")->isEnabled());
}

void TestFrmLinearise::calibrationWriteRefused()
{
    // An instrument that answers "Error" to the breakpoint's correction
    // bits: the applied bits and "!SC" are not sent; the table is read back.
    LinRig r;
    r.applyPressure(1.0);
    r.readClean();
    // Stands in for the instrument on the line and records each command. Apart from refusing "!SE"
    // it behaves well enough for the readings and the table read to go through.
    ScriptedDevice refusing;
    refusing.answer = [&](const QByteArray &line) -> ScriptedDevice::Answer {
        if (line.startsWith("!SE"))
            return echoThen(line, "Error\r");
        // Readings are passed on from the simulated instrument, so the value offered for writing
        // is a true 10000 bits.
        if (line == "!M")
            return echoThen(line, r.instrument().measurementText().toLatin1() + '\r');
        // Each parameter reads as 5000 here; the test looks at the commands of the read, not at
        // the values.
        if (line.startsWith("!VE "))
            return echoThen(line, " 05000\r");
        return echoThen(line, "OK\r");
    };
    r.f.rig.MSComm1.setDevice(&refusing);
    // Index 0 is a single reading, so one "!M" is expected before the write.
    r.list("cboCalAvg")->setCurrentIndex(0);
    LinRig::press(r.cell("txtBPYP_1"));
    r.clickAfter(r.button("btnCalOK"), 1.0);
    r.button("btnCalPoint")->click();
    // The port must not keep a pointer to the local device, which is destroyed before the rig.
    r.f.rig.MSComm1.setDevice(&r.instrument());

    QStringList sent;
    for (const QByteArray &l : refusing.lines)
        sent << QString::fromLatin1(l);
    // The refused X value in parameter 44 is directly followed by the table read, so neither
    // parameter 49 nor "!SC" was sent. Reading back shows the user what the instrument really
    // holds.
    QCOMPARE(sent.mid(0, 2), (QStringList{QStringLiteral("!M"), QStringLiteral("!SE 44 10000")}));
    QCOMPARE(sent.mid(2), tableReadCommands());
    QCOMPARE(r.messages(), QStringList{QStringLiteral(
                               "Unable to write the calibrated point to D.P. instrument!")});
}

// Without a selected row the calibration ends before either device is asked or the reference port
// is opened.
void TestFrmLinearise::calibrationNeedsABreakpoint()
{
    LinRig r;
    r.readClean();
    r.button("btnCalPoint")->click();
    QCOMPARE(r.messages(), QStringList{kSelectPoint});
    QVERIFY(r.wire().isEmpty());
    QVERIFY(r.reference.requests().isEmpty());
    QVERIFY(!r.MSCommRef.isOpen());
    QVERIFY(r.button("btnCalPoint")->isEnabled() && !r.button("btnCalOK")->isEnabled());
}

// The device, port and averages are saved as they are chosen, and a second window opened from the
// same context must start with them.
void TestFrmLinearise::storedChoices()
{
    LinRig r;
    // Defaults on a fresh installation.
    QVERIFY(r.calRef(0)->isChecked());
    QCOMPARE(r.list("cboRefPort")->currentText(), QStringLiteral("COM3"));
    QCOMPARE(r.list("cboCalAvg")->currentText(), QStringLiteral("20"));
    // The reference options are disabled until a table has been read, and clicking a disabled
    // button does nothing.
    r.readClean();
    r.calRef(2)->click();
    FormRig::choose(r.list("cboRefPort"), QStringLiteral("COM5"));
    FormRig::choose(r.list("cboCalAvg"), QStringLiteral("7"));
    const auto stored = [&](const char *key) {
        return r.f.rig.settings.get(QStringLiteral("txsetup"), QStringLiteral("Config"),
                                    QLatin1String(key), QString());
    };
    QCOMPARE(stored("CalRefSelection"), QStringLiteral("2"));
    // List positions are stored, not the texts: COM5 is index 4, and 7 averages are index 6.
    QCOMPARE(stored("RefPortSelection"), QStringLiteral("4"));
    QCOMPARE(stored("CalAverages"), QStringLiteral("6"));

    // Built while the first window still exists, so the choices must already be in the settings
    // and not be written only on closing.
    frmLinearise again(r.f.form->context(), r.links());
    again.Form_Load();
    QVERIFY(findControl<QRadioButton>(&again, "optCalRef_2")->isChecked());
    QCOMPARE(findControl<QComboBox>(&again, "cboRefPort")->currentText(), QStringLiteral("COM5"));
    QCOMPARE(findControl<QComboBox>(&again, "cboCalAvg")->currentText(), QStringLiteral("7"));
    // The list names the device behind each port, and the chosen one beside it.
    QCOMPARE(findControl<QLabel>(&again, "lblRefPortDevice")->text(),
             QStringLiteral("5 \u2014 simulated"));
    // Removes port 5 while it is the chosen one; the choice stays and is marked as missing.
    r.MSCommRef.setAvailablePorts({1, 2, 3, 4});
    // Opening the list makes it look at the ports again, so the click is needed before the marks
    // can change. The popup is then closed so that it does not stay over the window.
    QTest::mouseClick(findControl<QComboBox>(&again, "cboRefPort"), Qt::LeftButton);
    findControl<QComboBox>(&again, "cboRefPort")->hidePopup();
    QCOMPARE(findControl<QComboBox>(&again, "cboRefPort")->itemData(4, Qt::ToolTipRole).toString(),
             QStringLiteral("simulated (missing)"));
    QCOMPARE(findControl<QLabel>(&again, "lblRefPortDevice")->text(),
             QStringLiteral("5 \u2014 missing"));
}

// Closing while the tool waits for OK cancels the calibration but keeps the window open; a second
// close, at rest, goes through.
void TestFrmLinearise::closeDuringCalibrationCancels()
{
    LinRig r;
    frmLinearise &t = r.t();
    r.applyPressure(1.0);
    r.readClean();
    bool stayed = false;
    // Runs inside the click on btnCalPoint below, which returns once the calibration has ended.
    r.f.at(r.clock().now() + Clock::ms(500), [&] {
        t.close();
        stayed = t.isVisible() && !t.flgLinDone;
    });
    LinRig::press(r.cell("txtBPYP_1"));
    r.button("btnCalPoint")->click();
    QVERIFY(stayed);
    // No reading was requested, so the close acted as a cancel before OK.
    QVERIFY(r.linesStartingWith(QStringLiteral("!M")).isEmpty());
    t.close();
    QVERIFY(t.flgLinDone);
}

// Supplies main() with the application object the widgets need. The moc output is included below
// because the test class is declared in this source file and not in a header.
QTEST_MAIN(TestFrmLinearise)
#include "tst_frmlinearise.moc"
