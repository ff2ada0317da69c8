// The history is written off the thread of the serial line: a loop of
// exchanges goes on at its own pace while another connection holds the
// database's write lock, and its entries arrive once the lock is gone.
//
// The loop runs on the virtual clock, so its wire is exact; the database's
// wait is real time. Were the database written on the loop's thread, the
// first entry would hold the loop for the whole busy wait
// (HistoryStore::BusyTimeoutMs) in real time.
#include "historyrig.h"

#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>

class TestHistoryWriter : public QObject
{
    Q_OBJECT
private slots:
    void lockedDatabaseDuringALiveLoop()
    {
        TestRig rig;
        HistoryRig h(rig);
        QVERIFY(h.log.checkWritable()); // made, before anyone locks it

        // Another bench holds the write lock all through the loop.
        QSqlDatabase other =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other bench"));
        other.setDatabaseName(h.store.path());
        QVERIFY(other.open());
        QSqlQuery lock(other);
        QVERIFY(lock.exec(QStringLiteral("BEGIN IMMEDIATE")));

        // A tick every 100 ms, each with a change, for 4 s.
        QList<Clock::Micros> sentAt;
        connect(&rig.transport, &Transport::commandSent, this,
                [&](const QString &) { sentAt << rig.clock.now(); });
        QStringList sent;
        QElapsedTimer real;
        real.start();
        for (int i = 0; i < 40; ++i) {
            const QString command = QStringLiteral("!SE 04 %1").arg(100 + i);
            QVERIFY(rig.transport.SendNRecieve(command));
            sent << command;
            rig.clock.pause(0.1);
        }
        const qint64 realMs = real.elapsed();

        // Each command once, at the loop's own pace, none waiting for the
        // database.
        QCOMPARE(rig.wire(), sent);
        // (The exchange itself, about 100 ms at 2400 baud, and the tick.)
        for (qsizetype i = 1; i < sentAt.size(); ++i)
            QVERIFY(sentAt.at(i) - sentAt.at(i - 1) < Clock::ms(300));
        QVERIFY2(realMs < HistoryStore::BusyTimeoutMs / 2,
                 qPrintable(QStringLiteral("the loop took %1 ms of real time").arg(realMs)));
        QCOMPARE(h.log.pending().size(), sent.size()); // the lock kept them out

        lock.exec(QStringLiteral("ROLLBACK"));
        QVERIFY(h.log.flush());
        QCOMPARE(h.commands(), sent);
        QVERIFY(rig.prompts.messageTexts().isEmpty()); // a lock shorter than the wait is no failure
        lock = QSqlQuery();
        other.close();
        other = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("other bench"));
    }
};

QTEST_MAIN(TestHistoryWriter)
#include "tst_historywriter.moc"
