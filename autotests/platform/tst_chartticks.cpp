// The round tick steps of the charts' axes: 1, 2, 2.5 or 5 times a power of
// ten, the smallest that keeps within the number of intervals, with the
// decimals a label needs.
#include "platform/chartticks.h"

#include <QTest>

#include <cmath>
#include <limits>

class TestChartTicks : public QObject
{
    Q_OBJECT
private slots:
    void roundStep_data();
    void roundStep();
};

void TestChartTicks::roundStep_data()
{
    QTest::addColumn<double>("span");
    QTest::addColumn<int>("maxIntervals");
    QTest::addColumn<double>("step");
    QTest::addColumn<int>("decimals");
    // The trend plot's time axis (at most six intervals).
    QTest::newRow("first 10 s") << 10.0 << 6 << 2.0 << 0;
    QTest::newRow("one minute") << 60.0 << 6 << 10.0 << 0;
    QTest::newRow("five minutes") << 300.0 << 6 << 50.0 << 0;
    // The steps in their order, and the bounds between them.
    QTest::newRow("six intervals of 5 fit") << 30.0 << 6 << 5.0 << 0;
    QTest::newRow("just over six of 5: 10") << 30.01 << 6 << 10.0 << 0;
    QTest::newRow("over six of 2: 2.5") << 13.0 << 6 << 2.5 << 1;
    QTest::newRow("over six of 2.5: 5") << 15.5 << 6 << 5.0 << 0;
    QTest::newRow("2.5 a decade up: 25") << 130.0 << 6 << 25.0 << 0;
    // Readings that move in their last decimals.
    QTest::newRow("0.12 wide: 0.02") << 0.12 << 6 << 0.02 << 2;
    QTest::newRow("0.13 wide: 0.025") << 0.13 << 6 << 0.025 << 3;
    QTest::newRow("0.3 wide: 0.05") << 0.3 << 6 << 0.05 << 2;
    QTest::newRow("a thousandth") << 0.001 << 6 << 0.0002 << 4;
    // The breakpoint chart's vertical scales (at most four intervals).
    QTest::newRow("-50..50") << 100.0 << 4 << 25.0 << 0;
    QTest::newRow("-250..250") << 500.0 << 4 << 200.0 << 0;
    QTest::newRow("-1000..1000") << 2000.0 << 4 << 500.0 << 0;
    QTest::newRow("-31234..31234") << 62468.0 << 4 << 20000.0 << 0;
    QTest::newRow("one interval") << 7.0 << 1 << 10.0 << 0;
    // Nothing to divide: the step 1.
    QTest::newRow("no span") << 0.0 << 6 << 1.0 << 0;
    QTest::newRow("negative span") << -5.0 << 6 << 1.0 << 0;
    QTest::newRow("not a number") << std::nan("") << 6 << 1.0 << 0;
    QTest::newRow("infinite") << std::numeric_limits<double>::infinity() << 6 << 1.0 << 0;
    QTest::newRow("no intervals") << 10.0 << 0 << 1.0 << 0;
}

void TestChartTicks::roundStep()
{
    QFETCH(double, span);
    QFETCH(int, maxIntervals);
    QFETCH(double, step);
    QFETCH(int, decimals);
    const ChartTicks::Step s = ChartTicks::roundStep(span, maxIntervals);
    QCOMPARE(s.step, step);
    QCOMPARE(s.decimals, decimals);
}

QTEST_GUILESS_MAIN(TestChartTicks)
#include "tst_chartticks.moc"
