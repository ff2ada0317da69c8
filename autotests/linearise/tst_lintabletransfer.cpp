// The table transfer of the re-linearising tool without a window, on the
// virtual clock against the simulated instrument: the read with its
// progress and a read that stops part-way, the write that only a complete
// read allows and that keeps the table as read first (or asks when it
// cannot), its failures, and "Load Kept Table".
#include "procrig.h"

#include "linearise/keptlintables.h"

#include <QTest>

namespace {

using WriteOutcome = LinTableTransfer::WriteOutcome;

const QString kReadFailed = QStringLiteral("Unable to Get Linear values from instrument!");
const QString kWriteFailed = QStringLiteral("Unable to Write Linear values to D.P. instrument!");
const QString kChecksumFailed =
    QStringLiteral("Unable to write Calibration Checksum to D.P. instrument!");

// The lines a full write sends, in order; "!SC" is left to the caller to add.
QStringList writeCommands(const Lin::Table &table)
{
    QStringList out;
    for (int k = 0; k < 20; ++k)
        out << QStringLiteral("!SE %1 %2").arg(43 + k).arg(table[static_cast<size_t>(k)]);
    return out;
}

} // namespace

// Each test builds its own ProcRig, so nothing read, kept or counted passes from one to the next.
class TestLinTableTransfer : public QObject
{
    Q_OBJECT
private slots:
    void readsTheTable();
    void readStopsPartWay();
    void writeNeedsACompleteRead();
    void writesAndKeepsTheTableAsRead();
    void writeFails_data();
    void writeFails();
    void tableNotKept_data();
    void tableNotKept();
    void loadsTheNewestKeptTable();
};

void TestLinTableTransfer::readsTheTable()
{
    ProcRig p;
    p.transfer.read(p.table, p.range);
    QCOMPARE(p.wire(), tableReadCommands());
    QCOMPARE(p.busy, (QList<bool>{true, false}));
    // One step for each value asked for: the 20 table entries, then the two that the range needs.
    QCOMPARE(p.steps, QList<int>(22, 1));
    QVERIFY(p.messages().isEmpty());
    QVERIFY(p.transfer.complete());
    QCOMPARE(p.range, 2.5);
    QCOMPARE(p.table[2], 15000);
    QCOMPARE(p.transfer.lastRead(), p.table);
}

void TestLinTableTransfer::readStopsPartWay()
{
    ProcRig p;
    p.readClean();
    const Lin::Table asRead = p.table;
    // Every table value moves by 7, so an entry read anew differs from the one read before.
    for (int k = 43; k <= 62; ++k)
        p.instrument().setParam(k, p.instrument().param(k) + 7);
    p.instrument().stopAfter(7); // answers 43 to 49, then falls silent
    const LinTableLink::ReadResult r = p.transfer.read(p.table, p.range);

    QCOMPARE(r.outcome, LinTableLink::ReadOutcome::TableFailed);
    QCOMPARE(r.failedParameter, 50);
    QCOMPARE(p.messages(), (QStringList{kLost, kReadFailed}));
    QCOMPARE(p.busy, (QList<bool>{true, false}));
    // The earlier complete read no longer counts once a later one has failed.
    QVERIFY(!p.transfer.complete());
    // Entry 6 is parameter 49, the last one answered; entry 7 is 50 and still old. The table is
    // now a mix of two reads, which a write must not send.
    QCOMPARE(p.table[6], asRead[6] + 7);
    QCOMPARE(p.table[7], asRead[7]);
    // What is kept before a change is still the last complete read.
    QCOMPARE(p.transfer.lastRead(), asRead);
}

void TestLinTableTransfer::writeNeedsACompleteRead()
{
    ProcRig p;
    // Refused first with no read at all, then below after a read that got only three answers.
    QCOMPARE(p.transfer.write(p.table), WriteOutcome::NotComplete);
    p.instrument().stopAfter(3);
    p.transfer.read(p.table, p.range);
    // The instrument answers again, so the second refusal can only come from the incomplete read.
    p.instrument().stopAfter(-1);
    p.instrument().clearReceived();
    p.busy.clear();
    QCOMPARE(p.transfer.write(p.table), WriteOutcome::NotComplete);
    // Refused before anything is touched: no line is sent, busy is not raised and no file is kept.
    QVERIFY(p.wire().isEmpty());
    QVERIFY(p.busy.isEmpty());
    QVERIFY(p.keptFiles().isEmpty());
}

void TestLinTableTransfer::writesAndKeepsTheTableAsRead()
{
    ProcRig p;
    p.readClean();
    const Lin::Table asRead = p.table;
    // Changed after the read, so the kept file can be told from the table written: it must hold
    // the old entry 1.
    p.table[1] = 10040;
    QCOMPARE(p.transfer.write(p.table), WriteOutcome::Done);

    QCOMPARE(p.wire(), writeCommands(p.table) << QStringLiteral("!SC"));
    // Twenty single steps for the values and one of 2 for "!SC" add up to 22, as many as a read
    // takes.
    QCOMPARE(p.steps, QList<int>(20, 1) << 2);
    QCOMPARE(p.busy, (QList<bool>{true, false}));
    QVERIFY(p.messages().isEmpty());
    QCOMPARE(p.instrument().param(44), 10040);
    QVERIFY(p.instrument().calibrationChecksumValid());
    const QStringList kept = p.keptFiles();
    QCOMPARE(kept.size(), 1);
    QVERIFY(kept[0].startsWith(QLatin1String("0001ABCD_")));
    QCOMPARE(KeptLinTables::parse(readFile(QDir(p.keptDir.path()).filePath(kept[0])))->table,
             asRead);
}

void TestLinTableTransfer::writeFails_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QString>("lastHeard");
    QTest::newRow("value refused")
        << "refused 47" << QStringList{kWriteFailed} << QStringLiteral("!SE 47 25000");
    // Four answers cover 43 to 46. The line for 47 meets a silent instrument and is not among
    // those heard, so 46 is the last.
    QTest::newRow("instrument lost")
        << "lost" << QStringList{kLost, kWriteFailed} << QStringLiteral("!SE 46 20000");
    // All the values were accepted, so the message speaks of the checksum instead.
    QTest::newRow("store refused")
        << "store refused" << QStringList{kChecksumFailed} << QStringLiteral("!SC");
}

void TestLinTableTransfer::writeFails()
{
    QFETCH(QString, fault);
    QFETCH(QStringList, messages);
    QFETCH(QString, lastHeard);
    ProcRig p;
    p.readClean();
    if (fault == QLatin1String("refused 47"))
        p.instrument().refuseWritesTo(47);
    else if (fault == QLatin1String("lost"))
        p.instrument().stopAfter(4);
    else
        p.instrument().refuseCommands(QStringLiteral("!SC"));
    QCOMPARE(p.transfer.write(p.table), WriteOutcome::Failed);

    QCOMPARE(p.messages(), messages);
    QCOMPARE(p.prompts().shown().back().message.icon, Prompts::Icon::Warning);
    QCOMPARE(p.wire().back(), lastHeard);
    // A write that stopped is never stored.
    QCOMPARE(p.wire().contains(QStringLiteral("!SC")), fault == QLatin1String("store refused"));
    QCOMPARE(p.busy, (QList<bool>{true, false}));
}

void TestLinTableTransfer::tableNotKept_data()
{
    QTest::addColumn<Prompts::Answer>("answer");
    QTest::addColumn<WriteOutcome>("outcome");
    QTest::newRow("written all the same") << Prompts::Answer::Yes << WriteOutcome::Done;
    QTest::newRow("left as it is") << Prompts::Answer::No << WriteOutcome::NotKept;
}

void TestLinTableTransfer::tableNotKept()
{
    QFETCH(Prompts::Answer, answer);
    QFETCH(WriteOutcome, outcome);
    ProcRig p;
    // A plain file stands where a folder is needed, so the folder below it cannot be made and
    // keeping fails.
    const QString file = QDir(p.keptDir.path()).filePath(QStringLiteral("a-file"));
    QVERIFY(writeFile(file, "x"));
    p.setKeptFolder(file + QStringLiteral("/linearisation"));
    p.readClean();
    p.prompts().answerMessages({answer});
    QCOMPARE(p.transfer.write(p.table), outcome);

    QCOMPARE(p.prompts().shown().size(), 1);
    QCOMPARE(p.prompts().shown()[0].message.buttons, Prompts::Buttons::YesNo);
    QVERIFY(p.prompts().shown()[0].message.text.contains(file));
    QCOMPARE(p.wire().isEmpty(), outcome == WriteOutcome::NotKept);
    // Unlike a write refused as not complete, one stopped by No has raised busy and must lower it
    // again.
    QCOMPARE(p.busy, (QList<bool>{true, false}));
}

void TestLinTableTransfer::loadsTheNewestKeptTable()
{
    ProcRig p;
    p.readClean();
    const Lin::Table original = p.table;

    // Nothing kept yet: told, the table stays.
    p.table[0] = 4000;
    QVERIFY(!p.transfer.loadKept(p.table));
    QCOMPARE(p.messages().size(), 1);
    QVERIFY(p.messages()[0].startsWith(QLatin1String("No kept table could be loaded")));
    QCOMPARE(p.table[0], 4000);
    QCOMPARE(p.tablesLoaded, 0);

    // The write below keeps what was read from the instrument, not the edits 4000 and 5100 made in
    // the tool.
    p.table[0] = 5100;
    QCOMPARE(p.transfer.write(p.table), WriteOutcome::Done);
    // Reads 5100 back, so the load has something to undo in entry 0.
    p.readClean();
    int messagesWhenLoaded = -1;
    // The last call notes how many messages were out when the table was loaded. It refers to a
    // local variable, so the transfer must not call it after this test.
    p.transfer.setCalls({{},
                         {},
                         [&] { return p.unitId; },
                         [&] { messagesWhenLoaded = static_cast<int>(p.messages().size()); }});
    QVERIFY(p.transfer.loadKept(p.table));
    QVERIFY(p.wire().isEmpty()); // only the tool's table changes
    QCOMPARE(p.table, original);
    QCOMPARE(p.instrument().param(43), 5100);
    // The table is shown before the message tells of it.
    QCOMPARE(messagesWhenLoaded, 0);
    QCOMPARE(p.messages().size(), 1);
    QVERIFY(p.messages()[0].contains(QLatin1String("Write Linear table to Txr")));

    // Another unit has no kept table.
    p.unitId = QStringLiteral("0002ABCD");
    p.prompts().clear();
    // The unit's identity is asked for again here, and the kept file's name starts with 0001ABCD,
    // so it does not match.
    QVERIFY(!p.transfer.loadKept(p.table));
}

// Runs on a QCoreApplication, so nothing here may need a widget.
QTEST_GUILESS_MAIN(TestLinTableTransfer)
#include "tst_lintabletransfer.moc"
