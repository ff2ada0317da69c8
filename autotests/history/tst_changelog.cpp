// The change log on the transport: the entries the program's own writes
// make, their before-values, failures, calibration records, and a database
// that cannot be written.
#include "historyrig.h"
#include "tab0fixture.h"
#include "testfiles.h"

#include "files/loadsavetab.h"
#include "history/historyexport.h"
#include "history/readingfeed.h"
#include "platform/memorysettingsstore.h"
#include "sim/simserialline.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QSysInfo>
#include <QTest>
#include <QUuid>

namespace {

// The first value of a statement run on a database file through a
// connection of its own (invalid when it fails; a statement without a
// result gives true).
QVariant sqlValue(const QString &path, const char *sql)
{
    QVariant value;
    {
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fixture"));
        db.setDatabaseName(path);
        QSqlQuery q(db);
        if (db.open() && q.exec(QString::fromLatin1(sql)))
            value = q.next() ? q.value(0) : QVariant(true);
        q.finish();
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("fixture"));
    return value;
}

} // namespace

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
        Tab0::choose(t.ui.FailCombo, 1);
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
        Tab0::choose(t.ui.FailCombo, 1);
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

    // Each entry carries a unique id, the bench (the setting, else the host
    // name) and the site, from the moment its command goes out.
    void entriesCarryTheirOrigin_data()
    {
        QTest::addColumn<QString>("bench");
        QTest::addColumn<QString>("site");
        QTest::addColumn<QString>("expectedBench");
        QTest::newRow("set") << "Bench 3"
                             << "Leeds"
                             << "Bench 3";
        QTest::newRow("not set") << ""
                                 << "" << QSysInfo::machineHostName();
        QTest::newRow("blank") << "  "
                               << " Leeds " << QSysInfo::machineHostName();
    }
    void entriesCarryTheirOrigin()
    {
        QFETCH(QString, bench);
        QFETCH(QString, site);
        QFETCH(QString, expectedBench);
        MemorySettingsStore settings;
        settings.save(SettingsStore::ProgramApplication, SettingsStore::ConfigSection,
                      QStringLiteral("Bench"), bench);
        settings.save(SettingsStore::ProgramApplication, SettingsStore::ConfigSection,
                      QStringLiteral("Site"), site);
        TestRig rig;
        HistoryRig h(rig);
        h.log.setOrigin(historyOrigin(&settings));
        rig.transport.SendNRecieve(QStringLiteral("!SE 04 250"));
        rig.transport.SendNRecieve(QStringLiteral("!SE 04 300"));
        const QList<ChangeEntry> e = h.written();
        QCOMPARE(e.size(), 2);
        QCOMPARE(e.at(0).bench, expectedBench);
        QCOMPARE(e.at(0).site, site.trimmed());
        QVERIFY(!QUuid::fromString(e.at(0).uuid).isNull());
        QVERIFY(e.at(0).uuid != e.at(1).uuid);
        QCOMPARE(e.at(1).prevHash, e.at(0).hash); // one chain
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

    // A file at the history's place that is no history (not a database, a
    // damaged page, another program's table of one of its names) is kept
    // aside as it was, a new database is started, and no entry is lost.
    void fileThatIsNoHistoryIsKeptAside_data()
    {
        QTest::addColumn<std::function<bool(const QString &)>>("make");
        QTest::newRow("not a database") << std::function<bool(const QString &)>(
            [](const QString &path) { return writeFile(path, QByteArray(4096, '\x5a')); });
        QTest::newRow("a damaged page")
            << std::function<bool(const QString &)>([](const QString &path) {
                   {
                       HistoryStore store(path);
                       ChangeEntry e;
                       e.command = QStringLiteral("!SU");
                       for (int i = 0; i < 3; ++i)
                           if (!store.append(e))
                               return false;
                   } // closed: all of it in the file
                   const int page = sqlValue(path, "PRAGMA page_size").toInt();
                   const int root =
                       sqlValue(path, "SELECT rootpage FROM sqlite_master WHERE name = 'changes'")
                           .toInt();
                   QFile f(path);
                   if (page <= 0 || root <= 1 || !f.open(QIODevice::ReadWrite) ||
                       !f.seek(qint64(root - 1) * page))
                       return false;
                   return f.write(QByteArray(page, '\x5a')) == page;
               });
        QTest::newRow("a table of its name that is not its own")
            << std::function<bool(const QString &)>([](const QString &path) {
                   return sqlValue(path, "CREATE TABLE changes (id INTEGER PRIMARY KEY, name TEXT)")
                              .isValid() &&
                          sqlValue(path, "INSERT INTO changes (name) VALUES ('theirs')").isValid();
               });
    }

    void fileThatIsNoHistoryIsKeptAside()
    {
        QFETCH(std::function<bool(const QString &)>, make);
        TestRig rig;
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("history.sqlite"));
        QVERIFY(make(path));
        const QByteArray original = readFile(path);
        HistoryRig h(rig, path);
        rig.transport.SendNRecieve(QStringLiteral("!SE 04 100"));
        QCOMPARE(h.commands(), QStringList{"!SE 04 100"});
        rig.transport.SendNRecieve(QStringLiteral("!SE 04 200"));
        QCOMPARE(h.commands(), (QStringList{"!SE 04 100", "!SE 04 200"}));
        rig.clock.pause(1); // told once the line is quiet
        const QStringList aside =
            QDir(dir.path()).entryList({QStringLiteral("history.sqlite.unreadable-*")});
        QCOMPARE(aside.size(), 1);
        QCOMPARE(readFile(dir.filePath(aside.first())), original);
        QCOMPARE(rig.prompts.messageTexts().size(), 1);
        QVERIFY(rig.prompts.messageTexts().first().contains(aside.first()));
        QVERIFY(h.log.pending().isEmpty());
    }

    // The database moved away under the open log (another program set it
    // aside): the next entry goes into the file now at the history's place.
    void databaseMovedAwayIsNoticed()
    {
        TestRig rig;
        HistoryRig h(rig);
        const QString path = h.store.path();
        rig.transport.SendNRecieve(QStringLiteral("!SE 04 100"));
        QVERIFY(h.log.flush());
        const QString aside = path + QStringLiteral(".elsewhere");
        QVERIFY(QFile::rename(path, aside));
        QVERIFY(QFile::rename(path + QStringLiteral("-wal"), aside + QStringLiteral("-wal")));
        rig.transport.SendNRecieve(QStringLiteral("!SE 04 200"));
        QVERIFY(h.log.flush());
        QStringList here, there;
        for (const ChangeEntry &e : HistoryStore(path).entries())
            here << e.command;
        for (const ChangeEntry &e : HistoryStore(aside).entries())
            there << e.command;
        QCOMPARE(here, QStringList{"!SE 04 200"});
        QCOMPARE(there, QStringList{"!SE 04 100"});
    }

    // A database of an earlier version keeps its rows: ok = 1 reads as
    // "ok", 0 as "failed"; new entries carry their own outcome.
    void earlierDatabaseKeepsItsRows()
    {
        TestRig rig;
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("history.sqlite"));
        QVERIFY(sqlValue(path, "CREATE TABLE changes (id INTEGER PRIMARY KEY, utc_ms INTEGER NOT "
                               "NULL, user TEXT, port TEXT, unit_id TEXT, firmware TEXT, command "
                               "TEXT NOT NULL, reply TEXT, ok INTEGER NOT NULL, before TEXT)")
                    .isValid());
        QVERIFY(sqlValue(path, "CREATE TRIGGER changes_keep BEFORE UPDATE ON changes BEGIN SELECT "
                               "RAISE(ABORT, 'kept'); END")
                    .isValid());
        QVERIFY(sqlValue(path, "INSERT INTO changes (utc_ms, command, reply, ok) VALUES"
                               " (1, '!SE 04 1', 'OK', 1), (2, '!SE 04 2', '', 0)")
                    .isValid());
        HistoryRig h(rig, path);
        rig.transport.SendNRecieve(QStringLiteral("!SE 99 1")); // refused
        const QList<ChangeEntry> e = h.written();
        QCOMPARE(e.size(), 3);
        QCOMPARE(e.at(0).outcome, ChangeEntry::Outcome::Ok);
        QCOMPARE(e.at(1).outcome, ChangeEntry::Outcome::Failed);
        QCOMPARE(e.at(2).outcome, ChangeEntry::Outcome::Refused);
        QCOMPARE(e.at(2).reply, QStringLiteral("Error"));
        QVERIFY(QDir(dir.path()).entryList({QStringLiteral("*.unreadable-*")}).isEmpty());
    }

    // A write the instrument refuses is recorded as refused, never as done,
    // whether its "Error" is the reply line ("Write to Tx") or arrives in the
    // pause after the command ("Load from file").
    void refusedWriteIsNeverDone_data()
    {
        QTest::addColumn<std::function<void(Tab0 &, const QString &)>>("operation");
        QTest::addColumn<QString>("refused");
        QTest::newRow("Write to Tx")
            << std::function<void(Tab0 &, const QString &)>([](Tab0 &t, const QString &) {
                   t.sim().setParam(9, 0);
                   t.readFirst();
                   Tab0::choose(t.ui.FailCombo, 1);
                   t.sim().refuseWritesTo(9);
                   t.write();
               })
            << QStringLiteral("!SE 09 1");
        QTest::newRow("Load from file")
            << std::function<void(Tab0 &, const QString &)>([](Tab0 &t, const QString &file) {
                   QVERIFY(t.f.clickTab(3));
                   LoadSaveTab *tab = t.f.window().loadSaveTab();
                   t.f.rig.prompts.answerFiles({file});
                   QTest::mouseClick(tab->cmdDownLoad, Qt::LeftButton);
                   t.sim().refuseWritesTo(5);
                   t.f.rig.prompts.answerFiles({file});
                   QTest::mouseClick(tab->cmdFileLoad, Qt::LeftButton);
               })
            << QStringLiteral("!SE 5 05000");
        // A write without a reply line whose caller never asks what came in
        // the pause: the refusal is seen all the same.
        QTest::newRow("command only, not asked")
            << std::function<void(Tab0 &, const QString &)>([](Tab0 &t, const QString &) {
                   t.sim().refuseWritesTo(30);
                   QVERIFY(t.f.rig.transport.SendCommandOnly(QStringLiteral("!SE 30  9970")));
                   QVERIFY(t.f.rig.transport.SendNRecieve(QStringLiteral("!VE 30")));
               })
            << QStringLiteral("!SE 30  9970");
    }

    void refusedWriteIsNeverDone()
    {
        QFETCH(std::function<void(Tab0 &, const QString &)>, operation);
        QFETCH(QString, refused);
        Tab0 t;
        HistoryRig h(t.f.rig);
        operation(t, h.dir.filePath(QStringLiteral("unit.txt")));
        const QList<ChangeEntry> e = h.written();
        QStringList refusals;
        for (const ChangeEntry &x : e) {
            if (x.outcome == ChangeEntry::Outcome::Refused) {
                refusals << x.command;
                QCOMPARE(x.reply, QStringLiteral("Error"));
            } else {
                QCOMPARE(x.outcome, ChangeEntry::Outcome::Ok);
            }
        }
        QCOMPARE(refusals, QStringList{refused});
        // The export shows the reply and the result side by side.
        const QByteArray csv = HistoryExport::entriesCsv(e);
        QVERIFY2(csv.contains(refused.toLatin1() + ",") && csv.contains(",Error,refused,"),
                 csv.constData());
        QVERIFY(!csv.contains(",Error,OK,"));
    }

    // The test tick sends the level every tick it is set; the log keeps one
    // entry per change of level or relay mask.
    void repeatedTestLevelIsOneEntry_data()
    {
        QTest::addColumn<QStringList>("commands");
        QTest::addColumn<QStringList>("entries");
        QTest::newRow("every tick")
            << QStringList{"!T3", "!T3", "!T3", "!T2", "!T2", "!R249", "!R249", "!R249"}
            << QStringList{"!T3", "!T2", "!R249"};
        QTest::newRow("idle between") << QStringList{"!T3", "!T0", "!T3", "!R249", "!R255", "!R249"}
                                      << QStringList{"!T3", "!T3", "!R249", "!R249"};
        QTest::newRow("other commands between")
            << QStringList{"!T3", "!L", "!SE 04 100", "!T3"} << QStringList{"!T3", "!SE 04 100"};
    }

    void repeatedTestLevelIsOneEntry()
    {
        QFETCH(QStringList, commands);
        QFETCH(QStringList, entries);
        TestRig rig;
        HistoryRig h(rig);
        for (const QString &c : commands)
            rig.transport.SendNRecieve(c);
        QCOMPARE(h.commands(), entries);
    }

    void repeatAfterAFailedLevelIsAnEntry()
    {
        TestRig rig;
        HistoryRig h(rig);
        rig.transport.SendNRecieve(QStringLiteral("!T3"));
        rig.instrument.setSilent(true);
        rig.transport.SendNRecieve(QStringLiteral("!T3")); // no change; the level unknown after
        rig.instrument.setSilent(false);
        rig.transport.SendNRecieve(QStringLiteral("!T3"));
        QCOMPARE(h.commands(), (QStringList{"!T3", "!T3"}));
        // Another unit is another level.
        rig.ops.ShowUnitId();
        rig.instrument.setUnitIdReply(QStringLiteral("99999999"));
        rig.ops.ShowUnitId();
        rig.transport.SendNRecieve(QStringLiteral("!T3"));
        QCOMPARE(h.commands().size(), 3);
    }

    // A program that ended with a command on the wire (killed) left its
    // journal: the next start writes what it held, the command as
    // "interrupted" and its open record closed as "interrupted"; a line cut
    // short by the kill is passed over.
    void journalOfAProgramThatEnded()
    {
        TestRig rig;
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("history.sqlite"));
        const QString journal = path + QStringLiteral(".journal-4242-1");
        // Ends with the line the kill cut short.
        QVERIFY(QFile::copy(QStringLiteral(TX_HISTORY_FIXTURES "/killed.journal"), journal));

        HistoryRig h(rig, path);
        const QList<ChangeEntry> e = h.written();
        QCOMPARE(e.size(), 2); // the entry stored before is not written again
        QCOMPARE(e.at(0).command, QStringLiteral("!SE 0026 600"));
        QCOMPARE(e.at(0).outcome, ChangeEntry::Outcome::Ok);
        QCOMPARE(e.at(0).utcMs, 3000);
        QCOMPARE(e.at(1).command, QStringLiteral("!SE 0027 3700"));
        QCOMPARE(e.at(1).outcome, ChangeEntry::Outcome::Interrupted);
        QCOMPARE(e.at(1).before, QStringLiteral("3600"));
        const QList<CalibrationRecord> records = h.store.records();
        QCOMPARE(records.size(), 1);
        const CalibrationRecord &r = records.first();
        QCOMPARE(r.outcome, QStringLiteral("interrupted"));
        QCOMPARE(r.unitId, QStringLiteral("00012345"));
        QCOMPARE(r.operation, QStringLiteral("Output calibration (zero and full-scale counts)"));
        QCOMPARE(r.endedMs, 4000);
        QCOMPARE(r.values.size(), 2); // 30 was never known
        QCOMPARE(r.values.at(0).asLeft, QStringLiteral("600"));
        QCOMPARE(r.values.at(1).asLeft, QString()); // not known whether it was taken
        QCOMPARE(r.readings.size(), 1);
        QVERIFY(!QFile::exists(journal));
        QVERIFY(rig.prompts.messageTexts().isEmpty());
    }

    // A record an operation opened keeps the operation's name when the
    // program ends without closing it.
    void journalOfAnOperationKeepsItsName()
    {
        TestRig rig;
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("history.sqlite"));
        QFile fixture(QStringLiteral(TX_HISTORY_FIXTURES "/killed.journal"));
        QVERIFY(fixture.open(QIODevice::ReadOnly));
        QByteArray text = fixture.readAll();
        const QByteArray open = R"("record":{"started":2000,)";
        QVERIFY(text.contains(open));
        text.replace(open,
                     R"("record":{"started":2000,"operation":"Automatic output calibration",)");
        QFile journal(path + QStringLiteral(".journal-4242-1"));
        QVERIFY(journal.open(QIODevice::WriteOnly));
        journal.write(text);
        journal.close();

        HistoryRig h(rig, path);
        h.log.flush();
        const QList<CalibrationRecord> records = h.store.records();
        QCOMPARE(records.size(), 1);
        QCOMPARE(records.first().outcome, QStringLiteral("interrupted"));
        QCOMPARE(records.first().operation, QStringLiteral("Automatic output calibration"));
    }

    // The command on the wire when the program ends makes an entry all the
    // same, and a record left open is closed.
    void finishWithACommandOnTheWire()
    {
        TestRig rig;
        HistoryRig h(rig);
        rig.transport.SendNRecieve(QStringLiteral("!VE 26"));
        rig.clock.callAfter(Clock::ms(10), nullptr,
                            [&] { h.log.finish(QStringLiteral("interrupted")); });
        rig.transport.SendNRecieve(QStringLiteral("!SE 0026 600")); // ends meanwhile
        rig.transport.SendNRecieve(QStringLiteral("!SE 04 100"));   // after the end: not recorded
        HistoryStore store(h.store.path());
        const QList<ChangeEntry> e = store.entries();
        QCOMPARE(e.size(), 1);
        QCOMPARE(e.first().command, QStringLiteral("!SE 0026 600"));
        QCOMPARE(e.first().outcome, ChangeEntry::Outcome::Interrupted);
        const QList<CalibrationRecord> records = store.records();
        QCOMPARE(records.size(), 1);
        QCOMPARE(records.first().outcome, QStringLiteral("interrupted"));
    }

    // What the database cannot take when the program ends is kept beside it
    // and said; the next start writes it.
    void unwrittenAtTheEndIsKeptForTheNextStart()
    {
        TestRig rig;
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("history.sqlite"));
        QVERIFY(QDir().mkpath(path)); // a folder where the database should be
        QString text;
        {
            HistoryRig h(rig, path);
            rig.transport.SendNRecieve(QStringLiteral("!SE 04 100"));
            rig.transport.SendNRecieve(QStringLiteral("!SU"));
            QVERIFY(!h.log.finish());
            text = h.log.unwrittenText();
        }
        QVERIFY2(text.startsWith(QStringLiteral("2 change(s) and 0 calibration record(s) could not "
                                                "be written")),
                 qPrintable(text));
        const QStringList journals =
            QDir(dir.path()).entryList({QStringLiteral("history.sqlite.journal-*")}, QDir::Files);
        QCOMPARE(journals.filter(QStringLiteral(".lock")).size(), 0); // let go
        QCOMPARE(journals.size(), 1);
        QVERIFY(text.contains(journals.first()));

        QVERIFY(QDir(path).removeRecursively());
        HistoryRig next(rig, path);
        QCOMPARE(next.commands(), (QStringList{"!SE 04 100", "!SU"}));
        QVERIFY(!QFile::exists(dir.filePath(journals.first()))); // taken over
    }

    // The default database lives in a folder of its own that no file dialog
    // of the program shows; one at the earlier default place moves there
    // once.
    void earlierDefaultPlaceMovesIntoTheHistoryFolder()
    {
        QTemporaryDir home;
        const QByteArray data = qgetenv("XDG_DATA_HOME"), named = qgetenv("TXSETUP_HISTORY");
        const bool testMode = QStandardPaths::isTestModeEnabled();
        QStandardPaths::setTestModeEnabled(false); // the data folder from XDG_DATA_HOME
        qputenv("XDG_DATA_HOME", home.path().toUtf8());
        qunsetenv("TXSETUP_HISTORY");
        const QString earlier = home.filePath(QStringLiteral("txsetup/history.sqlite"));
        const QString folder = home.filePath(QStringLiteral("txsetup/history"));
        {
            HistoryStore old(earlier);
            ChangeEntry e;
            e.command = QStringLiteral("!SU");
            QVERIFY(old.append(e));
        }
        const QString path = HistoryStore::defaultPath();
        const QString again = HistoryStore::defaultPath();
        const QString simulated = HistoryStore::defaultPath(true);
        for (const auto &[name, value] :
             {std::pair{"XDG_DATA_HOME", data}, std::pair{"TXSETUP_HISTORY", named}})
            value.isNull() ? qunsetenv(name) : qputenv(name, value);
        QStandardPaths::setTestModeEnabled(testMode);
        QCOMPARE(path, folder + QStringLiteral("/history.sqlite"));
        QCOMPARE(again, path);
        QCOMPARE(simulated, folder + QStringLiteral("/history-simulated.sqlite"));
        QVERIFY(!QFile::exists(earlier));
        HistoryStore moved(path);
        QCOMPARE(moved.entries().size(), 1);
        QCOMPARE(QDir(folder).entryList({QStringLiteral("history.sqlite*")}, QDir::Files),
                 (QStringList{"history.sqlite", "history.sqlite-shm", "history.sqlite-wal"}));
    }

    // Without USER (a service, cron, a stripped environment) the user is
    // still the account the program runs as.
    void userIsTheAccountWithoutUserVariable()
    {
        QProcess id;
        id.start(QStringLiteral("id"), {QStringLiteral("-un")});
        QVERIFY(id.waitForFinished(10000));
        const QString account = QString::fromLocal8Bit(id.readAllStandardOutput()).trimmed();
        QVERIFY(!account.isEmpty());
        const QByteArray user = qgetenv("USER"), logname = qgetenv("LOGNAME");
        qunsetenv("USER");
        qunsetenv("LOGNAME");
        TestRig rig;
        QTemporaryDir dir;
        HistoryStore store(dir.filePath(QStringLiteral("history.sqlite")));
        ChangeLog log(rig.clock, rig.transport, rig.prompts, rig.utils, store);
        rig.transport.SendNRecieve(QStringLiteral("!SE 04 100"));
        QVERIFY(log.flush());
        for (const auto &[name, value] : {std::pair{"USER", user}, std::pair{"LOGNAME", logname}})
            value.isNull() ? qunsetenv(name) : qputenv(name, value);
        QCOMPARE(store.entries().value(0).user, account);
    }

    void entriesAreNeverAltered()
    {
        TestRig rig;
        HistoryRig h(rig);
        rig.transport.SendNRecieve(QStringLiteral("!SE 04 100"));
        h.log.flush();
        QVERIFY(h.store.open());
        QSqlQuery q(QSqlDatabase::database(h.store.connectionName()));
        QVERIFY(!q.exec(QStringLiteral("UPDATE changes SET command = 'x'")));
        QCOMPARE(h.commands(), QStringList{"!SE 04 100"});
    }
};

QTEST_MAIN(TestChangeLog)
#include "tst_changelog.moc"
