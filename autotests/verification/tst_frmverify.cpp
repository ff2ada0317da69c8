// The "Verification" window on the virtual clock against the simulated
// bench txsetup --simulate composes: the simulated instrument on the
// instrument port at 2400 baud, a KTR-9 reading the pressure applied to it,
// a multimeter on its output and the hand pump that the window moves to
// each target by itself. The tests click the real buttons and read the real
// table, labels and the history the run leaves; a probe on the clock (once
// the table holds so many rows) skips a point or cancels the run.
#include "formrig.h"
#include "testrig.h"

#include "calibration/meterlink.h"
#include "history/verificationdatabase.h"
#include "platform/savefile.h"
#include "platform/virtualclock.h"
#include "sim/simhandpump.h"
#include "sim/simmeter.h"
#include "sim/simreference.h"
#include "updater/signature.h"
#include "verification/frmverify.h"
#include "verification/signingkey.h"
#include "verification/verificationbench.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// The macro is joined to the file name by literal concatenation at compile time, so the build has
// to define TX_VERIFICATION_FIXTURES as a quoted string.
QString keyPath()
{
    return QStringLiteral(TX_VERIFICATION_FIXTURES "/test-laboratory-key.pem");
}

// The simulated bench and the window on it, wired as main() wires them.
struct VerifyRig
{
    // Stays the first member: the meter, the lines, the pump and the meter link below are built
    // from its clock and lines, and since members are destroyed in reverse order they go before it
    // does.
    TestRig r;
    SimMeter meter{r.clock};
    SimSerialLine referenceLine{r.clock};
    SimReference reference;
    // The pump works in pascal and reports through this callback, so moving it changes the
    // pressure on the simulated instrument.
    SimHandPump pump{r.clock, [this](double pascal) { r.instrument.setPressure(pascal); }};
    // As in the program, the "Final Settings" tab's meter link reads every
    // byte the meter sends, asked for or not.
    ClockTimer timer5{r.clock};
    MeterLink meterLink{r.clock, r.MSComm2, timer5, r.prompts, r.utils};
    QTemporaryDir home;
    // Initialised from home, which therefore has to be declared above it. The directory is new for
    // every rig, so a history starts without runs and its first certificate number is VC-000001.
    QString historyPath = home.filePath(QStringLiteral("history.sqlite"));
    // The main window's gates, which a run turns off.
    QTabWidget tabs;
    QWidget portStrip;
    // A pointer because the window can be built only at the end of the constructor, once the
    // devices, the registered references and the bench are ready.
    std::unique_ptr<frmVerify> w;

    // beforeWindow receives the rig's TestRig before the window exists. Stored settings, or a
    // meter port opened there, are thus already in place when the window is constructed and
    // chooses its starting values.
    explicit VerifyRig(const std::function<void(TestRig &)> &beforeWindow = {})
    {
        if (beforeWindow)
            beforeWindow(r);
        r.MSComm2.setDevice(&meter);
        // A callback, not a value: the meter asks for the output as it stands at the time, so its
        // readings move with the pressure and with parameters changed later by calibrateOutput().
        meter.setSource([this] { return r.instrument.analogueOutput(); });
        reference.followInstrument(r.instrument);
        referenceLine.setDevice(&reference);
        // As main() makes the demo: a reading that moves by a thousandth.
        r.instrument.setNoise(1000.0 / 1000);
        // The references have to be in the history before the window opens on it, or withMeter()
        // would have no SIM-DM-1 to find. The call gives back something that tests true on
        // failure. qFatal ends the program there, where a QVERIFY would just return from the
        // constructor and leave the test with a half-built rig.
        VerificationDatabase db(historyPath);
        if (VerificationBench::addSimulatedReferences(db, 1000, QStringLiteral("Pa"),
                                                      QDate::currentDate()))
            qFatal("the simulated references were not registered");

        // The bench takes addresses of the rig's members and lambdas that capture this, so the
        // window must not outlive the rig.
        frmVerify::Bench bench;
        bench.historyPath = historyPath;
        bench.reference = &referenceLine;
        bench.meter = &r.MSComm2;
        // The device is turned into the simulator's model by its number alone. The two
        // enumerations must keep the same values for the same instruments; inserting an entry in
        // one of them would make the simulator answer as another model.
        bench.simulatedReference = [this](Ref::Device device) {
            reference.setModel(static_cast<SimReference::Model>(static_cast<int>(device)));
        };
        // The window gives the target as a reading in the instrument's unit, and the pump wants
        // pascal, so the reading is scaled here.
        bench.handPump = [this](double reading) {
            pump.moveTo(reading * r.instrument.pascalPerUnit(0));
        };
        // The same meter and reference lines go into the context as into the bench. tabs and
        // portStrip stand in for the main window's, so a test can see whether a run turned them
        // off and on again.
        AppContext context{r.clock,   r.prompts, r.settings,    r.processes, r.utils,
                           r.MSComm1, r.MSComm2, r.transport,   r.ops,       &portStrip,
                           &tabs,     &referenceLine};
        w = std::make_unique<frmVerify>(context, bench);
        w->show();
        // Lets the events queued by show() be handled before a test clicks or moves the focus.
        r.clock.yieldEvents();
    }
    // The window goes first, while the lines and devices it uses still exist. The lines are then
    // detached by hand because the members die in reverse order: meter before r.MSComm2, and
    // reference before referenceLine. Without this, each line would hold a pointer to a destroyed
    // device for a while.
    ~VerifyRig()
    {
        w.reset();
        r.MSComm2.setDevice(nullptr);
        referenceLine.setDevice(nullptr);
    }
    // A copy would have lambdas and device pointers that still lead into the original rig, so
    // copying is ruled out.
    VerifyRig(const VerifyRig &) = delete;
    VerifyRig &operator=(const VerifyRig &) = delete;

    // Call it before start(). Without it the simulated unit stays as delivered and a run with the
    // meter ends in "fail". The checksums are stored last so that they are taken over the two new
    // values.
    void calibrateOutput()
    {
        // The output counts as a calibration leaves them.
        r.instrument.setParam(26, 571);
        r.instrument.setParam(27, 3621);
        r.instrument.storeChecksums();
    }
    // The meter is found by the item's data, not by the text shown. An identifier that is not in
    // the list gives index -1, which leaves the box with nothing selected.
    void withMeter()
    {
        w->chkMeter->setChecked(true);
        w->cboMeter->setCurrentIndex(w->cboMeter->findData(QStringLiteral("SIM-DM-1")));
    }
    // A short run: two points up, half a second stable, one reading each.
    void quick()
    {
        // With these settings the table ends with two rows instead of the demo's nine, so a probe
        // set with whenRows() for a third row would not fire. The direction is chosen by its
        // position in the box, so reordering its entries changes what this does.
        w->spnPoints->setValue(2);
        w->cboDirection->setCurrentIndex(1);
        w->txtStable->setText(QStringLiteral("0.5"));
        w->spnReadings->setValue(1);
    }
    // Once the table holds rows rows, do (soon after, while the next point
    // settles).
    void whenRows(int rows, std::function<void()> action)
    {
        // Set the probe before start(), which does not return until the run is over. The action is
        // put off through the clock because rowsInserted comes in the middle of the window's own
        // table update, when the new row's cells may still be empty. 300 ms is also shorter than
        // the half second of stability that quick() asks for, so the next point is not yet read.
        // The window is the context object, so the connection ends with it.
        QObject::connect(w->tblPoints->model(), &QAbstractItemModel::rowsInserted, w.get(),
                         [this, rows, action] {
                             // Equality makes the action run once while the table fills; with "at
                             // least" it would run again for every later row.
                             if (w->tblPoints->rowCount() == rows)
                                 r.clock.callAfter(Clock::ms(300), w.get(), action);
                         });
    }
    // The click returns when the run has ended or was refused, with the virtual clock moved on
    // meanwhile. Tests can therefore read the results on the next line, and anything that has to
    // happen during the run must be scheduled beforehand.
    void start() { QTest::mouseClick(w->cmdStart, Qt::LeftButton); }

    // Opens the history file anew, so the tests compare what was really written to disk and not
    // what the window remembers.
    QList<StoredVerification> stored()
    {
        VerificationDatabase db(historyPath);
        return db.runs();
    }
    // A missing cell gives an empty string, so a comparison fails with a message instead of the
    // test crashing on a null item.
    QString cell(int row, int column) const
    {
        const QTableWidgetItem *item = w->tblPoints->item(row, column);
        return item ? item->text() : QString();
    }
};

} // namespace

// No rig is shared between tests: each test builds what it needs, and does so again for every row
// of its _data table. The environment variable for the certificate key belongs to the whole
// process, though, which is why certificateKey() sets or removes it itself and takes it away
// afterwards.
class TestFrmVerify : public QObject
{
    Q_OBJECT
private slots:
    void demoRunFillsTheTable_data();
    void demoRunFillsTheTable();
    void cancelKeepsAnAbortedRecord_data();
    void cancelKeepsAnAbortedRecord();
    void skipKeepsTheRunFromPassing();
    void refusedSetupStartsNothing_data();
    void refusedSetupStartsNothing();
    void certificateKey_data();
    void certificateKey();
    void keyboardOnly();
    void linesAsTheyWere();
    void meterPortGoneAfterTheRunIsTold();
    void portThatDoesNotOpenIsNamed_data();
    void portThatDoesNotOpenIsNamed();
    void portsStartAsTheProgramHasThem_data();
    void portsStartAsTheProgramHasThem();
    void handPumpSettles();
    void verifyButtonOpensTheWindow_data();
    void verifyButtonOpensTheWindow();
    void noRunWhileTheMainWindowHasTheLine_data();
    void noRunWhileTheMainWindowHasTheLine();
};

void TestFrmVerify::demoRunFillsTheTable_data()
{
    QTest::addColumn<bool>("calibrated");
    QTest::addColumn<QString>("verdict");
    QTest::newRow("output calibrated: pass") << true << "pass";
    // As delivered the output reads 0.3 % of span low at full scale.
    QTest::newRow("as delivered: fail") << false << "fail";
}

// Runs the window's own default setup with the meter added, then checks the same run four ways:
// the table, the labels and buttons, the commands on the wire and the stored record.
void TestFrmVerify::demoRunFillsTheTable()
{
    QFETCH(bool, calibrated);
    QFETCH(QString, verdict);
    VerifyRig v;
    if (calibrated)
        v.calibrateOutput();
    v.withMeter();
    // Drops what the line received while the window was being set up, so that the count of "!L"
    // and the search for writes further down cover the run alone.
    v.r.instrument.clearReceived();
    // The gates are off while the run is on.
    bool gatedMidRun = false;
    // The gates are on again by the time start() returns, so they have to be sampled from inside
    // the run. The flag starts as false: if the probe does not fire, the check below fails too.
    v.whenRows(4, [&] { gatedMidRun = !v.tabs.isEnabled() && !v.portStrip.isEnabled(); });
    // This is virtual time in microseconds, divided by 1e6 for seconds. The two-minute limit thus
    // measures the pace of the procedure and the line, not the speed of the computer running the
    // test.
    const Clock::Micros began = v.r.clock.now();
    v.start();
    const double took = static_cast<double>(v.r.clock.now() - began) / 1e6;

    // The demo's nine points, unattended, within two minutes at 2400 baud.
    QVERIFY2(took < 120, qPrintable(QString::number(took)));
    QVERIFY(gatedMidRun);
    QVERIFY(v.tabs.isEnabled() && v.portStrip.isEnabled());
    QCOMPARE(v.w->tblPoints->rowCount(), 9);
    QCOMPARE(v.w->pbaPoints->value(), 9);
    QCOMPARE(v.w->pbaPoints->maximum(), 9);
    // The simulated unit's span is 0 to 500 Pa.
    const QStringList targets{"0.00",   "125.00", "250.00", "375.00", "500.00",
                              "375.00", "250.00", "125.00", "0.00"};
    bool anyFailed = false;
    // Five points go up in steps of 500 / 4 = 125 Pa, rows 0 to 4, and four come down, rows 5 to
    // 8. The top point is not repeated, so 500 Pa in row 4 still counts as "up".
    for (int row = 0; row < 9; ++row) {
        QCOMPARE(v.cell(row, frmVerify::ColTarget), targets.at(row) + QStringLiteral(" Pa"));
        QCOMPARE(v.cell(row, frmVerify::ColDirection), row < 5 ? "up" : "down");
        // The reference read what the pump applied.
        QVERIFY(std::abs(v.cell(row, frmVerify::ColApplied).toDouble() -
                         targets.at(row).toDouble()) < 0.1);
        // Remembers whether at least one point failed; the check after the loop wants that for the
        // unit as delivered and not for the calibrated one. Colours are compared for plain "pass"
        // and "fail", so a row with another grade passes through here without a colour check.
        const QString pointVerdict = v.cell(row, frmVerify::ColVerdict);
        anyFailed = anyFailed || pointVerdict == QLatin1String("fail");
        const QColor colour = v.w->tblPoints->item(row, 0)->background().color();
        if (pointVerdict == QLatin1String("fail"))
            QCOMPARE(colour, QColor(0xff, 0xa8, 0xa8));
        if (pointVerdict == QLatin1String("pass"))
            QCOMPARE(colour, QColor(0xb8, 0xe6, 0xb8));
    }
    QCOMPARE(anyFailed, !calibrated);
    QVERIFY2(v.w->lblVerdict->text().startsWith(QStringLiteral("Verdict: ") + verdict),
             qPrintable(v.w->lblVerdict->text()));
    QVERIFY(v.w->lblVerdict->text().contains(QStringLiteral("VC-000001")));
    QVERIFY(v.w->cmdCertificate->isEnabled());
    QVERIFY(v.w->cmdStart->isEnabled());
    QVERIFY(!v.w->cmdSkip->isEnabled() && !v.w->cmdCancel->isEnabled());
    QCOMPARE(v.w->lblStability->text(), QStringLiteral("Stable"));

    // Only reads on the instrument's line: the settings, then "!L" at each
    // reading (nine points of three).
    QStringList wire = v.r.wire();
    QCOMPARE(wire.count(QStringLiteral("!L")), 27);
    // Compared by prefix, since a write command is followed by its arguments. A verification that
    // changed the instrument would no longer describe the unit as it was found.
    for (const QString &line : wire)
        for (const char *write : {"!SE", "!SU", "!SC", "!T", "!R", "!Z"})
            QVERIFY2(!line.startsWith(QLatin1String(write)), qPrintable(line));

    const QList<StoredVerification> runs = v.stored();
    QCOMPARE(runs.size(), 1);
    QCOMPARE(runs.front().verdict, verdict);
    QCOMPARE(runs.front().certificateNumber, QStringLiteral("VC-000001"));
    QCOMPARE(runs.front().points.size(), 9);
    // The pressure reference and the multimeter chosen by withMeter().
    QCOMPARE(runs.front().references.size(), 2);
}

void TestFrmVerify::cancelKeepsAnAbortedRecord_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("Cancel") << "button";
    QTest::newRow("Escape") << "escape";
    QTest::newRow("closing the window") << "close";
}

// The three ways to stop are tried at the same moment: three rows are in the table and the fourth
// point is settling. The full nine-point setup is kept because quick() would be finished before a
// third row.
void TestFrmVerify::cancelKeepsAnAbortedRecord()
{
    QFETCH(QString, how);
    VerifyRig v;
    v.calibrateOutput();
    v.whenRows(3, [&] {
        // These actions run inside start(), from the clock. close() therefore reaches the window
        // while its run is still on the stack, and the rig's unique_ptr keeps the window alive for
        // the checks that follow.
        if (how == QLatin1String("button"))
            QTest::mouseClick(v.w->cmdCancel, Qt::LeftButton);
        else if (how == QLatin1String("escape"))
            QTest::keyClick(v.w.get(), Qt::Key_Escape);
        else
            v.w->close();
    });
    v.start();

    // The point that was settling when the run was stopped adds no row. The stored record, by
    // contrast, still has all nine planned points, as checked below.
    QCOMPARE(v.w->tblPoints->rowCount(), 3);
    QVERIFY2(v.w->lblVerdict->text().startsWith(QStringLiteral("Verdict: aborted")),
             qPrintable(v.w->lblVerdict->text()));
    QVERIFY(v.w->lblVerdict->text().contains(QStringLiteral("Aborted by the user.")));
    QVERIFY(!v.w->cmdCertificate->isEnabled());
    QVERIFY(v.tabs.isEnabled() && v.portStrip.isEnabled());
    // Closing waited for the run's end; the other ways leave the window up.
    QCOMPARE(v.w->isVisible(), how != QLatin1String("close"));

    const QList<StoredVerification> runs = v.stored();
    QCOMPARE(runs.size(), 1);
    QCOMPARE(runs.front().verdict, QStringLiteral("aborted"));
    QVERIFY(runs.front().certificateNumber.isEmpty());
    // Nothing claimed: the points keep their readings, not their grades.
    QCOMPARE(runs.front().points.size(), 9);
    // The test lists the grades that must not appear and leaves open which word is stored in their
    // place.
    for (const StoredVerification::Point &p : runs.front().points)
        for (const char *claimed : {"pass", "fail", "conditional pass", "conditional fail"})
            QVERIFY2(p.verdict != QLatin1String(claimed), qPrintable(p.verdict));
    const Verification::Record &record = *v.w->lastRecord();
    QCOMPARE(record.verdict(), Verification::RunVerdict::Aborted);
}

// With two rows in the table the point being settled is the third, so the click on Skip lands on
// index 2. The output is calibrated so that no failing point can hide the effect: the verdict is
// "incomplete" although the measured points checked here pass.
void TestFrmVerify::skipKeepsTheRunFromPassing()
{
    VerifyRig v;
    v.calibrateOutput();
    v.whenRows(2, [&] { QTest::mouseClick(v.w->cmdSkip, Qt::LeftButton); });
    v.start();

    QCOMPARE(v.w->tblPoints->rowCount(), 9);
    QCOMPARE(v.cell(2, frmVerify::ColVerdict), QStringLiteral("skipped"));
    QCOMPARE(v.cell(2, frmVerify::ColApplied), QStringLiteral("-"));
    QCOMPARE(v.w->tblPoints->item(2, 0)->background().color(), QColor(0xd0, 0xd0, 0xd0));
    // The two points before the skipped one, the one right after it and the last: skipping must
    // not disturb its neighbours or end the run early.
    for (int row : {0, 1, 3, 8})
        QCOMPARE(v.cell(row, frmVerify::ColVerdict), QStringLiteral("pass"));
    QVERIFY2(v.w->lblVerdict->text().startsWith(QStringLiteral("Verdict: incomplete")),
             qPrintable(v.w->lblVerdict->text()));
    const QList<StoredVerification> runs = v.stored();
    QCOMPARE(runs.size(), 1);
    QCOMPARE(runs.front().verdict, QStringLiteral("incomplete"));
    QCOMPARE(runs.front().points.at(2).status, QStringLiteral("skipped"));
}

// box is the object name of a line edit, text what is typed into it, and told the beginning of the
// message expected.
void TestFrmVerify::refusedSetupStartsNothing_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("told");
    QTest::newRow("tolerance not a number") << "txtTolerance"
                                            << "a lot"
                                            << "The tolerance";
    // 0 is a valid number, so this row, like the temperature of 300 below, reaches the check of
    // the range and not the one that the text is a number.
    QTest::newRow("band of 0") << "txtBand"
                               << "0"
                               << "The stability band";
    QTest::newRow("temperature out of range") << "txtTemperature"
                                              << "300"
                                              << "The temperature";
    QTest::newRow("humidity not a number") << "txtHumidity"
                                           << "wet"
                                           << "The humidity";
}

void TestFrmVerify::refusedSetupStartsNothing()
{
    QFETCH(QString, box);
    QFETCH(QString, text);
    QFETCH(QString, told);
    VerifyRig v;
    // Looked up by object name and used without a null check, so a line edit renamed in the window
    // has to be renamed in the data rows as well.
    v.w->findChild<QLineEdit *>(box)->setText(text);
    v.r.instrument.clearReceived();
    v.start();
    // An empty wire shows that the setup is checked before the first settings read goes to the
    // instrument.
    QVERIFY(v.r.wire().isEmpty());
    QCOMPARE(v.r.prompts.messageTexts().size(), 1);
    QVERIFY2(v.r.prompts.messageTexts().front().startsWith(told),
             qPrintable(v.r.prompts.messageTexts().front()));
    QCOMPARE(v.w->tblPoints->rowCount(), 0);
    QVERIFY(v.stored().isEmpty());
    QVERIFY(v.tabs.isEnabled() && v.portStrip.isEnabled());
}

void TestFrmVerify::certificateKey_data()
{
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QString>("environment");
    QTest::addColumn<bool>("isSigned");
    QTest::addColumn<bool>("written");
    // The path that does not exist is tried on both sides. In the setting it does no harm when the
    // environment names a good key. In the environment it stops the certificate even though the
    // setting's key is good: there is no falling back to the setting and none to an unsigned
    // certificate.
    const QString key = keyPath();
    const QString missing = QStringLiteral("/nonexistent/lab-key.pem");
    QTest::newRow("no key: unsigned") << QString() << QString() << false << true;
    QTest::newRow("the setting's key") << key << QString() << true << true;
    QTest::newRow("the environment's key") << QString() << key << true << true;
    QTest::newRow("the environment overrides the setting") << missing << key << true << true;
    QTest::newRow("a key that cannot be read: nothing written") << key << missing << false << false;
}

// The key is chosen after the window has been built, so the window has to look it up no earlier
// than the run or the click on the certificate button.
void TestFrmVerify::certificateKey()
{
    QFETCH(QString, setting);
    QFETCH(QString, environment);
    QFETCH(bool, isSigned);
    QFETCH(bool, written);
    VerifyRig v;
    v.quick();
    if (!setting.isEmpty())
        v.r.settings.save(SettingsStore::ProgramApplication, SettingsStore::ConfigSection,
                          QStringLiteral("CertificateKey"), setting);
    // Removed, not just left alone: a variable set in the shell that starts the tests would
    // otherwise decide the rows that expect the setting's key or none.
    if (environment.isEmpty())
        qunsetenv(VerificationBench::CertificateKeyVariable);
    else
        qputenv(VerificationBench::CertificateKeyVariable, environment.toUtf8());
    v.start();
    QVERIFY(v.w->cmdCertificate->isEnabled());

    const QString pdf = v.home.filePath(QStringLiteral("unit42.pdf"));
    // The answer has to be queued before the click, because the save dialog is shown and answered
    // within it.
    v.r.prompts.answerFiles({pdf});
    QTest::mouseClick(v.w->cmdCertificate, Qt::LeftButton);
    // Taken away before the checks on the files, since a failing check returns from the function
    // at once and would leave the variable set for the next row.
    qunsetenv(VerificationBench::CertificateKeyVariable);

    // When the certificate is written, the save dialog is the last prompt. When the key cannot be
    // read, an error message follows it, so the dialog is the last but one.
    const ScriptedPrompts::Shown &asked =
        v.r.prompts.shown().back().kind == ScriptedPrompts::Shown::Kind::SaveFile
            ? v.r.prompts.shown().back()
            : v.r.prompts.shown().at(v.r.prompts.shown().size() - 2);
    // The dialog proposes the certificate number as the name. The file names checked next come
    // from the name the user gave instead: unit42.pdf leads to unit42.json and unit42-label.pdf,
    // and a signature adds .sig to the full name.
    QCOMPARE(asked.request.fileName, QStringLiteral("VC-000001.pdf"));
    QCOMPARE(QFile::exists(pdf), written);
    QCOMPARE(QFile::exists(v.home.filePath(QStringLiteral("unit42.json"))), written);
    QCOMPARE(QFile::exists(v.home.filePath(QStringLiteral("unit42-label.pdf"))), written);
    QCOMPARE(QFile::exists(pdf + QStringLiteral(".sig")), isSigned);
    QCOMPARE(QFile::exists(v.home.filePath(QStringLiteral("unit42.json.sig"))), isSigned);
    // Nothing was written in this case, so the test ends here; what follows opens the files.
    if (!written) {
        QVERIFY(v.w->lblSaved->text().isEmpty());
        QVERIFY(v.r.prompts.messageTexts().back().startsWith(QStringLiteral("The certificate ")));
        return;
    }
    QVERIFY2(v.w->lblSaved->text().startsWith(savedToText(pdf)), qPrintable(v.w->lblSaved->text()));
    QCOMPARE(v.w->lblSaved->text().contains(QStringLiteral("not signed")), !isSigned);
    QFile json(v.home.filePath(QStringLiteral("unit42.json")));
    QVERIFY(json.open(QIODevice::ReadOnly));
    // Kept as raw bytes because the signature is checked against exactly these. Parsing and
    // writing the JSON again could change spaces or order and make a good signature fail.
    const QByteArray jsonBytes = json.readAll();
    QCOMPARE(QJsonDocument::fromJson(jsonBytes).object().value("certificate_number").toString(),
             QStringLiteral("VC-000001"));
    if (isSigned) {
        QFile sig(v.home.filePath(QStringLiteral("unit42.json.sig")));
        QVERIFY(sig.open(QIODevice::ReadOnly));
        QString error;
        // The rows that expect a signature all end up using the key at keyPath(), whether by the
        // setting or the environment, so its public half is the right one to verify with.
        const std::optional<SigningKey> k = SigningKey::load(keyPath(), &error);
        QVERIFY(k);
        QCOMPARE(Signature::verify(jsonBytes, sig.readAll(), k->publicKey()),
                 Signature::Result::Valid);
    }
}

void TestFrmVerify::keyboardOnly()
{
    VerifyRig v;
    v.quick();
    // Tab walks the setup in reading order and reaches Start.
    v.w->activateWindow();
    v.w->spnPoints->setFocus();
    QStringList walked;
    // The limit of 60 ends the loop if the Tab order goes in a circle without reaching Start. The
    // comparison after the loop tells the two ways out apart.
    for (int i = 0; i < 60 && QApplication::focusWidget() != v.w->cmdStart; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        walked << QApplication::focusWidget()->objectName();
    }
    QCOMPARE(QApplication::focusWidget(), v.w->cmdStart);
    // The walk notes where each Tab arrives, so spnPoints, where it begins, is not in the list.
    // Nor are cboMeter and cboMeterPort: this test leaves chkMeter unticked.
    const QStringList reading{"cboDirection",      "cboToleranceKind", "txtTolerance",
                              "chkToleranceBelow", "cboDecision",      "txtBand",
                              "txtStable",         "spnReadings",      "cboReference",
                              "cboReferencePort",  "cboReferenceType", "chkMeter",
                              "txtTemperature",    "txtHumidity",      "txtCustomer",
                              "txtSite",           "txtTag",           "cmdStart"};
    // This is Qt's own name for the line edit inside a spin box. It is no separate stop for the
    // user, so it is dropped before comparing.
    walked.removeAll(QStringLiteral("qt_spinbox_lineedit"));
    QCOMPARE(walked, reading);
    // Enter in a box starts the run.
    v.w->txtCustomer->setFocus();
    v.w->txtCustomer->setText(QStringLiteral("Acme Water"));
    // Return starts the run and comes back when it is over, like start(). The customer was typed
    // just before, so finding it in the stored run shows that the boxes are read when the run
    // starts.
    QTest::keyClick(v.w->txtCustomer, Qt::Key_Return);
    QCOMPARE(v.w->tblPoints->rowCount(), 2);
    QCOMPARE(v.stored().size(), 1);
    QCOMPARE(v.stored().front().customer, QStringLiteral("Acme Water"));
    // Escape with no run on closes the window.
    QTest::keyClick(v.w->txtCustomer, Qt::Key_Escape);
    QVERIFY(!v.w->isVisible());
}

// The reference's line is open for the run only; the meter's is put back
// as the main window keeps it in calibration mode.
void TestFrmVerify::linesAsTheyWere()
{
    // Opening the meter line before the window is built puts the rig in the state of the main
    // window's calibration mode.
    VerifyRig v([](TestRig &r) {
        r.MSComm2.setPortNumber(2);
        QVERIFY(r.MSComm2.open());
    });
    v.quick();
    v.withMeter();
    bool referenceOpenMidRun = false;
    // After start() the reference's line is closed again, so its open state can be seen only by a
    // probe between the two points.
    v.whenRows(1, [&] { referenceOpenMidRun = v.referenceLine.isOpen(); });
    v.start();
    QCOMPARE(v.w->tblPoints->rowCount(), 2);
    QVERIFY(v.cell(0, frmVerify::ColOutput).endsWith(QStringLiteral(" mA")));
    QVERIFY(referenceOpenMidRun);
    QVERIFY(!v.referenceLine.isOpen());
    QVERIFY(v.r.MSComm2.isOpen());
    QCOMPARE(v.r.MSComm2.portNumber(), 2);
}

void TestFrmVerify::meterPortGoneAfterTheRunIsTold()
{
    // The run reads the meter on another port; the main window's meter
    // port goes away meanwhile (its adapter unplugged). The run ends, and
    // that the meter could not go back on its port is told with the port
    // and the reason.
    VerifyRig v([](TestRig &r) {
        r.MSComm2.setPortNumber(2);
        QVERIFY(r.MSComm2.open());
    });
    v.quick();
    v.withMeter();
    // The run has to leave port 2 for port 3. When the probe then makes 3 the only port there is,
    // the run can still finish, and just the return to port 2 fails.
    v.w->cboMeterPort->setCurrentIndex(v.w->cboMeterPort->findData(3));
    v.whenRows(1, [&] { v.r.MSComm2.setAvailablePorts({3}); });
    // Messages from setting up are forgotten, so the count of one below belongs to this run.
    v.r.prompts.clear();
    v.start();
    QCOMPARE(v.w->tblPoints->rowCount(), 2);
    QVERIFY(v.w->lastRecord().has_value());
    QVERIFY(!v.r.MSComm2.isOpen());
    // The line is closed but set to its old port number again, not left at the 3 the run used.
    QCOMPARE(v.r.MSComm2.portNumber(), 2);
    QCOMPARE(v.r.prompts.messageTexts().size(), 1);
    const QString told = v.r.prompts.messageTexts().front();
    QVERIFY2(told.startsWith(QStringLiteral("The meter's Port 2")) &&
                 told.contains(QStringLiteral("no such port")),
             qPrintable(told));
}

void TestFrmVerify::portThatDoesNotOpenIsNamed_data()
{
    QTest::addColumn<bool>("meterPort");
    QTest::newRow("the reference's port") << false;
    QTest::newRow("the meter's port") << true;
}

void TestFrmVerify::portThatDoesNotOpenIsNamed()
{
    // A port of the bench that does not open: the run does not start, the
    // message names the port with its device and the system's reason, and
    // the lines and the window are as before.
    QFETCH(bool, meterPort);
    VerifyRig v([](TestRig &r) {
        r.MSComm2.setPortNumber(2);
        QVERIFY(r.MSComm2.open());
    });
    v.quick();
    v.withMeter();
    // The two lines get different ports, 3 and 4, so that one can fail while the other would open.
    // The list given to the failing line leaves out just its own port. Port 2 stays available in
    // both cases, so the main window's meter line can be open on it afterwards.
    v.w->cboReferencePort->setCurrentIndex(v.w->cboReferencePort->findData(3));
    v.w->cboMeterPort->setCurrentIndex(v.w->cboMeterPort->findData(4));
    if (meterPort)
        v.r.MSComm2.setAvailablePorts({1, 2, 3});
    else
        v.referenceLine.setAvailablePorts({1, 2, 4});
    v.r.prompts.clear();
    v.start();
    QCOMPARE(v.r.prompts.messageTexts().size(), 1);
    const QString told = v.r.prompts.messageTexts().front();
    const QString expected = meterPort ? QStringLiteral("The meter's Port 4 (simulated) cannot be "
                                                        "opened: no such port")
                                       : QStringLiteral("The reference's Port 3 (simulated) "
                                                        "cannot be opened: no such port");
    // The whole text is compared here, not just its beginning, because the device in brackets and
    // the system's reason are what the test is about. The status label has to show the same text.
    QCOMPARE(told, expected);
    QCOMPARE(v.w->lblStatus->text(), expected);
    QCOMPARE(v.w->tblPoints->rowCount(), 0);
    QVERIFY(!v.w->lastRecord());
    // Also holds when it is the meter's port that fails: a reference line opened for the run must
    // not stay open after the refusal.
    QVERIFY(!v.referenceLine.isOpen());
    QVERIFY(v.r.MSComm2.isOpen());
    QCOMPARE(v.r.MSComm2.portNumber(), 2);
    QVERIFY(v.tabs.isEnabled() && v.portStrip.isEnabled());
    QVERIFY(v.w->cmdStart->isEnabled());
}

void TestFrmVerify::portsStartAsTheProgramHasThem_data()
{
    QTest::addColumn<QString>("refPort");  // Config/RefPortSelection (an index)
    QTest::addColumn<QString>("refType");  // Config/CalRefSelection
    QTest::addColumn<QString>("com2Port"); // 741vura/startup/Com2Port
    QTest::addColumn<bool>("meterOpen");   // calibration mode: the meter line open
    QTest::addColumn<QString>("wantRefPort");
    QTest::addColumn<QString>("wantType");
    QTest::addColumn<QString>("wantMeterPort");
    // The reference's port is stored as an index counted from 0 and the meter's port as the number
    // itself. In the second row index 4 is port 5, while Com2Port 6 stays 6. In the third, index 0
    // is port 1, and type 4, the manual entry, falls back to KTR-9. In the last, the line open on
    // port 7 wins over the stored 6.
    QTest::newRow("nothing stored") << ""
                                    << ""
                                    << "" << false << "3"
                                    << "KTR-9"
                                    << "2";
    QTest::newRow("the tool's choices") << "4"
                                        << "3"
                                        << "6" << false << "5"
                                        << "DMX-7"
                                        << "6";
    QTest::newRow("manual entry is no reference type") << "0"
                                                       << "4"
                                                       << "" << false << "1"
                                                       << "KTR-9"
                                                       << "2";
    QTest::newRow("the open meter port counts") << ""
                                                << "1"
                                                << "6" << true << "3"
                                                << "MRX-2x10"
                                                << "7";
}

void TestFrmVerify::portsStartAsTheProgramHasThem()
{
    QFETCH(QString, refPort);
    QFETCH(QString, refType);
    QFETCH(QString, com2Port);
    QFETCH(bool, meterOpen);
    QFETCH(QString, wantRefPort);
    QFETCH(QString, wantType);
    QFETCH(QString, wantMeterPort);
    // An empty column means that the value is not stored at all, which is different from storing
    // an empty text. The saving is done before the window is built because the boxes are compared
    // right after construction, with no run in between.
    VerifyRig v([&](TestRig &r) {
        const QString app = SettingsStore::ProgramApplication;
        const QString section = SettingsStore::ConfigSection;
        if (!refPort.isEmpty())
            r.settings.save(app, section, QStringLiteral("RefPortSelection"), refPort);
        if (!refType.isEmpty())
            r.settings.save(app, section, QStringLiteral("CalRefSelection"), refType);
        if (!com2Port.isEmpty())
            r.settings.save(QStringLiteral("741vura"), QStringLiteral("startup"),
                            QStringLiteral("Com2Port"), com2Port);
        if (meterOpen) {
            r.MSComm2.setPortNumber(7);
            QVERIFY(r.MSComm2.open());
        }
    });
    QCOMPARE(v.w->cboReferencePort->currentText(), wantRefPort);
    QCOMPARE(v.w->cboReferenceType->currentText(), wantType);
    QCOMPARE(v.w->cboMeterPort->currentText(), wantMeterPort);
}

void TestFrmVerify::handPumpSettles()
{
    // Needs no window or instrument: the pump is driven by a clock of its own and writes the
    // pressure into a local variable.
    VirtualClock clock;
    double applied = 0;
    SimHandPump pump(clock, [&](double pascal) { applied = pascal; });
    pump.moveTo(500);
    QVERIFY(!pump.settled());
    clock.pause(1.0);
    // Half way in time, near half way in pressure, still moving.
    QVERIFY2(applied > 200 && applied < 300, qPrintable(QString::number(applied)));
    // 1.0 + 1.05 s is just past the two seconds that a move takes, so the pump must have arrived
    // at its target and report that it is settled.
    clock.pause(1.05);
    QCOMPARE(applied, 500.0);
    QVERIFY(pump.settled());
    // From where it stands, down again.
    pump.moveTo(250);
    // A quarter of the way in time. The pressure has to lie between 500 and 250, so a pump that
    // started again from 0 would be noticed.
    clock.pause(0.5);
    QVERIFY(applied < 500 && applied > 250);
    clock.pause(2);
    QCOMPARE(applied, 250.0);
}

void TestFrmVerify::verifyButtonOpensTheWindow_data()
{
    QTest::addColumn<bool>("calibrationMode");
    QTest::newRow("normal mode") << false;
    QTest::newRow("calibration mode") << true;
}

void TestFrmVerify::verifyButtonOpensTheWindow()
{
    QFETCH(bool, calibrationMode);
    FormRig f(calibrationMode ? FormRigOptions::calibration() : FormRigOptions{});
    Form1 &form = f.window();
    QVERIFY(form.cmdVerify->isVisible());
    QVERIFY(!form.cmdVerify->isEnabled()); // no bench given
    QTemporaryDir home;
    // Counts the calls of the factory below. That tells a window that was raised again from one
    // that was built anew, which looks the same on the screen.
    int made = 0;
    form.attachVerification([&](const AppContext &context, QWidget *parent) -> QWidget * {
        ++made;
        frmVerify::Bench bench;
        bench.historyPath = home.filePath(QStringLiteral("h.sqlite"));
        return new frmVerify(context, bench, parent);
    });
    QVERIFY(form.cmdVerify->isEnabled());
    QTest::mouseClick(form.cmdVerify, Qt::LeftButton);
    // A QPointer turns null when its object is deleted, so the test can see the window go without
    // touching freed memory.
    QPointer<QWidget> window = form.verifyWindow();
    QVERIFY(window && window->isVisible());
    QCOMPARE(window->objectName(), QStringLiteral("frmVerify"));
    QCOMPARE(window->windowTitle(), QStringLiteral("Verification"));
    // Again: the same window, raised.
    QTest::mouseClick(form.cmdVerify, Qt::LeftButton);
    QCOMPARE(made, 1);
    QCOMPARE(form.verifyWindow(), window.data());
    // Closed: released.
    window->close();
    // A deletion asked for with deleteLater() waits for an event loop, and the test function does
    // not return to one here. The pending deletions are therefore delivered by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(window.isNull());
    QVERIFY(!form.verifyWindow());
    QTest::mouseClick(form.cmdVerify, Qt::LeftButton);
    QCOMPARE(made, 2);
    QVERIFY(form.verifyWindow()->isVisible());
    // It goes with the main window.
    QVERIFY(form.close());
    // Either outcome is accepted: the window has been released already, or it still exists but is
    // hidden.
    QVERIFY(!form.verifyWindow() || !form.verifyWindow()->isVisible());
}

// stop names the button that ends the operation. It is empty for reading from the transmitter,
// which comes to its end by itself.
void TestFrmVerify::noRunWhileTheMainWindowHasTheLine_data()
{
    QTest::addColumn<int>("tab");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("stop");
    QTest::newRow("Read from Tx") << 0 << "UpFromTxr" << QString();
    QTest::newRow("the live reading") << 1 << "btnStartReadings"
                                      << "btnStopReadings";
}

void TestFrmVerify::noRunWhileTheMainWindowHasTheLine()
{
    // "Start" pressed while an operation of the main window waits on the
    // instrument: the run does not start (its settings read would go
    // between that operation's commands and end its loop), and the
    // operation ends as it would have, giving the window back.
    QFETCH(int, tab);
    QFETCH(QString, button);
    QFETCH(QString, stop);
    FormRig f;
    Form1 &form = f.window();
    QVERIFY(!form.instrumentLineTaken());
    QTemporaryDir home;
    const QString history = home.filePath(QStringLiteral("h.sqlite"));
    {
        // The inner block closes this connection to the history before the window works with the
        // same file.
        VerificationDatabase db(history);
        QVERIFY(!VerificationBench::addSimulatedReferences(db, 1000, QStringLiteral("Pa"),
                                                           QDate::currentDate()));
    }
    SimSerialLine referenceLine{f.rig.clock};
    form.attachVerification([&](const AppContext &context, QWidget *parent) -> QWidget * {
        frmVerify::Bench bench;
        bench.historyPath = history;
        bench.reference = &referenceLine;
        // Passed as a function so that the window asks at the moment Start is pressed. A value
        // taken here would say that the line is free, as it is while the window is being made.
        bench.lineTaken = [&form] { return form.instrumentLineTaken(); };
        return new frmVerify(context, bench, parent);
    });
    QTest::mouseClick(form.cmdVerify, Qt::LeftButton);
    QPointer<frmVerify> verify = qobject_cast<frmVerify *>(form.verifyWindow());
    QVERIFY(verify && verify->cmdStart->isEnabled());
    QVERIFY(f.clickTab(tab));
    f.rig.prompts.clear();

    // Both flags start with the value that fails the test, so a probe that does not run cannot
    // pass for a refused start.
    bool taken = false;
    bool ran = true;
    // Scheduled before the main window's button is clicked, because that click does not return
    // until the operation has ended. At 300 ms the operation is waiting on the instrument, and
    // Start is pressed from inside that wait.
    f.at(f.rig.clock.now() + Clock::ms(300), [&] {
        taken = form.instrumentLineTaken();
        QTest::mouseClick(verify->cmdStart, Qt::LeftButton);
        ran = verify->running() || verify->lastRecord().has_value();
    });
    // The live reading goes on until it is stopped, so without this the click below would not come
    // back. 1500 ms is well after the attempt at 300 ms, which leaves time to see the reading go
    // on undisturbed.
    if (!stop.isEmpty())
        f.at(f.rig.clock.now() + Clock::ms(1500),
             [&] { findControl<QPushButton>(&form, qPrintable(stop))->click(); });
    QTest::mouseClick(findControl<QPushButton>(&form, qPrintable(button)), Qt::LeftButton);
    // One more virtual second, so that a run that was merely put off until the line became free
    // would show itself before the checks.
    f.rig.clock.pause(1.0);

    QVERIFY(taken);
    QVERIFY(!ran);
    QVERIFY(verify && !verify->lastRecord());
    QCOMPARE(f.rig.prompts.messageTexts().size(), 1);
    QVERIFY2(f.rig.prompts.messageTexts().front().startsWith(
                 QStringLiteral("The main window is using the instrument")),
             qPrintable(f.rig.prompts.messageTexts().front()));
    // The operation has to finish in the ordinary way: the line is given back, and the tabs, the
    // port selection and the button that started it can be used again.
    QVERIFY(!form.instrumentLineTaken());
    QVERIFY(form.fraPortSelection->isEnabled() && form.TabStrip1->isEnabled());
    QVERIFY(findControl<QPushButton>(&form, qPrintable(button))->isEnabled());
    QVERIFY(verify->cmdStart->isEnabled());
    QVERIFY(!referenceLine.isOpen());
}

// The tests use real widgets, so the main function made here has to create a QApplication, which
// QTEST_MAIN does when Qt Widgets is part of the build.
QTEST_MAIN(TestFrmVerify)
#include "tst_frmverify.moc"
