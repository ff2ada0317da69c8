// The simulated pressure references on the virtual clock, seen from the
// wire (their requests, reply lines and pace at 9600 baud, reading the
// pressure applied to the simulated instrument), and the simulated
// instrument's readings through its own breakpoint table.
#include "platform/virtualclock.h"
#include "sim/siminstrument.h"
#include "sim/simreference.h"
#include "sim/simserialline.h"

#include <QTest>

namespace {

struct RefRig
{
    VirtualClock clock;
    SimInstrument instrument{clock};
    SimReference reference;
    SimSerialLine line{clock};
    QByteArray output;

    RefRig()
    {
        reference.followInstrument(instrument);
        line.setDevice(&reference);
        line.setLineSettings(QStringLiteral("9600,N,8,1"));
        line.open();
        QObject::connect(&line, &SerialLine::received, &line, [this] { output += line.readAll(); });
    }
    ~RefRig() { line.setDevice(nullptr); }
    QByteArray send(const QByteArray &request)
    {
        output.clear();
        line.write(request);
        clock.runUntilIdle();
        return output;
    }
};

} // namespace

class TestSimReference : public QObject
{
    Q_OBJECT
private slots:
    void replies_data();
    void replies();
    void otherBytesAndSilence();
    void pickedAtOpen();
    void instrumentReadsThroughItsTable();
};

void TestSimReference::replies_data()
{
    QTest::addColumn<int>("model");
    QTest::addColumn<double>("pascal");
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QByteArray>("reply");
    QTest::newRow("MRX-2 x1") << 0 << 0.99 << QByteArray("\x1bP")
                              << QByteArray("0.99000000 MRX2\r\n");
    QTest::newRow("MRX-2 x1 negative")
        << 0 << -0.99 << QByteArray("\x1bP") << QByteArray("-0.9900000 MRX2\r\n");
    QTest::newRow("MRX-2 x10") << 1 << 1.0 << QByteArray("\x1bP")
                               << QByteArray("0.10000000 MRX2\r\n");
    QTest::newRow("KTR-9") << 2 << 245.5 << QByteArray("!T")
                           << QByteArray("KTR9 READING=245.500 U\r\n");
    QTest::newRow("DMX-7 negative")
        << 3 << -1.0 << QByteArray("!T") << QByteArray("DMX7 0001 P= -1.0000 U\r\n");
    QTest::newRow("DMX-7 beyond its display")
        << 3 << 1e9 << QByteArray("!T") << QByteArray("DMX7 0001 P= 9999999 U\r\n");
}

void TestSimReference::replies()
{
    QFETCH(int, model);
    QFETCH(double, pascal);
    QFETCH(QByteArray, request);
    QFETCH(QByteArray, reply);
    RefRig r;
    r.reference.setModel(static_cast<SimReference::Model>(model));
    r.instrument.setPressure(pascal); // unit 0 of the default instrument is Pa
    const Clock::Micros t0 = r.clock.now();
    QCOMPARE(r.send(request), reply);
    // Paced at 9600 baud: the request, then the line.
    QCOMPARE(r.clock.now() - t0, (request.size() + reply.size()) * Clock::Micros(1041));
    QCOMPARE(r.reference.requests(), QList<QByteArray>{request});
}

void TestSimReference::otherBytesAndSilence()
{
    RefRig r;
    QCOMPARE(r.send("!T"), QByteArray()); // an MRX-2 does not speak the other protocol
    QCOMPARE(r.send("P\r\n"), QByteArray());
    QVERIFY(!r.send("\x1bP").isEmpty());
    r.reference.setSilent(true);
    QCOMPARE(r.send("\x1bP"), QByteArray());
}

void TestSimReference::pickedAtOpen()
{
    RefRig r;
    r.line.close();
    r.reference.setOnOpen([](SimReference &ref) { ref.setModel(SimReference::Model::Dmx7); });
    QVERIFY(r.line.open());
    QVERIFY(r.send("!T").startsWith("DMX7"));
}

void TestSimReference::instrumentReadsThroughItsTable()
{
    VirtualClock clock;
    SimInstrument instrument(clock);
    instrument.setParam(32, 2500); // 2.5 Pa
    instrument.setParam(40, 4115);
    instrument.setPressure(1.0);
    QCOMPARE(instrument.measurement()[2], 10000);
    QCOMPARE(instrument.measurement()[3], 10000);
    QCOMPARE(instrument.displayText(), QStringLiteral("1.000"));

    // A bowed sensor reads high until its table takes the bow out.
    instrument.setSensorBow(200);
    QCOMPARE(instrument.measurement()[2], 10192);
    QCOMPARE(instrument.measurement()[3], 10192);
    QCOMPARE(instrument.displayText(), QStringLiteral("1.019"));
    instrument.setParam(44, 10192);
    QCOMPARE(instrument.measurement()[3], 10000);
    QCOMPARE(instrument.displayText(), QStringLiteral("1.000"));

    // The negative side has its own table.
    instrument.setPressure(-1.0);
    QCOMPARE(instrument.measurement()[2], -10192);
    QCOMPARE(instrument.measurement()[3], -10192);
    instrument.setParam(54, 10192);
    QCOMPARE(instrument.displayText(), QStringLiteral("-1.000"));
}

QTEST_GUILESS_MAIN(TestSimReference)
#include "tst_simreference.moc"
