// The launch rules: the hand-off to the updater, LaunchArguments, the
// calibration-mode token and the simulation options. Plain functions, no
// window.
#include "shell/simulationoptions.h"
#include "shell/startup.h"

#include "platform/memorysettingsstore.h"
#include "platform/processes.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// The tests follow a launch in order: the arguments become one text, decide takes the bypass word
// off its end or asks for the updater, initialise acts on that, and the text left over is searched
// for the calibration token. The simulation options are read from the argument list itself. Only
// the last test runs the real program; the others call the functions directly, with recorded
// processes and settings held in memory.
class TestStartup : public QObject
{
    Q_OBJECT
private slots:
    void commandLineIsTheArgumentsAfterTheName();
    void decision_data();
    void decision();
    void updaterIsOneProgramWithOneArgument_data();
    void updaterIsOneProgramWithOneArgument();
    void handOffEndsWhenTheUpdaterStarts();
    void runsOnWhenTheUpdaterCannotStart();
    void token_data();
    void token();
    void simulationOptions_data();
    void simulationOptions();
    void simulatedUnit_data();
    void simulatedUnit();
    void refusedArgument_data();
    void refusedArgument();
    void theProgramRefusesAnOption_data();
    void theProgramRefusesAnOption();

private:
    // A txsetup inside a folder with blanks in its name.
    static QString programPath(const QString &file = QStringLiteral("txsetup"))
    {
        // The path is only put together as text, and no file is made there. Its blanks would split
        // the updater's argument if the call were ever built as one command line.
        return QDir::temp().absoluteFilePath(QStringLiteral("Tessary Tools/740 Setup/") + file);
    }
};

void TestStartup::commandLineIsTheArgumentsAfterTheName()
{
    using Startup::receivedCommandLine;
    QCOMPARE(receivedCommandLine({QStringLiteral("/x/txsetup")}), QString());
    // A list without even the program's name must give an empty text too: there is no first entry
    // to drop.
    QCOMPARE(receivedCommandLine({}), QString());
    // The arguments are joined by single blanks. The later tests start from this one text.
    QCOMPARE(receivedCommandLine({QStringLiteral("txsetup"), QStringLiteral("OpenTrimMode"),
                                  QStringLiteral("BypassUpdate")}),
             QStringLiteral("OpenTrimMode BypassUpdate"));
}

void TestStartup::decision_data()
{
    QTest::addColumn<QString>("commandLine");
    QTest::addColumn<bool>("handOff");
    QTest::addColumn<QString>("launchArguments");

    QTest::newRow("bypass only") << "BypassUpdate" << false << "";
    // Only the word itself is cut off, so the blank before it stays in LaunchArguments. The tests
    // below expect that trailing blank wherever launch arguments are compared.
    QTest::newRow("as relauncher appends it") << " BypassUpdate" << false << " ";
    QTest::newRow("token then bypass") << "OpenTrimMode BypassUpdate" << false << "OpenTrimMode ";
    // The check is a plain match at the end of the text, with no regard to where a word begins.
    QTest::newRow("bypass glued to a word") << "xBypassUpdate" << false << "x";
    QTest::newRow("empty") << "" << true << "";
    // LaunchArguments stays empty on a hand-off even though the token was given. The token travels
    // in the updater's argument instead.
    QTest::newRow("token without bypass") << "OpenTrimMode" << true << "";
    QTest::newRow("bypass not at the end") << "BypassUpdate OpenTrimMode" << true << "";
    // One blank after the word is enough to miss the match, and the launch goes to the updater.
    QTest::newRow("trailing blank") << "BypassUpdate " << true << "";
    QTest::newRow("other case") << "bypassupdate" << true << "";
    // The text has 6 characters and the word 12, so the match at the end must cope with a text
    // shorter than the word.
    QTest::newRow("shorter than the word") << "Bypass" << true << "";
}

void TestStartup::decision()
{
    QFETCH(QString, commandLine);
    QFETCH(bool, handOff);
    QFETCH(QString, launchArguments);
    const Startup::Decision d = Startup::decide(commandLine, programPath());
    QCOMPARE(d.handOff, handOff);
    QCOMPARE(d.LaunchArguments, launchArguments);
    if (handOff) {
        // The command line goes to the updater whole, token and all.
        QCOMPARE(d.updater.arguments.size(), 1);
        // For an empty command line the argument simply ends in the bar. The part before the bar
        // is checked in the updater test.
        QVERIFY(d.updater.arguments.first().endsWith(QLatin1Char('|') + commandLine));
    }
}

void TestStartup::updaterIsOneProgramWithOneArgument_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("commandLine");

    QTest::newRow("no extension") << "txsetup"
                                  << "OpenTrimMode";
    // The extension is dropped from the name: the expected argument ends in "txsetup|" here, just
    // as it does for a program without one.
    QTest::newRow("exe") << "txsetup.exe"
                         << "";
    // Nothing in the command line can reach a shell.
    QTest::newRow("shell characters") << "txsetup"
                                      << "a & b; rm -rf / \"quoted\" | more";
}

void TestStartup::updaterIsOneProgramWithOneArgument()
{
    QFETCH(QString, program);
    QFETCH(QString, commandLine);
    const QString path = programPath(program);
    // The updater is expected in the program's own folder, so the result does not depend on the
    // current directory or the search path.
    const QString folder = QFileInfo(path).absolutePath();
    const Startup::UpdaterCall call = Startup::updaterCall(commandLine, path);
#ifdef Q_OS_WIN
    QCOMPARE(call.program, folder + QStringLiteral("/relauncher.exe"));
#else
    QCOMPARE(call.program, folder + QStringLiteral("/relauncher"));
#endif
    // The argument is the native folder, a separator, the program's bare name, a bar and the
    // command line, for example ".../740 Setup/txsetup|OpenTrimMode". The comparison with a list
    // of one entry shows that blanks, quotes and shell characters leave it in one piece.
    QCOMPARE(call.arguments, QStringList{QDir::toNativeSeparators(folder) + QDir::separator() +
                                         QStringLiteral("txsetup|") + commandLine});
}

void TestStartup::handOffEndsWhenTheUpdaterStarts()
{
    RecordedProcesses processes;
    const auto launch =
        Startup::initialise(QStringLiteral("OpenTrimMode"), programPath(), processes);
    // No value means that the updater has taken over and this program is to end. An empty text
    // would mean running on without arguments, so the two must be kept apart.
    QVERIFY(!launch.has_value());
    QCOMPARE(processes.starts().size(), 1);
    // The expected call comes from updaterCall itself, so this test only shows that initialise
    // starts exactly that. What the call holds is checked by the test before.
    const Startup::UpdaterCall expected =
        Startup::updaterCall(QStringLiteral("OpenTrimMode"), programPath());
    QCOMPARE(processes.starts().first().program, expected.program);
    QCOMPARE(processes.starts().first().arguments, expected.arguments);
}

void TestStartup::runsOnWhenTheUpdaterCannotStart()
{
    RecordedProcesses processes;
    processes.setSucceed(false);
    // Even with the token given: without the updater's restart the program
    // runs in normal mode.
    const auto launch =
        Startup::initialise(QStringLiteral("OpenTrimMode"), programPath(), processes);
    QVERIFY(launch.has_value());
    QCOMPARE(*launch, QString());
    // The failed attempt is recorded too, and there is just one: the start is not tried again.
    QCOMPARE(processes.starts().size(), 1);

    // A second recorder, so that the attempt above cannot be mistaken for one made with the bypass
    // word.
    RecordedProcesses none;
    const auto bypass =
        Startup::initialise(QStringLiteral("OpenTrimMode BypassUpdate"), programPath(), none);
    // The launch arguments keep the token and the blank that stood before the bypass word.
    QCOMPARE(bypass, std::optional<QString>(QStringLiteral("OpenTrimMode ")));
    QVERIFY(none.starts().isEmpty());
}

void TestStartup::token_data()
{
    QTest::addColumn<QString>("stored"); // "<none>": not stored
    QTest::addColumn<QString>("launchArguments");
    QTest::addColumn<bool>("calibration");

    QTest::newRow("default token") << "<none>"
                                   << "OpenTrimMode " << true;
    // The token is searched for anywhere in the text, so letters directly around it do not hide
    // it.
    QTest::newRow("default token amid others") << "<none>"
                                               << "--simulate xOpenTrimModex " << true;
    QTest::newRow("no token") << "<none>"
                              << "--simulate " << false;
    QTest::newRow("other case") << "<none>"
                                << "opentrimmode " << false;
    QTest::newRow("empty arguments") << "<none>"
                                     << "" << false;
    QTest::newRow("stored token") << "Service42"
                                  << "Service42 " << true;
    // A stored token takes the default's place, it is not accepted beside it: once one is stored,
    // OpenTrimMode no longer opens calibration mode.
    QTest::newRow("stored token replaces the default") << "Service42"
                                                       << "OpenTrimMode " << false;
    QTest::newRow("stored empty counts as default") << ""
                                                    << "OpenTrimMode " << true;
    // An empty text is contained in every other, so an empty token used as it stands would turn
    // calibration mode on at each launch. It has to become the default before the search.
    QTest::newRow("stored empty does not match all") << ""
                                                     << "--simulate " << false;
}

void TestStartup::token()
{
    QFETCH(QString, stored);
    QFETCH(QString, launchArguments);
    QFETCH(bool, calibration);
    MemorySettingsStore settings;
    if (stored != QLatin1String("<none>"))
        settings.save(QStringLiteral("txsetup"), QStringLiteral("Config"),
                      QStringLiteral("CalibrationToken"), stored);
    QCOMPARE(Startup::isCalibrationMode(launchArguments, Startup::calibrationToken(settings)),
             calibration);
}

void TestStartup::simulationOptions_data()
{
    QTest::addColumn<QStringList>("arguments"); // after the program's path
    QTest::addColumn<bool>("simulate");
    QTest::addColumn<QString>("issue"); // empty: none given
    QTest::addColumn<int>("stage");     // -1 none, 0 the current loop, 3 or 4 wires
    QTest::addColumn<double>("low");
    QTest::addColumn<double>("high");
    QTest::addColumn<double>("pot");

    const QString bypass = QStringLiteral("BypassUpdate");
    QTest::newRow("a real instrument")
        << QStringList{bypass} << false << "" << -1 << 0.0 << 0.0 << 1.0;
    // The parts of 3:0:10:1.05 are the wires, the low end, the high end and the pot factor.
    // Without the last part the factor is 1.0, as the rows below show.
    QTest::newRow("simulated, all given")
        << QStringList{"--simulate", "--sim-issue=E741S01", "--sim-output=3:0:10:1.05", bypass}
        << true << "E741S01" << 3 << 0.0 << 10.0 << 1.05;
    // The options may stand before or after --simulate, and of several issues the later one wins.
    QTest::newRow("the last issue counts")
        << QStringList{"--sim-issue=E740A03", "--simulate", "--sim-issue=E740B05", bypass} << true
        << "E740B05" << -1 << 0.0 << 0.0 << 1.0;
    // The second stage runs from 10 down to 0 and so names none. It does not wipe out the good one
    // before it, which stays at -5 to 5 on four wires.
    QTest::newRow("the last stage that names one counts")
        << QStringList{"--simulate", "--sim-output=4:-5:5", "--sim-output=3:10:0", bypass} << true
        << "" << 4 << -5.0 << 5.0 << 1.0;
    // The current loop takes no ends of its own: mA always gives 4 to 20.
    QTest::newRow("the current loop") << QStringList{"--simulate", "--sim-output=mA", bypass}
                                      << true << "" << 0 << 4.0 << 20.0 << 1.0;
    // An end that is no number of volts names no stage.
    QTest::newRow("an infinite end") << QStringList{"--simulate", "--sim-output=3:0:inf", bypass}
                                     << true << "" << -1 << 0.0 << 0.0 << 1.0;
    QTest::newRow("an infinite start") << QStringList{"--simulate", "--sim-output=4:-inf:5", bypass}
                                       << true << "" << -1 << 0.0 << 0.0 << 1.0;
    // A factor that is no number drops the whole option. The current loop is not kept with a
    // factor of 1.0.
    QTest::newRow("a pot factor of none") << QStringList{"--simulate", "--sim-output=mA:nan"}
                                          << true << "" << -1 << 0.0 << 0.0 << 1.0;
    QTest::newRow("exact case") << QStringList{"--Simulate", "--SIM-ISSUE=E741S01", bypass} << false
                                << "" << -1 << 0.0 << 0.0 << 1.0;
}

void TestStartup::simulationOptions()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, simulate);
    QFETCH(QString, issue);
    QFETCH(int, stage);
    QFETCH(double, low);
    QFETCH(double, high);
    QFETCH(double, pot);
    // The program's path goes in front because the function takes the full argument list, as the
    // application receives it, with the program first.
    const SimulationOptions o = simulationOptionsFrom(QStringList{programPath()} + arguments);
    QCOMPARE(o.simulate, simulate);
    QCOMPARE(o.issue.value_or(QString()), issue);
    QCOMPARE(o.output.has_value(), stage >= 0);
    // Leaves before an empty optional is read. The ends and the factor in rows with stage -1 are
    // therefore fillers and are not compared.
    if (!o.output)
        return;
    // The stage column is taken apart here: 0 is no voltage, 3 is a voltage from a single supply,
    // and 4 is a voltage without the single supply.
    QCOMPARE(o.output->stage.voltage, stage > 0);
    QCOMPARE(o.output->stage.singleSupply, stage == 3);
    QCOMPARE(o.output->stage.lowValue, low);
    QCOMPARE(o.output->stage.highValue, high);
    QCOMPARE(o.output->potFactor, pot);
}

void TestStartup::simulatedUnit_data()
{
    QTest::addColumn<QStringList>("arguments"); // after the program's name
    QTest::addColumn<QString>("issue");
    QTest::addColumn<bool>("unranged");
    QTest::addColumn<QString>("note");
    QTest::newRow("the simulator's own") << QStringList{"--simulate"} << "" << false << "";
    // The later, empty option takes the earlier issue away again. It does not leave E741S01 in
    // force.
    QTest::newRow("an empty issue is the simulator's own")
        << QStringList{"--simulate", "--sim-issue=E741S01", "--sim-issue="} << "" << false << "";
    QTest::newRow("an issue") << QStringList{"--simulate", "--sim-issue=E741S01"} << "E741S01"
                              << false << "";
    QTest::newRow("the last issue counts")
        << QStringList{"--sim-issue=E741S01", "--simulate", "--sim-issue=E740A07"} << "E740A07"
        << false << "";
    // No issue is given, so --sim-unranged chooses one itself: E740B03.
    QTest::newRow("unranged") << QStringList{"--simulate", "--sim-unranged", "BypassUpdate"}
                              << "E740B03" << true << "";
    QTest::newRow("unranged of another high-pressure issue")
        << QStringList{"--sim-issue=E740B05", "--simulate", "--sim-unranged"} << "E740B05" << true
        << "";
    // The same issue as the unranged row gets, but without the option the unit counts as
    // configured.
    QTest::newRow("a configured high-pressure unit")
        << QStringList{"--simulate", "--sim-issue=E740B03"} << "E740B03" << false << "";
    // The two options contradict each other. The issue is kept, unranged is dropped, and the note
    // says why; in the other rows the note is empty.
    QTest::newRow("unranged needs high pressure")
        << QStringList{"--simulate", "--sim-unranged", "--sim-issue=E741S01"} << "E741S01" << false
        << "--sim-unranged needs a high-pressure issue (E740B..), not E741S01";
    // Only the whole word counts.
    QTest::newRow("another word") << QStringList{"--simulate", "--sim-unranged=yes"} << "" << false
                                  << "";
}

void TestStartup::simulatedUnit()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, issue);
    QFETCH(bool, unranged);
    QFETCH(QString, note);
    const SimulationOptions unit =
        simulationOptionsFrom(QStringList{QStringLiteral("/usr/bin/txsetup")} + arguments);
    QCOMPARE(unit.issue.value_or(QString()), issue);
    QCOMPARE(unit.unranged, unranged);
    QCOMPARE(unit.note, note);
}

void TestStartup::refusedArgument_data()
{
    QTest::addColumn<QStringList>("arguments"); // after the program's path
    QTest::addColumn<QString>("token");
    QTest::addColumn<QString>("refused"); // empty: runs; else the start of the message

    const QString bypass = QStringLiteral("BypassUpdate");
    const QString token = Startup::DefaultToken;
    // The rows give only the start of a message, as far as it matters to them, since the test
    // compares with startsWith.
    const QString unknown = QStringLiteral("txsetup: unknown option ");
    const QString badStage = QStringLiteral("txsetup: --sim-output= wants mA, 3:LO:HI or 4:LO:HI");
    QTest::newRow("nothing but the bypass word") << QStringList{bypass} << token << "";
    QTest::newRow("every option, the token and the bypass word")
        << QStringList{"--simulate",
                       "--sim-issue=E740B05",
                       "--sim-unranged",
                       "--sim-output=3:0:10:1.05",
                       token,
                       bypass}
        << token << "";
    QTest::newRow("an empty issue")
        << QStringList{"--simulate", "--sim-issue=", bypass} << token << "";
    // Words that are no options are the program's to ignore, as they always were.
    QTest::newRow("words that are no options")
        << QStringList{"QA117_Calibration", "-x", "Some", "words", bypass} << token << "";
    // The stored token is accepted before unknown options are refused. The same word under another
    // token is refused further down.
    QTest::newRow("a token that looks like an option") << QStringList{"--trim", bypass} << "--trim"
                                                       << "";
    // The token only has to be contained in the word, the same loose match that decides on
    // calibration mode. A stricter rule here would refuse a launch that the mode check accepts.
    QTest::newRow("an option word holding the token")
        << QStringList{"--OpenTrimMode", bypass} << token << "";
    QTest::newRow("an unknown option") << QStringList{"--simulate", "--bogus", bypass} << token
                                       << unknown + "--bogus; txsetup takes --simulate";
    QTest::newRow("a misspelt option")
        << QStringList{"--sim-outptu=3:0:10", bypass} << token << unknown + "--sim-outptu=3:0:10";
    QTest::newRow("exact case") << QStringList{"--Simulate", bypass} << token
                                << unknown + "--Simulate";
    QTest::newRow("a value for an option without one")
        << QStringList{"--simulate=yes", bypass} << token << unknown + "--simulate=yes";
    // The semicolon belongs to the check: it pins the end of the quoted word, so the message names
    // --sim-issue alone and not the value after it.
    QTest::newRow("an issue without its =")
        << QStringList{"--sim-issue", "E741S01", bypass} << token << unknown + "--sim-issue;";
    QTest::newRow("the bare end of options")
        << QStringList{"--", bypass} << token << unknown + "--;";
    QTest::newRow("a token of another program")
        << QStringList{"--trim", bypass} << token << unknown + "--trim";
    QTest::newRow("an output stage it does not know")
        << QStringList{"--simulate", "--sim-output=bogus", bypass} << token
        << badStage + ", optionally :POT (e.g. 3:0:10:1.05), not bogus";
    QTest::newRow("an output without its ends")
        << QStringList{"--sim-output=3:0", bypass} << token << badStage;
    // simulationOptionsFrom passes over such a stage without a word, as an earlier test shows.
    // This function is what makes it an error the user sees.
    QTest::newRow("an output with its ends the wrong way round")
        << QStringList{"--sim-output=3:10:0", bypass} << token << badStage;
    // The form is right, but a factor of 11 is refused where 1.05 is accepted, so the value is
    // checked as well as the syntax.
    QTest::newRow("a pot factor out of range")
        << QStringList{"--sim-output=mA:11", bypass} << token << badStage;
    // Each output option is judged by itself, even though the good one would be enough to give the
    // simulator a stage.
    QTest::newRow("a good stage does not excuse a bad one")
        << QStringList{"--sim-output=mA", "--sim-output=4:x:5", bypass} << token
        << badStage + ", optionally :POT (e.g. 3:0:10:1.05), not 4:x:5";
}

void TestStartup::refusedArgument()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, token);
    QFETCH(QString, refused);
    // The leading colons are needed: inside the class the plain name means the test slot, which
    // hides the free function.
    const std::optional<QString> message =
        ::refusedArgument(QStringList{programPath()} + arguments, token);
    if (refused.isEmpty()) {
        QCOMPARE(message, std::nullopt);
        return;
    }
    // Must come before the message is read. QVERIFY leaves the test when there is none.
    QVERIFY(message);
    QVERIFY2(message->startsWith(refused), qPrintable(*message));
}

// The real program: refused on standard error with exit code 2 before any
// window, or loaded (it then writes its launch arguments and ends, see
// main.cpp). Its stored settings and history are a temporary folder's.
void TestStartup::theProgramRefusesAnOption_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("storedToken"); // empty: none stored
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("error"); // what standard error holds

    QTest::newRow("an output stage it does not know")
        << QStringList{"--simulate", "--sim-output=bogus", "BypassUpdate"} << "" << 2
        << "txsetup: --sim-output= wants mA, 3:LO:HI or 4:LO:HI, optionally :POT (e.g. "
           "3:0:10:1.05), not bogus\n";
    QTest::newRow("an unknown option")
        << QStringList{"--simulate", "--bogus", "BypassUpdate"} << "" << 2
        << "txsetup: unknown option --bogus; txsetup takes --simulate, --sim-issue=TEXT, "
           "--sim-unranged, --sim-output=STAGE, the calibration token (OpenTrimMode) and "
           "BypassUpdate\n";
    // Only a stored token makes --trim acceptable, so this row also shows that the program reads
    // its settings before it judges the arguments.
    QTest::newRow("the stored token that looks like an option")
        << QStringList{"--simulate", "--trim", "BypassUpdate"} << "--trim" << 0 << "";
}

void TestStartup::theProgramRefusesAnOption()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, storedToken);
    QFETCH(int, exitCode);
    QFETCH(QString, error);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    if (!storedToken.isEmpty()) {
        const QString config = dir.filePath(QStringLiteral("config/VB and VBA Program Settings"));
        QVERIFY(QDir().mkpath(config));
        // The file object ends with this block, which closes the file and writes its text out
        // before the program is started below.
        QFile settings(config + QStringLiteral("/txsetup.conf"));
        QVERIFY(settings.open(QIODevice::WriteOnly));
        settings.write("[Config]\nCalibrationToken=" + storedToken.toUtf8() + "\n");
    }
    // The program writes this file once it has loaded, so its presence or absence tells whether
    // the launch got that far.
    const QString record = dir.filePath(QStringLiteral("loaded.txt"));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // These variables are set only in the copy of the environment given to the child. The test's
    // own process and the user's settings are left alone.
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), dir.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("TXSETUP_QUIT_AFTER_LOAD"), record);
    // The offscreen platform draws into memory, so the program can load its window on a machine
    // without a display.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    QProcess txsetup;
    txsetup.setProcessEnvironment(env);
    // The path is a macro that has to be a string literal, as QStringLiteral accepts nothing else.
    txsetup.start(QStringLiteral(TXSETUP_PATH), arguments);
    QVERIFY(txsetup.waitForFinished(60000));
    // Checked before the exit code, which means nothing after a crash.
    QCOMPARE(txsetup.exitStatus(), QProcess::NormalExit);
    const QString stderrText = QString::fromUtf8(txsetup.readAllStandardError());
    QCOMPARE(txsetup.exitCode(), exitCode);
    if (exitCode == 2) {
        // Qt may have a word of its own to say first (XDG_RUNTIME_DIR).
        QVERIFY2(stderrText.endsWith(error), qPrintable(stderrText));
        QVERIFY(!QFile::exists(record)); // refused before the window loaded
        return;
    }
    QFile loaded(record);
    QVERIFY(loaded.open(QIODevice::ReadOnly));
    // The last argument is the bypass word, which is cut off while the blank before it stays. For
    // --simulate --trim BypassUpdate the file holds "--simulate --trim " with its trailing blank.
    QCOMPARE(loaded.readAll(), arguments.mid(0, arguments.size() - 1).join(' ').toUtf8() + ' ');
}

// This main also creates the application object. Each test file has its own, so the two are built
// as separate programs.
QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
