// bench_history: what the change log costs the exchanges, and how fast the
// history window opens on a long log.
//
// 1. A batch of writes ("!VE 04" then "!SE 04 v", the pattern of a settings
//    write) against txsim over a pseudo-terminal at 2400 baud, run without
//    and with the change log on the transport, alternately; each "!SE" makes
//    a log entry written to SQLite. Target: with the log within 1 % of
//    without.
// 2. A history database of 100,000 entries: the time from making the
//    history window to its first rows shown, and a filter by unit ID.
//    Target: well under a second.
// 3. The batch of 1. with the log while another connection holds the
//    database's write lock for its first 3 s: the longest gap between two
//    commands going out and the tries repeated. Target: the gap of an
//    unlocked batch, no repeat (the database is written off the line's
//    thread).
//
//   bench_history [--txsim PATH] [--pairs N] [--runs N] [--entries N]
#include "benchhost.h"
#include "history/changelog.h"
#include "history/historymodel.h"
#include "history/historystore.h"
#include "history/historywindow.h"
#include "link/transport.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTableView>
#include <QTemporaryDir>

#include <algorithm>
#include <memory>

namespace {

double runBatch(bench::Host &host, QtClock &clock, int pairs, bool &good)
{
    const Clock::Micros t0 = clock.now();
    for (int i = 0; i < pairs; ++i) {
        good = host.transport.SendNRecieve(QStringLiteral("!VE 04")) && good;
        good = host.transport.SendNRecieve(QStringLiteral("!SE 04 %1").arg(100 + i % 50)) && good;
    }
    return static_cast<double>(clock.now() - t0) / 1e6;
}

bool fillDatabase(HistoryStore &store, int entries)
{
    if (!store.open())
        return false;
    QSqlDatabase db = QSqlDatabase::database(store.connectionName());
    db.transaction();
    QSqlQuery q(db);
    q.prepare(QStringLiteral("INSERT INTO changes (utc_ms, user, port, unit_id, firmware, command,"
                             " reply, ok, before) VALUES (?, 'tech', '1', ?, 'E740A03', ?, 'OK', 1,"
                             " '100')"));
    const qint64 start = QDateTime::currentMSecsSinceEpoch() - qint64(entries) * 1000;
    for (int i = 0; i < entries; ++i) {
        q.addBindValue(start + qint64(i) * 1000);
        q.addBindValue(QStringLiteral("%1").arg(10000000 + i % 200));
        q.addBindValue(QStringLiteral("!SE %1 %2").arg(i % 17, 2, 10, QLatin1Char('0')).arg(i));
        if (!q.exec())
            return false;
    }
    return db.commit();
}

} // namespace

int main(int argc, char *argv[])
{
    bench::offscreenUnlessChosen();
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption txsimOption = bench::txsimOption();
    const QCommandLineOption pairsOption(QStringLiteral("pairs"),
                                         QStringLiteral("Read/write pairs per batch."),
                                         QStringLiteral("n"), QStringLiteral("20"));
    const QCommandLineOption runsOption(QStringLiteral("runs"),
                                        QStringLiteral("Batches of each kind."),
                                        QStringLiteral("n"), QStringLiteral("3"));
    const QCommandLineOption entriesOption(QStringLiteral("entries"),
                                           QStringLiteral("Entries in the history database."),
                                           QStringLiteral("n"), QStringLiteral("100000"));
    parser.addOptions({txsimOption, pairsOption, runsOption, entriesOption});
    parser.process(app);
    const int pairs = std::max(1, parser.value(pairsOption).toInt());
    const int runs = std::max(1, parser.value(runsOption).toInt());

    QtClock clock;
    bool good = true;
    QTemporaryDir dir;

    // 1. The log's cost on the wire.
    {
        QProcess txsim;
        const QByteArray device = bench::startTxsim(txsim, clock, parser.value(txsimOption), {});
        bench::Host host(clock);
        if (device.isEmpty() || !host.open(device))
            return 1;
        HistoryStore store(dir.filePath(QStringLiteral("bench.sqlite")));
        std::vector<double> without, with;
        for (int run = 0; run < runs; ++run) {
            without.push_back(runBatch(host, clock, pairs, good));
            {
                ChangeLog log(clock, host.transport, host.prompts, host.utils, store);
                with.push_back(runBatch(host, clock, pairs, good));
                good = log.flush() && good;
            }
        }
        std::sort(without.begin(), without.end());
        std::sort(with.begin(), with.end());
        const double a = without[without.size() / 2], b = with[with.size() / 2];
        std::printf("batch of %d read/write pairs on %s (median of %d):\n", pairs,
                    device.constData(), runs);
        std::printf("  without the log %.4f s, with the log %.4f s, ratio %.4f (target <= 1.01)\n",
                    a, b, b / a);
        std::printf("  entries written: %lld\n", static_cast<long long>(store.entries().size()));
        good = good && host.prompts.messageTexts().isEmpty();
        host.MSComm1.close();
        bench::stopTxsim(txsim, clock);
    }

    // 2. The history window on a long log.
    {
        const int entries = std::max(1, parser.value(entriesOption).toInt());
        HistoryStore store(dir.filePath(QStringLiteral("long.sqlite")));
        QElapsedTimer fill;
        fill.start();
        if (!fillDatabase(store, entries))
            return 1;
        std::printf("history of %d entries made in %.2f s\n", entries, fill.elapsed() / 1e3);
        Utils utils;
        bench::Host host(clock);
        ChangeLog log(clock, host.transport, host.prompts, utils, store);
        QElapsedTimer open;
        open.start();
        auto window = std::make_unique<HistoryWindow>(store, log, host.prompts);
        window->show();
        QCoreApplication::processEvents();
        const double opened = open.nsecsElapsed() / 1e9;
        const int rows = window->model()->rowCount();
        std::printf("  window open with its first %d rows in %.3f s (target well under 1 s)\n",
                    rows, opened);
        QElapsedTimer filter;
        filter.start();
        window->txtUnitFilter->setText(QStringLiteral("10000042"));
        window->refresh();
        std::printf("  filtered by unit ID in %.3f s, %d rows fetched\n",
                    filter.nsecsElapsed() / 1e9, window->model()->rowCount());
        good = good && rows > 0;
    }
    // 3. A locked database during the batch.
    {
        QProcess txsim;
        const QByteArray device = bench::startTxsim(txsim, clock, parser.value(txsimOption), {});
        bench::Host host(clock);
        if (device.isEmpty() || !host.open(device))
            return 1;
        HistoryStore store(dir.filePath(QStringLiteral("locked.sqlite")));
        ChangeLog log(clock, host.transport, host.prompts, host.utils, store);
        good = log.checkWritable() && good;
        QList<Clock::Micros> sent;
        int repeats = 0;
        QObject::connect(&host.transport, &Transport::commandSent, &host.transport,
                         [&] { sent << clock.now(); });
        QObject::connect(&host.transport, &Transport::exchangeFault, &host.transport,
                         [&](Transport::Fault f, int) { repeats += f == Transport::Fault::Retry; });
        const auto longestGap = [&] {
            Clock::Micros longest = 0;
            for (qsizetype i = 1; i < sent.size(); ++i)
                longest = std::max(longest, sent.at(i) - sent.at(i - 1));
            return static_cast<double>(longest) / 1e3;
        };
        runBatch(host, clock, pairs, good);
        const double unlocked = longestGap();
        sent.clear();
        {
            QSqlDatabase other =
                QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other"));
            other.setDatabaseName(store.path());
            QSqlQuery lock(other);
            good = other.open() && lock.exec(QStringLiteral("BEGIN IMMEDIATE")) && good;
            bool released = false;
            clock.callAfter(Clock::ms(3000), nullptr, [&] {
                lock.exec(QStringLiteral("ROLLBACK"));
                released = true;
            });
            runBatch(host, clock, pairs, good);
            good = clock.waitFor([&] { return released; }, Clock::ms(10000)) && good;
        }
        QSqlDatabase::removeDatabase(QStringLiteral("other"));
        good = log.flush() && good;
        std::printf("batch of %d read/write pairs, the history locked for its first 3 s:\n", pairs);
        std::printf("  longest gap between commands %.1f ms (unlocked %.1f ms), tries repeated %d"
                    " (target: as unlocked, none)\n",
                    longestGap(), unlocked, repeats);
        std::printf("  entries written: %lld of %d\n",
                    static_cast<long long>(store.entries().size()), 2 * pairs);
        good = good && repeats == 0;
        host.MSComm1.close();
        bench::stopTxsim(txsim, clock);
    }
    return good ? 0 : 1;
}
