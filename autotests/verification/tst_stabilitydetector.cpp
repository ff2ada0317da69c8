// The stability detector on the virtual clock: a pressure counts as stable
// once every reading of the hold time lies within the band, and a reading
// outside the band starts the count again.
#include "platform/virtualclock.h"
#include "verification/stabilitydetector.h"

#include <QObject>
#include <QTest>

class TestStabilityDetector : public QObject
{
    Q_OBJECT
private slots:
    // Readings every 0.5 s on the virtual clock; the time at which the
    // detector first says stable (band 0.25, hold 5 s), or -1 for never
    // within 20 s.
    void stableAfter_data()
    {
        QTest::addColumn<QList<double>>("readings"); // one every 0.5 s, the last one repeats
        QTest::addColumn<double>("stableAt");
        QTest::newRow("steady from the start") << QList<double>{100.0} << 5.0;
        QTest::newRow("moves inside the band")
            << QList<double>{100.0, 100.2, 100.05, 100.25} << 5.0;
        QTest::newRow("settles at 2 s") << QList<double>{90, 95, 98, 99.5, 100.0, 100.1} << 7.0;
        QTest::newRow("one reading off at 3 s")
            << QList<double>{100, 100, 100, 100, 100, 100, 101, 100} << 8.5;
        QTest::newRow("drifts for ever") << QList<double>{} << -1.0;
    }
    void stableAfter()
    {
        QFETCH(QList<double>, readings);
        QFETCH(double, stableAt);
        VirtualClock clock;
        StabilityDetector steady(0.25, Clock::ms(5000));
        double found = -1;
        for (int i = 0; i <= 40; ++i) {
            // An empty list: a drift of 0.1 a reading, never within the band
            // for 5 s.
            const double v = readings.isEmpty() ? 0.1 * i : readings.value(i, readings.last());
            steady.add(clock.now(), v);
            if (steady.stable(clock.now())) {
                found = clock.seconds();
                break;
            }
            clock.advance(Clock::ms(500));
        }
        QCOMPARE(found, stableAt);
    }

    void resetStartsAgain()
    {
        VirtualClock clock;
        StabilityDetector steady(0.1, Clock::ms(2000));
        for (int i = 0; i < 5; ++i) {
            steady.add(clock.now(), 50.0);
            clock.advance(Clock::ms(500));
        }
        QVERIFY(steady.stable(clock.now()));
        steady.reset();
        QVERIFY(!steady.stable(clock.now()));
        QVERIFY(!steady.mean());
        steady.add(clock.now(), 50.0);
        QCOMPARE(steady.steadyFor(clock.now()), Clock::Micros(0));
    }

    // The mean is of the readings that keep within the band.
    void meanOfTheSteadyReadings()
    {
        VirtualClock clock;
        StabilityDetector steady(0.5, Clock::ms(1000));
        for (double v : {10.0, 20.0, 20.2, 20.4}) {
            steady.add(clock.now(), v);
            clock.advance(Clock::ms(500));
        }
        QVERIFY(qFuzzyCompare(*steady.mean(), 20.2));
        QCOMPARE(*steady.last(), 20.4);
    }
};

QTEST_GUILESS_MAIN(TestStabilityDetector)
#include "tst_stabilitydetector.moc"
