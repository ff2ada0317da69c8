// The pacer of the simulated lines: characters cross in order, each at its
// time, also when the clock's timers fire in another order (a real clock's
// whole-millisecond timers do on a loaded machine).
#include "sim/simpacer.h"

#include <QTest>

#include <vector>

namespace {

// A clock whose timers fire only when the test says, in the order it says.
class HeldClock final : public Clock
{
public:
    Micros now() const override { return m_now; }
    void callAt(Micros dueAt, QObject *, std::function<void()> fn) override
    {
        m_armed.push_back({dueAt, std::move(fn)});
    }
    bool waitUntil(const std::function<bool()> &condition, Micros) override { return condition(); }
    void yieldEvents() override {}

    // Fires the timers armed so far in the order of these indexes, the
    // clock standing at the latest due time among them (never early).
    void fire(const std::vector<size_t> &order)
    {
        for (const size_t i : order)
            m_now = std::max(m_now, m_armed.at(i).due);
        const auto armed = m_armed;
        for (const size_t i : order)
            armed.at(i).fn();
    }
    size_t armed() const { return m_armed.size(); }

private:
    struct Timer
    {
        Micros due;
        std::function<void()> fn;
    };
    Micros m_now = 0;
    std::vector<Timer> m_armed;
};

} // namespace

class TestSimPacer : public QObject
{
    Q_OBJECT
private slots:
    void charactersCrossInOrder_data();
    void charactersCrossInOrder();
};

void TestSimPacer::charactersCrossInOrder_data()
{
    QTest::addColumn<bool>("toHost");
    QTest::newRow("device to host") << true;
    QTest::newRow("host to device") << false;
}

void TestSimPacer::charactersCrossInOrder()
{
    QFETCH(bool, toHost);
    HeldClock clock;
    SimPacer pacer(clock);
    QObject context;
    QByteArray got;
    const auto send = [&](const QByteArray &data) {
        const auto deliver = [&](char c) { got += c; };
        if (toHost)
            pacer.toHost(&context, data, 0, deliver);
        else
            pacer.toDevice(&context, data, deliver);
    };

    send(" 00002\r");
    QCOMPARE(clock.armed(), size_t(7));
    // The first timer: the first character, nothing before its time.
    clock.fire({0});
    QCOMPARE(got, QByteArray(" "));
    // The last timer before the others: everything due by then, in order.
    clock.fire({6, 5, 4, 3, 2, 1});
    QCOMPARE(got, QByteArray(" 00002\r"));

    // A line closed meanwhile drops what was on its way.
    got.clear();
    send("abc");
    pacer.newSession();
    clock.fire({9, 8, 7});
    QCOMPARE(got, QByteArray());
}

QTEST_GUILESS_MAIN(TestSimPacer)
#include "tst_simpacer.moc"
