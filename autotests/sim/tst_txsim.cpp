// The txsim program as a test or a technician starts it: the device path on
// its first line, the link, its options, clients closing and reopening, the
// control lines on stdin and a clean end on SIGTERM. Real time, through
// QtSerialLine on the pseudo-terminal it serves.
#include "platform/portmap.h"
#include "platform/qtclock.h"
#include "platform/qtserialline.h"

#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

// How long a wait may take on a loaded machine before the test gives up;
// every wait ends as soon as its condition holds.
constexpr Clock::Micros kPatience = Clock::ms(60000);
// How long the test listens for an answer that must not come. A loaded
// machine can only make such a check pass too easily, never fail it.
constexpr Clock::Micros kQuiet = Clock::ms(300);

struct Txsim
{
    QtClock clock;
    QTemporaryDir dir;
    QString link = dir.filePath(QStringLiteral("tx1"));
    QProcess process;
    QString device;
    QtSerialLine port{PortMap()};
    QByteArray input;
    QList<SerialLine::Event> events;

    Txsim()
    {
        QObject::connect(&port, &SerialLine::received, &port, [this] { input += port.readAll(); });
        QObject::connect(&port, &SerialLine::portEvent, &port,
                         [this](SerialLine::Event e) { events << e; });
        port.setPortNumber(1);
        port.setLineSettings(QStringLiteral("2400,N,8,1"));
    }
    ~Txsim()
    {
        port.close();
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            clock.waitFor([&] { return process.state() == QProcess::NotRunning; }, kPatience);
        }
        qunsetenv("TXSETUP_PORT1");
    }

    bool start(QStringList arguments)
    {
        arguments << QStringLiteral("--link") << link << QStringLiteral("--baud")
                  << QStringLiteral("19200");
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(QStringLiteral(TXSIM_PATH), arguments);
        clock.waitFor(
            [&] { return process.canReadLine() || process.state() == QProcess::NotRunning; },
            kPatience);
        if (!process.canReadLine())
            return false;
        device = QString::fromLocal8Bit(process.readLine().trimmed());
        qputenv("TXSETUP_PORT1", link.toLocal8Bit());
        return port.open();
    }

    // Sends a command line and waits for the lines expected back: the echo
    // and the reply (2), or fewer, and then listens a while for the rest
    // that must not come.
    QByteArray send(const QByteArray &command, int lines = 2)
    {
        input.clear();
        port.write(command + '\r');
        if (lines > 0)
            clock.waitFor([&] { return input.count('\r') >= lines; }, kPatience);
        if (lines < 2)
            clock.waitFor([&] { return input.count('\r') > lines; }, kQuiet);
        return input;
    }

    void control(const QByteArray &line) { process.write(line + '\n'); }
    // A line on txsim's standard output (the answer to a control line).
    QByteArray readLine()
    {
        if (!clock.waitFor([&] { return process.canReadLine(); }, kPatience))
            return QByteArray();
        return process.readLine().trimmed();
    }
    // Control lines are taken in order: once the answer to this one is
    // back, those before it have been carried out.
    bool sync()
    {
        control("lateness");
        return readLine().startsWith("lateness ");
    }
};

} // namespace

class TestTxsim : public QObject
{
    Q_OBJECT
private slots:
    void servesOnItsDeviceAndLink();
    void options_data();
    void options();
    void echo_data();
    void echo();
    void garbleNeedsTheWholeLineEcho();
    void controlLines();
    void endsCleanlyOnSigterm();
    void servesAReference();
};

void TestTxsim::servesOnItsDeviceAndLink()
{
    Txsim sim;
    QVERIFY(sim.start({}));
    QVERIFY2(sim.device.startsWith(QLatin1String("/dev/")), qPrintable(sim.device));
    QCOMPARE(QFileInfo(sim.link).symLinkTarget(), sim.device);
    QCOMPARE(sim.send("!I"), QByteArray("!I\rE740A03\r"));

    // The client may go and come back as often as it likes.
    for (int i = 0; i < 3; ++i) {
        sim.port.close();
        QVERIFY(sim.port.open());
        QCOMPARE(sim.send("!VE 05"), QByteArray("!VE 05\r 05000\r"));
    }
    QVERIFY(sim.events.isEmpty());
}

void TestTxsim::options_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<QByteArray>("answer");
    QTest::newRow("issue") << QStringList{"--issue", "E741S01"} << QByteArray("!I")
                           << QByteArray("!I\rE741S01\r");
    QTest::newRow("unconfigured") << QStringList{"--issue", "E740B03", "--unconfigured"}
                                  << QByteArray("!VE 40") << QByteArray("!VE 40\r 04657\r");
    QTest::newRow("param") << QStringList{"--param", "5=1234"} << QByteArray("!VE 05")
                           << QByteArray("!VE 05\r 01234\r");
    QTest::newRow("unit id") << QStringList{"--unit-id", "Error"} << QByteArray("!U")
                             << QByteArray("!U\rError\r");
    QTest::newRow("silent") << QStringList{"--silent"} << QByteArray("!I") << QByteArray();
    QTest::newRow("stop after none")
        << QStringList{"--stop-after", "0"} << QByteArray("!I") << QByteArray();
    QTest::newRow("echo only") << QStringList{"--echo-only"} << QByteArray("!I")
                               << QByteArray("!I\r");
    QTest::newRow("garble") << QStringList{"--garble", "--echo-after-cr"} << QByteArray("!I")
                            << QByteArray("!H\rE740A03\r");
}

void TestTxsim::options()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, command);
    QFETCH(QByteArray, answer);
    Txsim sim;
    QVERIFY(sim.start(arguments));
    QCOMPARE(sim.send(command, static_cast<int>(answer.count('\r'))), answer);
}

void TestTxsim::echo_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("asHeard");
    QTest::newRow("each character as heard") << QStringList{} << true;
    QTest::newRow("--echo-after-cr") << QStringList{"--echo-after-cr"} << false;
}

void TestTxsim::echo()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, asHeard);
    Txsim sim;
    QVERIFY(sim.start(arguments));
    // A long write without its CR: echoed as it is heard, or not at all yet.
    const QByteArray write = "!SE 43 5000 10000 15000 20000 25000 5000 10000 15000 20000 25000";
    sim.input.clear();
    sim.port.write(write);
    if (asHeard) {
        QVERIFY(
            sim.clock.waitFor([&] { return sim.input.size() >= write.size(); }, Clock::ms(5000)));
        QCOMPARE(sim.input, write);
    } else {
        // The line takes 35 ms at 19200 baud; nothing comes before the CR.
        sim.clock.pause(0.2);
        QCOMPARE(sim.input, QByteArray());
    }
    // Either way the CR completes the echo, and the reply follows it.
    sim.port.write("\r");
    QVERIFY(sim.clock.waitFor([&] { return sim.input.count('\r') >= 2; }, Clock::ms(5000)));
    QCOMPARE(sim.input, write + "\rOK\r");
}

void TestTxsim::garbleNeedsTheWholeLineEcho()
{
    QtClock clock;
    QProcess txsim;
    txsim.start(QStringLiteral(TXSIM_PATH), {QStringLiteral("--garble")});
    QVERIFY(clock.waitFor([&] { return txsim.state() == QProcess::NotRunning; }, Clock::ms(5000)));
    QCOMPARE(txsim.exitCode(), 2);
    QCOMPARE(txsim.readAllStandardError().trimmed(),
             QByteArray("txsim: --garble needs --echo-after-cr"));
    QVERIFY(txsim.readAllStandardOutput().isEmpty()); // no device served
}

void TestTxsim::controlLines()
{
    Txsim sim;
    QVERIFY(sim.start({QStringLiteral("--stop-after"), QStringLiteral("1")}));
    QCOMPARE(sim.send("!I"), QByteArray("!I\rE740A03\r"));
    QCOMPARE(sim.send("!I", 0), QByteArray()); // stopped
    sim.control("stop-after -1");
    sim.control("param 5 77");
    QVERIFY(sim.sync());
    QCOMPARE(sim.send("!VE 05"), QByteArray("!VE 05\r 00077\r"));

    // The test outputs as the commands left them, on stdout.
    QCOMPARE(sim.send("!R249"), QByteArray("!R249\rOK\r"));
    sim.control("outputs");
    QCOMPARE(sim.readLine(), QByteArray("level 0 relay1 on relay2 on valve off mask 249"));
    sim.control("pressure 100");
    sim.control("noise 0");
    QVERIFY(sim.sync());
    QCOMPARE(sim.send("!L"), QByteArray("!L\r100.0\r"));

    // A hang-up reaches the client as a lost port; after "reopen" the same
    // link leads to the new device.
    sim.control("hangup");
    QVERIFY(sim.clock.waitFor([&] { return !sim.events.isEmpty(); }, kPatience));
    QCOMPARE(sim.events.front(), SerialLine::Event::PortLost);
    QVERIFY(!sim.port.isOpen());
    sim.control("reopen");
    const QString second = QString::fromLocal8Bit(sim.readLine());
    QCOMPARE(QFileInfo(sim.link).symLinkTarget(), second);
    QVERIFY(sim.port.open());
    QCOMPARE(sim.send("!VE 05"), QByteArray("!VE 05\r 00077\r"));
}

void TestTxsim::endsCleanlyOnSigterm()
{
    Txsim sim;
    QVERIFY(sim.start({}));
    sim.process.terminate();
    QVERIFY(
        sim.clock.waitFor([&] { return sim.process.state() == QProcess::NotRunning; }, kPatience));
    QCOMPARE(sim.process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(sim.process.exitCode(), 0);
    QVERIFY(!QFileInfo(sim.link).isSymLink()); // the link goes with it
}

void TestTxsim::servesAReference()
{
    Txsim sim;
    const QString refLink = sim.dir.filePath(QStringLiteral("ref"));
    QVERIFY(sim.start({QStringLiteral("--reference"), QStringLiteral("ktr9"),
                       QStringLiteral("--reference-link"), refLink, QStringLiteral("--pressure"),
                       QStringLiteral("1.5")}));
    const QString refDevice = QString::fromLocal8Bit(sim.readLine());
    QCOMPARE(QFileInfo(refLink).symLinkTarget(), refDevice);

    qputenv("TXSETUP_PORT2", refLink.toLocal8Bit());
    QtSerialLine ref{PortMap()};
    QByteArray got;
    QObject::connect(&ref, &SerialLine::received, &ref, [&] { got += ref.readAll(); });
    ref.setPortNumber(2);
    ref.setLineSettings(QStringLiteral("9600,N,8,1"));
    QVERIFY(ref.open());
    const auto ask = [&] {
        got.clear();
        ref.write("!T");
        sim.clock.waitFor([&] { return got.endsWith('\n'); }, kPatience);
        return got;
    };
    QCOMPARE(ask(), QByteArray("KTR9 READING=1.50000 U\r\n"));
    // The reading follows the pressure applied to the instrument.
    sim.control("pressure -2");
    QVERIFY(sim.sync());
    QCOMPARE(ask(), QByteArray("KTR9 READING=-2.0000 U\r\n"));
    QCOMPARE(sim.send("!M").mid(3 + 14, 6), QByteArray("-00100")); // of 500 Pa
    ref.close();
    qunsetenv("TXSETUP_PORT2");
}

QTEST_GUILESS_MAIN(TestTxsim)
#include "tst_txsim.moc"
