// The command transport on the virtual clock: echo check, line limit,
// retries and their indicator, the device-lost report and port events.
#include "testrig.h"

#include "scripteddevice.h"

#include <QTest>

#include <functional>
#include <memory>
#include <optional>

namespace {

// Joins a scripted device to the shared rig's port. Each test builds its own Rig, so the clock
// starts at zero and no earlier failure is pending; that is why clock.now() can be compared with
// plain durations.
struct Rig : TestRig
{
    // Stays silent until a test sets answer. The commands that reached it are kept in lines, in
    // order and without their CR.
    ScriptedDevice device;
    Rig() { MSComm1.setDevice(&device); }

    // The indicator as it stands at the given times of an exchange.
    void indicatorAt(const QList<double> &seconds)
    {
        // The times count from the start of the clock, not from this call, and must be set before
        // the exchange, which moves the clock on until it is done. A hidden indicator is noted as
        // an empty string. The callbacks share ownership of the list, so it lives as long as one
        // of them is still queued.
        auto seen = std::make_shared<QStringList>();
        for (double s : seconds)
            clock.callAt(static_cast<Clock::Micros>(s * 1e6), &transport, [this, seen] {
                *seen << (transport.indicatorVisible() ? transport.indicatorText() : QString());
            });
        // A further call starts a new list, so seen() then gives only the latest samples.
        m_seen = seen;
    }
    QStringList seen() const { return m_seen ? *m_seen : QStringList(); }

private:
    std::shared_ptr<QStringList> m_seen;
};

} // namespace

class TestTransport : public QObject
{
    Q_OBJECT
private slots:
    void replyLineIsReturned_data();
    void replyLineIsReturned();
    void replyToGivesTheReplyOrNothing_data();
    void replyToGivesTheReplyOrNothing();
    void badEchoFailsTheTry_data();
    void badEchoFailsTheTry();
    void deadInstrumentRetriesThenReports();
    void firstExchangeAfterFailureShowsRetries1();
    void dacSetupAbortLimitsToTwoTries();
    void closedPortIsToldAtOnce_data();
    void closedPortIsToldAtOnce();
    void hangUpDuringExchangeIsToldOnce_data();
    void hangUpDuringExchangeIsToldOnce();
    void lineLimitCoversWholeLine_data();
    void lineLimitCoversWholeLine();
    void bytesAfterCrStayUntilNextFlush();
    void sendCommandOnlyPausesAfterEachTry();
    void sendCommandOnlyRetriesWithBlankInIndicator();
    void deviceControlBlockEventWhileIdle();
    void deviceControlBlockEventEndsLineRead();
    void otherPortEventsAreIgnored();
    void deviceLostResetsFlagsAndTab();
    void waitSecondsMarksWaitInProgress();
    void garbageNeverHangs_data();
    void garbageNeverHangs();
};

void TestTransport::replyLineIsReturned_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::newRow("value") << QByteArray("-00250\r");
    QTest::newRow("Error counts as a line") << QByteArray("Error\r");
    // A lone CR is a complete line. Success depends on the line ending, not on there being any
    // content.
    QTest::newRow("empty line") << QByteArray("\r");
}

void TestTransport::replyLineIsReturned()
{
    QFETCH(QByteArray, reply);
    Rig rig;
    // The device sends back the command as its echo and then the reply. Only the reply, with its
    // CR, ends up in Buffer.
    rig.device.answer = [&](const QByteArray &line) { return echoThen(line, reply); };
    QVERIFY(rig.transport.SendNRecieve(QStringLiteral("!VE 04")));
    QCOMPARE(rig.transport.Buffer, QString::fromLatin1(reply));
    QVERIFY(!rig.transport.fFailRx);
    QCOMPARE(rig.device.lines, QList<QByteArray>{"!VE 04"});
    QVERIFY(rig.prompts.messageTexts().isEmpty());
    // Nothing of the finished exchange may stay pending on the clock.
    QVERIFY(!rig.transport.Timer1.isActive());
}

void TestTransport::replyToGivesTheReplyOrNothing_data()
{
    QTest::addColumn<bool>("answers");
    QTest::addColumn<QByteArray>("reply");
    QTest::newRow("value") << true << QByteArray("-00250\r");
    // An Error line still yields a value here; judging its content is left to the caller.
    QTest::newRow("a refusal is a reply") << true << QByteArray("Error\r");
    QTest::newRow("silent instrument") << false << QByteArray();
}

void TestTransport::replyToGivesTheReplyOrNothing()
{
    // The same exchange as SendNRecieve: the same tries on the wire, the
    // same message, the reply also in Buffer.
    QFETCH(bool, answers);
    QFETCH(QByteArray, reply);
    Rig rig;
    // Without an answer the device stays silent, which costs all five tries.
    if (answers)
        rig.device.answer = [&](const QByteArray &line) { return echoThen(line, reply); };
    const std::optional<QString> got = rig.transport.replyTo(QStringLiteral("!VE 04"));
    QCOMPARE(got.has_value(), answers);
    QCOMPARE(rig.transport.fFailRx, !answers);
    QCOMPARE(rig.device.lines.size(), answers ? 1 : 5);
    QCOMPARE(rig.prompts.messageTexts(), answers ? QStringList() : QStringList{kLost});
    // Reading an empty optional is undefined, so the text is compared only where the check above
    // has proved that there is one.
    if (answers) {
        QCOMPARE(*got, QString::fromLatin1(reply));
        QCOMPARE(rig.transport.Buffer, *got);
    }
}

void TestTransport::badEchoFailsTheTry_data()
{
    QTest::addColumn<QByteArray>("echo");
    QTest::addColumn<int>("goodFromTry"); // 0: never
    // The echo must match the command exactly, letter case included.
    QTest::newRow("other letter case") << QByteArray("!ve 04\r") << 0;
    QTest::newRow("one character changed") << QByteArray("!VE 05\r") << 0;
    // The answer below adds the reply directly to this text, so the first line to arrive is "!VE
    // 04 00001" and not the command.
    QTest::newRow("echo without CR then silence") << QByteArray("!VE 04") << 0;
    // The first two tries get the wrong echo and the third a correct one, so the exchange succeeds
    // after three commands.
    QTest::newRow("good on the third try") << QByteArray("!VE 0x\r") << 3;
}

void TestTransport::badEchoFailsTheTry()
{
    QFETCH(QByteArray, echo);
    QFETCH(int, goodFromTry);
    Rig rig;
    int tries = 0;
    rig.device.answer = [&](const QByteArray &line) {
        ++tries;
        // Zero stands for never, so it must not take part in the comparison: any try count is at
        // least zero and would pass.
        if (goodFromTry && tries >= goodFromTry)
            return echoThen(line, " 00001\r");
        // A valid reply follows the wrong echo, so the try fails because of the echo alone. The
        // type is spelled out because both returns of the lambda must agree, and joining strings
        // can yield a builder type.
        return QByteArray(echo + " 00001\r");
    };
    const bool ok = rig.transport.SendNRecieve(QStringLiteral("!VE 04"));
    QCOMPARE(ok, goodFromTry != 0);
    QCOMPARE(tries, goodFromTry ? goodFromTry : 5);
    QCOMPARE(rig.prompts.messageTexts(), ok ? QStringList() : QStringList{kLost});
    if (ok)
        QCOMPARE(rig.transport.Buffer, QStringLiteral(" 00001\r"));
}

void TestTransport::deadInstrumentRetriesThenReports()
{
    Rig rig; // the scripted device never answers
    // A silent try lasts 0.5 s and the pause before the next one another 0.5 s, so the tries start
    // at 0, 1, 2, 3 and 4 s. The samples fall in the middle of each half second: at 0.25 s the
    // first try is running with the indicator hidden, at 0.75 s the pause announces try 2.
    rig.indicatorAt({0.25, 0.75, 1.25, 1.75, 2.25, 2.75, 3.25, 3.75, 4.25});
    QVERIFY(!rig.transport.SendNRecieve(QStringLiteral("!VE 04")));
    QCOMPARE(rig.seen(), (QStringList{QString(), "Retries2", QString(), "Retries3", QString(),
                                      "Retries4", QString(), "Retries5", QString()}));
    QCOMPARE(rig.device.lines.size(), 5);
    QCOMPARE(rig.prompts.messageTexts(), QStringList{kLost});
    // Five tries and the four pauses between them, 5 * 0.5 + 4 * 0.5 s. No pause follows the last
    // try before the message.
    QCOMPARE(rig.prompts.shown().first().atSeconds, 4.5);
    QVERIFY(rig.transport.fFailRx);
}

void TestTransport::firstExchangeAfterFailureShowsRetries1()
{
    Rig rig;
    // Uses up five tries, leaves the clock at 4.5 s and fFailRx set. The next exchange then opens
    // with a half-second pause under "Retries1" before it sends anything.
    QVERIFY(!rig.transport.SendNRecieve(QStringLiteral("!I")));
    rig.device.answer = [](const QByteArray &line) { return echoThen(line, "E740A03\r"); };
    const Clock::Micros start = rig.clock.now();
    // A quarter of a second into the second exchange, in the middle of its opening pause.
    rig.indicatorAt({4.75});
    QVERIFY(rig.transport.SendNRecieve(QStringLiteral("!I")));
    QCOMPARE(rig.seen(), QStringList{"Retries1"});
    QVERIFY(rig.clock.now() - start >= Clock::ms(500));
    QVERIFY(!rig.transport.indicatorVisible()); // hidden again by the try
    QCOMPARE(rig.device.lines.last(), QByteArray("!I"));
    // Five commands from the failed exchange and one from this one: the opening pause is not a try
    // of its own.
    QCOMPARE(rig.device.lines.size(), 6);
}

void TestTransport::dacSetupAbortLimitsToTwoTries()
{
    Rig rig;
    rig.utils.DacSetupAbort = true;
    QVERIFY(!rig.transport.SendNRecieve(QStringLiteral("!VE 26")));
    QCOMPARE(rig.device.lines.size(), 2);
    // Two tries of 500 ms with one 500 ms pause between them.
    QCOMPARE(rig.clock.now(), Clock::ms(1500));
    QCOMPARE(rig.prompts.messageTexts(), QStringList{kLost});
}

void TestTransport::closedPortIsToldAtOnce_data()
{
    QTest::addColumn<bool>("hungUp"); // false: the port did not open
    QTest::addColumn<bool>("withReply");
    QTest::addColumn<QString>("reason");
    // Both ways of losing the port are run through both sending calls, since each call has to
    // notice the closed port for itself.
    QTest::newRow("did not open, SendNRecieve") << false << true << QStringLiteral("no such port");
    QTest::newRow("did not open, SendCommandOnly")
        << false << false << QStringLiteral("no such port");
    QTest::newRow("hung up while idle, SendNRecieve")
        << true << true << QStringLiteral("the device hung up");
    QTest::newRow("hung up while idle, SendCommandOnly")
        << true << false << QStringLiteral("the device hung up");
}

void TestTransport::closedPortIsToldAtOnce()
{
    QFETCH(bool, hungUp);
    QFETCH(bool, withReply);
    QFETCH(QString, reason);
    Rig rig;
    if (hungUp) {
        // A hang-up while idle is reported at once, before any command is sent.
        rig.MSComm1.hangUp();
        QCOMPARE(rig.prompts.messageTexts(), QStringList{kCommsError});
    } else {
        // The port is closed first and its name taken off the list, so opening it again fails with
        // "no such port".
        rig.MSComm1.close();
        rig.MSComm1.setAvailablePorts({});
        QVERIFY(!rig.MSComm1.open());
    }
    // Drops the message of the idle hang-up, so that the counts below cover the exchange alone.
    rig.prompts.clear();
    int resets = 0;
    rig.transport.setTabReset([&] { ++resets; });
    QList<bool> finished;
    connect(&rig.transport, &Transport::exchangeFinished, this,
            [&](const QString &, const QString &, bool ok) { finished << ok; });
    // Set so that the check further down can show the failure clearing it.
    rig.utils.OperationRunning = true;
    const Clock::Micros t0 = rig.clock.now();

    QVERIFY(withReply ? !rig.transport.SendNRecieve(QStringLiteral("!VE 04"))
                      : !rig.transport.SendCommandOnly(QStringLiteral("!Z")));

    // Nothing could go out, so nothing is tried again and nobody waits: the
    // user is told once which device it is and why, not that the instrument
    // stopped responding.
    QCOMPARE(rig.clock.now(), t0);
    QVERIFY(rig.device.lines.isEmpty());
    QCOMPARE(rig.prompts.messageTexts().size(), 1);
    const Prompts::Message &told = rig.prompts.shown().front().message;
    // Only the beginning is compared, because more text may follow the reason.
    QVERIFY2(told.text.startsWith(QStringLiteral("Port 1 (simulated) cannot be used: ") + reason),
             qPrintable(told.text));
    QCOMPARE(told.icon, Prompts::Icon::Warning);
    QCOMPARE(told.title, QStringLiteral("Instrument port"));
    QVERIFY(rig.transport.fFailRx);
    QVERIFY(!rig.utils.OperationRunning);
    QCOMPARE(resets, 1);
    // The signal still comes exactly once, with a failed result, although no byte was sent.
    // Whoever waits for the end of an exchange is not left waiting.
    QCOMPARE(finished, QList<bool>{false});
    QVERIFY(!rig.transport.indicatorVisible());
}

void TestTransport::hangUpDuringExchangeIsToldOnce_data()
{
    QTest::addColumn<Clock::Micros>("at");
    // "!VE 04" + CR is on the wire for about 29 ms; the reply comes 300 ms
    // after it.
    QTest::newRow("while the command goes out") << Clock::ms(10);
    QTest::newRow("while the reply is awaited") << Clock::ms(200);
}

void TestTransport::hangUpDuringExchangeIsToldOnce()
{
    QFETCH(Clock::Micros, at);
    Rig rig;
    rig.device.answer = [](const QByteArray &line) {
        return ScriptedDevice::Answer{line + "\r 00001\r", Clock::ms(300)};
    };
    int resets = 0;
    rig.transport.setTabReset([&] { ++resets; });
    // Has to be scheduled first: SendNRecieve moves the clock on and returns only when the
    // exchange is over.
    rig.clock.callAt(at, &rig.MSComm1, [&] { rig.MSComm1.hangUp(); });

    QVERIFY(!rig.transport.SendNRecieve(QStringLiteral("!VE 04")));

    // One box, the loss's own, with the port in its title; no retries on a
    // port that is gone and no "stopped responding" after it.
    QCOMPARE(rig.prompts.messageTexts(), QStringList{kCommsError});
    const Prompts::Message &told = rig.prompts.shown().front().message;
    QCOMPARE(told.title, QStringLiteral("Lost: Port 1 (simulated)"));
    QVERIFY2(told.detail.contains(QStringLiteral("the device hung up")), qPrintable(told.detail));
    // The exchange ends at the moment of the hang-up and does not sit out the rest of its time
    // limit.
    QCOMPARE(rig.clock.now(), at);
    QCOMPARE(resets, 1);
    QVERIFY(rig.transport.fFailRx);

    // The next gesture on the port still gone is told what to do.
    rig.prompts.clear();
    // The first call showed only the message of the loss itself. This one starts on a port already
    // closed and so gets the text that names the port and the reason.
    QVERIFY(!rig.transport.SendNRecieve(QStringLiteral("!VE 04")));
    QCOMPARE(rig.prompts.messageTexts().size(), 1);
    QVERIFY(rig.prompts.messageTexts().front().startsWith(
        QStringLiteral("Port 1 (simulated) cannot be used: the device hung up")));
}

void TestTransport::lineLimitCoversWholeLine_data()
{
    QTest::addColumn<Clock::Micros>("delay");
    QTest::addColumn<bool>("inTime");
    // "!VE 04" + CR is 7 characters, about 29 ms at 2400 baud each way.
    QTest::newRow("prompt") << Clock::Micros(0) << true;
    // Command out 29 ms, delay 400 ms and echo back 29 ms make 458 ms, within the limit. With the
    // 480 ms of the next row it is 538 ms, and the try fails.
    QTest::newRow("echo late but within 500 ms") << Clock::ms(400) << true;
    QTest::newRow("echo ends after 500 ms") << Clock::ms(480) << false;
}

void TestTransport::lineLimitCoversWholeLine()
{
    QFETCH(Clock::Micros, delay);
    QFETCH(bool, inTime);
    Rig rig;
    int tries = 0;
    rig.device.answer = [&](const QByteArray &line) {
        ++tries;
        // Only the first try is delayed. A late echo therefore costs one retry and the exchange
        // still succeeds, so the number of tries tells the two cases apart.
        return ScriptedDevice::Answer{line + "\r 00001\r", tries == 1 ? delay : 0};
    };
    QVERIFY(rig.transport.SendNRecieve(QStringLiteral("!VE 04")));
    QCOMPARE(tries, inTime ? 1 : 2);
}

void TestTransport::bytesAfterCrStayUntilNextFlush()
{
    Rig rig;
    rig.device.answer = [](const QByteArray &line) { return echoThen(line, " 00007\rjunk"); };
    QVERIFY(rig.transport.SendNRecieve(QStringLiteral("!VE 00")));
    QCOMPARE(rig.transport.Buffer, QStringLiteral(" 00007\r"));
    // SendNRecieve returns at the CR, while the last four characters are still on the wire. At
    // about 4 ms each they have all arrived after 100 ms.
    rig.clock.advance(Clock::ms(100));
    QCOMPARE(rig.MSComm1.bytesWaiting(), 4);
    // The next command flushes them: they are never taken for its echo.
    QVERIFY(rig.transport.SendNRecieve(QStringLiteral("!VE 01")));
    QCOMPARE(rig.transport.Buffer, QStringLiteral(" 00007\r"));
    // One command per exchange: had the leftover bytes been read as the echo, the second exchange
    // would have needed a retry.
    QCOMPARE(rig.device.lines.size(), 2);
}

void TestTransport::sendCommandOnlyPausesAfterEachTry()
{
    Rig rig;
    rig.device.answer = [](const QByteArray &line) { return echoThen(line, ""); };
    const Clock::Micros start = rig.clock.now();
    QVERIFY(rig.transport.SendCommandOnly(QStringLiteral("!Z")));
    // The pause is 300 ms. The three characters of "!Z" and CR add about 12.5 ms each way, some
    // 325 ms in all, so the upper bound leaves no room for a second try or a wait for a reply.
    QVERIFY(rig.clock.now() - start >= Clock::ms(300));
    QVERIFY(rig.clock.now() - start < Clock::ms(350));
    QCOMPARE(rig.device.lines, QList<QByteArray>{"!Z"});
}

void TestTransport::sendCommandOnlyRetriesWithBlankInIndicator()
{
    Rig rig;
    rig.utils.DacSetupAbort = true; // does not limit SendCommandOnly
    // The first try ends at 0.8 s, after its 0.5 s wait and 0.3 s pause, and the retry pause runs
    // until 1.3 s. The sample at 1.0 s falls within it. The text has a blank before the number,
    // unlike the one SendNRecieve shows.
    rig.indicatorAt({1.0});
    QVERIFY(!rig.transport.SendCommandOnly(QStringLiteral("!Z")));
    QCOMPARE(rig.seen(), QStringList{"Retries 2"});
    QCOMPARE(rig.device.lines.size(), 5);
    // five tries of 0.5 s wait and 0.3 s pause, four 0.5 s retry pauses
    QCOMPARE(rig.clock.now(), Clock::ms(5 * 800 + 4 * 500));
    QCOMPARE(rig.prompts.messageTexts(), QStringList{kLost});
}

void TestTransport::deviceControlBlockEventWhileIdle()
{
    Rig rig;
    rig.device.answer = [](const QByteArray &line) { return echoThen(line, " 00001\r"); };
    // No exchange is running, yet the event alone sets fFailRx and shows the message.
    rig.MSComm1.raiseEvent(SerialLine::Event::DeviceControlBlock);
    QVERIFY(rig.transport.fFailRx);
    QCOMPARE(rig.prompts.messageTexts(), QStringList{kCommsError});
    // Raising the event took no time on the clock, so 0.25 s lies in the opening pause of the
    // exchange that follows.
    rig.indicatorAt({0.25});
    QVERIFY(rig.transport.SendNRecieve(QStringLiteral("!VE 01")));
    QCOMPARE(rig.seen(), QStringList{"Retries1"});
}

void TestTransport::deviceControlBlockEventEndsLineRead()
{
    Rig rig;
    rig.device.answer = [&](const QByteArray &line) {
        return ScriptedDevice::Answer{line + "\r 00001\r", Clock::ms(300)};
    };
    // The echo would come only after 300 ms, so the event at 100 ms meets the transport in the
    // middle of its line read.
    rig.clock.callAt(Clock::ms(100), &rig.transport,
                     [&] { rig.MSComm1.raiseEvent(SerialLine::Event::DeviceControlBlock); });
    rig.transport.SendCommandEcho(QStringLiteral("!VE 01"));
    QVERIFY(rig.transport.fFailRx);
    // The read ends with the event, neither waiting for the echo at 300 ms nor for the limit at
    // 500 ms.
    QCOMPARE(rig.clock.now(), Clock::ms(100));
    QVERIFY(!rig.transport.Timer1.isActive());
}

void TestTransport::otherPortEventsAreIgnored()
{
    Rig rig;
    // Of the port events tried in these tests, only DeviceControlBlock counts as a loss. These
    // must neither set fFailRx nor show a message.
    for (auto e :
         {SerialLine::Event::Break, SerialLine::Event::FramingError, SerialLine::Event::Overrun,
          SerialLine::Event::RxOverflow, SerialLine::Event::ParityError, SerialLine::Event::TxFull,
          SerialLine::Event::LineStateChange, SerialLine::Event::Other})
        rig.MSComm1.raiseEvent(e);
    QVERIFY(!rig.transport.fFailRx);
    QVERIFY(rig.prompts.shown().isEmpty());
}

void TestTransport::deviceLostResetsFlagsAndTab()
{
    Rig rig;
    int resets = 0;
    // A failed comparison in here leaves only the lambda; the test function runs on but is still
    // marked as failed.
    rig.transport.setTabReset([&] {
        ++resets;
        QCOMPARE(rig.prompts.messageTexts().size(), 1); // told first, then reset
    });
    // Both flags start out opposite to the state expected after the loss, so the checks below
    // prove that they were reset.
    rig.utils.OperationRunning = true;
    rig.utils.EditEventsEnabled = false;
    QVERIFY(!rig.transport.SendNRecieve(QStringLiteral("!VE 04")));
    QCOMPARE(resets, 1);
    QVERIFY(!rig.utils.OperationRunning);
    QVERIFY(rig.utils.EditEventsEnabled);
    QVERIFY(rig.transport.fFailRx);
}

void TestTransport::waitSecondsMarksWaitInProgress()
{
    Rig rig;
    bool during = false;
    // WaitSeconds returns only when the wait is over, so the flag has to be looked at from a
    // callback, here halfway through the 400 ms.
    rig.clock.callAt(Clock::ms(200), &rig.transport, [&] { during = rig.utils.WaitInProgress; });
    rig.transport.WaitSeconds(0.4);
    QVERIFY(during);
    QVERIFY(!rig.utils.WaitInProgress);
    QCOMPARE(rig.clock.now(), Clock::ms(400));
}

void TestTransport::garbageNeverHangs_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // The length is given because the bytes contain a NUL, at which a plain C string would end.
    QTest::newRow("noise and no CR") << QByteArray("\x01\xff\x00zz", 5);
    QTest::newRow("half a line") << QByteArray("!VE");
    // These CRs do end lines, but not with the expected echo, so the tries fail on the comparison
    // and not for want of a line.
    QTest::newRow("NULs and CRs") << QByteArray("\0\r\0\r", 4);
    // At about 4 ms per character this takes some 1.7 s to arrive, more than three times the limit
    // of a try, so bytes are still coming in when the try ends.
    QTest::newRow("a flood") << QByteArray(400, 'x');
}

void TestTransport::garbageNeverHangs()
{
    QFETCH(QByteArray, bytes);
    Rig rig;
    rig.device.answer = [&](const QByteArray &) { return ScriptedDevice::Answer{bytes, 0}; };
    QVERIFY(!rig.transport.SendNRecieve(QStringLiteral("!VE 04")));
    // 4.5 s is what five silent tries take. Garbage may make a try fail sooner but must never
    // stretch it.
    QVERIFY(rig.clock.now() <= Clock::ms(4500));
    QCOMPARE(rig.prompts.messageTexts(), QStringList{kLost});
}

// Unlike the guiless variant, this main sets up a GUI application when the build links the GUI or
// widgets module.
QTEST_MAIN(TestTransport)
#include "tst_transport.moc"
