// Every file the program writes, on a real file system that is full: each
// writer writes once while there is room, the disk is filled, and the same
// write again must leave every file on the disk as it was (no empty or cut
// file in place of the old one, no temporary file left behind), must tell
// the path and the system's reason, and must not claim success; txsetup-cli
// exits 3. The disk is a small tmpfs the test mounts for itself (see
// smalldisk.h); a test that cannot mount it fails and says why.
#include "formrig.h"
#include "historyrig.h"
#include "linrig.h"
#include "smalldisk.h"
#include "testfiles.h"

#include "calibration/outputbackup.h"
#include "cli/clirunner.h"
#include "history/historywindow.h"
#include "linearise/keptlintables.h"
#include "monitor/linemonitor.h"
#include "platform/qtsettingsstore.h"

#include <QApplication>
#include <QFile>
#include <QListWidget>
#include <QSettings>
#include <QTest>

#include <functional>
#include <memory>

namespace {

const QString kNoSpace = QStringLiteral("No space left on device");

// What a write showed: the texts told (message boxes, or txsetup-cli's
// standard error), its exit code (txsetup-cli) and whether it said it had
// written the file.
struct Outcome
{
    QStringList told;
    int exitCode = 0;
    bool claimedDone = false;
};

// One of the program's writers, made ready to write on the disk.
struct Writer
{
    QString where; // the path (or the folder) the failure must name
    std::function<Outcome()> write;
};

Outcome runCli(const QStringList &arguments)
{
    TestRig r;
    r.MSComm1.close(); // the run opens it
    const Cli::Parsed p = Cli::parse(arguments);
    if (!p.options)
        qFatal("%s", qPrintable(p.error));
    Outcome o;
    QStringList out;
    CliRunner::Output output;
    output.out = [&out](const QString &l) { out << l; };
    output.err = [&o](const QString &l) { o.told << l; };
    o.exitCode = CliRunner(r.clock, r.MSComm1, QStringLiteral("port 1"), *p.options, output).run();
    for (const QString &line : out)
        o.claimedDone = o.claimedDone || line.startsWith(QLatin1String("saved ")) ||
                        line.startsWith(QLatin1String("wrote "));
    return o;
}

Outcome toldBy(ScriptedPrompts &prompts)
{
    Outcome o;
    o.told = prompts.messageTexts();
    for (const QString &text : o.told)
        o.claimedDone = o.claimedDone || text.startsWith(QLatin1String("OK. File Saved as"));
    prompts.clear();
    return o;
}

// A window's status that says where its file went claims it done too.
Outcome withStatus(Outcome o, const QLabel *status)
{
    o.claimedDone = o.claimedDone || status->text().startsWith(QLatin1String("Saved to"));
    return o;
}

// The main window on its "Load and Save" tab.
std::shared_ptr<FormRig> loadSaveWindow()
{
    auto f = std::make_shared<FormRig>();
    if (!f->clickTab(3))
        qFatal("tab 3 cannot be chosen");
    f->rig.prompts.clear();
    return f;
}

// The main window with a history in a folder of its own (not on the small
// disk) holding a few changes and one calibration record.
struct HistoryWindowRig
{
    FormRig f;
    HistoryRig h{f.rig};
    HistoryWindow *w = nullptr;

    HistoryWindowRig()
    {
        f.window().attachHistory(h.store, h.log);
        f.rig.transport.SendNRecieve(QStringLiteral("!VE 30"));
        f.rig.transport.SendNRecieve(QStringLiteral("!SE 30 9900"));
        f.rig.ops.SaveCalibration();
        h.log.flush(); // the record is in the database before the window reads it
        QTest::mouseClick(f.window().cmdHistory, Qt::LeftButton); // made when opened
        w = f.window().historyWindow();
        w->lstRecords->setCurrentRow(0);
    }
};

Writer makeWriter(const QString &kind, const SmallDisk &disk)
{
    const QString file = disk.filePath(QStringLiteral("unit42.txt"));
    if (kind == QLatin1String("data file, window")) {
        auto f = loadSaveWindow();
        return {file, [f, file] {
                    f->rig.prompts.answerFiles({file});
                    QTest::mouseClick(f->window().loadSaveTab()->cmdDownLoad, Qt::LeftButton);
                    return toldBy(f->rig.prompts);
                }};
    }
    if (kind == QLatin1String("data file, txsetup-cli save"))
        return {file, [file] { return runCli({QStringLiteral("save"), file}); }};
    if (kind == QLatin1String("setup report, window")) {
        auto f = loadSaveWindow();
        return {file, [f, file] {
                    f->rig.prompts.answerFiles({file});
                    f->rig.prompts.answerMessages({Prompts::Answer::Yes}); // replace it
                    QTest::mouseClick(f->window().loadSaveTab()->btnSaveSettings, Qt::LeftButton);
                    return withStatus(toldBy(f->rig.prompts),
                                      f->window().loadSaveTab()->lblReportStatus);
                }};
    }
    if (kind == QLatin1String("setup report, txsetup-cli report"))
        return {file, [file] { return runCli({QStringLiteral("report"), file}); }};
    if (kind == QLatin1String("line monitor text")) {
        auto f = std::make_shared<FormRig>();
        QTest::mouseClick(findControl<QPushButton>(f.get()->form.get(), "cmdMonitor"),
                          Qt::LeftButton);
        f->rig.transport.SendNRecieve(QStringLiteral("!I"));
        return {file, [f, file] {
                    f->rig.prompts.answerFiles({file});
                    f->window().lineMonitor()->cmdSaveText->click();
                    return withStatus(toldBy(f->rig.prompts),
                                      f->window().lineMonitor()->lblSaveStatus);
                }};
    }
    if (kind == QLatin1String("kept output settings")) {
        // What the "Final Settings" tab keeps before an older instrument's
        // output calibration; its warning quotes errorString().
        auto store = std::make_shared<OutputBackupStore>(disk.filePath(QStringLiteral("outputs")));
        const QString unit = QStringLiteral("00045678");
        return {store->fileFor(unit), [store, unit] {
                    Outcome o;
                    if (!store->save(unit, {" 00025\r", " 00002\r", "-00100\r", " 04000\r"}))
                        o.told << store->errorString();
                    return o;
                }};
    }
    if (kind == QLatin1String("kept linearisation table")) {
        auto r = std::make_shared<LinRig>();
        const QString folder = disk.filePath(QStringLiteral("kept"));
        r->f.rig.settings.save(SettingsStore::ProgramApplication, SettingsStore::ConfigSection,
                               KeptLinTables::FolderKey, folder);
        findControl<QLabel>(r->f.form.get(), "UnitID")->setText(QStringLiteral("0001ABCD"));
        r->readClean();
        return {folder, [r] {
                    // Asked whether to change the instrument without a kept
                    // table: no.
                    r->prompts().answerMessages({Prompts::Answer::No});
                    r->button("btnWriteLinTbl")->click();
                    return toldBy(r->prompts());
                }};
    }
    if (kind == QLatin1String("history CSV") || kind == QLatin1String("record PDF")) {
        auto h = std::make_shared<HistoryWindowRig>();
        const bool csv = kind == QLatin1String("history CSV");
        const QString path =
            disk.filePath(csv ? QStringLiteral("history.csv") : QStringLiteral("record.pdf"));
        return {path, [h, path, csv] {
                    h->f.rig.prompts.answerFiles({path});
                    QTest::mouseClick(csv ? h->w->btnExportCsv : h->w->btnExportRecordPdf,
                                      Qt::LeftButton);
                    return withStatus(toldBy(h->f.rig.prompts), h->w->lblExportStatus);
                }};
    }
    if (kind == QLatin1String("stored settings")) {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, disk.path());
        auto prompts = std::make_shared<ScriptedPrompts>();
        auto store = std::make_shared<QtSettingsStore>(prompts.get());
        store->save(SettingsStore::ProgramApplication, SettingsStore::ConfigSection,
                    QStringLiteral("CalibrationToken"), QStringLiteral("Bench7Trim"));
        store->save(SettingsStore::ProgramApplication, QStringLiteral("Ports"),
                    QStringLiteral("Port1"), QStringLiteral("/dev/ttyUSB3"));
        auto n = std::make_shared<int>(0);
        return {QtSettingsStore::locationOf(SettingsStore::ProgramApplication),
                [prompts, store, n] {
                    store->save(SettingsStore::ProgramApplication, SettingsStore::ConfigSection,
                                QStringLiteral("Settings Folder"),
                                QStringLiteral("/home/tech/reports/run%1").arg(++*n));
                    return toldBy(*prompts);
                }};
    }
    qFatal("no writer %s", qPrintable(kind));
}

// Every file on the disk (but the filler) with its bytes.
QMap<QString, QByteArray> filesOn(const SmallDisk &disk)
{
    QMap<QString, QByteArray> out;
    for (const QString &name : disk.files())
        out.insert(name, readFile(disk.filePath(name)));
    return out;
}

} // namespace

class TestFullDisk : public QObject
{
    Q_OBJECT
public:
    explicit TestFullDisk(QString mountsProblem) : m_mountsProblem(std::move(mountsProblem)) {}

private slots:
    void initTestCase();
    void everyWriterKeepsTheOldFile_data();
    void everyWriterKeepsTheOldFile();
    void storedSettingsFailureIsToldOnce();

private:
    QString m_mountsProblem;
    QTemporaryDir m_history; // txsetup-cli's change log, on an ordinary disk
};

void TestFullDisk::initTestCase()
{
    QVERIFY2(m_mountsProblem.isEmpty(),
             qPrintable(QStringLiteral("cannot make a small file system for the full-disk "
                                       "tests: %1 (see README.md, \"Tests\")")
                            .arg(m_mountsProblem)));
    QStandardPaths::setTestModeEnabled(true);
    QLocale::setDefault(QLocale::c());
    QVERIFY(m_history.isValid());
    qputenv("TXSETUP_HISTORY", m_history.filePath(QStringLiteral("history.sqlite")).toUtf8());
}

void TestFullDisk::everyWriterKeepsTheOldFile_data()
{
    QTest::addColumn<QString>("writer");
    QTest::addColumn<qint64>("room"); // bytes left free once the disk is filled
    for (const char *writer :
         {"data file, window", "data file, txsetup-cli save", "setup report, window",
          "setup report, txsetup-cli report", "line monitor text", "kept output settings",
          "kept linearisation table", "history CSV"})
        QTest::newRow(writer) << QString::fromLatin1(writer) << qint64(0);
    // The first 16 KiB of the sheet (about 20 KiB) fit, the rest does not.
    QTest::newRow("record PDF, cut") << QStringLiteral("record PDF") << 4 * SmallDisk::PageSize;
    // Room for QSettings' lock file but not for the store itself.
    QTest::newRow("stored settings") << QStringLiteral("stored settings") << SmallDisk::PageSize;
}

void TestFullDisk::everyWriterKeepsTheOldFile()
{
    QFETCH(QString, writer);
    QFETCH(qint64, room);
    SmallDisk disk;
    QVERIFY2(disk.problem().isEmpty(), qPrintable(disk.problem()));
    Writer w = makeWriter(writer, disk);

    const Outcome first = w.write();
    QVERIFY2(first.exitCode == 0, qPrintable(first.told.join(QLatin1Char('\n'))));
    QVERIFY2(!first.told.join(QLatin1Char('\n')).contains(QLatin1String("could not")),
             qPrintable(first.told.join(QLatin1Char('\n'))));
    const QMap<QString, QByteArray> before = filesOn(disk);
    QVERIFY(!before.isEmpty());
    for (const QByteArray &bytes : before)
        QVERIFY(!bytes.isEmpty());

    QVERIFY(disk.fill(room));
    const Outcome second = w.write();

    const QString told = second.told.join(QLatin1Char('\n'));
    QVERIFY2(told.contains(QDir::toNativeSeparators(w.where)), qPrintable(told));
    QVERIFY2(told.contains(kNoSpace), qPrintable(told));
    QVERIFY2(!second.claimedDone, qPrintable(told));
    if (writer.contains(QLatin1String("txsetup-cli")))
        QCOMPARE(second.exitCode, int(Cli::FileProblem));
    // Byte for byte what was there, and nothing more.
    const QMap<QString, QByteArray> after = filesOn(disk);
    QCOMPARE(after.keys(), before.keys());
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        QVERIFY2(after.value(it.key()) == it.value(), qPrintable(it.key()));
}

// Every change of a setting fails while the disk is full; the user hears of
// it once, not at every change (nor again after a save that had nothing to
// write), and the store answers as it stands on disk. Once a save goes
// through again, the next failure is told again.
void TestFullDisk::storedSettingsFailureIsToldOnce()
{
    SmallDisk disk;
    QVERIFY2(disk.problem().isEmpty(), qPrintable(disk.problem()));
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, disk.path());
    ScriptedPrompts prompts;
    QtSettingsStore store(&prompts);
    const QString app = SettingsStore::ProgramApplication;
    const QString config = SettingsStore::ConfigSection;
    const QString folder = QStringLiteral("Settings Folder");
    store.save(app, config, QStringLiteral("CalibrationToken"), QStringLiteral("Bench7Trim"));

    QVERIFY(disk.fill(SmallDisk::PageSize));
    store.save(app, config, folder, QStringLiteral("/home/tech/a"));
    store.save(app, config, QStringLiteral("CalibrationToken"), QStringLiteral("Bench7Trim"));
    store.save(app, QStringLiteral("Ports"), QStringLiteral("Port1"),
               QStringLiteral("/dev/ttyUSB1"));
    QCOMPARE(prompts.messageTexts().size(), 1);
    QCOMPARE(prompts.shown().front().message.icon, Prompts::Icon::Warning);
    QCOMPARE(store.get(app, config, folder, QStringLiteral("<none>")), QStringLiteral("<none>"));
    QCOMPARE(store.get(app, config, QStringLiteral("CalibrationToken"), QString()),
             QStringLiteral("Bench7Trim"));

    QVERIFY(QFile::remove(disk.filePath(SmallDisk::FillerName)));
    store.save(app, config, folder, QStringLiteral("/home/tech/b"));
    QCOMPARE(store.get(app, config, folder, QString()), QStringLiteral("/home/tech/b"));
    QCOMPARE(prompts.messageTexts().size(), 1);

    QVERIFY(disk.fill(SmallDisk::PageSize));
    store.save(app, config, folder, QStringLiteral("/home/tech/c"));
    QCOMPARE(prompts.messageTexts().size(), 2);
    QCOMPARE(store.get(app, config, folder, QString()), QStringLiteral("/home/tech/b"));
}

int main(int argc, char **argv)
{
    const QString mounts = SmallDisk::enterPrivateMounts(); // while there is one thread
    QApplication app(argc, argv);
    TestFullDisk test(mounts);
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_fulldisk.moc"
