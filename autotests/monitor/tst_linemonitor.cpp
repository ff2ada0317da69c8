// The line monitor: its log and text, the recorder at the serial-line seam
// and the transport's faults, and the window the main window opens.
#include "formrig.h"
#include "testrig.h"

#include "monitor/linemonitor.h"
#include "monitor/linerecorder.h"
#include "monitor/monitorlog.h"
#include "monitor/monitorsession.h"
#include "platform/qtserialline.h"
#include "sim/simmeter.h"

#include <QDir>
#include <QFile>
#include <QKeySequence>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Reads a whole fixture from the directory that the build passes in as a string literal. A missing
// file ends the run through qFatal, since an empty result would only look like a text mismatch in
// the caller. The file is opened without text mode, so line ends are compared as they stand on
// disk.
QString fixtureText(const char *name)
{
    QFile f(QStringLiteral(TX_MONITOR_FIXTURES "/") + QLatin1String(name));
    if (!f.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", name);
    return QString::fromUtf8(f.readAll());
}

// Handed to LineRecorder in place of the real wall clock, so the time of day kept in an entry can
// be compared with a constant.
QDateTime fixedWallClock()
{
    return QDateTime(QDate(2026, 1, 2), QTime(10, 0));
}

// Fills in just the port, kind and bytes. The log gives an entry its number when it is appended,
// so callers don't set one.
MonitorEntry sent(const QByteArray &bytes)
{
    MonitorEntry e;
    e.port = 1;
    e.kind = MonitorEntry::Kind::Sent;
    e.bytes = bytes;
    return e;
}

} // namespace

// Qt Test runs each private slot as a test of its own, and a slot ending in _data supplies the
// rows for its namesake. The class has no members and each test builds its own rig or log, so no
// test depends on the order they run in.
class TestLineMonitor : public QObject
{
    Q_OBJECT
private slots:
    void visibleText_data();
    void visibleText();
    void ringDropsTheOldest();
    void oneReadWithARetry();
    void timeoutShowsWhatCame();
    void meterLinesEndAtCrLf();
    void tableFollowsTheLog();
    void mainWindowOpensAndClosesIt();
    void pauseClearAndSave();
    void saveSaysWhatAndWhere();
    void windowDropsWithANote();
    void meterPortOfTheMainWindow();
    void lowLatencyOutcomeIsANote();
};

// The column names and types here must match the QFETCH calls in visibleText(), which look them up
// by name at run time.
void TestLineMonitor::visibleText_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("shown");
    QTest::newRow("plain") << QByteArray("!VE 05") << QStringLiteral("!VE 05");
    QTest::newRow("CR") << QByteArray(" 05000\r") << QStringLiteral(" 05000\u23CE");
    QTest::newRow("LF and ESC") << QByteArray("a\n\x1b") << QStringLiteral("a<0x0a><0x1b>");
    // The length is given because a QByteArray made from a plain C string stops at the first NUL
    // and would be empty here.
    QTest::newRow("NUL") << QByteArray("\0x", 2) << QStringLiteral("<0x00>x");
    QTest::newRow("DEL and high") << QByteArray("\x7f\xff") << QStringLiteral("<0x7f><0xff>");
    // Literal text that looks like an escape passes unchanged, so the shown form cannot be turned
    // back into bytes: these six characters and a single ESC byte look the same.
    QTest::newRow("angle brackets stay") << QByteArray("<0x1b>") << QStringLiteral("<0x1b>");
}

void TestLineMonitor::visibleText()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, shown);
    // The leading :: is needed, because inside the class the plain name means this test slot and
    // not the function under test.
    QCOMPARE(::visibleText(bytes), shown);
}

// Numbers go on counting while old entries leave. With room for 3, appending 0 to 4 drops 0 and 1,
// so the first number held is 2 and the end number, one past the last, is 5.
void TestLineMonitor::ringDropsTheOldest()
{
    MonitorLog log(3);
    for (int i = 0; i < 5; ++i)
        log.append(sent(QByteArray::number(i)));
    QCOMPARE(log.size(), 3);
    QCOMPARE(log.dropped(), 2);
    QCOMPARE(log.at(0).bytes, QByteArray("2"));
    QCOMPARE(log.at(2).bytes, QByteArray("4"));
    QCOMPARE(log.firstNumber(), 2);
    QCOMPARE(log.endNumber(), 5);
    QVERIFY(log.exportText().startsWith(QLatin1String("(2 older lines dropped)\n")));
    // One line for the note about dropped entries and one for each of the three that are left.
    QCOMPARE(log.exportText().count(QLatin1Char('\n')), 4);

    // Clearing also forgets how many were dropped, so the export has no note left to print, and
    // numbering starts again from 0.
    log.clear();
    QVERIFY(log.isEmpty());
    QCOMPARE(log.exportText(), QString());
    log.append(sent("x"));
    QCOMPARE(log.at(0).number, 0);

    // The default holds 100,000 lines.
    QCOMPARE(MonitorLog().capacity(), 100000);
}

// One parameter read whose first echo comes back garbled: the monitor shows
// the command with its visible CR, the bad echo and the reply that followed
// it, the retry highlighted, the flush that throws that reply away and the
// good second try.
void TestLineMonitor::oneReadWithARetry()
{
    TestRig r;
    MonitorLog log;
    LineRecorder recorder(r.clock, log, &fixedWallClock);
    recorder.watch(r.MSComm1, LineRecorder::Source::Instrument);
    recorder.watch(r.transport);
    r.instrument.setGarbledEcho(true);
    int heard = 0;
    // Garbling stops when the second command line arrives. The first try is therefore spoilt and
    // the second succeeds, which gives exactly one retry to record.
    connect(&r.instrument, &SimInstrument::lineReceived, this, [&] {
        if (++heard == 2)
            r.instrument.setGarbledEcho(false);
    });

    QVERIFY(r.transport.SendNRecieve(QStringLiteral("!VE 05")));
    QCOMPARE(r.transport.Buffer, QStringLiteral(" 05000\r"));
    // The export is compared as a whole, so a change to its layout or wording, or to the recorded
    // times, needs the fixture changed with it.
    QCOMPARE(log.exportText(), fixtureText("oneread.txt"));
    QCOMPARE(log.at(0).wallClock, fixedWallClock());
}

// With only the echo coming back, the reply read runs into its time limit. The two halves of the
// exchange are called directly, because SendNRecieve would try again and add more entries to the
// log.
void TestLineMonitor::timeoutShowsWhatCame()
{
    TestRig r;
    MonitorLog log;
    LineRecorder recorder(r.clock, log);
    recorder.watch(r.MSComm1, LineRecorder::Source::Instrument);
    recorder.watch(r.transport);
    r.instrument.setEchoOnly(true);
    r.transport.SendCommandEcho(QStringLiteral("!I"));
    r.transport.ReadReplyLine();
    QStringList kinds;
    for (qsizetype i = 0; i < log.size(); ++i)
        kinds << directionText(log.at(i).kind);
    QCOMPARE(kinds, (QStringList{"sent", "echo", "timeout"}));
    // Highlighting is for the fault alone; the good echo before it stays plain.
    QVERIFY(log.at(2).highlighted());
    QVERIFY(!log.at(1).highlighted());
    QCOMPARE(entryText(log.at(2)), QStringLiteral("no whole line within 500 ms"));
}

// Two meter lines sent in one go must become two entries, each keeping its own CR and LF. With the
// command written first, that makes three.
void TestLineMonitor::meterLinesEndAtCrLf()
{
    TestRig r;
    MonitorLog log;
    LineRecorder recorder(r.clock, log);
    SimSerialLine meter(r.clock);
    // Ignores whatever is written to it, so the only bytes coming back are those the test sends
    // with deviceSend().
    struct Echoer : SimDevice
    {
        void receiveByte(char) override {}
    } device;
    meter.setDevice(&device);
    meter.setPortNumber(2);
    QVERIFY(meter.open());
    recorder.watch(meter, LineRecorder::Source::Meter);
    meter.write("READ?\r\n");
    meter.deviceSend("+1.234E-3\r\n-5\r\n");
    r.clock.pause(0.2);
    // Taking one byte at a time shows that the pieces of a line are joined up to its end and not
    // logged read by read.
    while (meter.bytesWaiting() > 0)
        meter.readOne();
    QCOMPARE(log.size(), 3);
    QCOMPARE(entryText(log.at(1)), QStringLiteral("+1.234E-3\u23CE<0x0a>"));
    QCOMPARE(log.at(1).kind, MonitorEntry::Kind::Meter);
    QCOMPARE(log.at(1).port, 2);
    QCOMPARE(entryText(log.at(0)), QStringLiteral("READ?\u23CE<0x0a>"));
    QCOMPARE(log.at(2).bytes, QByteArray("-5\r\n"));
    // The device is declared after the meter and so is destroyed first. Detaching it keeps the
    // meter from holding a pointer to a dead object.
    meter.setDevice(nullptr);
}

// The model catches up with the log only in refresh(), which has to take away dropped rows as well
// as add new ones. With room for 4, entries 0 to 2 are shown first; after 3 to 5 are appended,
// rows 0 and 1 go and three come in, leaving 2 to 5.
void TestLineMonitor::tableFollowsTheLog()
{
    MonitorLog log(4);
    MonitorTableModel model(log);
    QCOMPARE(model.rowCount(), 0);
    for (int i = 0; i < 3; ++i)
        log.append(sent(QByteArray::number(i)));
    QCOMPARE(model.rowCount(), 0); // not until refreshed
    model.refresh();
    QCOMPARE(model.rowCount(), 3);
    for (int i = 3; i < 6; ++i)
        log.append(sent(QByteArray::number(i)));
    model.refresh();
    QCOMPARE(model.rowCount(), 4);
    QCOMPARE(model.data(model.index(0, MonitorTableModel::Text), Qt::DisplayRole).toString(),
             QStringLiteral("2"));
    QCOMPARE(model.data(model.index(3, MonitorTableModel::Text), Qt::DisplayRole).toString(),
             QStringLiteral("5"));
    // Fourteen more entries push out fourteen while only four rows are shown. The number of rows
    // to remove must therefore be limited to those the model has, and the new ones start at 16,
    // not at 6.
    for (int i = 6; i < 20; ++i)
        log.append(sent(QByteArray::number(i)));
    model.refresh(); // everything shown was dropped meanwhile
    QCOMPARE(model.rowCount(), 4);
    QCOMPARE(model.data(model.index(0, MonitorTableModel::Text), Qt::DisplayRole).toString(),
             QStringLiteral("16"));
}

void TestLineMonitor::mainWindowOpensAndClosesIt()
{
    FormRig f;
    Form1 &w = f.window();
    QPushButton *button = findControl<QPushButton>(&w, "cmdMonitor");
    QVERIFY(button);
    QCOMPARE(button->text(), QStringLiteral("Monitor"));
    // The button must sit in the same container as Command2, not merely somewhere in the window.
    QCOMPARE(button->parentWidget(), w.Command2->parentWidget());
    QVERIFY(!w.lineMonitor()); // made when first opened

    // F12 opens it as well as the button does.
    QTest::keyClick(&w, Qt::Key_F12);
    LineMonitor *monitor = w.lineMonitor();
    QVERIFY(monitor && monitor->isVisible());
    QCOMPARE(monitor->windowTitle(), QStringLiteral("Line Monitor"));
    // The controls are looked up by object name; the name doubles as the failure message, so a
    // missing one is identified.
    for (const char *name : {"lstLines", "cmdPause", "cmdClear", "cmdSaveText", "lblDropped"})
        QVERIFY2(findControl<QWidget>(monitor, name), name);

    QVERIFY(f.rig.transport.SendNRecieve(QStringLiteral("!I")));
    f.rig.clock.pause(0.3); // the table catches up on its tick
    // One exchange without faults gives three entries: the command sent, its echo and the reply.
    QCOMPARE(monitor->tableModel().rowCount(), 3);
    // Goes through the view's own model, so this also proves that the table is connected to the
    // log and not just that the model is right.
    QAbstractItemModel *table = monitor->lstLines->model();
    QCOMPARE(table->data(table->index(2, MonitorTableModel::Text)).toString(),
             QStringLiteral("E740A03\u23CE"));
    QCOMPARE(table->data(table->index(2, MonitorTableModel::Direction)).toString(),
             QStringLiteral("reply"));
    // The computer's time on hover.
    const QString hover =
        table->data(table->index(2, MonitorTableModel::Time), Qt::ToolTipRole).toString();
    QVERIFY2(QDateTime::fromString(hover, QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")).isValid(),
             qPrintable(hover));

    // Closed, it listens no more and the window goes; what it recorded stays.
    const QPointer<LineMonitor> closed = monitor;
    FormRig::closeFromTitleBar(monitor);
    // Lets a deferred deletion run; the QPointer turns null only once the window is really
    // destroyed.
    f.rig.clock.yieldEvents();
    QVERIFY(!closed);
    QVERIFY(!w.lineMonitor());
    // The log belongs to the session and not to the window, so this reference stays good after the
    // window has gone.
    const MonitorLog &log = w.monitorSession().log();
    const qsizetype before = log.size();
    QCOMPARE(before, 3);
    QVERIFY(f.rig.transport.SendNRecieve(QStringLiteral("!I")));
    QCOMPARE(log.size(), before);

    // Opened again, a new window shows what was recorded at once, and
    // listens again.
    button->click();
    monitor = w.lineMonitor();
    QVERIFY(monitor && monitor->isVisible());
    // Checked without a pause: a new window has to fill its table on opening and not wait for the
    // first tick.
    QCOMPARE(monitor->tableModel().rowCount(), 3);
    QVERIFY(f.rig.transport.SendNRecieve(QStringLiteral("!I")));
    QCOMPARE(monitor->log().size(), before + 3);
}

void TestLineMonitor::pauseClearAndSave()
{
    FormRig f;
    f.window().cmdMonitor_Click();
    LineMonitor *monitor = f.window().lineMonitor();
    QVERIFY(f.rig.transport.SendNRecieve(QStringLiteral("!I")));
    f.rig.clock.pause(0.3);
    QCOMPARE(monitor->tableModel().rowCount(), 3);

    monitor->cmdPause->click();
    QCOMPARE(monitor->cmdPause->text(), QStringLiteral("Resume"));
    QVERIFY(f.rig.transport.SendNRecieve(QStringLiteral("!I")));
    f.rig.clock.pause(0.3);
    QCOMPARE(monitor->tableModel().rowCount(), 3); // the view stands still
    QCOMPARE(monitor->log().size(), 6);            // while the log goes on
    monitor->cmdPause->click();
    // Resuming refreshes at once. The three rows held back while paused join the three already
    // shown, with no tick in between.
    QCOMPARE(monitor->tableModel().rowCount(), 6);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("monitor.txt"));
    // The answer has to be queued before the click, because the file prompt is answered from the
    // script while the click is being handled.
    f.rig.prompts.answerFiles({path});
    monitor->cmdSaveText->click();
    QFile saved(path);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(saved.readAll()), monitor->log().exportText());
    QVERIFY(f.rig.prompts.messageTexts().isEmpty());

    // A file that cannot be written is told.
    f.rig.prompts.answerFiles({dir.filePath(QStringLiteral("no/such/folder/m.txt"))});
    monitor->cmdSaveText->click();
    QCOMPARE(f.rig.prompts.messageTexts().size(), 1);
    QVERIFY(f.rig.prompts.messageTexts().front().startsWith(
        QLatin1String("The file could not be written: ")));

    monitor->cmdClear->click();
    // Again no pause: clearing empties the table together with the log.
    QCOMPARE(monitor->tableModel().rowCount(), 0);
    QVERIFY(monitor->log().isEmpty());
}

// "Save as text" offers a name with the day and time of the oldest line it
// holds, and says where the file went once it is written.
void TestLineMonitor::saveSaysWhatAndWhere()
{
    // The prompts keep everything they have shown, so the loop runs to the end and returns the
    // name offered by the latest save prompt.
    const auto offered = [](const ScriptedPrompts &prompts) {
        QString name;
        for (const ScriptedPrompts::Shown &shown : prompts.shown())
            if (shown.kind == ScriptedPrompts::Shown::Kind::SaveFile)
                name = shown.request.fileName;
        return name;
    };
    MonitorLog log;
    const QDateTime now(QDate(2020, 12, 25), QTime(10, 15, 0));
    // An empty log has no oldest line to take a time from, so the time passed in is used.
    QCOMPARE(monitorFileName(log, now), QStringLiteral("LineMonitor_25122020_101500.txt"));
    MonitorEntry oldest;
    oldest.wallClock = QDateTime(QDate(2020, 12, 24), QTime(23, 59, 58));
    log.append(oldest);
    log.append(MonitorEntry{});
    QCOMPARE(monitorFileName(log, now), QStringLiteral("LineMonitor_24122020_235958.txt"));

    FormRig f;
    f.window().cmdMonitor_Click(); // made when opened
    LineMonitor *monitor = f.window().lineMonitor();
    QVERIFY(monitor);
    QVERIFY(f.rig.transport.SendNRecieve(QStringLiteral("!I")));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("monitor.txt"));
    f.rig.prompts.answerFiles({path});
    monitor->cmdSaveText->click();
    // The window's recorder is given no fixed wall clock here, so the expected name is worked out
    // from the first entry itself.
    QCOMPARE(offered(f.rig.prompts),
             QStringLiteral("LineMonitor_%1.txt")
                 .arg(monitor->log().at(0).wallClock.toString(QStringLiteral("ddMMyyyy_HHmmss"))));
    QCOMPARE(monitor->lblSaveStatus->text(),
             QStringLiteral("Saved to ") + QDir::toNativeSeparators(path));

    // Not written, or cancelled: no status of an earlier file.
    f.rig.prompts.answerFiles({dir.filePath(QStringLiteral("no/such/folder/m.txt"))});
    monitor->cmdSaveText->click();
    QCOMPARE(f.rig.prompts.messageTexts().size(), 1);
    QCOMPARE(monitor->lblSaveStatus->text(), QString());
    // Two answers for two clicks: the first save succeeds and sets the status, then the cancelled
    // one must wipe it. Without the first, the label would still be empty from the failed save and
    // the check would prove nothing.
    f.rig.prompts.answerFiles({path, std::nullopt});
    monitor->cmdSaveText->click();
    monitor->cmdSaveText->click();
    QCOMPARE(monitor->lblSaveStatus->text(), QString());
}

// The window is limited to 4 entries. Two exchanges of three entries each make 6, so 2 are
// dropped, and the label and the export must both say so.
void TestLineMonitor::windowDropsWithANote()
{
    TestRig r;
    LineMonitor monitor(r.clock, r.prompts, nullptr, 4);
    monitor.addLine(r.MSComm1, LineRecorder::Source::Instrument);
    monitor.setTransport(r.transport);
    monitor.open();
    QVERIFY(r.transport.SendNRecieve(QStringLiteral("!I")));
    QVERIFY(r.transport.SendNRecieve(QStringLiteral("!U")));
    r.clock.pause(0.3);
    QCOMPARE(monitor.tableModel().rowCount(), 4);
    QCOMPARE(monitor.lblDropped->text(), QStringLiteral("2 older lines dropped"));
    QVERIFY(monitor.log().exportText().startsWith(QLatin1String("(2 older lines dropped)\n")));
    monitor.cmdClear->click();
    // The note goes at once with the click, as the count of dropped lines is reset along with the
    // log.
    QCOMPARE(monitor.lblDropped->text(), QString());
}

// In calibration mode the main window's monitor shows the meter port's
// lines as the meter's, on its own port number.
void TestLineMonitor::meterPortOfTheMainWindow()
{
    FormRig f(FormRigOptions::calibration());
    SimMeter meter(f.rig.clock);
    meter.setSource([] { return 4.0; });
    f.rig.MSComm2.setDevice(&meter);
    QVERIFY(f.rig.MSComm2.isOpen());
    f.window().cmdMonitor_Click();
    f.rig.MSComm2.write("T");
    // Gives the simulated meter time to answer the trigger and its line time to cross before it is
    // read.
    f.rig.clock.pause(0.2);
    f.rig.MSComm2.readAll();
    const MonitorLog &log = f.window().lineMonitor()->log();
    QCOMPARE(log.size(), 2);
    QCOMPARE(log.at(0).kind, MonitorEntry::Kind::Sent);
    QCOMPARE(log.at(1).kind, MonitorEntry::Kind::Meter);
    QCOMPARE(log.at(1).port, f.rig.MSComm2.portNumber());
    QCOMPARE(log.at(1).bytes, SimMeter::lineFor(4.0));
    // The meter is destroyed before the rig that holds the port, so it is detached first.
    f.rig.MSComm2.setDevice(nullptr);
}

// What a real port's opening asked for low latency is a note on its port,
// kept whether the window is shown or not, and never shown to the user.
void TestLineMonitor::lowLatencyOutcomeIsANote()
{
    TestRig r;
    LineMonitor monitor(r.clock, r.prompts);
    // This line is never opened. The test emits its signal by hand, so no real device is needed.
    QtSerialLine line(PortMap(&r.settings));
    line.setPortNumber(4);
    monitor.addLine(line, LineRecorder::Source::Instrument);
    monitor.addLine(line, LineRecorder::Source::Instrument); // listed once
    LowLatencyOutcome outcome;
    outcome.device = QStringLiteral("/dev/ttyUSB0");
    outcome.port = LowLatencyOutcome::Port::UsbSerial;
    outcome.driver = LowLatencyOutcome::Step::Done;
    outcome.timer = LowLatencyOutcome::Step::Done;
    outcome.timerMs = 1;
    // Moves the clock on before the first note, so that the time of 0 checked below cannot simply
    // be the clock's starting value.
    r.clock.pause(2.0);
    emit line.lowLatencyChecked(outcome); // as open() tells it
    // A line added twice must not be connected twice, or this one outcome would be logged two
    // times.
    QCOMPARE(monitor.log().size(), 1);
    const MonitorEntry &e = monitor.log().at(0);
    QCOMPARE(e.kind, MonitorEntry::Kind::Note);
    QCOMPARE(e.port, 4);
    QCOMPARE(e.at, 0); // before the window was first opened
    QCOMPARE(entryText(e), outcome.text());
    QVERIFY(!e.highlighted());
    QCOMPARE(exportLine(e), QStringLiteral("          0.0  port 4  note       ") + outcome.text());

    monitor.open();
    r.clock.pause(1.0);
    outcome.port = LowLatencyOutcome::Port::PseudoTerminal;
    emit line.lowLatencyChecked(outcome);
    QCOMPARE(monitor.log().size(), 2);
    // Times count from the first opening of the window. The clock has run 3 s by now, but the
    // window was opened at 2 s, so the entry stands at 1000 ms.
    QCOMPARE(monitor.log().at(1).at, Clock::ms(1000));
    QCOMPARE(entryText(monitor.log().at(1)), outcome.text());
    r.clock.pause(0.3);
    QCOMPARE(monitor.tableModel().rowCount(), 2);
    QVERIFY(r.prompts.messageTexts().isEmpty());
}

// The tests create real widgets and send them key presses, so they need a full application object;
// the main without a GUI would not do.
QTEST_MAIN(TestLineMonitor)
#include "tst_linemonitor.moc"
