// The two real programs together: txsetup started without "BypassUpdate"
// starts the relauncher beside it, which finds no newer installer it may
// offer and starts txsetup again with " BypassUpdate". The restarted txsetup
// (on its simulated instrument) writes the launch arguments it runs with to
// the file named by TXSETUP_QUIT_AFTER_LOAD and ends; the update folder is
// an empty or unsigned temporary folder given by relauncher's stored setting.
// Real time and real processes.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "tinype.h"

class TestRelaunchPrograms : public QObject
{
    Q_OBJECT
private slots:
    void txsetupComesBackWithTheBypassWord_data();
    void txsetupComesBackWithTheBypassWord();
};

void TestRelaunchPrograms::txsetupComesBackWithTheBypassWord_data()
{
    QTest::addColumn<bool>("unsignedNewerInstaller");
    QTest::newRow("empty update folder") << false;
    QTest::newRow("newer installer without a signature") << true;
}

void TestRelaunchPrograms::txsetupComesBackWithTheBypassWord()
{
    QFETCH(bool, unsignedNewerInstaller);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString updates = dir.filePath(QStringLiteral("updates"));
    QVERIFY(QDir().mkpath(updates));
    if (unsignedNewerInstaller) {
        QFile installer(updates + QStringLiteral("/Setup_txsetup.exe"));
        QVERIFY(installer.open(QIODevice::WriteOnly));
        installer.write(TinyPe::build(999, 0, 0, 0));
    }
    // relauncher's stored setting (QSettings, native format, per user).
    const QString config = dir.filePath(QStringLiteral("config/VB and VBA Program Settings"));
    QVERIFY(QDir().mkpath(config));
    QFile settings(config + QStringLiteral("/relauncher.conf"));
    QVERIFY(settings.open(QIODevice::WriteOnly));
    settings.write("[Config]\nUpdateFolder=" + updates.toUtf8() + "/\n");
    settings.close();

    const QString record = dir.filePath(QStringLiteral("loaded.txt"));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("TXSETUP_QUIT_AFTER_LOAD"), record);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));

    QProcess txsetup;
    txsetup.setProcessEnvironment(env);
    txsetup.setProcessChannelMode(QProcess::ForwardedChannels);
    txsetup.start(QStringLiteral(TXSETUP_PATH), {QStringLiteral("--simulate")});
    QVERIFY(txsetup.waitForFinished(30000));
    QCOMPARE(txsetup.exitCode(), 0);
    // The first txsetup only handed over: nothing loaded yet.
    QVERIFY(!QFile::exists(record));

    // Nothing signals the detached grandchild's end: look for its record.
    QVERIFY2(QTest::qWaitFor([&] { return QFileInfo(record).size() > 0; }, 30000),
             "the restarted txsetup never loaded");
    QFile loaded(record);
    QVERIFY(loaded.open(QIODevice::ReadOnly));
    // LaunchArguments: the command line less the bypass word; relauncher's blank stays.
    QCOMPARE(loaded.readAll(), QByteArray("--simulate "));
}

QTEST_GUILESS_MAIN(TestRelaunchPrograms)
#include "tst_relaunchprograms.moc"
