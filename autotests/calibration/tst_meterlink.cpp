// The meter link on the virtual clock against the simulated multimeter: one
// reading, the watchdog's reminders for a silent meter, replies that are no
// reading, the early end of a wait and a lost meter port.
#include "calibration/meterlink.h"
#include "link/utils.h"
#include "platform/scriptedprompts.h"
#include "platform/virtualclock.h"
#include "sim/simmeter.h"
#include "sim/simserialline.h"

#include <QTest>

namespace {

const QString kSilent = QStringLiteral("Multimeter has stopped responding, try again");

struct MeterRig
{
    VirtualClock clock;
    ScriptedPrompts prompts{[this] { return clock.seconds(); }};
    Utils utils;
    SimSerialLine MSComm2{clock};
    SimMeter meter{clock};
    ClockTimer Timer5{clock};
    MeterLink link{clock, MSComm2, Timer5, prompts, utils};
    double value = 12.5;

    MeterRig()
    {
        MSComm2.setLineSettings(QStringLiteral("9600,N,8,1"));
        MSComm2.setPortNumber(2);
        MSComm2.setDevice(&meter);
        MSComm2.open();
        meter.setSource([this] { return value; });
    }
    ~MeterRig() { MSComm2.setDevice(nullptr); }

    // The meter's requests, in seconds since the start.
    QList<double> requestTimes() const
    {
        QList<double> out;
        for (Clock::Micros t : meter.requests())
            out << std::round(static_cast<double>(t) / 1e5) / 10; // to 0.1 s
        return out;
    }
    // One reading; the caller gives up at giveUpAt seconds.
    std::optional<double> read(double giveUpAt = 1e6)
    {
        bool stop = false;
        clock.callAt(static_cast<Clock::Micros>(giveUpAt * 1e6), &link, [&] { stop = true; });
        return link.ReadMeter([&] { return stop; });
    }
    // A meter that hears every request and never answers in time.
    void neverAnswer() { meter.setMeasuringTime(Clock::ms(100000000)); }
};

} // namespace

class TestMeterLink : public QObject
{
    Q_OBJECT
private slots:
    void oneReading();
    void replyInPieces_data();
    void replyInPieces();
    void silentMeterIsRemindedEveryFiveSeconds();
    void oneReminderAtATime();
    void replyThatIsNoReading_data();
    void replyThatIsNoReading();
    void giveUpEndsTheWaitAtOnce();
    void lostMeterPortIsToldOnce();
    void signalsForACallerWithNobodyToAsk();
};

void TestMeterLink::oneReading()
{
    MeterRig r;
    r.value = 19.8;
    r.MSComm2.deviceSend("stale\r"); // waiting before the request: discarded
    r.clock.advance(Clock::ms(20));
    const std::optional<double> v = r.read();
    QCOMPARE(v.value_or(0), 19.8);
    QCOMPARE(r.meter.requests().size(), 1);
    QVERIFY(!r.Timer5.isActive());
    QVERIFY(!r.link.MeterWaiting);
    QCOMPARE(r.link.MeterBuffer, QString::fromLatin1(SimMeter::lineFor(19.8)));
    QVERIFY(r.prompts.messageTexts().isEmpty());
}

void TestMeterLink::replyInPieces_data()
{
    QTest::addColumn<QList<QByteArray>>("pieces");
    QTest::addColumn<double>("reading");
    QTest::newRow("joined") << QList<QByteArray>{"DC,V,", "1.2", "34,AUTO\r"} << 1.234;
    QTest::newRow("three items, CR alone") << QList<QByteArray>{"DC,V,-0.004", "\r"} << -0.004;
}

void TestMeterLink::replyInPieces()
{
    QFETCH(QList<QByteArray>, pieces);
    QFETCH(double, reading);
    MeterRig r;
    r.meter.setSilent(true); // the pieces below are its answer
    for (int i = 0; i < pieces.size(); ++i)
        r.clock.callAt(Clock::ms(100 * (i + 1)), &r.link,
                       [&r, piece = pieces.at(i)] { r.MSComm2.deviceSend(piece); });
    const std::optional<double> v = r.read();
    QVERIFY(v);
    QCOMPARE(*v, reading);
    // Complete with the last piece (and its time on the line).
    QVERIFY(r.clock.now() >= Clock::ms(100 * pieces.size()));
    QVERIFY(r.clock.now() < Clock::ms(100 * pieces.size() + 50));
    QVERIFY(r.prompts.messageTexts().isEmpty());
}

void TestMeterLink::silentMeterIsRemindedEveryFiveSeconds()
{
    MeterRig r;
    r.neverAnswer();
    QList<double> shownAt;
    r.prompts.onMessage([&](const Prompts::Message &) { shownAt << r.clock.seconds(); });
    QVERIFY(!r.read(17.0));
    QCOMPARE(shownAt, (QList<double>{5, 10, 15}));
    QCOMPARE(r.prompts.messageTexts(), (QStringList{kSilent, kSilent, kSilent}));
    // The request, then one more after each OK.
    QCOMPARE(r.requestTimes(), (QList<double>{0, 5, 10, 15}));
    QVERIFY(!r.Timer5.isActive());
    QCOMPARE(r.clock.now(), Clock::ms(17000));
}

void TestMeterLink::oneReminderAtATime()
{
    MeterRig r;
    r.neverAnswer();
    QList<double> shownAt;
    QList<int> requestsWhenShown;
    r.prompts.onMessage([&](const Prompts::Message &) {
        shownAt << r.clock.seconds();
        requestsWhenShown << static_cast<int>(r.meter.requests().size());
        if (shownAt.size() == 1)
            r.clock.pause(12); // the user leaves the first box open for 12 s
    });
    QVERIFY(!r.read(24.0));
    // No second box while the first is open (the ticks at 10 and 15 s are
    // held back); after its OK one request; the next reminder at the next
    // tick.
    QCOMPARE(shownAt, (QList<double>{5, 20}));
    QCOMPARE(requestsWhenShown, (QList<int>{1, 2}));
    QCOMPARE(r.requestTimes(), (QList<double>{0, 17, 20}));
}

void TestMeterLink::replyThatIsNoReading_data()
{
    QTest::addColumn<QByteArray>("first");
    QTest::newRow("two items") << QByteArray("DC,19.80\r");
    QTest::newRow("garbage third item") << QByteArray("DC,V,--OL--\r");
    QTest::newRow("empty third item") << QByteArray("DC,V,\r");
    QTest::newRow("binary noise") << QByteArray("\x01\xff,\x80,\x00\r", 7);
}

void TestMeterLink::replyThatIsNoReading()
{
    QFETCH(QByteArray, first);
    MeterRig r;
    r.value = 4.02;
    r.meter.queueAnswer(first);
    // Not taken as 0: the wait goes on as for a silent meter, and the
    // request after the reminder gets the reading.
    const std::optional<double> v = r.read();
    QCOMPARE(v.value_or(0), 4.02);
    QCOMPARE(r.prompts.messageTexts(), QStringList{kSilent});
    QCOMPARE(r.requestTimes(), (QList<double>{0, 5}));
}

void TestMeterLink::giveUpEndsTheWaitAtOnce()
{
    MeterRig r;
    r.neverAnswer();
    QVERIFY(!r.read(1.0));
    QCOMPARE(r.clock.now(), Clock::ms(1000));
    QVERIFY(r.prompts.messageTexts().isEmpty());
    QVERIFY(!r.Timer5.isActive());
    QVERIFY(!r.link.MeterWaiting);
}

void TestMeterLink::lostMeterPortIsToldOnce()
{
    MeterRig r;
    r.neverAnswer();
    r.clock.callAt(Clock::ms(1000), &r.MSComm2, [&] { r.MSComm2.hangUp(); });
    QVERIFY(!r.read(12.0));
    const QStringList shown = r.prompts.messageTexts();
    QCOMPARE(shown.size(), 3); // the loss, then the reminders at 5 and 10 s
    QVERIFY(shown.at(0).contains(QStringLiteral("meter port")));
    QCOMPARE(shown.mid(1), (QStringList{kSilent, kSilent}));
    QVERIFY(!r.MSComm2.isOpen());
}

// txsetup-cli gives up on a meter that stays silent or whose port goes:
// each reminder is signalled before it is shown, the loss once.
void TestMeterLink::signalsForACallerWithNobodyToAsk()
{
    MeterRig r;
    r.neverAnswer();
    QList<int> shownWhenSignalled;
    int lost = 0;
    QObject::connect(&r.link, &MeterLink::stillSilent, &r.link, [&] {
        shownWhenSignalled << static_cast<int>(r.prompts.messageTexts().size());
    });
    QObject::connect(&r.link, &MeterLink::portLost, &r.link, [&] { ++lost; });
    QVERIFY(!r.read(17.0));
    QCOMPARE(shownWhenSignalled, (QList<int>{0, 1, 2}));
    QCOMPARE(lost, 0);

    r.clock.callAt(r.clock.now() + Clock::ms(1000), &r.MSComm2, [&] { r.MSComm2.hangUp(); });
    QVERIFY(!r.read(r.clock.seconds() + 2.0));
    QCOMPARE(lost, 1);
}

QTEST_GUILESS_MAIN(TestMeterLink)
#include "tst_meterlink.moc"
