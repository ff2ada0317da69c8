// The live loop without a window, on the virtual clock against the
// simulated instrument: what it shows and plots, its pacing and stop, the
// zero held back while "!L" is on the wire, the work queued behind the
// exchange, and a lost instrument with and without a zero pending.
#include "scripteddevice.h"
#include "testrig.h"

#include "devicetests/liveloop.h"

#include <QObject>
#include <QTest>

namespace {

// The loop on a TestRig, recording what it shows.
struct Loop
{
    TestRig rig;
    QObject context; // for the probes on the clock
    QList<LiveLoopCalls::Shown> shown;
    int zeroesDone = 0;
    int exchangesStarted = 0;
    LiveLoop loop{rig.clock, rig.transport, rig.utils};

    Loop()
    {
        LiveLoopCalls calls;
        calls.exchangeStarting = [this] { ++exchangesStarted; };
        calls.showReading = [this](const LiveLoopCalls::Shown &s) { shown << s; };
        calls.zeroDone = [this] { ++zeroesDone; };
        loop.setCalls(std::move(calls));
    }
    Clock::Micros chars(int n) const { return n * rig.MSComm1.charTime(); }
    void at(Clock::Micros when, std::function<void()> fn)
    {
        rig.clock.callAt(when, &context, std::move(fn));
    }
    void stopAt(Clock::Micros when)
    {
        at(when, [this] { rig.utils.OperationRunning = false; });
    }
    QList<Clock::Micros> heard(const QString &text) const
    {
        QList<Clock::Micros> out;
        for (const SimInstrument::Received &r : rig.instrument.received())
            if (r.line == text)
                out << r.at;
        return out;
    }
};

// One "!L" with its echo and a reply of this many characters (its CR
// included).
Clock::Micros exchangeChars(int replyChars)
{
    return 3 + 3 + replyChars;
}

} // namespace

class TestLiveLoop : public QObject
{
    Q_OBJECT
private slots:
    void readingsShownAndPaced();
    void replies_data();
    void replies();
    void zero_data();
    void zero();
    void workQueuedBehindTheExchange();
    void instrumentLost_data();
    void instrumentLost();
};

void TestLiveLoop::readingsShownAndPaced()
{
    Loop l;
    l.rig.instrument.setPressure(12.5);
    const Clock::Micros t0 = l.rig.clock.now();
    const Clock::Micros exchange = l.chars(exchangeChars(5)); // "12.5" CR
    // Stop asked for in the third pause: that pause runs out, then the loop ends.
    l.stopAt(t0 + 2 * (exchange + Clock::ms(100)) + exchange + Clock::ms(50));
    l.loop.run();

    QCOMPARE(l.rig.wire(), QStringList(3, QStringLiteral("!L")));
    QCOMPARE(l.rig.clock.now(), t0 + 3 * (exchange + Clock::ms(100)));
    QCOMPARE(l.exchangesStarted, 3);
    QCOMPARE(l.shown.size(), 3);
    for (int i = 0; i < 3; ++i) {
        const LiveLoopCalls::Shown &s = l.shown[i];
        QCOMPARE(s.text, QStringLiteral(" 12.5"));
        QCOMPARE(s.value, std::optional<double>(12.5));
        QCOMPARE(s.decimals, 1);
        // Seconds since the run began, as each reply came in.
        const Clock::Micros at = i * (exchange + Clock::ms(100)) + exchange;
        QVERIFY2(std::abs(s.seconds - static_cast<double>(at) / 1e6) < 1e-9,
                 qPrintable(QString::number(s.seconds)));
    }
    QVERIFY(l.rig.prompts.messageTexts().isEmpty());
    QVERIFY(!l.loop.state().ReadingExchangeActive);
}

void TestLiveLoop::replies_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("text");
    QTest::addColumn<std::optional<double>>("value");
    QTest::newRow("positive: one blank in front")
        << QByteArray("12.5") << QStringLiteral(" 12.5") << std::optional<double>(12.5);
    QTest::newRow("negative: as sent")
        << QByteArray("-3.25") << QStringLiteral("-3.25") << std::optional<double>(-3.25);
    QTest::newRow("not a number: shown, not plotted")
        << QByteArray("Error") << QStringLiteral(" Error") << std::optional<double>();
    QTest::newRow("overrange mark")
        << QByteArray("----") << QStringLiteral("----") << std::optional<double>();
}

void TestLiveLoop::replies()
{
    QFETCH(QByteArray, reply);
    QFETCH(QString, text);
    QFETCH(std::optional<double>, value);
    Loop l;
    ScriptedDevice device;
    device.answer = [&](const QByteArray &line) {
        l.rig.utils.OperationRunning = false; // one pass only
        return ScriptedDevice::Answer(echoThen(line, reply + '\r'));
    };
    l.rig.MSComm1.setDevice(&device);
    l.loop.run();
    l.rig.MSComm1.setDevice(&l.rig.instrument);

    QCOMPARE(l.shown.size(), 1);
    QCOMPARE(l.shown[0].text, text);
    QCOMPARE(l.shown[0].value, value);
    // The transport's reply keeps the blank (and its CR), as the loop shows it.
    QCOMPARE(l.rig.transport.Buffer, text + QLatin1Char('\r'));
}

void TestLiveLoop::zero_data()
{
    QTest::addColumn<QString>("when");
    QTest::newRow("while !L is on the wire") << "exchange";
    QTest::newRow("in the loop's pause") << "pause";
}

void TestLiveLoop::zero()
{
    QFETCH(QString, when);
    const bool duringExchange = when == QLatin1String("exchange");
    Loop l;
    const Clock::Micros t0 = l.rig.clock.now();
    const Clock::Micros exchange = l.chars(exchangeChars(4));
    const Clock::Micros clickAt =
        duringExchange ? t0 + Clock::ms(20) : t0 + exchange + Clock::ms(50);
    bool sentAtOnce = true;
    l.at(clickAt, [&] { sentAtOnce = l.loop.zero(); });
    l.stopAt(t0 + Clock::ms(1500));
    l.loop.run();

    QCOMPARE(sentAtOnce, !duringExchange);
    // "!Z" goes out once the reply of the "!L" on the wire is in, or at once.
    const Clock::Micros zeroSent = duringExchange ? t0 + exchange : clickAt;
    QCOMPARE(l.heard(QStringLiteral("!Z")), QList<Clock::Micros>{zeroSent + l.chars(3)});
    const QStringList wire = l.rig.wire();
    QCOMPARE(wire.mid(0, 2), (QStringList{QStringLiteral("!L"), QStringLiteral("!Z")}));
    QCOMPARE(wire.mid(2), QStringList(wire.size() - 2, QStringLiteral("!L")));
    QCOMPARE(l.zeroesDone, 1);
    QCOMPARE(l.rig.instrument.zeroCount(), 1);
    // The zero's echo, its 0.3 s and 0.2 s: then the loop's pause when it
    // served the zero itself, none when the zero ran inside the pause.
    const Clock::Micros zeroEnd = zeroSent + l.chars(3 + 3) + Clock::ms(500);
    QCOMPARE(l.heard(QStringLiteral("!L")).at(1),
             (duringExchange ? zeroEnd + Clock::ms(100) : zeroEnd) + l.chars(3));
    QVERIFY(!l.loop.state().LiveZeroRequested && !l.loop.state().ReadingExchangeActive);

    // Not running: the zero goes out at once.
    l.rig.instrument.clearReceived();
    QVERIFY(l.loop.zero());
    QCOMPARE(l.rig.wire(), QStringList{QStringLiteral("!Z")});
    QCOMPARE(l.zeroesDone, 2);
}

void TestLiveLoop::workQueuedBehindTheExchange()
{
    Loop l;
    const Clock::Micros t0 = l.rig.clock.now();
    const Clock::Micros firstReply = t0 + l.chars(exchangeChars(4));
    QList<bool> queued;
    QList<Clock::Micros> ranAt;
    const auto work = [&] { ranAt << l.rig.clock.now(); };
    l.at(t0 + Clock::ms(10), [&] { queued << l.loop.runAfterExchange(work); });
    // In the pause there is no exchange to wait for.
    l.at(firstReply + Clock::ms(50), [&] { queued << l.loop.runAfterExchange(work); });
    l.stopAt(t0 + Clock::ms(600));
    l.loop.run();
    QCOMPARE(queued, (QList<bool>{true, false}));
    // Once, as the first reply is in: before the loop's pause.
    QCOMPARE(ranAt, QList<Clock::Micros>{firstReply});
    QVERIFY(!l.loop.runAfterExchange(work));
}

void TestLiveLoop::instrumentLost_data()
{
    QTest::addColumn<bool>("zeroPending");
    QTest::newRow("no zero pending") << false;
    QTest::newRow("a zero pending") << true;
}

void TestLiveLoop::instrumentLost()
{
    QFETCH(bool, zeroPending);
    Loop l;
    const Clock::Micros t0 = l.rig.clock.now();
    // Unplugged during the second exchange (and the zero asked for then).
    const Clock::Micros second = t0 + l.chars(exchangeChars(4)) + Clock::ms(100);
    l.at(second + Clock::ms(5), [&] {
        l.rig.instrument.setSilent(true);
        if (zeroPending)
            l.loop.zero();
    });
    l.loop.run(); // ends by itself

    QVERIFY(l.rig.transport.fFailRx);
    // The transport told it once per failed command: the "!L", and the
    // zero the loop still served.
    QCOMPARE(l.rig.prompts.messageTexts(), QStringList(zeroPending ? 2 : 1, kLost));
    QCOMPARE(l.zeroesDone, zeroPending ? 1 : 0);
    QCOMPARE(l.rig.wire(), QStringList{QStringLiteral("!L")});
    QVERIFY(!l.loop.state().LiveZeroRequested && !l.loop.state().ReadingExchangeActive);
    // Five tries of the lost "!L" (half a second each and between them);
    // without a zero the loop ends with them, without its pause.
    if (zeroPending)
        QVERIFY(l.rig.clock.now() > second + Clock::ms(4500));
    else
        QCOMPARE(l.rig.clock.now(), second + Clock::ms(4500));
}

QTEST_GUILESS_MAIN(TestLiveLoop)
#include "tst_liveloop.moc"
