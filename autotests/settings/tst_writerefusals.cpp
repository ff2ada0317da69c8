// Values the instrument refuses ("Error" to their "!SE") on the real main
// window against the simulated instrument: the first tab's "Write to Tx" and
// the data file's "Load from file" send exactly what they send without a
// refusal, and then tell what was refused in one message.
#include "tab0fixture.h"

#include "files/loadsavetab.h"

#include <QCheckBox>
#include <QTemporaryDir>

namespace {

QByteArray valueText(int v)
{
    return (v < 0 ? QByteArray("-") : QByteArray(" ")) +
           QByteArray::number(std::abs(v)).rightJustified(5, '0');
}

// A long-form data file of the instrument's memory with some values
// changed, for the instrument's own serial number.
QByteArray longFile(const SimInstrument &sim, const QMap<int, int> &changed, int serial)
{
    QByteArray out;
    for (int n = 0; n < 64; ++n)
        out += valueText(changed.value(n, sim.param(n))) + "\r\n";
    return out + " " + QByteArray::number(serial) + " \r\n";
}

QStringList loadWire(const QByteArray &file)
{
    const QList<QByteArray> lines = file.split('\n');
    const auto set = [&](int first, int last) {
        QStringList out;
        for (int n = first; n <= last; ++n)
            out << QStringLiteral("!SE %1 %2")
                       .arg(n)
                       .arg(QString::fromLatin1(lines.at(n).trimmed()));
        return out;
    };
    QStringList wire{QStringLiteral("!U"), QStringLiteral("!VE 42")};
    wire += set(0, 16);
    wire << QStringLiteral("!SU");
    wire += set(26, 62);
    wire << QStringLiteral("!SC");
    return wire;
}

} // namespace

class TestWriteRefusals : public QObject
{
    Q_OBJECT
private slots:
    void refusalsAreTold_data();
    void refusalsAreTold();
};

void TestWriteRefusals::refusalsAreTold_data()
{
    QTest::addColumn<bool>("load");         // "Load from file" with calibration data, else tab 0
    QTest::addColumn<QList<int>>("refuse"); // parameters the instrument will not take
    QTest::addColumn<QString>("message");   // the one message at the end
    QTest::addColumn<QString>("store");     // a store command the instrument refuses

    QTest::newRow("tab 0, none refused") << false << QList<int>{} << QString() << QString();
    QTest::newRow("tab 0, filter refused")
        << false << QList<int>{1} << QStringLiteral("The instrument refused: Filter = 2.5")
        << QString();
    QTest::newRow("tab 0, filter and fault output refused")
        << false << QList<int>{1, 9}
        << QStringLiteral("The instrument refused: Filter = 2.5; Fault O/P = Low") << QString();
    // The instrument takes whole numbers only: 2.55 s goes out as 25.5.
    QTest::newRow("tab 0, a fraction refused")
        << false << QList<int>{-1} << QStringLiteral("The instrument refused: Filter = 2.55")
        << QString();
    QTest::newRow("load, none refused")
        << true << QList<int>{}
        << QStringLiteral("         Upload Complete.\r\n\r\nUser & Calibration Data Written.")
        << QString();
    QTest::newRow("load, user pass refused")
        << true << QList<int>{1}
        << QStringLiteral("The upload ended, but the instrument refused these values:\r\n"
                          "User data: parameter 1, filter time constant (tenths of a second) "
                          "= 00025")
        << QString();
    QTest::newRow("load, calibration pass refused")
        << true << QList<int>{30}
        << QStringLiteral("The upload ended, but the instrument refused these values:\r\n"
                          "Calibration data: parameter 30, output gain (percent x 100) = 10100")
        << QString();
    QTest::newRow("load, both passes refused")
        << true << QList<int>{9, 30}
        << QStringLiteral("The upload ended, but the instrument refused these values:\r\n"
                          "User data: parameter 9, fault output level = 00000\r\n"
                          "Calibration data: parameter 30, output gain (percent x 100) = 10100")
        << QString();
    // A refused store command leaves its block unstored: never "Upload Complete".
    QTest::newRow("load, user data not stored")
        << true << QList<int>{}
        << QStringLiteral("The upload ended, but the instrument refused these values:\r\n"
                          "User data: not stored (the instrument refused \"!SU\")")
        << QStringLiteral("!SU");
    QTest::newRow("load, calibration data not stored")
        << true << QList<int>{}
        << QStringLiteral("The upload ended, but the instrument refused these values:\r\n"
                          "Calibration data: not stored (the instrument refused \"!SC\")")
        << QStringLiteral("!SC");
}

void TestWriteRefusals::refusalsAreTold()
{
    QFETCH(bool, load);
    QFETCH(QList<int>, refuse);
    QFETCH(QString, message);
    QFETCH(QString, store);

    Tab0 t;
    SimInstrument &sim = t.sim();
    const std::array<int, 3> before{sim.param(1), sim.param(9), sim.param(30)};
    QStringList expectedWire;
    QString filterShown;
    t.f.rig.prompts.onMessage([&](const Prompts::Message &) { filterShown = t.ui.Filter->text(); });

    // -1: the filter typed with hundredths, which the instrument refuses.
    const bool fraction = refuse.contains(-1);
    if (fraction)
        refuse = {1};
    if (!load) {
        t.readFirst();
        t.enter(t.ui.Filter, fraction ? QStringLiteral("2.55") : QStringLiteral("2.5"));
        Tab0::choose(t.ui.FailCombo, QStringLiteral("Low"));
        for (int p : refuse)
            if (!fraction)
                sim.refuseWritesTo(p);
        t.clearRecords();
        t.write();
        expectedWire =
            QStringList{"!SE 19 60", fraction ? "!SE 01 25.5" : "!SE 01 25", "!SE 09 0", "!SU"} +
            fullReadWire();
    } else {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("unit.txt"));
        const QByteArray file = longFile(sim, {{1, 25}, {9, 0}, {30, 10100}}, 12345);
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly) && f.write(file) == file.size());
        }
        for (int p : refuse)
            sim.refuseWritesTo(p);
        if (!store.isEmpty())
            sim.refuseCommands(store);
        QVERIFY(t.f.clickTab(3));
        LoadSaveTab *tab = t.f.window().loadSaveTab();
        tab->chkCalDataWrite->setChecked(true);
        t.clearRecords();
        t.f.rig.prompts.answerFiles({path});
        QTest::mouseClick(tab->cmdFileLoad, Qt::LeftButton);
        expectedWire = loadWire(file);
    }

    // The wire is the same whatever the instrument refuses.
    QCOMPARE(t.wire(), expectedWire);
    QCOMPARE(t.messages(), message.isEmpty() ? QStringList() : QStringList{message});
    // What was refused is still the instrument's old value, the rest is new.
    const std::array<int, 3> params{1, 9, 30};
    const std::array<int, 3> written{25, 0, load ? 10100 : before[2]};
    for (size_t i = 0; i < params.size(); ++i)
        QCOMPARE(sim.param(params[i]), refuse.contains(params[i]) ? before[i] : written[i]);
    if (!load && !message.isEmpty()) {
        // The message comes after the read: the tab behind it shows the
        // instrument's filter.
        QCOMPARE(filterShown, QStringLiteral("1"));
        QCOMPARE(t.ui.Filter->text(), QStringLiteral("1"));
    }
}

QTEST_MAIN(TestWriteRefusals)
#include "tst_writerefusals.moc"
