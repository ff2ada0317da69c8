// The transport end to end on real time over a pseudo-terminal: QtClock,
// QtSerialLine (QSerialPort) and Transport against the simulated instrument
// served on the master side in this same process, paced at 2400 baud. This
// is the path txsetup takes with a real port: the echo and reply crossing a
// real tty, the far end hanging up (an unplugged adapter) and the port coming
// back under the same name.
#include "benchsupport.h"
#include "messages.h"

#include "link/transport.h"
#include "link/utils.h"
#include "platform/portmap.h"
#include "platform/qtclock.h"
#include "platform/qtserialline.h"
#include "platform/scriptedprompts.h"
#include "sim/siminstrument.h"
#include "sim/simptyport.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The instrument on the master side of a pseudo-terminal reached through a
// symbolic link, and the program's side: port 1 mapped onto that link.
struct PtyRig
{
    QTemporaryDir dir;
    QString link = dir.filePath(QStringLiteral("tx1"));
    QtClock clock;
    SimInstrument instrument{clock};
    SimPtyPort server{clock};
    ScriptedPrompts prompts{[this] { return clock.seconds(); }};
    Utils utils;
    QtSerialLine MSComm1{PortMap()};
    Transport transport{clock, MSComm1, prompts, utils};
    QList<SerialLine::Event> events;

    PtyRig()
    {
        qputenv("TXSETUP_PORT1", link.toLocal8Bit());
        server.setLinkPath(link);
        server.setDevice(&instrument);
        QObject::connect(&MSComm1, &SerialLine::portEvent, &MSComm1,
                         [this](SerialLine::Event e) { events << e; });
        MSComm1.setPortNumber(1);
        MSComm1.setLineSettings(QStringLiteral("2400,N,8,1"));
    }
    ~PtyRig() { qunsetenv("TXSETUP_PORT1"); }

    bool start()
    {
        if (!server.open()) {
            qWarning() << "pseudo-terminal:" << server.errorString();
            return false;
        }
        if (!MSComm1.open()) {
            qWarning() << "open" << link << ":" << MSComm1.errorString();
            return false;
        }
        return true;
    }
};

} // namespace

class TestTransportPty : public QObject
{
    Q_OBJECT
private slots:
    void exchangeEndToEnd_data();
    void exchangeEndToEnd();
    void clientClosesAndReopens();
    void hangUpDuringExchange();
    void hangUpWhileIdle();
    void unusablePortIsToldOnce_data();
    void unusablePortIsToldOnce();
};

void TestTransportPty::exchangeEndToEnd_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("reply");
    QTest::newRow("value, two digits") << QStringLiteral("!VE 05") << QStringLiteral(" 05000\r");
    QTest::newRow("value, four digits") << QStringLiteral("!VE 0005") << QStringLiteral(" 05000\r");
    QTest::newRow("identity") << QStringLiteral("!I") << QStringLiteral("E740A03\r");
    QTest::newRow("unit identity") << QStringLiteral("!U") << QStringLiteral("00012345\r");
    QTest::newRow("unknown command") << QStringLiteral("!Q") << QStringLiteral("Error\r");
}

void TestTransportPty::exchangeEndToEnd()
{
    QFETCH(QString, command);
    QFETCH(QString, reply);
    PtyRig rig;
    QVERIFY(rig.start());

    const Clock::Micros t0 = rig.clock.now();
    QVERIFY(rig.transport.SendNRecieve(command));
    const double seconds = static_cast<double>(rig.clock.now() - t0) / 1e6;

    QCOMPARE(rig.transport.Buffer, reply);
    QVERIFY(!rig.transport.fFailRx);
    QCOMPARE(rig.instrument.receivedLines(), QStringList{command});
    QVERIFY(rig.prompts.messageTexts().isEmpty());
    // Paced as the line would be: the command, its echo and the reply cross
    // one after the other, and nothing waits on top of them: no retry, no
    // wait for the 500 ms line limit. The bound leaves room for a loaded
    // machine; how close the exchange comes to the wire time is
    // bench_transport's figure.
    const double wire = bench::wireSeconds(2 * (command.size() + 1) + reply.size(), 2400);
    QVERIFY2(seconds >= wire * 0.98, qPrintable(QString::number(seconds)));
    QVERIFY2(seconds < wire + 0.45, qPrintable(QString::number(seconds)));
}

void TestTransportPty::clientClosesAndReopens()
{
    PtyRig rig;
    QVERIFY(rig.start());
    QVERIFY(rig.transport.SendNRecieve(QStringLiteral("!SE 04 -250")));
    rig.MSComm1.close();
    QVERIFY(rig.MSComm1.open());
    QVERIFY(rig.transport.SendNRecieve(QStringLiteral("!VE 04")));
    QCOMPARE(rig.transport.Buffer, QStringLiteral("-00250\r"));
    QVERIFY(rig.events.isEmpty());
}

void TestTransportPty::hangUpDuringExchange()
{
    PtyRig rig;
    QVERIFY(rig.start());
    QVERIFY(rig.transport.SendNRecieve(QStringLiteral("!VE 19")));

    // The far end goes away while the command is still on the wire.
    const Clock::Micros t0 = rig.clock.now();
    rig.clock.callAt(t0 + Clock::ms(15), &rig.server, [&] { rig.server.close(); });
    QVERIFY(!rig.transport.SendNRecieve(QStringLiteral("!VE 32")));
    const double wall = static_cast<double>(rig.clock.now() - t0) / 1e6;

    // The port is closed on the first error and the loss told once, with
    // the port in the box's title; no try can reach a port that is gone, so
    // the exchange ends there, without a second box.
    QVERIFY(!rig.MSComm1.isOpen());
    QCOMPARE(rig.events, QList<SerialLine::Event>{SerialLine::Event::PortLost});
    QCOMPARE(rig.prompts.messageTexts(), QStringList{kCommsError});
    const Prompts::Message &told = rig.prompts.shown().front().message;
    QCOMPARE(told.title, QStringLiteral("Lost: Port 1 (%1)").arg(rig.link));
    QVERIFY2(!told.detail.isEmpty(), qPrintable(told.title));
    QVERIFY(rig.transport.fFailRx);
    QVERIFY2(wall < 0.45, qPrintable(QString::number(wall)));
    // ... and the lost port does not spin afterwards (Qt reports a read
    // error again and again on a hung-up tty).
    const double cpu0 = bench::cpuSeconds();
    const Clock::Micros t1 = rig.clock.now();
    rig.clock.pause(2.0);
    const double idle = static_cast<double>(rig.clock.now() - t1) / 1e6;
    const double cpu = bench::cpuSeconds() - cpu0;
    qInfo("CPU over %.2f s after the loss: %.2f ms (%.3f %%)", idle, cpu * 1e3, cpu / idle * 100);
    QVERIFY2(cpu / idle < 0.005, qPrintable(QString::number(cpu)));
    QCOMPARE(rig.events.size(), 1);

    // The adapter is back (a new pseudo-terminal behind the same name):
    // opening the port again finds it.
    QVERIFY(rig.server.open());
    QVERIFY(rig.MSComm1.open());
    QVERIFY(rig.transport.SendNRecieve(QStringLiteral("!VE 19")));
    QCOMPARE(rig.transport.Buffer, QStringLiteral(" 00060\r"));
    QCOMPARE(rig.events.size(), 1);
}

void TestTransportPty::hangUpWhileIdle()
{
    PtyRig rig;
    QVERIFY(rig.start());
    QVERIFY(rig.transport.SendNRecieve(QStringLiteral("!I")));

    const double cpu0 = bench::cpuSeconds();
    const Clock::Micros t0 = rig.clock.now();
    rig.server.close();
    QVERIFY(rig.clock.waitFor([&] { return !rig.events.isEmpty(); }, Clock::ms(60000)));
    QCOMPARE(rig.events, QList<SerialLine::Event>{SerialLine::Event::PortLost});
    QVERIFY(!rig.MSComm1.isOpen());
    QCOMPARE(rig.prompts.messageTexts(), QStringList{kCommsError});
    QVERIFY(rig.transport.fFailRx); // the next exchange starts with a retry pause

    // No stream of errors after the first: nothing more is reported and the
    // process stays idle (listened for a while; a loaded machine can only
    // make this pass too easily).
    rig.clock.pause(0.3);
    QCOMPARE(rig.events.size(), 1);
    const double wall = static_cast<double>(rig.clock.now() - t0) / 1e6;
    const double cpu = bench::cpuSeconds() - cpu0;
    QVERIFY2(cpu / wall < 0.005, qPrintable(QString::number(cpu)));

    // The port comes back under the same name and works again.
    QVERIFY(rig.server.open());
    QCOMPARE(QFileInfo(rig.link).symLinkTarget(), rig.server.devicePath());
    QVERIFY(rig.MSComm1.open());
    QVERIFY(rig.transport.SendNRecieve(QStringLiteral("!I")));
    QCOMPARE(rig.transport.Buffer, QStringLiteral("E740A03\r"));
    QCOMPARE(rig.instrument.receivedLines(),
             (QStringList{QStringLiteral("!I"), QStringLiteral("!I")}));
}

void TestTransportPty::unusablePortIsToldOnce_data()
{
    QTest::addColumn<bool>("closedPty"); // false: a path that was never there
    QTest::newRow("no such path") << false;
    QTest::newRow("pseudo-terminal closed") << true;
}

void TestTransportPty::unusablePortIsToldOnce()
{
    QFETCH(bool, closedPty);
    PtyRig rig;
    QString device = rig.link;
    if (closedPty) {
        QVERIFY(rig.server.open());
        rig.server.close();
        QVERIFY(rig.server.open()); // the link now leads to another one
        device = rig.server.devicePath();
        rig.server.close();
        qputenv("TXSETUP_PORT1", device.toLocal8Bit());
    }
    QVERIFY(!rig.MSComm1.open());
    const QString reason = rig.MSComm1.errorString();
    QVERIFY(!reason.isEmpty());

    const Clock::Micros t0 = rig.clock.now();
    QVERIFY(!rig.transport.SendNRecieve(QStringLiteral("!I")));
    const double wall = static_cast<double>(rig.clock.now() - t0) / 1e6;

    // Told once, before anything is sent: the device and the system's
    // reason; no retries and no "stopped responding" box after it.
    const QStringList texts = rig.prompts.messageTexts();
    QCOMPARE(texts.size(), 1);
    QVERIFY2(texts.front().contains(device), qPrintable(texts.front()));
    QVERIFY2(texts.front().contains(reason), qPrintable(texts.front()));
    if (!closedPty)
        QVERIFY2(reason.startsWith(QStringLiteral("No such file or directory")),
                 qPrintable(reason));
    QVERIFY(!texts.contains(kLost));
    QVERIFY(rig.transport.fFailRx);
    QVERIFY2(wall < 0.1, qPrintable(QString::number(wall)));
    QVERIFY(rig.instrument.receivedLines().isEmpty());
}

QTEST_GUILESS_MAIN(TestTransportPty)
#include "tst_transport_pty.moc"
