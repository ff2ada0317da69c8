// The table's exchanges without the window, against a scripted instrument:
// where a read stops and what it leaves in the table and the range, and a
// write or a breakpoint write that the instrument refuses ("Error") or that
// fails, which never ends with "!SC".
#include "scripteddevice.h"
#include "testrig.h"

#include "linearise/lintablelink.h"

#include <QTest>

namespace {

// The instrument answers each line by its parameter's rule: a value line for
// "!VE", "OK" for the rest, "Error" for the lines listed, silence for the
// lines listed.
struct LinkRig
{
    TestRig rig;
    ScriptedDevice device;
    // Both lists hold line beginnings, not whole lines: "!SE 47" also matches "!SE 47 1".
    QList<QByteArray> refused;
    QList<QByteArray> silentFor;
    // Declared last: its initialiser takes rig.transport, and members are built in the order they
    // are declared.
    LinTableLink link{rig.transport};

    LinkRig()
    {
        // The rule captures this, so a LinkRig must stay where it was built. Silence is looked up
        // before refusal and wins when a line matches both lists.
        device.answer = [this](const QByteArray &line) -> ScriptedDevice::Answer {
            for (const QByteArray &s : std::as_const(silentFor))
                if (line.startsWith(s))
                    return {};
            for (const QByteArray &r : std::as_const(refused))
                if (line.startsWith(r))
                    return echoThen(line, "Error\r");
            if (line.startsWith("!VE ")) {
                const int p = line.mid(4).toInt();
                // Parameter 32 is the raw range and 40 what scales it: 2500 becomes 2.5 once both
                // are read. The others answer 100 times their number, so an entry read from the
                // wrong parameter shows.
                const int v = p == 32 ? 2500 : p == 40 ? 4115 : 100 * p;
                return echoThen(line, " " + QByteArray::number(v).rightJustified(5, '0') + '\r');
            }
            return echoThen(line, "OK\r");
        };
        rig.MSComm1.setDevice(&device);
    }
    // The device is destroyed before the rig, being declared after it, so the port lets go of it
    // first and keeps no dangling pointer.
    ~LinkRig() { rig.MSComm1.setDevice(nullptr); }
    QStringList heard() const
    {
        QStringList out;
        for (const QByteArray &l : device.lines)
            out << QString::fromLatin1(l);
        return out;
    }
};

} // namespace

class TestLinTableLink : public QObject
{
    Q_OBJECT
private slots:
    void read_data();
    void read();
    void write_data();
    void write();
    void writePoint_data();
    void writePoint();
};

void TestLinTableLink::read_data()
{
    QTest::addColumn<QByteArray>("silentAt");
    QTest::addColumn<int>("outcome");
    QTest::addColumn<int>("newEntries");
    QTest::addColumn<double>("range");
    QTest::newRow("complete") << QByteArray() << int(LinTableLink::ReadOutcome::Complete) << 20
                              << 2.5;
    // Entry k comes from parameter 43 + k, so 43 to 49 fill 7 entries. The range is asked for
    // after the table and is untouched.
    QTest::newRow("stops at 50") << QByteArray("!VE 50")
                                 << int(LinTableLink::ReadOutcome::TableFailed) << 7 << 9.0;
    QTest::newRow("stops at 32: range as it was")
        << QByteArray("!VE 32") << int(LinTableLink::ReadOutcome::RangeFailed) << 20 << 9.0;
    // The raw 2500 is already in the range when the scaling fails, so the caller is left with
    // neither the old 9.0 nor 2.5.
    QTest::newRow("stops at 40: range unscaled")
        << QByteArray("!VE 40") << int(LinTableLink::ReadOutcome::DecimalsFailed) << 20 << 2500.0;
}

void TestLinTableLink::read()
{
    QFETCH(QByteArray, silentAt);
    QFETCH(int, outcome);
    QFETCH(int, newEntries);
    QFETCH(double, range);
    LinkRig r;
    // An empty beginning matches every line and would silence the whole instrument.
    if (!silentAt.isEmpty())
        r.silentFor << silentAt;
    Lin::Table table;
    // The scripted instrument never gives -1 for an entry, so an untouched entry can be told from
    // a read one.
    table.fill(-1);
    double instrumentRange = 9.0;
    int steps = 0;
    const LinTableLink::ReadResult result =
        r.link.read(table, instrumentRange, [&](int n) { steps += n; });
    QCOMPARE(int(result.outcome), outcome);
    for (int k = 0; k < 20; ++k)
        QCOMPARE(table[static_cast<size_t>(k)], k < newEntries ? 100 * (43 + k) : -1);
    QCOMPARE(instrumentRange, range);
    // Twenty entries plus parameters 32 and 40 make 22 steps.
    if (result.outcome == LinTableLink::ReadOutcome::Complete)
        QCOMPARE(steps, 22);
}

void TestLinTableLink::write_data()
{
    QTest::addColumn<QByteArray>("refuse");
    QTest::addColumn<QByteArray>("silent");
    QTest::addColumn<int>("outcome");
    QTest::addColumn<int>("lastParameter"); // the last "!SE" sent
    QTest::addColumn<bool>("stored");       // "!SC" sent
    QTest::newRow("all") << QByteArray() << QByteArray() << int(LinTableLink::WriteOutcome::Done)
                         << 62 << true;
    // The refused line itself was sent, so 47 counts as the last; 48 and on must not follow.
    QTest::newRow("Error at 47") << QByteArray("!SE 47") << QByteArray()
                                 << int(LinTableLink::WriteOutcome::ValueRefused) << 47 << false;
    QTest::newRow("no answer at 55") << QByteArray() << QByteArray("!SE 55")
                                     << int(LinTableLink::WriteOutcome::ValueFailed) << 55 << false;
    // Here stored is true although the outcome is a failure: the column tells that "!SC" went out,
    // not that it was accepted.
    QTest::newRow("!SC refused") << QByteArray("!SC") << QByteArray()
                                 << int(LinTableLink::WriteOutcome::ChecksumFailed) << 62 << true;
}

void TestLinTableLink::write()
{
    QFETCH(QByteArray, refuse);
    QFETCH(QByteArray, silent);
    QFETCH(int, outcome);
    QFETCH(int, lastParameter);
    QFETCH(bool, stored);
    LinkRig r;
    if (!refuse.isEmpty())
        r.refused << refuse;
    if (!silent.isEmpty())
        r.silentFor << silent;
    Lin::Table table{};
    for (int k = 0; k < 20; ++k)
        table[static_cast<size_t>(k)] = k - 3; // negative values too
    int steps = 0;
    QCOMPARE(int(r.link.write(table, [&](int n) { steps += n; }).outcome), outcome);
    QStringList sets;
    // A line heard again counts once, so repeated sending after a silence does not disturb the
    // count.
    for (const QString &l : r.heard())
        if (l.startsWith(QLatin1String("!SE")) && !sets.contains(l))
            sets << l;
    // Parameters start at 43, so a last one of 47 means 5 lines. Entry k holds k - 3 and goes to
    // 43 + k, hence p - 46 below: 43 gets -3.
    QCOMPARE(sets.size(), lastParameter - 42);
    for (int p = 43; p <= lastParameter; ++p)
        QCOMPARE(sets[p - 43], QStringLiteral("!SE %1 %2").arg(p).arg(p - 46));
    QCOMPARE(r.heard().contains(QStringLiteral("!SC")), stored);
    if (stored)
        QCOMPARE(steps, 22);
}

void TestLinTableLink::writePoint_data()
{
    QTest::addColumn<int>("polarity");
    QTest::addColumn<QByteArray>("refuse");
    QTest::addColumn<QStringList>("heard");
    QTest::addColumn<int>("outcome");
    // X of a row is at 43 + row and Y five further on: 44 and 49 for row 1. The negative side lies
    // ten higher, at 54 and 59, with the values still positive.
    QTest::newRow("positive row 1")
        << 1 << QByteArray() << QStringList{"!SE 44 10192", "!SE 49 10000", "!SC"}
        << int(LinTableLink::WriteOutcome::Done);
    QTest::newRow("negative row 1")
        << -1 << QByteArray() << QStringList{"!SE 54 10192", "!SE 59 10000", "!SC"}
        << int(LinTableLink::WriteOutcome::Done);
    QTest::newRow("X refused") << 1 << QByteArray("!SE 44") << QStringList{"!SE 44 10192"}
                               << int(LinTableLink::WriteOutcome::ValueRefused);
    // X has been taken by now; the refusal of Y still keeps "!SC" from being sent.
    QTest::newRow("Y refused") << 1 << QByteArray("!SE 49")
                               << QStringList{"!SE 44 10192", "!SE 49 10000"}
                               << int(LinTableLink::WriteOutcome::ValueRefused);
}

void TestLinTableLink::writePoint()
{
    QFETCH(int, polarity);
    QFETCH(QByteArray, refuse);
    QFETCH(QStringList, heard);
    QFETCH(int, outcome);
    LinkRig r;
    if (!refuse.isEmpty())
        r.refused << refuse;
    QCOMPARE(int(r.link.writePoint(polarity, 1, 10192, 10000).outcome), outcome);
    QCOMPARE(r.heard(), heard);
    // The link shows nothing itself; a refusal is told by the outcome alone.
    QVERIFY(r.rig.prompts.messageTexts().isEmpty());
}

QTEST_MAIN(TestLinTableLink)
#include "tst_lintablelink.moc"
