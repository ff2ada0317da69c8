// The change log on the transport: the entries the program's own writes
// make, their before-values, failures, calibration records, and a database
// that cannot be written.
#include "historyrig.h"
#include "tab0fixture.h"
#include "testfiles.h"

#include "files/loadsavetab.h"
#include "history/readingfeed.h"
#include "sim/simserialline.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>

class TestChangeLog : public QObject
{
    Q_OBJECT
private slots:
    void writeToTxMakesOneEntryPerCommand()
    {
        Tab0 t;
        t.sim().setParam(9, 0);
        HistoryRig h(t.f.rig);
        t.readFirst();
        Tab0::choose(t.tab.FailCombo, 1);
        t.write();
        const QList<ChangeEntry> e = h.written();
        QCOMPARE(h.commands(), (QStringList{"!SE 19 60", "!SE 09 1", "!SU"}));
        // The values the read had shown.
        QCOMPARE(e.at(0).before, QStringLiteral("60"));
        QCOMPARE(e.at(1).before, QStringLiteral("0"));
        QCOMPARE(e.at(2).before, QString());
        for (const ChangeEntry &x : e) {
            QCOMPARE(x.outcome, ChangeEntry::Outcome::Ok);
            QCOMPARE(x.user, QStringLiteral("tech"));
            QCOMPARE(x.port, QStringLiteral("1"));
            QCOMPARE(x.firmware, QStringLiteral("E740A03"));
            QCOMPARE(x.unitId, t.sim().unitIdReply().left(8));
            QVERIFY(x.utcMs > 0);
        }
        QCOMPARE(e.at(1).reply, QStringLiteral("OK"));
        QVERIFY(t.messages().isEmpty());
    }

    void writeFailingPartWayMarksTheEntry()
    {
        Tab0 t;
        t.sim().setParam(9, 0);
        HistoryRig h(t.f.rig);
        t.readFirst();
        Tab0::choose(t.tab.FailCombo, 1);
        t.sim().stopAfter(1); // takes "!SE 19 60", then falls silent
        t.write();
        const QList<ChangeEntry> e = h.written();
        // The store command still goes out after the failure (and fails too).
        QCOMPARE(h.commands(), (QStringList{"!SE 19 60", "!SE 09 1", "!SU"}));
        QCOMPARE(e.at(0).outcome, ChangeEntry::Outcome::Ok);
        QCOMPARE(e.at(1).outcome, ChangeEntry::Outcome::Failed);
        QCOMPARE(e.at(2).outcome, ChangeEntry::Outcome::Failed);
        QCOMPARE(e.at(1).reply, QString());
    }

    void refusedWriteIsKeptWithItsReply()
    {
        TestRig rig;
        HistoryRig h(rig);
        const int shown = rig.instrument.param(4);
        rig.transport.SendNRecieve(QStringLiteral("!VE 04"));
        rig.transport.SendNRecieve(QStringLiteral("!SE 99 1"));
        rig.transport.SendNRecieve(QStringLiteral("!SE 04 250"));
        rig.transport.SendNRecieve(QStringLiteral("!SE 04 300"));
        const QList<ChangeEntry> e = h.written();
        QCOMPARE(e.size(), 3);
        QCOMPARE(e.at(0).reply, QStringLiteral("Error"));
        QCOMPARE(e.at(0).outcome, ChangeEntry::Outcome::Refused); // never counted as done
        QCOMPARE(e.at(1).before, QString::number(shown));         // known from the read
        QCOMPARE(e.at(2).before, QStringLiteral("250"));          // the accepted write is known
    }

    void testLevelsOtherThanIdle()
    {
        TestRig rig;
        HistoryRig h(rig);
        for (const char *c : {"!T0", "!T3", "!R255", "!R249", "!L", "!VE 04", "!I"})
            rig.transport.SendNRecieve(QLatin1String(c));
        rig.ops.ZeroInstrument();
        QCOMPARE(h.commands(), (QStringList{"!T3", "!R249", "!Z"}));
    }

    void anotherUnitForgetsTheValues()
    {
        TestRig rig;
        HistoryRig h(rig);
        rig.instrument.setParam(30, 10000);
        rig.ops.ShowUnitId();
        rig.transport.SendNRecieve(QStringLiteral("!VE 30"));
        rig.instrument.setUnitIdReply(QStringLiteral("99999999"));
        rig.ops.ShowUnitId();
        rig.transport.SendNRecieve(QStringLiteral("!SE 30 9990"));
        const QList<ChangeEntry> e = h.written();
        QCOMPARE(e.size(), 1);
        QCOMPARE(e.at(0).unitId, QStringLiteral("99999999"));
        QCOMPARE(e.at(0).before, QStringLiteral("?"));
    }

    void loadWithCalibrationDataMakesARecord()
    {
        FormRig f;
        HistoryRig h(f.rig);
        QVERIFY(f.clickTab(3));
        LoadSaveTab *tab = f.window().loadSaveTab();
        SimInstrument &sim = f.rig.instrument;
        sim.setParam(17, 0x0012);
        sim.setParam(18, 0x3456);
        sim.storeChecksums();
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("unit.txt"));
        // As found: the shop saves the unit first.
        f.rig.prompts.answerFiles({file});
        QTest::mouseClick(tab->cmdDownLoad, Qt::LeftButton);
        QVERIFY(QFile::exists(file));
        // Three calibration values differ in the file.
        QFile in(file);
        QVERIFY(in.open(QIODevice::ReadOnly));
        QList<QByteArray> lines = in.readAll().split('\n');
        in.close();
        lines[26] = " 00555\r";
        lines[27] = " 03500\r";
        lines[30] = " 09900\r";
        // Keep the block's checksum valid.
        long long sum = 0;
        for (int n = 26; n <= 62; ++n)
            sum += lines[n].trimmed().toLongLong();
        const int checksum = static_cast<qint16>(static_cast<quint16>(-1 - sum));
        lines[63] = (checksum < 0 ? QByteArray("-") : QByteArray(" ")) +
                    QByteArray::number(std::abs(checksum)).rightJustified(5, '0') + "\r";
        QVERIFY(writeFile(file, lines.join('\n')));
        const int found26 = sim.param(26), found27 = sim.param(27), found30 = sim.param(30);
        QVERIFY(found26 != 555 && found27 != 3500 && found30 != 9900);

        tab->chkCalDataWrite->setChecked(true);
        f.rig.prompts.answerFiles({file});
        QTest::mouseClick(tab->cmdFileLoad, Qt::LeftButton);
        QCOMPARE(sim.param(26), 555);

        const QStringList commands = h.commands();
        QCOMPARE(commands.count(QStringLiteral("!SU")), 1);
        QCOMPARE(commands.count(QStringLiteral("!SC")), 1);
        QCOMPARE(commands.filter(QStringLiteral("!SE")).size(), 17 + 37);
        h.log.flush();
        const QList<CalibrationRecord> records = h.store.records();
        QCOMPARE(records.size(), 1);
        const CalibrationRecord &r = records.first();
        QCOMPARE(r.outcome, QStringLiteral("success"));
        QCOMPARE(r.operation, QStringLiteral("Calibration block written from a data file"));
        QCOMPARE(r.unitId, QStringLiteral("00123456"));
        QStringList changed;
        for (const CalibrationRecord::Value &v : r.values)
            if (v.asFound != v.asLeft)
                changed << QStringLiteral("%1:%2>%3").arg(v.parameter).arg(v.asFound, v.asLeft);
        QCOMPARE(changed, (QStringList{QStringLiteral("26:%1>555").arg(found26),
                                       QStringLiteral("27:%1>3500").arg(found27),
                                       QStringLiteral("30:%1>9900").arg(found30)}));
        QCOMPARE(r.values.size(), 37);
    }

    void abortedCalibrationRecord()
    {
        TestRig rig;
        HistoryRig h(rig);
        rig.transport.SendNRecieve(QStringLiteral("!VE 26"));
        rig.transport.SendNRecieve(QStringLiteral("!VE 27"));
        rig.transport.SendCommandOnly(QStringLiteral("!SE 0026 600"));
        h.log.noteReading(QStringLiteral("meter"), QStringLiteral("+4.012,mA"),
                          QStringLiteral("4.000"), QStringLiteral("0.004"));
        rig.utils.DacSetupAbort = true;
        rig.transport.SendCommandOnly(QStringLiteral("!SE 0027 3600"));
        rig.utils.DacSetupAbort = false;
        rig.transport.SendNRecieve(QStringLiteral("!T0"));
        QVERIFY(h.log.recordOpen());
        rig.clock.pause(ChangeLog::RecordIdleSeconds + 1);
        QVERIFY(!h.log.recordOpen());
        h.log.flush();
        const QList<CalibrationRecord> records = h.store.records();
        QCOMPARE(records.size(), 1);
        const CalibrationRecord &r = records.first();
        QCOMPARE(r.outcome, QStringLiteral("aborted"));
        QCOMPARE(r.operation, QStringLiteral("Output calibration (zero and full-scale counts)"));
        QCOMPARE(r.readings.size(), 1);
        QCOMPARE(r.readings.first().target, QStringLiteral("4.000"));
        QCOMPARE(r.values.size(), 2);
        QCOMPARE(r.values.at(0).asLeft, QStringLiteral("600"));
        QCOMPARE(r.values.at(1).asLeft, QStringLiteral("3600"));
    }

    // The meter's and the reference's lines become readings of the open
    // record: one per complete line, CR and LF taken off; what the program
    // writes, throws away unread or reads cut short is no reading.
    void readingsAreTheCompleteLinesRead()
    {
        TestRig rig;
        HistoryRig h(rig);
        struct Quiet : SimDevice
        {
            void receiveByte(char) override {}
        } meterDevice, referenceDevice;
        SimSerialLine meter(rig.clock), reference(rig.clock);
        meter.setDevice(&meterDevice);
        reference.setDevice(&referenceDevice);
        reference.setPortNumber(3);
        QVERIFY(meter.open());
        QVERIFY(reference.open());
        ReadingFeed feed(rig.clock, h.log);
        feed.watch(meter, LineRecorder::Source::Meter);
        feed.watch(reference, LineRecorder::Source::Reference);
        feed.watch(rig.MSComm1, LineRecorder::Source::Instrument); // not a reading

        rig.transport.SendCommandOnly(QStringLiteral("!SE 0026 600")); // opens a record
        QVERIFY(h.log.recordOpen());
        const auto readAll = [&](SimSerialLine &line) {
            rig.clock.pause(0.1);
            // In pieces, as the program reads them.
            while (line.bytesWaiting() > 0)
                line.read(3);
        };
        meter.write("T");
        meter.deviceSend("DC,AUTO,4.0000\r\n+1\n\r");
        readAll(meter);
        meter.deviceSend("stale\r");
        rig.clock.pause(0.1);
        meter.discardInput();
        meter.deviceSend("cut sh");
        readAll(meter);
        meter.write("T"); // the cut line ends here unfinished
        reference.write("?\r");
        reference.deviceSend("  1.2345 kPa\r\n");
        readAll(reference);
        rig.transport.SendNRecieve(QStringLiteral("!SC"));
        QVERIFY(!h.log.recordOpen());

        h.log.flush();
        const QList<CalibrationRecord> records = h.store.records();
        QCOMPARE(records.size(), 1);
        QStringList got;
        for (const CalibrationRecord::Reading &r : records.first().readings)
            got << r.source + QLatin1Char('|') + r.text;
        QCOMPARE(got, (QStringList{"meter|DC,AUTO,4.0000", "meter|+1", "reference|  1.2345 kPa"}));
        meter.setDevice(nullptr);
        reference.setDevice(nullptr);
    }

    // An operation's stores, quiet minutes and failures leave its one record
    // open; its end closes it, as failed when an exchange failed on the way.
    void operationMakesOneRecord()
    {
        TestRig rig;
        HistoryRig h(rig);
        h.log.noteReading(QStringLiteral("meter"), QStringLiteral("before"));
        h.log.beginOperation();
        QVERIFY(!h.log.recordOpen()); // nothing written yet
        h.log.noteReading(QStringLiteral("meter"), QStringLiteral("DC,AUTO,4.0000"));
        rig.transport.SendCommandOnly(QStringLiteral("!SE 0026 600"));
        rig.ops.SaveCalibration();
        QVERIFY(h.log.recordOpen());
        rig.clock.pause(ChangeLog::RecordIdleSeconds + 1);
        rig.transport.SendCommandOnly(QStringLiteral("!SE 0027 3600"));
        rig.ops.SaveCalibration();
        rig.instrument.setSilent(true);
        rig.transport.SendNRecieve(QStringLiteral("!T1"));
        QVERIFY(h.log.recordOpen());
        h.log.endOperation(QStringLiteral("success"));
        QVERIFY(!h.log.recordOpen());
        h.log.flush();
        const QList<CalibrationRecord> records = h.store.records();
        QCOMPARE(records.size(), 1);
        QCOMPARE(records.first().outcome, QStringLiteral("failed"));
        QCOMPARE(records.first().values.size(), 2);
        QCOMPARE(records.first().readings.size(), 1);
        QCOMPARE(records.first().readings.first().text, QStringLiteral("DC,AUTO,4.0000"));
    }

    void failedExchangeEndsARecordAsFailed()
    {
        TestRig rig;
        HistoryRig h(rig);
        rig.transport.SendCommandOnly(QStringLiteral("!SE 0026 600"));
        rig.instrument.setSilent(true);
        rig.ops.SaveCalibration();
        h.log.flush();
        const QList<CalibrationRecord> records = h.store.records();
        QCOMPARE(records.size(), 1);
        QCOMPARE(records.first().outcome, QStringLiteral("failed"));
    }

    void unwritableDatabaseIsToldOnceAndCaughtUp()
    {
        TestRig rig;
        QTemporaryDir dir;
        // A file where the database's folder should be: nothing can be created.
        const QString blocker = dir.filePath(QStringLiteral("blocked"));
        QVERIFY(writeFile(blocker, "x"));
        HistoryRig h(rig, blocker + QStringLiteral("/history.sqlite"));
        rig.transport.SendNRecieve(QStringLiteral("!SE 04 100"));
        rig.transport.SendNRecieve(QStringLiteral("!SU"));
        rig.clock.pause(0.1);
        rig.transport.SendNRecieve(QStringLiteral("!SE 04 200"));
        h.log.waitForWriter(); // the writer has tried
        // Told once the line is quiet (never in the middle of an exchange).
        rig.clock.pause(1);
        QCOMPARE(h.log.pending().size(), 3);
        const QStringList told = rig.prompts.messageTexts();
        QCOMPARE(told.size(), 1);
        QVERIFY(
            told.first().startsWith(QStringLiteral("The history of changes cannot be written")));
        // The program goes on: the exchanges themselves went through.
        QCOMPARE(rig.instrument.param(4), 200);

        QVERIFY(QFile::remove(blocker));
        QVERIFY(QDir().mkpath(blocker));
        rig.clock.pause(11); // the next try
        h.log.waitForWriter();
        QVERIFY(h.log.pending().isEmpty());
        QCOMPARE(h.commands(), (QStringList{"!SE 04 100", "!SU", "!SE 04 200"}));
        QCOMPARE(rig.prompts.messageTexts().size(), 1);
    }

    void garbageDatabaseIsKeptAsideAndANewOneStarted()
    {
        TestRig rig;
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("history.sqlite"));
        QByteArray garbage(4096, '\x5a');
        QVERIFY(writeFile(path, garbage));
        HistoryRig h(rig, path);
        rig.transport.SendNRecieve(QStringLiteral("!SE 04 100"));
        QCOMPARE(h.commands(), QStringList{"!SE 04 100"});
        rig.clock.pause(0.1); // told once the line is quiet
        const QStringList aside =
            QDir(dir.path()).entryList({QStringLiteral("history.sqlite.unreadable-*")});
        QCOMPARE(aside.size(), 1);
        QFile kept(dir.filePath(aside.first()));
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), garbage);
        QCOMPARE(rig.prompts.messageTexts().size(), 1);
        QVERIFY(rig.prompts.messageTexts().first().contains(aside.first()));
    }

    void entriesAreNeverAltered()
    {
        TestRig rig;
        HistoryRig h(rig);
        rig.transport.SendNRecieve(QStringLiteral("!SE 04 100"));
        h.log.flush();
        QSqlQuery q(QSqlDatabase::database(h.store.connectionName()));
        QVERIFY(!q.exec(QStringLiteral("UPDATE changes SET command = 'x'")));
        QCOMPARE(h.commands(), QStringList{"!SE 04 100"});
    }
};

QTEST_MAIN(TestChangeLog)
#include "tst_changelog.moc"
