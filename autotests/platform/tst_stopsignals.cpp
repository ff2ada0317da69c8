// The stop requests from outside (POSIX): SIGINT and SIGTERM reach the event
// loop as stopRequested() instead of ending the process, and the handling
// there was before comes back with the object's end.
#include "platform/qtclock.h"
#include "platform/stopsignals.h"

#include <QTest>

#include <csignal>

Q_DECLARE_METATYPE(StopSignals::Kind)

namespace {

// The handler the process has for a signal now.
void (*handlerOf(int signal))(int)
{
    struct sigaction now
    {
    };
    ::sigaction(signal, nullptr, &now);
    return now.sa_handler;
}

} // namespace

class TestStopSignals : public QObject
{
    Q_OBJECT
private slots:
    void signalReachesTheEventLoop_data();
    void signalReachesTheEventLoop();
    void oneObjectAtATime();
};

void TestStopSignals::signalReachesTheEventLoop_data()
{
    QTest::addColumn<int>("signal");
    QTest::addColumn<StopSignals::Kind>("kind");
    QTest::newRow("SIGINT") << int(SIGINT) << StopSignals::Kind::Interrupt;
    QTest::newRow("SIGTERM") << int(SIGTERM) << StopSignals::Kind::Terminate;
}

void TestStopSignals::signalReachesTheEventLoop()
{
    QFETCH(int, signal);
    QFETCH(StopSignals::Kind, kind);
    QtClock clock;
    const auto before = handlerOf(signal);
    QList<StopSignals::Kind> got;
    {
        StopSignals stops;
        QVERIFY(stops.isActive());
        connect(&stops, &StopSignals::stopRequested, &stops,
                [&](StopSignals::Kind k) { got << k; });
        QCOMPARE(::raise(signal), 0); // the process goes on
        QVERIFY(got.isEmpty());       // nothing from inside the handler
        QVERIFY(clock.waitFor([&] { return !got.isEmpty(); }, Clock::ms(60000)));
        QCOMPARE(got, QList<StopSignals::Kind>{kind});
    }
    QVERIFY(handlerOf(signal) == before);
}

void TestStopSignals::oneObjectAtATime()
{
    StopSignals first;
    QVERIFY(first.isActive());
    {
        StopSignals second;
        QVERIFY(!second.isActive());
    }
    // The second's end leaves the first's handlers in place.
    QVERIFY(handlerOf(SIGINT) != SIG_DFL);
    QVERIFY(handlerOf(SIGTERM) != SIG_DFL);
}

QTEST_GUILESS_MAIN(TestStopSignals)
#include "tst_stopsignals.moc"
