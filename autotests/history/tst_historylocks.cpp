// The history database shared by the window and txsetup-cli while a file
// dialog of the window lists the database's folder: the window opens the
// database, the dialog lists the folder, a real txsetup-cli process writes
// and exits, the window writes again, and every entry is there.
#include "historyrig.h"

#include "platform/qtclock.h"
#include "platform/qtprompts.h"

#include <QFileDialog>
#include <QFileSystemModel>
#include <QProcess>
#include <QTest>

namespace {

QtClock &realClock()
{
    static QtClock clock;
    return clock;
}

// Every file the dialog lists has its type shown: the dialog has looked at
// each of them as far as it ever will.
bool listed(QFileDialog &dialog, const QString &folder, int files)
{
    auto *model = dialog.findChild<QFileSystemModel *>();
    if (!model)
        return false;
    const QModelIndex parent = model->index(folder);
    if (model->rowCount(parent) < files)
        return false;
    for (int row = 0; row < model->rowCount(parent); ++row)
        if (model->index(row, 2, parent).data().toString().isEmpty())
            return false;
    return true;
}

} // namespace

class TestHistoryLocks : public QObject
{
    Q_OBJECT
private slots:
    void dialogOverTheDatabaseFolder_data()
    {
        QTest::addColumn<bool>("asThePromptsShowIt");
        // The prompts' dialog reads no file: the window keeps its locks, and
        // the WAL outlives the other program.
        QTest::newRow("the program's dialog") << true;
        // A dialog that reads the files for their types drops the window's
        // locks; the other program, ending, removes the WAL under the
        // window, which must notice and open the database afresh.
        QTest::newRow("a dialog that reads the files") << false;
    }

    void dialogOverTheDatabaseFolder()
    {
        QFETCH(bool, asThePromptsShowIt);
        TestRig rig;
        QTemporaryDir dir;
        // No ".sqlite" in the name: txsetup-cli --simulate would keep its own.
        const QString path = dir.filePath(QStringLiteral("history.db"));
        HistoryRig window(rig, path);
        rig.transport.SendNRecieve(QStringLiteral("!SE 04 100"));
        QVERIFY(window.log.flush());
        QVERIFY(QFile::exists(path + QStringLiteral("-wal")));

        QtPrompts prompts;
        QFileDialog dialog(nullptr, QStringLiteral("Open"), dir.path());
        if (asThePromptsShowIt)
            prompts.prepareFileDialog(dialog);
        else
            dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.show();
        // The database, its WAL and its shared memory; the journal too.
        QVERIFY(
            realClock().waitFor([&] { return listed(dialog, dir.path(), 3); }, Clock::ms(20000)));

        QProcess cli;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TXSETUP_HISTORY"), path);
        cli.setProcessEnvironment(env);
        cli.start(QStringLiteral(TXSETUP_CLI_PATH),
                  {QStringLiteral("--simulate"), QStringLiteral("zero")});
        QVERIFY(realClock().waitFor([&] { return cli.state() == QProcess::NotRunning; },
                                    Clock::ms(30000)));
        QVERIFY2(cli.exitStatus() == QProcess::NormalExit && cli.exitCode() == 0,
                 cli.readAllStandardError().constData());
        if (asThePromptsShowIt)
            QVERIFY(QFile::exists(path + QStringLiteral("-wal"))); // the window's locks held

        rig.transport.SendNRecieve(QStringLiteral("!SE 04 200"));
        QVERIFY(window.log.flush());
        dialog.close();

        HistoryStore after(path);
        QStringList commands;
        for (const ChangeEntry &e : after.entries())
            commands.prepend(e.command);
        QCOMPARE(commands, (QStringList{"!SE 04 100", "!Z", "!SE 04 200"}));
        QCOMPARE(window.commands(), commands); // the window reads them too
    }
};

QTEST_MAIN(TestHistoryLocks)
#include "tst_historylocks.moc"
