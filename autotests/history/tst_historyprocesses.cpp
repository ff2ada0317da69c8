// Several txsetup-cli processes of one bench writing into one history at
// once: every entry is there once, and the bench's hash chain holds.
#include "cli/clihistory.h"
#include "cli/clioptions.h"
#include "history/historystore.h"
#include "platform/qtclock.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <vector>

class TestHistoryProcesses : public QObject
{
    Q_OBJECT

private slots:
    void processesWritingAtOnceKeepOneChain()
    {
        QtClock clock;
        QTemporaryDir dir;
        // Named without ".sqlite": a simulated instrument's history is
        // then this very file.
        const QString path = dir.filePath(QStringLiteral("bench-history"));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TXSETUP_HISTORY"), path);
        const auto cli = [&](const QStringList &arguments) {
            auto p = std::make_unique<QProcess>();
            p->setProcessEnvironment(env);
            p->start(QStringLiteral(TXSETUP_CLI_PATH), QStringList{"--simulate"} + arguments);
            return p;
        };
        const auto ended = [&](QProcess &p) {
            return clock.waitFor([&] { return p.state() == QProcess::NotRunning; },
                                 Clock::ms(90000)) &&
                   p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
        };
        // The data file is saved without the history, so that the loads
        // below start on a new file together: each of them makes the tables
        // and turns it to WAL while the others do the same.
        const QString file = dir.filePath(QStringLiteral("unit.txt"));
        auto save = cli({QStringLiteral("--no-history"), QStringLiteral("save"), file});
        QVERIFY2(ended(*save), save->readAllStandardError().constData());
        QVERIFY(!QFile::exists(path));

        constexpr int Processes = 3;
        std::vector<std::unique_ptr<QProcess>> loads;
        for (int i = 0; i < Processes; ++i)
            loads.push_back(cli({QStringLiteral("load"), file}));
        for (auto &p : loads)
            QVERIFY2(ended(*p), p->readAllStandardError().constData());

        QByteArray out;
        const CliHistory::Output output{[&](const QByteArray &b) { out += b; },
                                        [](const QString &) {}};
        QCOMPARE(CliHistory::run({"history", "export", "--format", "json"}, path, output),
                 int(Cli::Done));
        const QJsonArray rows = QJsonDocument::fromJson(out).array();
        QVERIFY(rows.size() >= Processes * 2);
        QCOMPARE(rows.size() % Processes, 0); // each load made as many entries
        QSet<QString> ids;
        for (const QJsonValue &v : rows)
            ids.insert(v.toObject().value("uuid").toString());
        QCOMPARE(ids.size(), rows.size());

        out.clear();
        QCOMPARE(CliHistory::run({"history", "verify", "--json"}, path, output), int(Cli::Done));
        QCOMPARE(QJsonDocument::fromJson(out).object().value("intact").toBool(), true);
    }
};

QTEST_GUILESS_MAIN(TestHistoryProcesses)
#include "tst_historyprocesses.moc"
