// txsetup-cli's command line and its non-interactive prompts.
#include "cli/clioptions.h"
#include "cli/cliprompts.h"

#include <QDir>
#include <QTest>

// Apart from the prompts test these are checks on pure functions: arguments go in, and a parsed
// set of options, an error text or a path comes out. No port is opened and no file is touched, so
// the file and device names in the rows need not exist.
class TestCliOptions : public QObject
{
    Q_OBJECT
private slots:
    void accepted_data();
    void accepted();
    void usageErrors_data();
    void usageErrors();
    void helpAndVersion();
    void promptsAnswerWithoutWaiting();
    void portDevicePath_data();
    void portDevicePath();
};

using Cli::Command;

// A port is held in two fields of which at most one is set: a number from 1 to 8, or a device
// name. 0 with an empty name means that neither was given and the stored port applies.
void TestCliOptions::accepted_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("command");
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("portNumber");
    QTest::addColumn<QString>("portDevice");
    QTest::addColumn<bool>("monitor");

    QTest::newRow("identify, stored port") << QStringList{"identify"} << int(Command::Identify)
                                           << QString() << 0 << QString() << false;
    QTest::newRow("port number") << QStringList{"--port", "3", "read"} << int(Command::Read)
                                 << QString() << 3 << QString() << false;
    QTest::newRow("device path") << QStringList{"read", "--port=/dev/ttyUSB1"} << int(Command::Read)
                                 << QString() << 0 << QStringLiteral("/dev/ttyUSB1") << false;
    QTest::newRow("save") << QStringList{"save", "a.txt"} << int(Command::Save)
                          << QStringLiteral("a.txt") << 0 << QString() << false;
    // Options may stand after the command and its file. The test does not look at the two flags
    // themselves, only at the command and file coming through beside them.
    QTest::newRow("load, options after")
        << QStringList{"load", "b.txt", "--calibration", "--yes"} << int(Command::Load)
        << QStringLiteral("b.txt") << 0 << QString() << false;
    // The word monitor is not the command here: it sets a flag, and the command is the word after
    // it.
    QTest::newRow("monitor") << QStringList{"--json", "monitor", "zero"} << int(Command::Zero)
                             << QString() << 0 << QString() << true;
    // After "--" nothing is taken as an option, so a file name can begin with a dash.
    QTest::newRow("file named like an option")
        << QStringList{"save", "--", "-odd.txt"} << int(Command::Save) << QStringLiteral("-odd.txt")
        << 0 << QString() << false;
    QTest::newRow("report") << QStringList{"report", "r.txt"} << int(Command::Report)
                            << QStringLiteral("r.txt") << 0 << QString() << false;
}

void TestCliOptions::accepted()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, command);
    QFETCH(QString, file);
    QFETCH(int, portNumber);
    QFETCH(QString, portDevice);
    QFETCH(bool, monitor);
    const Cli::Parsed p = Cli::parse(arguments);
    // This has to come first: a failing check returns from the function, so the lines below never
    // read an empty optional.
    QVERIFY2(p.options, qPrintable(p.error));
    QCOMPARE(int(p.options->command), command);
    QCOMPARE(p.options->file, file);
    QCOMPARE(p.options->portNumber, portNumber);
    QCOMPARE(p.options->portDevice, portDevice);
    QCOMPARE(p.options->monitor, monitor);
}

// The messages are compared in full, as the user sees them, so a reworded text has to be changed
// here too.
void TestCliOptions::usageErrors_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("error");
    QTest::newRow("nothing") << QStringList{} << "no command given";
    QTest::newRow("unknown command") << QStringList{"frobnicate"} << "unknown command frobnicate";
    QTest::newRow("unknown option") << QStringList{"--fast", "read"} << "unknown option --fast";
    QTest::newRow("save without file") << QStringList{"save"} << "save needs one FILE";
    // Two files give the same message as none, because the rule is exactly one.
    QTest::newRow("two files") << QStringList{"load", "a", "b"} << "load needs one FILE";
    QTest::newRow("identify with argument")
        << QStringList{"identify", "x"} << "identify takes no argument: x";
    // Both ends of the port range are covered, 9 here and 0 in the next row. The 0 matters because
    // the options use 0 internally for no number given.
    QTest::newRow("port 9") << QStringList{"--port", "9", "read"} << "port number 9 is not 1 to 8";
    QTest::newRow("port 0") << QStringList{"--port=0", "read"} << "port number 0 is not 1 to 8";
    QTest::newRow("port missing") << QStringList{"read", "--port"}
                                  << "--port needs a device or a port number 1 to 8";
    // A repeated option is an error; the later value does not quietly replace the first.
    QTest::newRow("port twice") << QStringList{"--port", "1", "--port", "2", "read"}
                                << "--port given twice";
    QTest::newRow("port and simulate") << QStringList{"--simulate", "--port", "1", "read"}
                                       << "--port and --simulate exclude each other";
    QTest::newRow("issue without simulate")
        << QStringList{"--sim-issue=E741S01", "read"} << "--sim-issue= needs --simulate";
    QTest::newRow("calibration with save")
        << QStringList{"save", "f", "--calibration"} << "--calibration goes with load only";
    QTest::newRow("monitor alone") << QStringList{"monitor"} << "monitor needs a command to watch";
    // Monitor is accepted as a prefix once. The second one is looked up as a command, and there is
    // none of that name.
    QTest::newRow("monitor twice")
        << QStringList{"monitor", "monitor", "read"} << "unknown command monitor";
}

void TestCliOptions::usageErrors()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, error);
    const Cli::Parsed p = Cli::parse(arguments);
    QVERIFY(!p.options);
    QCOMPARE(p.error, error);
}

void TestCliOptions::helpAndVersion()
{
    // Help and version stand even beside a command line that is otherwise wrong.
    const Cli::Parsed help = Cli::parse({"frobnicate", "--help"});
    QVERIFY(help.options && help.options->help);
    // The version is spelled out, so this line has to change together with the program's version.
    QCOMPARE(Cli::versionText(), QStringLiteral("txsetup-cli 4.8.4"));
    // Checks just the beginning of the exit code list, which leaves the rest of the usage text
    // free to change.
    QVERIFY(Cli::usageText().contains(QLatin1String("Exit codes: 0 done, 1 the instrument")));
}

// Covers the two ways to answer without a user: a prompter made with false declines and remembers
// it, one made with true agrees.
void TestCliOptions::promptsAnswerWithoutWaiting()
{
    QStringList told;
    CliPrompts refusing([&](const QString &t) { told << t; }, false);
    refusing.setFile(QStringLiteral("x.txt"));
    // The text is tidied for a terminal: the blanks before the line ends go and CR LF becomes a
    // single line feed, so "Go on? \r\nReally? " is told as two clean lines.
    QCOMPARE(refusing.message({QStringLiteral("Go on? \r\nReally? "), Prompts::Buttons::OkCancel,
                               Prompts::Icon::None, QString()}),
             Prompts::Answer::Cancel);
    // The flag lets the caller tell that a question was declined, which the answer alone does not
    // keep.
    QVERIFY(refusing.refusedQuestion());
    QCOMPARE(told.front(), QStringLiteral("Go on?\nReally?"));
    // The file named on the command line answers the file question, while a request for typed text
    // has no answer and returns nothing.
    QCOMPARE(refusing.openFile({}), std::optional<QString>(QStringLiteral("x.txt")));
    QCOMPARE(refusing.input(QString(), QString(), QString()), std::nullopt);

    // Made without a function to tell the text to; the questions still have to be answered.
    CliPrompts agreeing({}, true);
    QCOMPARE(agreeing.message({QStringLiteral("Go on?"), Prompts::Buttons::OkCancel,
                               Prompts::Icon::None, QString()}),
             Prompts::Answer::Ok);
    // The agreeing answer follows the buttons offered: Ok for the first question, Yes for this
    // one.
    QCOMPARE(agreeing.message({QStringLiteral("Sure?"), Prompts::Buttons::YesNo,
                               Prompts::Icon::None, QString()}),
             Prompts::Answer::Yes);
    QVERIFY(!agreeing.refusedQuestion());
    QCOMPARE(agreeing.saveFile({}), std::nullopt); // no FILE: nothing to write
}

void TestCliOptions::portDevicePath_data()
{
    QTest::addColumn<QString>("given");
    QTest::addColumn<QString>("device"); // {cwd}: the working folder
    QTest::newRow("relative path") << "./tx1"
                                   << "{cwd}/tx1";
    // The path is made absolute and the "links/.." step is folded away, so the two spellings of
    // one file give the same device.
    QTest::newRow("relative path into a folder") << "links/../links/tx1"
                                                 << "{cwd}/links/tx1";
    QTest::newRow("absolute path") << "/dev/ttyUSB0"
                                   << "/dev/ttyUSB0";
    // A bare name is the serial port's own: /dev/ttyUSB0, COM3.
    QTest::newRow("bare device name") << "ttyUSB0"
                                      << "ttyUSB0";
    QTest::newRow("COM port") << "COM3"
                              << "COM3";
}

void TestCliOptions::portDevicePath()
{
    QFETCH(QString, given);
    QFETCH(QString, device);
    // The placeholder is replaced when the test runs, because the working folder is not known when
    // the rows are written. Rows without it pass through unchanged.
    QCOMPARE(Cli::portDevicePath(given),
             device.replace(QLatin1String("{cwd}"), QDir::currentPath()));
}

// Neither the parser nor these prompts need a window, so a core application without a display is
// enough.
QTEST_GUILESS_MAIN(TestCliOptions)
#include "tst_clioptions.moc"
