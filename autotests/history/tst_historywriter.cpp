// The history is written off the thread of the serial line: in real time, a
// loop of exchanges goes on at its own pace while another connection holds
// the database's write lock, and its entries arrive once the lock is gone.
#include "history/changelog.h"
#include "history/historystore.h"
#include "link/transport.h"
#include "link/utils.h"
#include "platform/qtclock.h"
#include "platform/scriptedprompts.h"
#include "sim/siminstrument.h"
#include "sim/simserialline.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

class TestHistoryWriter : public QObject
{
    Q_OBJECT
private slots:
    void lockedDatabaseDuringALiveLoop()
    {
        QtClock clock;
        ScriptedPrompts prompts([&] { return clock.seconds(); });
        Utils utils;
        SimSerialLine line(clock);
        SimInstrument instrument(clock);
        line.setDevice(&instrument);
        line.setLineSettings(QStringLiteral("19200,N,8,1"));
        QVERIFY(line.open());
        Transport transport(clock, line, prompts, utils);
        QTemporaryDir dir;
        HistoryStore store(dir.filePath(QStringLiteral("history.sqlite")));
        ChangeLog log(clock, transport, prompts, utils, store);
        log.setUser(QStringLiteral("tech"));
        QVERIFY(log.checkWritable()); // made, before anyone locks it

        // Another bench holds the write lock for longer than a tick, a
        // retry and the line limit together, well under the busy wait.
        QSqlDatabase other =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other bench"));
        other.setDatabaseName(store.path());
        QVERIFY(other.open());
        QSqlQuery lock(other);
        QVERIFY(lock.exec(QStringLiteral("BEGIN IMMEDIATE")));
        constexpr double LockedSeconds = 3.0;
        constexpr double TickSeconds = 0.1;
        qsizetype unwrittenWhileLocked = -1;
        bool locked = true;
        clock.callAfter(static_cast<Clock::Micros>(LockedSeconds * 1e6), nullptr, [&] {
            unwrittenWhileLocked = log.pending().size();
            lock.exec(QStringLiteral("ROLLBACK"));
            locked = false;
        });

        QList<Clock::Micros> sentAt;
        connect(&transport, &Transport::commandSent, this,
                [&](const QString &) { sentAt << clock.now(); });
        QStringList sent;
        // Ticks enough to outlast the lock.
        const int ticks = static_cast<int>(LockedSeconds * 1.3 / TickSeconds);
        for (int i = 0; i < ticks; ++i) {
            const QString command = QStringLiteral("!SE 04 %1").arg(100 + i);
            QVERIFY(transport.SendNRecieve(command));
            sent << command;
            clock.pause(TickSeconds);
        }
        QVERIFY(realWait(clock, [&] { return !locked; }));

        // Each command once, none waiting for the database.
        QCOMPARE(instrument.receivedLines(), sent);
        Clock::Micros longest = 0;
        for (qsizetype i = 1; i < sentAt.size(); ++i)
            longest = std::max(longest, sentAt.at(i) - sentAt.at(i - 1));
        QVERIFY2(longest < Clock::ms(1500),
                 qPrintable(QStringLiteral("a gap of %1 ms on the wire").arg(longest / 1000)));
        QVERIFY2(unwrittenWhileLocked > 0, "the lock kept nothing out: the test proves nothing");

        QVERIFY(log.flush());
        QCOMPARE(store.entries().size(), sent.size());
        QVERIFY(prompts.messageTexts().isEmpty()); // a lock shorter than the wait is no failure
        other.close();
        other = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("other bench"));
        line.setDevice(nullptr);
    }

private:
    static bool realWait(QtClock &clock, const std::function<bool()> &condition)
    {
        return clock.waitFor(condition, Clock::ms(30000));
    }
};

QTEST_MAIN(TestHistoryWriter)
#include "tst_historywriter.moc"
