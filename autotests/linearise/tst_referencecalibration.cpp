// "Calibrate Point" without a window, on the virtual clock against the
// simulated instrument and pressure references: the wire, the reference
// port and what is shown of a calibration that writes its point; every way
// it ends without a write (no point, CANCEL, a silent reference or port, a
// lost instrument, a pressure out of the window); manual entry; a refused
// or lost write and a table that cannot be kept.
#include "procrig.h"

#include "link/numbers.h"

#include <QTest>

#include <cmath>

namespace {

using Outcome = ReferenceCalibration::Outcome;

const QString kNotResponding = QStringLiteral("Reference device not responding.");
const QString kFixComms = QStringLiteral("Please fix your communications, and try again.");
const QString kCancelled = QStringLiteral("Calibration Cancelled by user!");
const QString kOutOfRange = QStringLiteral(
    "Sorry, your applied pressure is out of the required range to calibrate this break point.");
const QString kPointFailed =
    QStringLiteral("Unable to write the calibrated point to D.P. instrument!");

// Breakpoint row 1 of a side (10000 applied bits: 1 Pa of 2.5 Pa), KTR-9 on
// port 3, n readings.
ReferenceCalibration::Request request(int polarity = 1, int readings = 20,
                                      Ref::Device device = Ref::Device::Ktr9)
{
    ReferenceCalibration::Request r;
    r.polarity = polarity;
    r.row = 1;
    r.appliedBits = 10000;
    r.range = 2.5;
    r.unit = QStringLiteral("Pa");
    r.device = device;
    r.referencePort = 3;
    r.readings = readings;
    return r;
}

SimReference::Model modelOf(Ref::Device device)
{
    return static_cast<SimReference::Model>(static_cast<int>(device));
}

} // namespace

Q_DECLARE_METATYPE(Ref::Device)

class TestReferenceCalibration : public QObject
{
    Q_OBJECT
private slots:
    void writesThePointAndReadsBack();
    void devices_data();
    void devices();
    void endsWithoutWriting_data();
    void endsWithoutWriting();
    void manualEntry_data();
    void manualEntry();
    void writeFails_data();
    void writeFails();
    void tableNotKept_data();
    void tableNotKept();
};

void TestReferenceCalibration::writesThePointAndReadsBack()
{
    ProcRig p;
    p.instrument().setSensorBow(200); // reads 192 bits high at 1 Pa
    p.instrument().setPressure(1.0);
    p.readClean();
    p.reference.setModel(SimReference::Model::Ktr9);
    bool portOpenWhileWaiting = false;
    QList<bool> calibratingWhileWaiting;
    p.at(0.5, [&] {
        portOpenWhileWaiting = p.MSCommRef.isOpen();
        calibratingWhileWaiting = p.calibrating;
    });
    p.at(1.0, [&] { p.calibration.pressOk(); });
    QVERIFY(!p.calibration.running());
    const Outcome outcome = p.calibration.run(request());

    QCOMPARE(outcome, Outcome::Written);
    QVERIFY(p.messages().isEmpty());
    QStringList expected(20, QStringLiteral("!M"));
    expected << QStringLiteral("!SE 44 10192") << QStringLiteral("!SE 49 10000")
             << QStringLiteral("!SC") << tableReadCommands();
    QCOMPARE(p.wire(), expected);
    // The reference: one request per reading, on the chosen port at 9600
    // baud, open only while the calibration runs.
    QCOMPARE(p.reference.requests().size(), 20);
    QCOMPARE(p.MSCommRef.portNumber(), 3);
    QCOMPARE(p.MSCommRef.lineSettings(), QStringLiteral("9600,N,8,1"));
    QVERIFY(portOpenWhileWaiting);
    QVERIFY(!p.MSCommRef.isOpen());
    // What was shown: the window to apply, the running averages, then all
    // cleared; the tool held from the start to the end.
    QCOMPARE(calibratingWhileWaiting, QList<bool>{true});
    QCOMPARE(p.calibrating, (QList<bool>{true, false}));
    QCOMPARE(p.oksTaken, 1);
    QCOMPARE(p.instructions,
             (QStringList{QStringLiteral("Apply 0.95 to 1.05 Pa\r\nThe press OK button to "
                                         "calibrate point."),
                          QString()}));
    QCOMPARE(p.averages.size(), 21);
    QCOMPARE(p.averages[19],
             std::pair(QStringLiteral("Ref = 1.0000"), QStringLiteral("740s = 1.0192")));
    QCOMPARE(p.averages.last(), std::pair(QString(), QString()));
    // How far the readings are, with each one, then cleared.
    QCOMPARE(p.readings.size(), 21);
    for (int i = 0; i < 20; ++i)
        QCOMPARE(p.readings[i], std::pair(i + 1, 20));
    QCOMPARE(p.readings.last(), std::pair(0, 0));
    // Read back once: the instrument reads true at the point now.
    QCOMPARE(p.readBacks, 1);
    QCOMPARE(p.table[1], 10192);
    QCOMPARE(p.table[6], 10000);
    QCOMPARE(p.instrument().measurement()[3], 10000);
    QVERIFY(p.instrument().calibrationChecksumValid());
    // The table as read before was kept under the unit's identity.
    const QStringList kept = p.keptFiles();
    QCOMPARE(kept.size(), 1);
    QVERIFY(kept[0].startsWith(QLatin1String("0001ABCD_")));
    QVERIFY(!p.calibration.running());
}

void TestReferenceCalibration::devices_data()
{
    QTest::addColumn<Ref::Device>("device");
    QTest::addColumn<int>("polarity");
    QTest::addColumn<double>("pressure");
    QTest::addColumn<double>("offset"); // the reference reads this much high
    QTest::addColumn<bool>("accepted");
    QTest::newRow("MRX-2 x1") << Ref::Device::Mrx2x1 << 1 << 1.0 << 0.0 << true;
    QTest::newRow("MRX-2 x1, negative side") << Ref::Device::Mrx2x1 << -1 << -1.0 << 0.0 << true;
    QTest::newRow("MRX-2 x10") << Ref::Device::Mrx2x10 << 1 << 1.0 << 0.0 << true;
    QTest::newRow("KTR-9, negative side") << Ref::Device::Ktr9 << -1 << -1.0 << 0.0 << true;
    QTest::newRow("DMX-7") << Ref::Device::Dmx7 << 1 << 1.0 << 0.0 << true;
    // Just outside 0.95 .. 1.05.
    QTest::newRow("DMX-7 reads 1.06") << Ref::Device::Dmx7 << 1 << 1.0 << 0.06 << false;
    QTest::newRow("MRX-2 at 0.94") << Ref::Device::Mrx2x1 << 1 << 0.94 << 0.0 << false;
}

void TestReferenceCalibration::devices()
{
    QFETCH(Ref::Device, device);
    QFETCH(int, polarity);
    QFETCH(double, pressure);
    QFETCH(double, offset);
    QFETCH(bool, accepted);
    ProcRig p;
    p.instrument().setPressure(pressure);
    p.reference.setModel(modelOf(device));
    p.reference.setOffset(offset);
    p.readClean();
    p.at(1.0, [&] { p.calibration.pressOk(); });
    const Outcome outcome = p.calibration.run(request(polarity, 5, device));

    QCOMPARE(p.linesStartingWith(QStringLiteral("!M")).size(), 5);
    QCOMPARE(p.reference.requests().size(), 5);
    const QStringList writes = p.linesStartingWith(QStringLiteral("!SE"));
    if (!accepted) {
        QCOMPARE(outcome, Outcome::OutOfRange);
        QCOMPARE(p.messages(), QStringList{kOutOfRange});
        QVERIFY(writes.isEmpty());
        QVERIFY(!p.wire().contains(QStringLiteral("!SC")));
        QCOMPARE(p.readBacks, 0);
        return;
    }
    QCOMPARE(outcome, Outcome::Written);
    QVERIFY(p.messages().isEmpty());
    // The shown side's row 1: its X, then its Y, both magnitudes within a
    // bit of the pressure's 25000ths of the range.
    const int base = polarity == 1 ? 43 : 53;
    QCOMPARE(writes.size(), 2);
    QVERIFY(writes[0].startsWith(QStringLiteral("!SE %1 ").arg(base + 1)));
    QVERIFY(writes[1].startsWith(QStringLiteral("!SE %1 ").arg(base + 6)));
    const int expected = qRound(std::fabs(pressure) / 2.5 * 25000);
    for (const QString &w : writes) {
        const int v = w.section(QLatin1Char(' '), 2).toInt();
        QVERIFY2(std::abs(v - expected) <= 1, qPrintable(w));
    }
    QCOMPARE(p.readBacks, 1);
}

void TestReferenceCalibration::endsWithoutWriting_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<Outcome>("outcome");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<int>("measurements"); // "!M" heard
    QTest::newRow("no breakpoint selected")
        << "no point" << Outcome::NoPoint
        << QStringList{QStringLiteral("Please click on the break point you wish to calibrate")}
        << 0;
    QTest::newRow("CANCEL instead of OK")
        << "cancel before OK" << Outcome::Cancelled << QStringList{} << 0;
    // Pressed while the third reading's "!M" is on the wire: that reading
    // ends, then the run.
    QTest::newRow("CANCEL during the readings")
        << "cancel during readings" << Outcome::Cancelled << QStringList{kCancelled} << 3;
    QTest::newRow("nothing left to end the wait for OK")
        << "no OK ever" << Outcome::Cancelled << QStringList{} << 0;
    QTest::newRow("reference silent") << "reference silent" << Outcome::CommsFailed
                                      << QStringList{kNotResponding, kFixComms} << 1;
    // Told before the first exchange, with the device and the reason.
    QTest::newRow("reference port cannot be opened")
        << "no reference port" << Outcome::CommsFailed
        << QStringList{QStringLiteral(
               "The reference port cannot be opened. Port 3 (simulated): no such port")}
        << 0;
    // The reference still answers: only the instrument is lost.
    QTest::newRow("instrument lost")
        << "instrument lost" << Outcome::CommsFailed << QStringList{kLost, kFixComms} << 0;
}

void TestReferenceCalibration::endsWithoutWriting()
{
    QFETCH(QString, fault);
    QFETCH(Outcome, outcome);
    QFETCH(QStringList, messages);
    QFETCH(int, measurements);
    ProcRig p;
    p.instrument().setPressure(1.0);
    p.reference.setModel(SimReference::Model::Ktr9);
    p.readClean();
    const Lin::Table before = p.table;
    ReferenceCalibration::Request r = request();
    if (fault == QLatin1String("no point"))
        r.row = -1;
    else if (fault == QLatin1String("cancel before OK"))
        p.at(0.5, [&] { p.calibration.pressCancel(); });
    else if (fault != QLatin1String("no OK ever"))
        p.at(1.0, [&] { p.calibration.pressOk(); });
    int measured = 0;
    if (fault == QLatin1String("cancel during readings"))
        QObject::connect(&p.instrument(), &SimInstrument::lineReceived, &p.context,
                         [&](const QString &line) {
                             if (line == QLatin1String("!M") && ++measured == 3)
                                 p.calibration.pressCancel();
                         });
    if (fault == QLatin1String("reference silent"))
        p.reference.setSilent(true);
    if (fault == QLatin1String("no reference port"))
        p.MSCommRef.setAvailablePorts({1});
    if (fault == QLatin1String("instrument lost"))
        p.at(1.0, [&] { p.instrument().setSilent(true); });

    QCOMPARE(p.calibration.run(r), outcome);

    QCOMPARE(p.messages(), messages);
    QCOMPARE(p.linesStartingWith(QStringLiteral("!M")).size(), measurements);
    QVERIFY(p.linesStartingWith(QStringLiteral("!SE")).isEmpty());
    QVERIFY(!p.wire().contains(QStringLiteral("!SC")));
    QCOMPARE(p.readBacks, 0);
    QCOMPARE(p.table, before);
    QVERIFY(p.keptFiles().isEmpty());
    // The port is closed and the tool given back, whatever the way out.
    QVERIFY(!p.MSCommRef.isOpen());
    QCOMPARE(p.calibrating.last(), false);
    QVERIFY(!p.calibration.running());
    if (outcome != Outcome::NoPoint) {
        QCOMPARE(p.calibrating, (QList<bool>{true, false}));
        // The instruction line is cleared; a failed exchange leaves the
        // last averages standing, a cancel clears them.
        QCOMPARE(p.instructions.last(), QString());
        if (outcome == Outcome::Cancelled)
            QCOMPARE(p.averages.last(), std::pair(QString(), QString()));
    } else {
        QCOMPARE(p.calibrating, QList<bool>{false});
        QVERIFY(p.instructions.isEmpty());
        QVERIFY(p.reference.requests().isEmpty());
    }
}

void TestReferenceCalibration::manualEntry_data()
{
    QTest::addColumn<std::optional<QString>>("typed");
    QTest::addColumn<Outcome>("outcome");
    QTest::newRow("1.0 typed") << std::optional<QString>(QStringLiteral("1.0")) << Outcome::Written;
    QTest::newRow("1,02 typed") << std::optional<QString>(QStringLiteral("1,02"))
                                << Outcome::Written;
    QTest::newRow("out of the window")
        << std::optional<QString>(QStringLiteral("1.2")) << Outcome::OutOfRange;
    QTest::newRow("no number counts as 0")
        << std::optional<QString>(QStringLiteral("abc")) << Outcome::OutOfRange;
    QTest::newRow("input cancelled counts as 0") << std::optional<QString>() << Outcome::OutOfRange;
}

void TestReferenceCalibration::manualEntry()
{
    QFETCH(std::optional<QString>, typed);
    QFETCH(Outcome, outcome);
    ProcRig p;
    p.instrument().setPressure(1.0);
    p.readClean();
    p.prompts().answerInputs({typed});
    bool referenceOpened = false;
    p.reference.setOnOpen([&](SimReference &) { referenceOpened = true; });
    p.at(1.0, [&] { p.calibration.pressOk(); });
    QCOMPARE(p.calibration.run(request(1, 3, Ref::Device::Manual)), outcome);

    // Nothing goes to the reference port, which is never opened.
    QVERIFY(p.reference.requests().isEmpty());
    QVERIFY(!referenceOpened);
    QCOMPARE(p.linesStartingWith(QStringLiteral("!M")).size(), 3);
    QCOMPARE(p.averages[0].first, QStringLiteral("Manual"));
    const auto &shown = p.prompts().shown();
    QCOMPARE(shown[0].kind, ScriptedPrompts::Shown::Kind::Input);
    QCOMPARE(shown[0].message.text, QStringLiteral("Please enter your reference reading."));
    QCOMPARE(shown[0].message.title, QStringLiteral("Manual Input"));
    if (outcome == Outcome::Written) {
        QCOMPARE(p.messages(), QStringList{});
        // Y from the typed reading.
        const int y = Lin::bitsFromPressure(ValLocal(p.rig.utils, *typed).value(), 2.5);
        QCOMPARE(p.linesStartingWith(QStringLiteral("!SE 49")),
                 QStringList{QStringLiteral("!SE 49 %1").arg(y)});
    } else {
        QCOMPARE(p.messages(), QStringList{kOutOfRange});
        QVERIFY(p.linesStartingWith(QStringLiteral("!SE")).isEmpty());
    }
}

void TestReferenceCalibration::writeFails_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QStringList>("writes"); // the "!SE" and "!SC" heard
    // "Error" to the correction bits: the applied bits and "!SC" are not sent.
    QTest::newRow("X refused") << "refused" << QStringList{kPointFailed}
                               << QStringList{QStringLiteral("!SE 44 10000")};
    // Lost after the readings: the write fails, and so does the read back.
    QTest::newRow("instrument lost")
        << "lost"
        << QStringList{kLost, kPointFailed, kLost,
                       QStringLiteral("Unable to Get Linear values from instrument!")}
        << QStringList{};
}

void TestReferenceCalibration::writeFails()
{
    QFETCH(QString, fault);
    QFETCH(QStringList, messages);
    QFETCH(QStringList, writes);
    ProcRig p;
    p.instrument().setPressure(1.0);
    p.reference.setModel(SimReference::Model::Ktr9);
    p.readClean();
    if (fault == QLatin1String("refused"))
        p.instrument().refuseWritesTo(44);
    else
        p.instrument().stopAfter(1); // answers the one "!M"
    p.at(1.0, [&] { p.calibration.pressOk(); });
    QCOMPARE(p.calibration.run(request(1, 1)), Outcome::WriteFailed);

    QCOMPARE(p.messages(), messages);
    QStringList heard = p.linesStartingWith(QStringLiteral("!SE"));
    heard << p.linesStartingWith(QStringLiteral("!SC"));
    QCOMPARE(heard, writes);
    // The tool is shown what the instrument holds, whatever came of the write.
    QCOMPARE(p.readBacks, 1);
    QCOMPARE(p.calibrating, (QList<bool>{true, false}));
}

void TestReferenceCalibration::tableNotKept_data()
{
    QTest::addColumn<Prompts::Answer>("answer");
    QTest::addColumn<Outcome>("outcome");
    QTest::newRow("changed all the same") << Prompts::Answer::Yes << Outcome::Written;
    QTest::newRow("left as it is") << Prompts::Answer::No << Outcome::NotKept;
}

void TestReferenceCalibration::tableNotKept()
{
    QFETCH(Prompts::Answer, answer);
    QFETCH(Outcome, outcome);
    ProcRig p;
    // The folder of the kept tables lies under a file: nothing can be kept.
    const QString file = QDir(p.keptDir.path()).filePath(QStringLiteral("a-file"));
    QVERIFY(writeFile(file, "x"));
    p.setKeptFolder(file + QStringLiteral("/linearisation"));
    p.instrument().setPressure(1.0);
    p.reference.setModel(SimReference::Model::Ktr9);
    p.readClean();
    p.prompts().answerMessages({answer});
    p.at(1.0, [&] { p.calibration.pressOk(); });
    QCOMPARE(p.calibration.run(request(1, 1)), outcome);

    const auto &shown = p.prompts().shown();
    QCOMPARE(shown.size(), 1);
    QVERIFY2(shown[0].message.text.startsWith(QLatin1String(
                 "The table as read from the instrument could not be kept on disk (")),
             qPrintable(shown[0].message.text));
    QCOMPARE(shown[0].message.buttons, Prompts::Buttons::YesNo);
    QCOMPARE(p.linesStartingWith(QStringLiteral("!SE")).size(),
             outcome == Outcome::Written ? 2 : 0);
    QCOMPARE(p.readBacks, 1);
}

QTEST_GUILESS_MAIN(TestReferenceCalibration)
#include "tst_referencecalibration.moc"
