// Which serial device is asked for low latency, and how: the decision over
// the fake system calls, and the real port opening through it.
#include "platform/fakelowlatency.h"
#include "platform/lowlatency.h"
#include "platform/qtserialline.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

// The device facts travel in a column of the test table, inside a QVariant, so the meta-type
// system has to know their type. The macro specialises a Qt template and therefore stands outside
// the anonymous namespace.
Q_DECLARE_METATYPE(FakeLowLatency::Device)

namespace {

using Port = LowLatencyOutcome::Port;
using Step = LowLatencyOutcome::Step;

// The rows compare these texts with the fake's call log word for word and in order. The write
// carries its value, so writing anything but 1 ms would fail too.
const QString kGet = QStringLiteral("TIOCGSERIAL");
const QString kSet = QStringLiteral("TIOCSSERIAL");
const QString kRead = QStringLiteral("read latency_timer");
const QString kWrite1 = QStringLiteral("write latency_timer 1");

// Leaves the flags and the refusals at their defaults; a row that needs them otherwise changes the
// returned copy.
FakeLowLatency::Device usbSerial(int timerMs, bool writable)
{
    FakeLowLatency::Device d;
    d.bus = QStringLiteral("usb-serial");
    d.timerMs = timerMs;
    d.timerWritable = writable;
    return d;
}

// The master side of a pseudo-terminal, open as long as the object lives.
struct Pty
{
    // O_NOCTTY keeps the terminal from becoming the controlling terminal of the test process.
    int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    QString slave;
    // The slave can be opened only after grantpt and unlockpt. If a step fails, the name stays
    // empty, which both tests check before they use it.
    Pty()
    {
        if (master >= 0 && ::grantpt(master) == 0 && ::unlockpt(master) == 0)
            slave = QString::fromLocal8Bit(::ptsname(master));
    }
    // Closing the master hangs up the slave, so this object must outlive the port opened on it.
    // Both tests declare it before the line, and locals are destroyed in reverse order.
    ~Pty()
    {
        if (master >= 0)
            ::close(master);
    }
};

} // namespace

class TestLowLatency : public QObject
{
    Q_OBJECT
private slots:
    void decision_data();
    void decision();
    void openAsksThePort();
    void realPseudoTerminalIsLeftAlone();
};

// Each row gives the path asked for, the device it leads to, what that device is like, and then
// the expected outcome with the exact system calls in order. A timerMs of -1 means that no timer
// value was obtained.
void TestLowLatency::decision_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("device");
    QTest::addColumn<FakeLowLatency::Device>("facts");
    QTest::addColumn<int>("port");
    QTest::addColumn<int>("driver");
    QTest::addColumn<int>("timer");
    QTest::addColumn<int>("timerMs");
    QTest::addColumn<QStringList>("calls");

    const QString usb0 = QStringLiteral("/dev/ttyUSB0");
    QTest::newRow("FTDI adapter by its by-id link: flag set, timer 16 -> 1 ms")
        << QStringLiteral("/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A10K-if00-port0") << usb0
        << usbSerial(16, true) << int(Port::UsbSerial) << int(Step::Done) << int(Step::Done) << 1
        << QStringList{kGet, kSet, kRead, kWrite1};
    {
        FakeLowLatency::Device d = usbSerial(1, true);
        // The extra bit makes the row fail if the flags were compared as a whole: the low latency
        // bit alone must decide that no TIOCSSERIAL follows.
        d.flags = kAsyncLowLatency | 0x40;
        QTest::newRow("adapter already low: nothing written")
            << usb0 << usb0 << d << int(Port::UsbSerial) << int(Step::AlreadyLow)
            << int(Step::AlreadyLow) << 1 << QStringList{kGet, kRead};
    }
    // The timer is read but no write is tried, so the outcome keeps the 16 ms that were read.
    QTest::newRow("timer not writable for this user: flag only")
        << usb0 << usb0 << usbSerial(16, false) << int(Port::UsbSerial) << int(Step::Done)
        << int(Step::Refused) << 16 << QStringList{kGet, kSet, kRead};
    {
        FakeLowLatency::Device d = usbSerial(16, false);
        d.setRefused = true;
        QTest::newRow("adapter refusing the flag and the timer: goes on")
            << usb0 << usb0 << d << int(Port::UsbSerial) << int(Step::Refused) << int(Step::Refused)
            << 16 << QStringList{kGet, kSet, kRead};
    }
    {
        FakeLowLatency::Device d = usbSerial(16, true);
        // Without an answer to TIOCGSERIAL no TIOCSSERIAL is tried, yet the timer still gets its
        // turn. Here the write is attempted and fails, so 16 ms remain.
        d.ioctlRefused = true;
        d.writeRefused = true;
        QTest::newRow("driver without TIOCGSERIAL, timer write fails")
            << usb0 << usb0 << d << int(Port::UsbSerial) << int(Step::Refused) << int(Step::Refused)
            << 16 << QStringList{kGet, kRead, kWrite1};
    }
    {
        FakeLowLatency::Device d;
        // This bus counts as UsbSerial as well. The timer read is tried, finds none, and leaves
        // the step at NotAsked instead of Refused.
        d.bus = QStringLiteral("usb");
        QTest::newRow("CDC ACM adapter: flag, no timer")
            << QStringLiteral("/dev/ttyACM0") << QStringLiteral("/dev/ttyACM0") << d
            << int(Port::UsbSerial) << int(Step::Done) << int(Step::NotAsked) << -1
            << QStringList{kGet, kSet, kRead};
    }
    {
        FakeLowLatency::Device d;
        d.bus = QStringLiteral("usb-serial"); // never asked: a pty has no sysfs device
        QTest::newRow("pseudo-terminal behind a link: nothing asked")
            << QStringLiteral("/tmp/tx1") << QStringLiteral("/dev/pts/5") << d
            << int(Port::PseudoTerminal) << int(Step::NotAsked) << int(Step::NotAsked) << -1
            << QStringList{};
    }
    {
        FakeLowLatency::Device d;
        d.bus = QStringLiteral("pnp");
        d.timerMs = 16; // never read: a UART has no latency timer
        d.timerWritable = true;
        QTest::newRow("built-in port: flag only, no sysfs")
            << QStringLiteral("/dev/ttyS0") << QStringLiteral("/dev/ttyS0") << d
            << int(Port::BuiltIn) << int(Step::Done) << int(Step::NotAsked) << -1
            << QStringList{kGet, kSet};
    }
    {
        FakeLowLatency::Device d;
        d.bus = QStringLiteral("platform");
        d.setRefused = true;
        QTest::newRow("built-in port refusing the flag")
            << QStringLiteral("/dev/ttyAMA0") << QStringLiteral("/dev/ttyAMA0") << d
            << int(Port::BuiltIn) << int(Step::Refused) << int(Step::NotAsked) << -1
            << QStringList{kGet, kSet};
    }
    QTest::newRow("no serial device in sysfs: nothing asked")
        << QStringLiteral("/dev/null") << QStringLiteral("/dev/null") << FakeLowLatency::Device{}
        << int(Port::Unknown) << int(Step::NotAsked) << int(Step::NotAsked) << -1 << QStringList{};
}

void TestLowLatency::decision()
{
    QFETCH(QString, path);
    QFETCH(QString, device);
    QFETCH(FakeLowLatency::Device, facts);
    QFETCH(int, port);
    QFETCH(int, driver);
    QFETCH(int, timer);
    QFETCH(int, timerMs);
    QFETCH(QStringList, calls);

    FakeLowLatency system;
    // A row whose path is the device itself has no link to follow.
    if (path != device)
        system.addLink(path, device);
    system.addDevice(device, facts);
    system.setOpenDevice(device);

    // The 7 is just a number handed on to the fake; this test opens no descriptor.
    const LowLatencyOutcome out = requestLowLatency(system, 7, path);

    QCOMPARE(system.calls(), calls);
    QCOMPARE(out.device, device);
    QCOMPARE(int(out.port), port);
    QCOMPARE(int(out.driver), driver);
    QCOMPARE(int(out.timer), timer);
    QCOMPARE(out.timerMs, timerMs);
    // What the driver holds afterwards agrees with the outcome.
    const bool low = system.device(device).flags & kAsyncLowLatency;
    // Catches an outcome that claims more or less than was done: after a refused TIOCSSERIAL the
    // bit is clear and the driver step is Refused, so both sides are false.
    QCOMPARE(low, out.driver == Step::Done || out.driver == Step::AlreadyLow);
    QVERIFY(out.text().startsWith(device + QLatin1Char(':')));
}

// Opening a real port asks the system once, on the open fd, and says so.
void TestLowLatency::openAsksThePort()
{
    Pty pty;
    QVERIFY(!pty.slave.isEmpty());
    QTemporaryDir dir;
    const QString link = dir.filePath(QStringLiteral("ttyUSB7"));
    QVERIFY(QFile::link(pty.slave, link));
    qputenv("TXSETUP_PORT3", link.toLocal8Bit());

    auto fake = std::make_unique<FakeLowLatency>();
    // The line takes ownership of the fake below; this pointer stays usable for as long as the
    // line lives.
    FakeLowLatency *system = fake.get();
    // The fake knows the link itself as a USB adapter, so the whole sequence is asked for although
    // a pseudo-terminal is what really opens.
    system->addDevice(link, usbSerial(16, true));
    system->setOpenDevice(link);
    // The braces keep this from being read as a function declaration.
    QtSerialLine line{PortMap()};
    line.setLowLatencySystem(std::move(fake));
    line.setPortNumber(3);
    line.setLineSettings(QStringLiteral("2400,N,8,1"));
    // A spy records only what is emitted after it is made, so it has to exist before open().
    QSignalSpy spy(&line, &QtSerialLine::lowLatencyChecked);

    const bool opened = line.open();
    // Cleared before the check, because a failing QVERIFY2 returns at once and would leave the
    // variable set for the next test.
    qunsetenv("TXSETUP_PORT3");
    QVERIFY2(opened, qPrintable(line.errorString()));
    // No event loop has run since open(), so the signal must have come from within that call.
    QCOMPARE(spy.count(), 1);
    QCOMPARE(system->calls(), (QStringList{kGet, kSet, kRead, kWrite1}));
    QCOMPARE(line.lowLatency().port, Port::UsbSerial);
    QCOMPARE(line.lowLatency().timerMs, 1);
    QVERIFY(line.isOpen());
}

// The real system calls on a real pseudo-terminal reached by a link: seen
// through the link and left alone; the port opens as before.
void TestLowLatency::realPseudoTerminalIsLeftAlone()
{
    Pty pty;
    QVERIFY(!pty.slave.isEmpty());
    QTemporaryDir dir;
    const QString link = dir.filePath(QStringLiteral("tx1"));
    QVERIFY(QFile::link(pty.slave, link));
    qputenv("TXSETUP_PORT3", link.toLocal8Bit());
    // No fake is set on this line, so it uses its own default system.
    QtSerialLine line{PortMap()};
    line.setPortNumber(3);
    line.setLineSettings(QStringLiteral("2400,N,8,1"));
    const bool opened = line.open();
    qunsetenv("TXSETUP_PORT3");
    QVERIFY2(opened, qPrintable(line.errorString()));
    // The outcome names the pseudo-terminal, not the link that was opened.
    QCOMPARE(line.lowLatency().device, pty.slave);
    QCOMPARE(line.lowLatency().port, Port::PseudoTerminal);
    QCOMPARE(line.lowLatency().driver, Step::NotAsked);
}

QTEST_GUILESS_MAIN(TestLowLatency)
#include "tst_lowlatency.moc"
