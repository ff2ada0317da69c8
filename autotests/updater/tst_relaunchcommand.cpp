// relauncher's command-line rules and version numbers: plain functions.
#include "updater/relaunchcommand.h"
#include "updater/versionnumber.h"

#include <QTest>

// Feeds texts to Relaunch::parse and compares what restartText, restart and the installed-file
// helpers make of the result, then checks VersionNumber by itself. A received text is a program
// path, a bar and the arguments. The first bar parts the two; the restart text puts a blank in its
// place and appends the bypass word. The installer's name is formed from the last part of the
// path. Rows come from the _data slots, and no process is started.
class TestRelaunchCommand : public QObject
{
    Q_OBJECT
private slots:
    void commandLine_data();
    void commandLine();
    void localUpdateMarkerRestartsUnchecked();
    void versionNumber_data();
    void versionNumber();
    void partsPastNinetyNineCarry();
};

namespace {
#ifdef Q_OS_WIN
// Ending that a restarted program gets: .exe on Windows, nothing elsewhere. The rows append it to
// the expected program so that they hold on both.
const QString Exe = QStringLiteral(".exe");
#else
const QString Exe;
#endif
} // namespace

void TestRelaunchCommand::commandLine_data()
{
    QTest::addColumn<QString>("received");
    QTest::addColumn<QString>("appExeName"); // empty: not formed
    QTest::addColumn<QString>("restartText");
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("arguments");

    const QStringList bypass{QStringLiteral("BypassUpdate")};
    // The two blanks are right: one stands for the bar, the other comes with the bypass word, and
    // the empty arguments lie between them. As a list the arguments hold the bypass word alone.
    QTest::newRow("no arguments") << R"(D:\Tools\txsetup|)"
                                  << "txsetup"
                                  << R"(D:\Tools\txsetup  BypassUpdate)"
                                  << QStringLiteral(R"(D:\Tools\txsetup)") + Exe << bypass;
    QTest::newRow("one argument") << R"(D:\Tools\txsetup|OpenTrimMode)"
                                  << "txsetup"
                                  << R"(D:\Tools\txsetup OpenTrimMode BypassUpdate)"
                                  << QStringLiteral(R"(D:\Tools\txsetup)") + Exe
                                  << QStringList{QStringLiteral("OpenTrimMode"),
                                                 QStringLiteral("BypassUpdate")};
    QTest::newRow("native separators")
        << "/opt/740 Tools/txsetup|--simulate"
        << "txsetup"
        << "/opt/740 Tools/txsetup --simulate BypassUpdate"
        << QStringLiteral("/opt/740 Tools/txsetup") + Exe
        << QStringList{QStringLiteral("--simulate"), QStringLiteral("BypassUpdate")};
    // The name comes from the path before the first "|" alone: separators
    // and bars in the arguments neither choose the installer nor hide it.
    QTest::newRow("backslash in the arguments")
        << R"(D:\Tools\txsetup|C:\data\x.txt)"
        << "txsetup"
        << R"(D:\Tools\txsetup C:\data\x.txt BypassUpdate)"
        << QStringLiteral(R"(D:\Tools\txsetup)") + Exe
        << QStringList{QStringLiteral(R"(C:\data\x.txt)"), QStringLiteral("BypassUpdate")};
    QTest::newRow("a name after a separator and a bar in the arguments")
        << "/opt/tx setup/txsetup|x/evil|y"
        << "txsetup"
        << "/opt/tx setup/txsetup x/evil|y BypassUpdate"
        << QStringLiteral("/opt/tx setup/txsetup") + Exe
        << QStringList{QStringLiteral("x/evil|y"), QStringLiteral("BypassUpdate")};
    QTest::newRow("an option holding a slash")
        << "/opt/tx/txsetup|--simulate --sim-issue=a/b"
        << "txsetup"
        << "/opt/tx/txsetup --simulate --sim-issue=a/b BypassUpdate"
        << QStringLiteral("/opt/tx/txsetup") + Exe
        << QStringList{QStringLiteral("--simulate"), QStringLiteral("--sim-issue=a/b"),
                       QStringLiteral("BypassUpdate")};
    QTest::newRow("an argument that climbs out of the folder")
        << R"(D:\t\txsetup|..\..\Windows\evil)"
        << "txsetup"
        << R"(D:\t\txsetup ..\..\Windows\evil BypassUpdate)"
        << QStringLiteral(R"(D:\t\txsetup)") + Exe
        << QStringList{QStringLiteral(R"(..\..\Windows\evil)"), QStringLiteral("BypassUpdate")};
    // The name begins after the last separator of either kind, here the slash before txsetup.
    QTest::newRow("both separators in the path")
        << R"(C:/Tools\sub/txsetup|)"
        << "txsetup"
        << R"(C:/Tools\sub/txsetup  BypassUpdate)"
        << QStringLiteral(R"(C:/Tools\sub/txsetup)") + Exe << bypass;
    // The program ending is appended to the whole name; the part after the dot is not taken for an
    // ending and replaced.
    QTest::newRow("a dot in the name")
        << R"(D:\t\tx.setup|)"
        << "tx.setup"
        << R"(D:\t\tx.setup  BypassUpdate)" << QStringLiteral(R"(D:\t\tx.setup)") + Exe << bypass;
    // Without a bar no name is formed, though the path ends in one, and so there is no installer
    // name. The whole text is the program, and the restart text has a single blank.
    QTest::newRow("no bar") << R"(D:\Tools\txsetup)"
                            << ""
                            << R"(D:\Tools\txsetup BypassUpdate)"
                            << QStringLiteral(R"(D:\Tools\txsetup)") + Exe << bypass;
    // An empty text still gives a launch: the bare ending as program and the bypass word as
    // argument.
    QTest::newRow("empty") << ""
                           << ""
                           << " BypassUpdate" << Exe << bypass;
    // Blanks in the folder stay in the program; blanks and quotes in the
    // arguments never reach a shell.
    QTest::newRow("blanks in the folder")
        << R"(C:\Program Files\Tessary Tools\txsetup|)"
        << "txsetup"
        << R"(C:\Program Files\Tessary Tools\txsetup  BypassUpdate)"
        << QStringLiteral(R"(C:\Program Files\Tessary Tools\txsetup)") + Exe << bypass;
    // The list is split at blanks and empty pieces are dropped; quotes do not group, so the quoted
    // words become two arguments that keep their quote marks. The restart text keeps the doubled
    // blank.
    QTest::newRow("quotes and doubled blanks")
        << R"(D:\t\txsetup|"a  b" & del x)"
        << "txsetup"
        << R"(D:\t\txsetup "a  b" & del x BypassUpdate)" << QStringLiteral(R"(D:\t\txsetup)") + Exe
        << QStringList{QStringLiteral("\"a"), QStringLiteral("b\""),
                       QStringLiteral("&"),   QStringLiteral("del"),
                       QStringLiteral("x"),   QStringLiteral("BypassUpdate")};
    QTest::newRow("second bar is an argument")
        << R"(D:\t\txsetup|a|b)"
        << "txsetup"
        << R"(D:\t\txsetup a|b BypassUpdate)" << QStringLiteral(R"(D:\t\txsetup)") + Exe
        << QStringList{QStringLiteral("a|b"), QStringLiteral("BypassUpdate")};
    QTest::newRow("no folder") << "txsetup|"
                               << "txsetup"
                               << "txsetup  BypassUpdate" << QStringLiteral("txsetup") + Exe
                               << bypass;
    // The separator stays in the program, so the ending follows it directly.
    QTest::newRow("empty name") << R"(D:\t\|)"
                                << ""
                                << R"(D:\t\  BypassUpdate)" << QStringLiteral(R"(D:\t\)") + Exe
                                << bypass;
    // A path that ends in a separator has no name, whatever follows.
    QTest::newRow("empty name, a name-like argument")
        << R"(D:\t\|x/txsetup)"
        << ""
        << R"(D:\t\ x/txsetup BypassUpdate)" << QStringLiteral(R"(D:\t\)") + Exe
        << QStringList{QStringLiteral("x/txsetup"), QStringLiteral("BypassUpdate")};
    QTest::newRow("nothing before the bar")
        << "|OpenTrimMode"
        << ""
        << " OpenTrimMode BypassUpdate" << Exe
        << QStringList{QStringLiteral("OpenTrimMode"), QStringLiteral("BypassUpdate")};
}

void TestRelaunchCommand::commandLine()
{
    QFETCH(QString, received);
    QFETCH(QString, appExeName);
    QFETCH(QString, restartText);
    QFETCH(QString, program);
    QFETCH(QStringList, arguments);

    const Relaunch::Received r = Relaunch::parse(received);
    QCOMPARE(r.AppExeName.value_or(QString()), appExeName);
    // A missing name and an empty one look alike after value_or, so the installer name is tested
    // separately: it exists just when a name was formed.
    QCOMPARE(r.InstallerName.has_value(), !appExeName.isEmpty());
    // The installer keeps its .exe on each platform, so Exe is not used here: txsetup gives
    // Setup_txsetup.exe.
    if (r.InstallerName)
        QCOMPARE(*r.InstallerName, QStringLiteral("Setup_") + appExeName + QStringLiteral(".exe"));
    QCOMPARE(Relaunch::restartText(r), restartText);
    const Relaunch::Launch launch = Relaunch::restart(r);
    QCOMPARE(launch.program, program);
    QCOMPARE(launch.arguments, arguments);
    QVERIFY(!r.LocalUpdateMode);
}

// The marker word sets LocalUpdateMode but stays among the arguments, so the restarted program
// gets it ahead of the bypass word.
void TestRelaunchCommand::localUpdateMarkerRestartsUnchecked()
{
    const Relaunch::Received r =
        Relaunch::parse(QStringLiteral(R"(D:\t\txsetup|QA117_Calibration)"));
    QVERIFY(r.LocalUpdateMode);
    // The extra parentheses keep the commas of the list from splitting the macro's arguments.
    QCOMPARE(Relaunch::restart(r).arguments,
             (QStringList{QStringLiteral("QA117_Calibration"), QStringLiteral("BypassUpdate")}));
    // The marker is matched with its case: in small letters it is an ordinary argument.
    QVERIFY(!Relaunch::parse(QStringLiteral(R"(D:\t\txsetup|qa117_calibration)")).LocalUpdateMode);
    // Both files are named from the path before the bar, with fixed endings whatever the platform.
    QCOMPARE(Relaunch::installedExecutable(r), QStringLiteral(R"(D:\t\txsetup.exe)"));
    QCOMPARE(Relaunch::installedVersionRecord(r), QStringLiteral(R"(D:\t\txsetup.version)"));
}

void TestRelaunchCommand::versionNumber_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<double>("number");

    // The parts weigh 1000000, 10000, 100 and 1: 4000000 + 80000 + 0 + 4 = 4080004.
    QTest::newRow("4.8.0.4") << "4.8.0.4" << true << 4080004.0;
    QTest::newRow("4.8.0.5") << "4.8.0.5" << true << 4080005.0;
    QTest::newRow("zero") << "0.0.0.0" << true << 0.0;
    QTest::newRow("resource maximum")
        << "65535.65535.65535.65535" << true << 65535e6 + 65535e4 + 65535e2 + 65535;
    // The text is cut at the first three dots, so the fourth part is 4.5 and adds a fraction.
    QTest::newRow("fourth part keeps its dots") << "4.8.0.4.5" << true << 4080004.5;
    QTest::newRow("three parts") << "4.8.0" << false << 0.0;
    QTest::newRow("empty") << "" << false << 0.0;
    QTest::newRow("a letter") << "4.8.x.4" << false << 0.0;
    QTest::newRow("empty part") << "4..0.4" << false << 0.0;
    QTest::newRow("blank") << "4.8.0. 4" << false << 0.0;
    QTest::newRow("sign") << "4.-8.0.4" << false << 0.0;
    QTest::newRow("two further dots") << "4.8.0.4.5.6" << false << 0.0;
    // A common number parser takes 4. and 1e3, so this row and the next ask for a stricter check
    // of the fourth part.
    QTest::newRow("trailing dot") << "4.8.0.4." << false << 0.0;
    QTest::newRow("exponent") << "4.8.0.1e3" << false << 0.0;
}

void TestRelaunchCommand::versionNumber()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(double, number);
    const std::optional<double> n = VersionNumber(text);
    QCOMPARE(n.has_value(), valid);
    if (valid)
        QCOMPARE(*n, number);
}

void TestRelaunchCommand::partsPastNinetyNineCarry()
{
    QCOMPARE(VersionNumber(QStringLiteral("1.0.0.100")), VersionNumber(QStringLiteral("1.0.1.0")));
    QCOMPARE(VersionNumber(QStringLiteral("1.0.250.0")), VersionNumber(QStringLiteral("1.2.50.0")));
    // 4100000 against 4090000; compared as texts, 4.9 would come out ahead.
    QVERIFY(*VersionNumber(QStringLiteral("4.10.0.0")) > *VersionNumber(QStringLiteral("4.9.0.0")));
}

QTEST_GUILESS_MAIN(TestRelaunchCommand)
#include "tst_relaunchcommand.moc"
