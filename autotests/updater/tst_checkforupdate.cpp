// relauncher's update check and its offer window, on a file table: which
// installer is offered, and what is started in every case.
#include "updater/checkforupdate.h"
#include "updater/relauncherform.h"

#include "fakeupdatersystem.h"
#include "tinype.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

namespace {

// Ends in a separator, so the paths below can be made by plain joining.
const QString Folder = QStringLiteral("//fileserver/updates/");
// The part before the bar is the program to restart and gives the installer its name (txsetup
// makes Setup_txsetup.exe); the part after it is passed on as arguments. m_restart holds the
// launch expected from this string.
const QString Received = QStringLiteral(R"(C:\Program Files\Tessary\txsetup|OpenTrimMode)");
const QString InstallerPath = Folder + QStringLiteral("Setup_txsetup.exe");
const QString RecordPath = QStringLiteral(R"(C:\Program Files\Tessary\txsetup.version)");
const QString InstalledExe = QStringLiteral(R"(C:\Program Files\Tessary\txsetup.exe)");

// What the installer's .sig file holds in a test row. NoKey is the odd one: the signature is good,
// but the configuration has no public key to check it with.
enum class Sig { Good, Missing, Wrong, OtherFile, Short, NoKey };

QByteArray installerOf(const QString &kind)
{
    const QStringList v = kind.split(QLatin1Char('.'));
    if (kind == QLatin1String("garbage"))
        return QByteArray(4096, '\x5a');
    // The cut at 0x260 keeps the headers and the resource tree but only the first 8 bytes of the
    // version block, which starts at 0x258. The fixed info with the numbers, at 0x280, is gone, so
    // the reader is led to data that ends too early.
    if (kind == QLatin1String("truncated"))
        return TinyPe::build(9, 0, 0, 0).left(0x260);
    return TinyPe::build(std::uint16_t(v.value(0).toUInt()), std::uint16_t(v.value(1).toUInt()),
                         std::uint16_t(v.value(2).toUInt()), std::uint16_t(v.value(3).toUInt()));
}

} // namespace

// Lets the test table carry Sig in a column and QFETCH take it out again. The macro has to stand
// outside any namespace.
Q_DECLARE_METATYPE(Sig)

class TestCheckForUpdate : public QObject
{
    Q_OBJECT
private slots:
    void check_data();
    void check();
    void installedVersionFromItsResource();
    void argumentsNeverNameTheInstaller_data();
    void argumentsNeverNameTheInstaller();
    void noCheckWithoutAName_data();
    void noCheckWithoutAName();
    void noFolderConfigured();
    void offerWindow();
    void yesStartsTheCheckedBytes();
    void yesThatCannotStartRestarts_data();
    void yesThatCannotStartRestarts();
    void noRestarts();
    void closingCountsAsNo();

private:
    void prepare(FakeUpdaterSystem &system, UpdaterConfig &config, const QString &installer,
                 const QString &installed, Sig sig);
    // Shared by all tests of one run and made anew for each run, so expected signatures are
    // computed and never written out as constants.
    TestSigningKey m_key;
    // The restart expected for Received whenever no update is started: the same program and
    // argument, with BypassUpdate added at the end. On Windows the program also gains its .exe.
    const Relaunch::Launch m_restart{
        QStringLiteral(R"(C:\Program Files\Tessary\txsetup)")
#ifdef Q_OS_WIN
            + QStringLiteral(".exe")
#endif
            ,
        {QStringLiteral("OpenTrimMode"), QStringLiteral("BypassUpdate")}};
};

// Sets up one case in the file table and the configuration. An empty installed text leaves the
// record out; an empty installer text leaves out both the installer and its signature. The
// installed version is looked up in the record unless the caller changes the configuration
// afterwards.
void TestCheckForUpdate::prepare(FakeUpdaterSystem &system, UpdaterConfig &config,
                                 const QString &installer, const QString &installed, Sig sig)
{
    config.updateFolder = Folder;
    config.installedVersion = UpdaterConfig::InstalledVersion::Record;
    config.publicKey = sig == Sig::NoKey ? QByteArray() : m_key.publicKey();
    // The record ends in a newline, so the rows that expect an offer also show that the version is
    // read correctly with one behind it.
    if (!installed.isEmpty())
        system.files.insert(RecordPath, installed.toLatin1() + "\n");
    if (installer.isEmpty())
        return;
    const QByteArray bytes = installerOf(installer);
    system.files.insert(InstallerPath, bytes);
    const QString sigPath = InstallerPath + QStringLiteral(".sig");
    switch (sig) {
    case Sig::Good:
    case Sig::NoKey:
        system.files.insert(sigPath, m_key.sign(bytes));
        break;
    case Sig::Missing:
        break;
    case Sig::Wrong:
        // Has the full 64 bytes of an Ed25519 signature, so its length alone gives no reason to
        // refuse it.
        system.files.insert(sigPath, QByteArray(64, '\x11'));
        break;
    case Sig::OtherFile:
        system.files.insert(sigPath, m_key.sign(TinyPe::build(4, 8, 0, 6)));
        break;
    case Sig::Short:
        // One byte short of the 64 that a signature has.
        system.files.insert(sigPath, m_key.sign(bytes).left(63));
        break;
    }
}

void TestCheckForUpdate::check_data()
{
    QTest::addColumn<QString>("installer"); // version, "garbage", "truncated", "" (absent)
    QTest::addColumn<QString>("installed"); // the build's record; "" absent
    QTest::addColumn<Sig>("sig");
    QTest::addColumn<bool>("offered");
    QTest::addColumn<QString>("reason"); // in standard error; "" none

    QTest::newRow("newer") << "4.8.0.5"
                           << "4.8.0.4" << Sig::Good << true << "";
    QTest::newRow("newer by a carried part") << "4.8.1.0"
                                             << "4.8.0.99" << Sig::Good << true << "";
    QTest::newRow("equal") << "4.8.0.4"
                           << "4.8.0.4" << Sig::Good << false << "";
    // The last two parts are larger than the installed ones, yet the lower second part decides.
    QTest::newRow("older") << "4.7.9.9"
                           << "4.8.0.4" << Sig::Good << false << "";
    // With the same weights both end in 100: 1 * 100 + 0 and 0 * 100 + 100. A comparison part by
    // part would call the installer newer and offer it.
    QTest::newRow("equal after the carry") << "1.0.1.0"
                                           << "1.0.0.100" << Sig::Good << false << "";
    QTest::newRow("installer absent / folder unreachable")
        << ""
        << "4.8.0.4" << Sig::Good << false << "no installer";
    QTest::newRow("garbage installer") << "garbage"
                                       << "4.8.0.4" << Sig::Good << false << "no file version";
    QTest::newRow("truncated installer") << "truncated"
                                         << "4.8.0.4" << Sig::Good << false << "no file version";
    QTest::newRow("no installed record")
        << "4.8.0.5"
        << "" << Sig::Good << false << "no version of the installed txsetup";
    // Two parts are not filled up with zeros; the record is treated like an absent one.
    QTest::newRow("installed record not a version")
        << "4.8.0.5"
        << "4.8" << Sig::Good << false << "no version of the installed txsetup";
    QTest::newRow("signature missing")
        << "4.8.0.5"
        << "4.8.0.4" << Sig::Missing << false << "signature file is missing";
    QTest::newRow("signature wrong") << "4.8.0.5"
                                     << "4.8.0.4" << Sig::Wrong << false << "does not verify";
    QTest::newRow("signature of another file")
        << "4.8.0.5"
        << "4.8.0.4" << Sig::OtherFile << false << "does not verify";
    QTest::newRow("signature cut short") << "4.8.0.5"
                                         << "4.8.0.4" << Sig::Short << false << "does not verify";
    QTest::newRow("no key built in") << "4.8.0.5"
                                     << "4.8.0.4" << Sig::NoKey << false << "no update signing key";
}

// Runs one row through the whole check. Either an offer comes back and nothing has been started,
// or there is no offer and the check itself has already restarted the program.
void TestCheckForUpdate::check()
{
    QFETCH(QString, installer);
    QFETCH(QString, installed);
    QFETCH(Sig, sig);
    QFETCH(bool, offered);
    QFETCH(QString, reason);

    FakeUpdaterSystem system;
    UpdaterConfig config;
    prepare(system, config, installer, installed, sig);
    const std::optional<Offer> offer = CheckForUpdate(Relaunch::parse(Received), config, system);

    QCOMPARE(offer.has_value(), offered);
    if (offered) {
        QVERIFY(system.starts.isEmpty()); // the window decides
        QCOMPARE(offer->OfferedVersion, installer);
        QCOMPARE(offer->AppExeName, QStringLiteral("txsetup"));
        // The offer carries the installer's bytes, not just its name, so the window can later
        // stage the same bytes that were checked.
        QCOMPARE(offer->installer, system.files.value(InstallerPath));
    } else {
        QCOMPARE(system.starts, QList<Relaunch::Launch>{m_restart});
    }
    // The installer is read once: its signature and version come from the same bytes.
    QCOMPARE(system.reads.count(InstallerPath), 1);
    if (reason.isEmpty())
        QCOMPARE(system.errors, QStringList());
    else
        QVERIFY2(system.errors.size() == 1 && system.errors.first().contains(reason),
                 qPrintable(system.errors.join(QLatin1Char('\n'))));
}

void TestCheckForUpdate::installedVersionFromItsResource()
{
    for (const auto &[installed, offered] :
         {std::pair{TinyPe::build(4, 8, 0, 4), true}, std::pair{TinyPe::build(4, 8, 0, 5), false},
          std::pair{QByteArray("not a program"), false}}) {
        FakeUpdaterSystem system;
        UpdaterConfig config;
        // The empty installed text leaves the record out, so the answer can come only from the
        // program file added below.
        prepare(system, config, QStringLiteral("4.8.0.5"), QString(), Sig::Good);
        config.installedVersion = UpdaterConfig::InstalledVersion::Resource;
        system.files.insert(InstalledExe, installed);
        QCOMPARE(CheckForUpdate(Relaunch::parse(Received), config, system).has_value(), offered);
        QCOMPARE(system.starts.size(), offered ? 0 : 1);
    }
}

void TestCheckForUpdate::argumentsNeverNameTheInstaller_data()
{
    QTest::addColumn<QString>("arguments");
    QTest::newRow("a slash and a bar") << "x/evil|y";
    QTest::newRow("an option holding a slash") << "--simulate --sim-issue=a/b";
    QTest::newRow("a Windows path") << R"(C:\data\Setup_evil)";
    QTest::newRow("a climb out of the folder") << R"(..\..\evil|)";
}

// Whatever stands after the first bar, slashes, further bars and climbing paths included, must not
// change which file is read or offered.
void TestCheckForUpdate::argumentsNeverNameTheInstaller()
{
    QFETCH(QString, arguments);
    FakeUpdaterSystem system;
    UpdaterConfig config;
    prepare(system, config, QStringLiteral("4.8.0.5"), QStringLiteral("4.8.0.4"), Sig::Good);
    const QString received = QStringLiteral(R"(C:\Program Files\Tessary\txsetup|)") + arguments;
    const std::optional<Offer> offer = CheckForUpdate(Relaunch::parse(received), config, system);
    QVERIFY(offer);
    QCOMPARE(offer->InstallerName, QStringLiteral("Setup_txsetup.exe"));
    // The filter drops the read of the version record, whose path has no "Setup_" in it. What is
    // left also fixes the order: the installer first, then its signature.
    QCOMPARE(system.reads.filter(QStringLiteral("Setup_")),
             (QStringList{InstallerPath, InstallerPath + QStringLiteral(".sig")}));
    QVERIFY(system.errors.isEmpty());
}

// Each row gives the received string and the restart expected from it; the last column tells
// whether a line goes to standard error.
void TestCheckForUpdate::noCheckWithoutAName_data()
{
    QTest::addColumn<QString>("received");
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("reported");

    QTest::newRow("local update marker")
        << R"(C:\T\txsetup|QA117_Calibration)"
        << R"(C:\T\txsetup)"
        << QStringList{QStringLiteral("QA117_Calibration"), QStringLiteral("BypassUpdate")}
        << false;
    QTest::newRow("no bar") << R"(C:\T\txsetup)"
                            << R"(C:\T\txsetup)" << QStringList{QStringLiteral("BypassUpdate")}
                            << false;
    // The path before the bar ends in a separator, so it yields no name. The txsetup after the bar
    // must not be taken instead, and only this row is reported.
    QTest::newRow("no name before the bar")
        << R"(C:\T\|C:\x\txsetup)"
        << R"(C:\T\)"
        << QStringList{QStringLiteral(R"(C:\x\txsetup)"), QStringLiteral("BypassUpdate")} << true;
}

void TestCheckForUpdate::noCheckWithoutAName()
{
    QFETCH(QString, received);
    QFETCH(QString, program);
    QFETCH(QStringList, arguments);
    QFETCH(bool, reported);
    FakeUpdaterSystem system;
    UpdaterConfig config;
    // A newer installer with a good signature is in place, so an offer would show if the check ran
    // after all.
    prepare(system, config, QStringLiteral("9.0.0.0"), QStringLiteral("1.0.0.0"), Sig::Good);
    QVERIFY(!CheckForUpdate(Relaunch::parse(received), config, system));
    QVERIFY(system.reads.isEmpty());
    QCOMPARE(system.starts.size(), 1);
#ifdef Q_OS_WIN
    // QFETCH made a local copy, so the row itself stays unchanged.
    program += QStringLiteral(".exe");
#endif
    QCOMPARE(system.starts.first().program, program);
    QCOMPARE(system.starts.first().arguments, arguments);
    QCOMPARE(!system.errors.isEmpty(), reported);
}

void TestCheckForUpdate::noFolderConfigured()
{
    FakeUpdaterSystem system;
    UpdaterConfig config;
    prepare(system, config, QStringLiteral("9.0.0.0"), QStringLiteral("1.0.0.0"), Sig::Good);
    // Cleared only after prepare(), which sets the folder. The installer stays in the table, so
    // the missing setting alone stops the check.
    config.updateFolder.clear();
    QVERIFY(!CheckForUpdate(Relaunch::parse(Received), config, system));
    QVERIFY(system.reads.isEmpty());
    QCOMPARE(system.starts, QList<Relaunch::Launch>{m_restart});
    // A folder without its closing separator gets one.
    QCOMPARE(fileInFolder(QStringLiteral("/srv/updates"), QStringLiteral("Setup_a.exe")),
             QStringLiteral("/srv/updates/Setup_a.exe"));
    // A closing backslash counts as a separator as well, so no slash is added behind it.
    QCOMPARE(fileInFolder(QStringLiteral(R"(\\srv\u\)"), QStringLiteral("Setup_a.exe")),
             QStringLiteral(R"(\\srv\u\Setup_a.exe)"));
}

namespace {
// An offer window with its surroundings. The form stands last because it is built from system and
// offer and its callback changes ended; it is also destroyed first, while these still exist.
struct OfferRig
{
    FakeUpdaterSystem system;
    // These bytes are no program file and have no signature: the window relies on the check made
    // before it and stages what the offer holds.
    Offer offer{QStringLiteral("txsetup"), QStringLiteral("Setup_txsetup.exe"),
                QStringLiteral("4.8.0.5"), QByteArray("checked bytes")};
    // Counts how often the form says it is done; each way out of the window must bring it to
    // exactly 1.
    int ended = 0;
    Form1 form{offer, Relaunch::parse(Received), system, [this] { ++ended; }};
    QPushButton *button(const char *name) { return form.findChild<QPushButton *>(name); }
};
} // namespace

void TestCheckForUpdate::offerWindow()
{
    OfferRig rig;
    rig.form.show();
    const auto *appName = rig.form.findChild<QLabel *>(QStringLiteral("lblAppName"));
    const auto *version = rig.form.findChild<QLabel *>(QStringLiteral("lblVersion"));
    // A failed QVERIFY leaves the test function here, before the pointers are used below.
    QVERIFY(appName && version && rig.button("btnYES") && rig.button("btnNO"));
    QCOMPARE(appName->text(), QStringLiteral(" txsetup "));
    QCOMPARE(version->text(), QStringLiteral("Ver: 4.8.0.5"));
    QVERIFY(appName->font().bold());
    QCOMPARE(appName->font().pointSizeF(), 13.5);
    QCOMPARE(appName->palette().color(QPalette::Window), QColor(192, 255, 255));
    QCOMPARE(version->palette().color(QPalette::WindowText), QColor(192, 255, 255));
    const auto *frame = rig.form.findChild<QWidget *>(QStringLiteral("fraUpdate"));
    QVERIFY(frame);
    QCOMPARE(frame->palette().color(QPalette::Window), QColor(0, 0, 255));
    QStringList texts;
    for (const QLabel *l : rig.form.findChildren<QLabel *>())
        texts << l->text();
    QVERIFY(texts.contains(QStringLiteral("There is a version update available")));
    QVERIFY(texts.contains(QStringLiteral("Would you like to update now ?")));
    QCOMPARE(rig.button("btnYES")->text(), QStringLiteral("YES"));
    QCOMPARE(rig.button("btnNO")->text(), QStringLiteral("NO"));
    QVERIFY(rig.button("btnYES")->font().bold());
    QCOMPARE(rig.button("btnNO")->palette().color(QPalette::Button), QColor(Qt::white));
    QVERIFY(rig.form.windowFlags() & Qt::FramelessWindowHint);
    QVERIFY(rig.form.windowFlags() & Qt::Tool); // not in the task bar
    // Means something only because the form was shown: children of a window that is not shown are
    // never visible.
    QVERIFY(!rig.form.findChild<QWidget *>(QStringLiteral("fraMsg"))->isVisible());
    QVERIFY(rig.form.findChild<QWidget *>(QStringLiteral("txtMsg")));
    QVERIFY(rig.system.starts.isEmpty());
}

// YES stages the offer's bytes first and then starts the path that staging returned, without
// arguments. The installer in the update folder is not used again, so a change to it after the
// check has no effect.
void TestCheckForUpdate::yesStartsTheCheckedBytes()
{
    OfferRig rig;
    rig.form.show();
    QTest::mouseClick(rig.button("btnYES"), Qt::LeftButton);
    QCOMPARE(rig.system.staged.value(QStringLiteral("Setup_txsetup.exe")),
             QByteArray("checked bytes"));
    const Relaunch::Launch installer{QStringLiteral("/staged/Setup_txsetup.exe"), {}};
    QCOMPARE(rig.system.starts, QList<Relaunch::Launch>{installer});
    QCOMPARE(rig.ended, 1);
    // A second click (the buttons are off by now) starts nothing more.
    rig.form.btnNO_Click();
    QCOMPARE(rig.system.starts.size(), 1);
    QCOMPARE(rig.ended, 1);
}

void TestCheckForUpdate::yesThatCannotStartRestarts_data()
{
    QTest::addColumn<bool>("stageSucceeds");
    QTest::newRow("cannot be staged") << false;
    QTest::newRow("cannot be started") << true;
}

void TestCheckForUpdate::yesThatCannotStartRestarts()
{
    QFETCH(bool, stageSucceeds);
    OfferRig rig;
    rig.system.stageSucceeds = stageSucceeds;
    // Applies to both rows, so the restart fails as well. The fake still records it, and the form
    // must end all the same.
    rig.system.startSucceeds = false;
    rig.form.show();
    QTest::mouseClick(rig.button("btnYES"), Qt::LeftButton);
    QCOMPARE(rig.system.starts.last(), m_restart);
    // When staging works there are two tries, the installer and then the restart; when it fails
    // there is no path to start, which leaves the restart alone.
    QCOMPARE(rig.system.starts.size(), stageSucceeds ? 2 : 1);
    QCOMPARE(rig.ended, 1);
    QVERIFY(!rig.system.errors.isEmpty());
}

// NO restarts the installed program with the update check bypassed and stages nothing.
void TestCheckForUpdate::noRestarts()
{
    OfferRig rig;
    rig.system.startSucceeds = false; // a failed restart is not told; the program ends all the same
    rig.form.show();
    QTest::mouseClick(rig.button("btnNO"), Qt::LeftButton);
    QCOMPARE(rig.system.starts, QList<Relaunch::Launch>{m_restart});
    QVERIFY(rig.system.staged.isEmpty());
    QCOMPARE(rig.ended, 1);
}

void TestCheckForUpdate::closingCountsAsNo()
{
    OfferRig rig;
    rig.form.show();
    // Closing the window without a button must also bring the program back, once, or the user
    // would be left with nothing running.
    rig.form.close();
    QCOMPARE(rig.system.starts, QList<Relaunch::Launch>{m_restart});
    QCOMPARE(rig.ended, 1);
}

QTEST_MAIN(TestCheckForUpdate)
#include "tst_checkforupdate.moc"
