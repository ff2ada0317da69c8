// txsetup-cli's calibrate-output and hp-config as a bench runs them: the real
// program over real pseudo-terminals against txsim and its multimeter, in
// real time; and for each case of one table the main window doing the same
// against the in-process simulated instrument on the virtual clock. Both
// instruments must have heard the same command lines.
//
// The runs of txsetup-cli take a pass of the calibration each (about 12 s
// of its own waits), so all of them start together at the beginning and
// each case then waits for its own to end.
#include "formrig.h"
#include "messages.h"

#include "calibration/frmhpset.h"
#include "calibration/hpconfig.h"
#include "cli/clioptions.h"
#include "platform/qtclock.h"
#include "sim/simmeter.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

QtClock &realClock()
{
    static QtClock clock;
    return clock;
}

// Generous: a loaded machine runs the passes' waits late.
constexpr Clock::Micros kRunLimit = Clock::ms(240000);

// One case: how txsim is started (its instrument and faults), the command
// of txsetup-cli after its ports, and how the run ends.
struct Case
{
    const char *name;
    QStringList txsim;
    QStringList command;
    int exitCode;
};

const QList<Case> &cases()
{
    static const QList<Case> table{
        {"output, square root off",
         {"--param", "42=6"},
         {"calibrate-output", "--square-root", "off"},
         0},
        {"output, square root as the instrument has it",
         {"--param", "42=6"},
         {"calibrate-output"},
         0},
        {"output never reaches full scale",
         {"--output-limit", "19.5"},
         {"calibrate-output", "--max-passes", "1"},
         4},
        {"output, instrument lost in the pass", {"--stop-after", "14"}, {"calibrate-output"}, 1},
        {"high pressure, 6 bar",
         {"--issue", "E740B03", "--unconfigured"},
         {"hp-config", "--range", "6", "--unit-id", "00001234"},
         0},
        {"high pressure, 9.999 bar",
         {"--issue", "E740B03", "--unconfigured"},
         {"hp-config", "--range", "9.999", "--unit-id", "12345678"},
         0},
        {"high pressure, lost at the unit ID",
         {"--issue", "E740B03", "--unconfigured", "--stop-after", "39"},
         {"hp-config", "--range", "2", "--unit-id", "00001234"},
         1},
    };
    return table;
}

// txsim with its meter on two pseudo-terminals, reached through links in a
// temporary folder; --verbose logs each command line it hears.
struct Txsim
{
    QTemporaryDir dir;
    QString link = dir.filePath(QStringLiteral("tx"));
    QString meterLink = dir.filePath(QStringLiteral("meter"));
    QProcess process;
    QByteArray out;
    QByteArray heard;

    explicit Txsim(QStringList arguments)
    {
        arguments << QStringLiteral("--link") << link << QStringLiteral("--meter-link") << meterLink
                  << QStringLiteral("--baud") << QStringLiteral("19200")
                  << QStringLiteral("--verbose");
        QObject::connect(&process, &QProcess::readyReadStandardOutput, &process,
                         [this] { out += process.readAllStandardOutput(); });
        QObject::connect(&process, &QProcess::readyReadStandardError, &process,
                         [this] { heard += process.readAllStandardError(); });
        process.start(QStringLiteral(TXSIM_PATH), arguments);
    }
    ~Txsim()
    {
        process.kill();
        process.waitForFinished(5000);
    }
    // Both device paths printed: both pseudo-terminals serve.
    bool waitUp()
    {
        return realClock().waitFor(
                   [this] {
                       return out.count('\n') >= 2 || process.state() == QProcess::NotRunning;
                   },
                   Clock::ms(20000)) &&
               out.count('\n') >= 2;
    }
    QStringList commandsHeard() const
    {
        QStringList lines;
        for (const QByteArray &line : heard.split('\n'))
            if (!line.isEmpty() && line.at(0) >= '0' && line.at(0) <= '9')
                lines << QString::fromLatin1(line.mid(line.indexOf(' ') + 1));
        return lines;
    }
};

// One case's run of txsetup-cli against its own txsim, with the line
// traffic in its JSON result (a retry on a loaded machine shows there).
struct CliRun
{
    Txsim sim;
    QProcess process;
    QTemporaryDir home;
    bool started = false;

    explicit CliRun(const Case &c) : sim(c.txsim)
    {
        if (!sim.waitUp())
            return;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TXSETUP_HISTORY"), home.filePath(QStringLiteral("h.sqlite")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), home.path()); // kept output settings
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path());
        process.setProcessEnvironment(env);
        QStringList arguments{"--json", "--port", sim.link};
        if (c.command.first() == QLatin1String("calibrate-output"))
            arguments << QStringLiteral("--meter-port") << sim.meterLink;
        process.start(QStringLiteral(TXSETUP_CLI_PATH),
                      arguments + QStringList{"monitor"} + c.command);
        started = true;
    }
    bool finish()
    {
        return started &&
               realClock().waitFor([this] { return process.state() == QProcess::NotRunning; },
                                   kRunLimit);
    }
};

// What went to an instrument: the lines it heard, and the lines the program
// wrote (the same, but for the tries a silent instrument did not hear).
struct Wire
{
    QStringList heard;
    QStringList sent;
};

// The command lines written to a line, collected at the serial-line seam.
struct SentLines
{
    QObject context;
    QByteArray pending;
    QStringList lines;

    explicit SentLines(SerialLine &line)
    {
        QObject::connect(&line, &SerialLine::traffic, &context,
                         [this](SerialLine::Traffic way, const QByteArray &data) {
                             if (way != SerialLine::Traffic::Written)
                                 return;
                             pending += data;
                             qsizetype cr;
                             while ((cr = pending.indexOf('\r')) >= 0) {
                                 lines << QString::fromLatin1(pending.left(cr));
                                 pending.remove(0, cr + 1);
                             }
                         });
    }
};

// A retry repeats its command line; the lines are then compared with each
// run of one line taken as one.
QStringList withoutRepeats(const QStringList &lines)
{
    QStringList out;
    for (const QString &l : lines)
        if (out.isEmpty() || out.last() != l)
            out << l;
    return out;
}

// The case's instrument in the window's simulator as txsim makes it.
// Returns the --stop-after count (-1: none), applied when the gestures
// begin.
int setUpInstrument(SimInstrument &tx, const QStringList &arguments)
{
    QString issue = QStringLiteral("E740A03");
    bool unconfigured = false;
    int stopAfter = -1;
    QList<std::pair<int, int>> params;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &a = arguments.at(i);
        if (a == QLatin1String("--unconfigured"))
            unconfigured = true;
        else if (a == QLatin1String("--issue"))
            issue = arguments.at(++i);
        else if (a == QLatin1String("--stop-after"))
            stopAfter = arguments.at(++i).toInt();
        else if (a == QLatin1String("--output-limit"))
            tx.setOutputLimit(arguments.at(++i).toDouble());
        else if (a == QLatin1String("--param"))
            params << std::pair{arguments.at(i + 1).section('=', 0, 0).toInt(),
                                arguments.at(i + 1).section('=', 1).toInt()},
                ++i;
        else
            qFatal("the window's simulator does not know %s", qPrintable(a));
    }
    tx.loadVariant(issue, unconfigured ? SimInstrument::Setup::Unconfigured
                                       : SimInstrument::Setup::Configured);
    for (const auto &[n, v] : params)
        tx.setParam(n, v);
    if (!params.isEmpty())
        tx.storeChecksums();
    return stopAfter;
}

// The window's gestures for calibrate-output: the supply "2  Wire", the
// square-root option the command line names (else the one the instrument
// has), "Auto Set DAC Output"; the user aborts where txsetup-cli ends on
// its own: when it gives up after its last pass, or when the instrument is
// lost.
Wire windowCalibratesTheOutput(const Case &c, const Cli::Options &o)
{
    QTemporaryDir keep;
    FormRig f(FormRigOptions::calibration());
    SimMeter meter(f.rig.clock);
    f.rig.MSComm2.setDevice(&meter);
    meter.setSource([&] { return f.rig.instrument.analogueOutput(); });
    auto *page = qobject_cast<FinalSettingsPage *>(f.tabs()->widget(5));
    page->backupStore().setFolder(keep.path());
    const int stopAfter = setUpInstrument(f.rig.instrument, c.txsim);
    if (!f.clickTab(5))
        qFatal("Final Settings cannot be opened");
    f.rig.instrument.clearReceived();
    f.rig.instrument.stopAfter(stopAfter);
    SentLines sent(f.rig.MSComm1);

    bool aborted = false;
    const auto abort = [&] {
        if (!aborted && page->AbortDacSetup->isVisible()) {
            aborted = true;
            page->AbortDacSetup->click();
        }
    };
    if (c.exitCode == Cli::NotConverged) {
        auto releases = std::make_shared<int>(0);
        QObject::connect(&f.rig.instrument, &SimInstrument::lineReceived, page,
                         [&, releases](const QString &line) {
                             if (line == QLatin1String("!T0") &&
                                 ++*releases == o.calibrationCommand.maxPasses)
                                 abort();
                         });
    }
    if (c.exitCode == Cli::InstrumentFailed)
        f.rig.prompts.onMessage([&](const Prompts::Message &m) {
            if (m.text == kLost)
                abort();
        });

    FormRig::choose(page->SupplyType, page->SupplyType->itemText(0));
    const bool squareRoot =
        o.calibrationCommand.squareRoot.value_or((f.rig.instrument.param(42) & 3) == 2);
    (squareRoot ? page->SqRootOption : page->SqRootOptionX)->click();
    if (!page->SetDacButton->isEnabled())
        qFatal("Auto Set DAC Output is not offered");
    page->SetDacButton->click();
    const Wire wire{f.rig.wire(), sent.lines};
    f.rig.MSComm2.setDevice(nullptr);
    return wire;
}

frmHPSet *hpWindow()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *set = qobject_cast<frmHPSet *>(w))
            return set;
    return nullptr;
}

// The window's gestures for hp-config: "Read from Tx", the "Final Settings"
// tab, "Config.H.P.Ranging", the range and the unit ID, OK.
Wire windowConfiguresHighPressure(const Case &c, const Cli::Options &o)
{
    int stopAfter = -1;
    FormRigOptions options = FormRigOptions::calibration();
    options.beforeLoad = [&](TestRig &r) {
        stopAfter = setUpInstrument(r.instrument, c.txsim);
        // At 2400 baud a unit must echo the long table commands as it hears
        // them (txsim paces its line at 19200 baud).
        r.instrument.setEchoAsHeard(true);
    };
    FormRig f(options);
    auto *page = qobject_cast<FinalSettingsPage *>(f.tabs()->widget(5));
    f.rig.instrument.clearReceived();
    f.rig.instrument.stopAfter(stopAfter);
    SentLines sent(f.rig.MSComm1);
    findControl<QPushButton>(&f.window(), "UpFromTxr")->click();
    if (!f.clickTab(5) || page->btnLinCorrect->text() != HighPressure::ConfigCaption)
        qFatal("the window offers no high-pressure configuration");
    f.at(f.rig.clock.now() + Clock::ms(1000), [&] {
        frmHPSet *w = hpWindow();
        QRadioButton *b = w->HPOption.at(static_cast<size_t>(*o.calibrationCommand.range));
        QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(6, b->height() / 2));
        QTest::keyClicks(w->txtUIDentry, *o.calibrationCommand.unitId);
        QTest::mouseClick(w->cmdOK, Qt::LeftButton);
    });
    QTest::mouseClick(page->btnLinCorrect, Qt::LeftButton);
    return Wire{f.rig.wire(), sent.lines};
}

} // namespace

class TestCalibrationCliPty : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void windowAndCliSendTheSame_data();
    void windowAndCliSendTheSame();

private:
    std::vector<std::unique_ptr<CliRun>> m_runs;
};

void TestCalibrationCliPty::initTestCase()
{
    for (const Case &c : cases())
        m_runs.push_back(std::make_unique<CliRun>(c));
}

void TestCalibrationCliPty::windowAndCliSendTheSame_data()
{
    QTest::addColumn<int>("index");
    for (int i = 0; i < cases().size(); ++i)
        QTest::newRow(cases().at(i).name) << i;
}

void TestCalibrationCliPty::windowAndCliSendTheSame()
{
    QFETCH(int, index);
    const Case &c = cases().at(index);
    CliRun &run = *m_runs.at(static_cast<size_t>(index));
    QVERIFY2(run.started, "txsim did not serve its two pseudo-terminals");
    QVERIFY2(run.finish(), "txsetup-cli did not end");
    const QString err = QString::fromUtf8(run.process.readAllStandardError());
    QCOMPARE(run.process.exitStatus(), QProcess::NormalExit);
    QVERIFY2(run.process.exitCode() == c.exitCode, qPrintable(err));
    const QJsonObject result =
        QJsonDocument::fromJson(run.process.readAllStandardOutput()).object();
    QCOMPARE(result.value(QLatin1String("exitCode")).toInt(), c.exitCode);
    bool retried = false;
    QStringList cliSent; // the instrument's commands as txsetup-cli wrote them
    for (const QJsonValue &v : result.value(QLatin1String("traffic")).toArray()) {
        const QString direction = v.toObject().value(QLatin1String("direction")).toString();
        const QString text = v.toObject().value(QLatin1String("text")).toString();
        retried = retried || direction == QLatin1String("retry");
        if (direction == QLatin1String("sent") && text.startsWith(QLatin1Char('!')))
            cliSent << text.chopped(1); // without its CR
    }
    if (c.exitCode == Cli::InstrumentFailed)
        QVERIFY2(err.contains(kLost), qPrintable(err));
    if (c.command.first() == QLatin1String("calibrate-output") && c.exitCode != 1)
        QVERIFY2(err.contains(QLatin1String("pass 1: LO ")), qPrintable(err));

    // txsim logs each line before it echoes it: its log is complete once it
    // holds a line for every echo the run read.
    qsizetype echoes = 0;
    for (const QJsonValue &v : result.value(QLatin1String("traffic")).toArray())
        echoes +=
            v.toObject().value(QLatin1String("direction")).toString() == QLatin1String("echo");
    QStringList cli;
    QVERIFY(realClock().waitFor(
        [&] {
            cli = run.sim.commandsHeard();
            return cli.size() >= echoes;
        },
        Clock::ms(20000)));

    const Cli::Parsed parsed = Cli::parse(c.command);
    QVERIFY2(parsed.options, qPrintable(parsed.error));
    const Wire window = c.command.first() == QLatin1String("hp-config")
                            ? windowConfiguresHighPressure(c, *parsed.options)
                            : windowCalibratesTheOutput(c, *parsed.options);
    QVERIFY(!window.heard.isEmpty());
    if (!retried || cli == window.heard) {
        QCOMPARE(cli, window.heard);
        return;
    }
    // A try that failed on a loaded machine (the real line's 500 ms limit)
    // is sent again, and may have left a line heard twice or cut up in
    // txsim's log: what txsetup-cli wrote is compared instead, each run of
    // one line taken as one.
    QCOMPARE(withoutRepeats(cliSent), withoutRepeats(window.sent));
}

QTEST_MAIN(TestCalibrationCliPty)
#include "tst_calibration_cli_pty.moc"
