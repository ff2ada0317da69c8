// txsetup-cli as a bench script runs it: the real program over real
// pseudo-terminals against txsim, in real time (txsim paces at 19200 baud
// to keep the runs short). The data file it saves is compared byte for byte
// with the main window's save of the same instrument.
//
// The runs hold on a loaded machine: every wait ends on its condition, with
// a deadline far beyond what an idle machine needs, and what txsim heard is
// read only after a control line's answer has come back behind it.
#include "formrig.h"
#include "messages.h"

#include "files/setupreport.h"
#include "history/historystore.h"
#include "platform/qtclock.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

namespace {

// How long a wait may take on a loaded machine before the test gives up.
constexpr Clock::Micros kPatience = Clock::ms(90000);

QtClock &realClock()
{
    static QtClock clock;
    return clock;
}

bool waitForProcess(QProcess &p, Clock::Micros within)
{
    return realClock().waitFor([&] { return p.state() == QProcess::NotRunning; }, within);
}

// txsim on a pseudo-terminal, reached through a link in a temporary folder.
// Its standard output and error come in one stream: the device path, then
// (--verbose) each command line it heard, as "<seconds> <line>", and the
// answers to control lines, each after everything it heard before.
struct Txsim
{
    QTemporaryDir dir;
    QString link = dir.filePath(QStringLiteral("tx"));
    QProcess process;
    QByteArray output;

    explicit Txsim(QStringList arguments = {})
    {
        arguments << QStringLiteral("--link") << link << QStringLiteral("--baud")
                  << QStringLiteral("19200") << QStringLiteral("--verbose");
        process.setProcessChannelMode(QProcess::MergedChannels);
        QObject::connect(&process, &QProcess::readyReadStandardOutput, &process,
                         [this] { output += process.readAllStandardOutput(); });
        process.start(QStringLiteral(TXSIM_PATH), arguments);
        realClock().waitFor(
            [&] { return output.contains('\n') || process.state() == QProcess::NotRunning; },
            kPatience);
    }
    ~Txsim()
    {
        process.kill();
        waitForProcess(process, kPatience);
    }
    bool up() const { return output.contains('\n') && process.state() == QProcess::Running; }
    // Waits until everything txsim heard so far has reached output: the
    // answer to a control line comes behind it.
    bool sync()
    {
        const qsizetype before = output.count("lateness ");
        process.write("lateness\n");
        return realClock().waitFor([&] { return output.count("lateness ") > before; }, kPatience);
    }
    // The command lines heard so far (sync() first for all of them).
    QStringList commandsHeard() const
    {
        QStringList out;
        for (const QByteArray &line : output.split('\n'))
            if (line.size() > 0 && line.at(0) >= '0' && line.at(0) <= '9')
                out << QString::fromLatin1(line.mid(line.indexOf(' ') + 1));
        return out;
    }
    // Waits until txsim has heard a command line that starts so.
    bool hears(const QString &start)
    {
        return realClock().waitFor(
            [&] {
                const QStringList heard = commandsHeard();
                return std::any_of(heard.begin(), heard.end(),
                                   [&](const QString &l) { return l.startsWith(start); });
            },
            kPatience);
    }
};

// What a run of txsetup-cli ended with.
struct Result
{
    int exitCode = -1;
    QString out;
    QString err;
};

// One run of txsetup-cli.
struct Run : Result
{
    QProcess process;

    void start(const QStringList &arguments, const QString &workingFolder = QString())
    {
        if (!workingFolder.isEmpty())
            process.setWorkingDirectory(workingFolder);
        process.start(QStringLiteral(TXSETUP_CLI_PATH), arguments);
    }
    bool finish(Clock::Micros within = kPatience)
    {
        if (!waitForProcess(process, within))
            return false;
        exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        out = QString::fromUtf8(process.readAllStandardOutput());
        err = QString::fromUtf8(process.readAllStandardError());
        return true;
    }
    static Result done(const QStringList &arguments)
    {
        Run r;
        r.start(arguments);
        r.finish();
        return r;
    }
};

QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The change-log entries of a history database, oldest first.
QList<ChangeEntry> historyEntries(const QString &path)
{
    HistoryStore store(path);
    if (!QFile::exists(path) || !store.open())
        return {};
    QList<ChangeEntry> entries = store.entries();
    std::reverse(entries.begin(), entries.end());
    return entries;
}

} // namespace

class TestCliPty : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void identify();
    void saveThenLoad();
    void compare();
    void report();
    void silentInstrument();
    void corruptFile();
    void usageErrors_data();
    void usageErrors();
    void twoBenchesAtOnce();
    void killedDuringALoad();
    void userWithoutUserVariable();
    void stopDuringLoad_data();
    void stopDuringLoad();
    void smallFaults_data();
    void smallFaults();

private:
    // The history database the runs record to (never the user's own).
    QString useHistory(const QString &name);
    QTemporaryDir m_history;
};

void TestCliPty::initTestCase()
{
    QVERIFY(m_history.isValid());
    useHistory(QStringLiteral("history.sqlite"));
}

QString TestCliPty::useHistory(const QString &name)
{
    const QString path = m_history.filePath(name);
    qputenv("TXSETUP_HISTORY", path.toUtf8()); // the programs started from now on
    return path;
}

void TestCliPty::identify()
{
    Txsim sim;
    QVERIFY(sim.up());
    const QString history = useHistory(QStringLiteral("identify.sqlite"));
    const Result text = Run::done({QStringLiteral("--port"), sim.link, QStringLiteral("identify")});
    QCOMPARE(text.exitCode, 0);
    QVERIFY2(text.out.contains(QLatin1String("Firmware issue:    E740A03\n")),
             qPrintable(text.out));
    QVERIFY(text.out.contains(QLatin1String("Unit ID:           00012345\n")));
    QVERIFY(text.err.isEmpty());

    // JSON, and the port given as a number mapped through TXSETUP_PORTn.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TXSETUP_PORT4"), sim.link);
    Run json;
    json.process.setProcessEnvironment(env);
    json.start({QStringLiteral("--json"), QStringLiteral("--port"), QStringLiteral("4"),
                QStringLiteral("monitor"), QStringLiteral("identify")});
    QVERIFY(json.finish());
    QCOMPARE(json.exitCode, 0);
    const QJsonObject o = QJsonDocument::fromJson(json.out.toUtf8()).object();
    QCOMPARE(o.value(QLatin1String("ok")).toBool(), true);
    QCOMPARE(o.value(QLatin1String("model")).toString(), QStringLiteral("740"));
    QCOMPARE(o.value(QLatin1String("relaysFitted")).toBool(), true);
    // "!I" and "!U": each sent, echoed and answered (a loaded machine may
    // add a retry in between).
    QStringList sent;
    QStringList replies;
    for (const QJsonValue &v : o.value(QLatin1String("traffic")).toArray()) {
        const QString direction = v.toObject().value(QLatin1String("direction")).toString();
        const QString text = v.toObject().value(QLatin1String("text")).toString();
        if (direction == QLatin1String("sent"))
            sent << text;
        else if (direction == QLatin1String("reply"))
            replies << text;
    }
    sent.removeDuplicates();
    replies.removeDuplicates();
    QCOMPARE(sent, (QStringList{QStringLiteral("!I\u23CE"), QStringLiteral("!U\u23CE")}));
    QCOMPARE(replies,
             (QStringList{QStringLiteral("E740A03\u23CE"), QStringLiteral("00012345\u23CE")}));
    // Nothing was changed: nothing recorded.
    QVERIFY(historyEntries(history).isEmpty());
}

// The file saved by the CLI is the main window's file to the byte; loaded
// into another instrument and saved again from it, it comes back unchanged.
void TestCliPty::saveThenLoad()
{
    Txsim first({QStringLiteral("--param"), QStringLiteral("5=1234"), QStringLiteral("--param"),
                 QStringLiteral("11=900")});
    QVERIFY(first.up());
    QTemporaryDir dir;
    const QString saved = dir.filePath(QStringLiteral("first.txt"));
    const Result save =
        Run::done({QStringLiteral("--port"), first.link, QStringLiteral("save"), saved});
    QCOMPARE(save.exitCode, 0);
    QVERIFY(save.out.contains(QLatin1String("(65 lines, serial number 12345)")));
    const QByteArray cliFile = fileBytes(saved);
    QCOMPARE(cliFile.count("\r\n"), 65);

    // The main window's "Save to file" of the same instrument.
    {
        FormRig f;
        QVERIFY(f.clickTab(3));
        f.rig.instrument.setParam(5, 1234);
        f.rig.instrument.setParam(11, 900);
        f.rig.instrument.storeChecksums();
        const QString gui = dir.filePath(QStringLiteral("gui.txt"));
        f.rig.prompts.answerFiles({gui});
        QTest::mouseClick(f.window().loadSaveTab()->cmdDownLoad, Qt::LeftButton);
        QCOMPARE(fileBytes(gui), cliFile);
    }

    Txsim second;
    QVERIFY(second.up());
    const QString history = useHistory(QStringLiteral("load.sqlite"));
    const Result load =
        Run::done({QStringLiteral("--port"), second.link, QStringLiteral("load"), saved});
    QCOMPARE(load.exitCode, 0);
    // The result once, on standard output.
    QVERIFY2(load.out.endsWith(QLatin1String(": user data written and stored\n")),
             qPrintable(load.out));
    QVERIFY2(load.err.isEmpty(), qPrintable(load.err));
    // The load's writes are in the history as txsetup keeps it: every
    // "!SE" of the user block and the "!SU", with the port as given.
    const QList<ChangeEntry> entries = historyEntries(history);
    QStringList commands;
    for (const ChangeEntry &e : entries) {
        commands << e.command;
        QCOMPARE(e.port, second.link);
        QCOMPARE(e.unitId, QStringLiteral("00012345"));
        QCOMPARE(e.outcome, ChangeEntry::Outcome::Ok);
    }
    QCOMPARE(commands.filter(QRegularExpression(QStringLiteral("^!SE "))).size(), 17);
    QCOMPARE(commands.last(), QStringLiteral("!SU"));
    QVERIFY(commands.contains(QStringLiteral("!SE 5 01234")));
    const Result again = Run::done({QStringLiteral("--port"), second.link, QStringLiteral("save"),
                                    dir.filePath(QStringLiteral("second.txt"))});
    QCOMPARE(again.exitCode, 0);
    QCOMPARE(fileBytes(dir.filePath(QStringLiteral("second.txt"))), cliFile);
}

// "compare": the saved file against its own instrument and against another
// one; nothing is written to either.
void TestCliPty::compare()
{
    Txsim first({QStringLiteral("--param"), QStringLiteral("5=1234"), QStringLiteral("--param"),
                 QStringLiteral("11=900")});
    Txsim second;
    QVERIFY(first.up() && second.up());
    QTemporaryDir dir;
    const QString saved = dir.filePath(QStringLiteral("first.txt"));
    QCOMPARE(
        Run::done({QStringLiteral("--port"), first.link, QStringLiteral("save"), saved}).exitCode,
        0);

    const Result same =
        Run::done({QStringLiteral("--port"), first.link, QStringLiteral("compare"), saved});
    QCOMPARE(same.exitCode, 0);
    QCOMPARE(same.out, QStringLiteral("The instrument matches the file.\n"));

    const Result other = Run::done({QStringLiteral("--json"), QStringLiteral("--port"), second.link,
                                    QStringLiteral("compare"), saved});
    QCOMPARE(other.exitCode, 0);
    const QJsonObject o = QJsonDocument::fromJson(other.out.toUtf8()).object();
    QCOMPARE(o.value(QLatin1String("matches")).toBool(), false);
    QCOMPARE(o.value(QLatin1String("highestCompared")).toInt(), 63);
    QStringList rows;
    for (const QJsonValue &v : o.value(QLatin1String("differences")).toArray()) {
        const QJsonObject d = v.toObject();
        rows << QStringLiteral("%1 %2 %3")
                    .arg(d.value(QLatin1String("parameter")).toInt())
                    .arg(d.value(QLatin1String("instrument")).toString(),
                         d.value(QLatin1String("file")).toString());
    }
    QVERIFY2(rows.contains(QStringLiteral("5 5000 1234")), qPrintable(rows.join(',')));
    QVERIFY2(rows.contains(QStringLiteral("11 4000 900")), qPrintable(rows.join(',')));

    for (Txsim *sim : {&first, &second}) {
        QVERIFY(sim->sync());
        QVERIFY(sim->commandsHeard().contains(QStringLiteral("!VE 63")));
        for (const QString &line : sim->commandsHeard())
            QVERIFY2(!line.startsWith(QLatin1String("!S")), qPrintable(line));
    }
}

// "report": the main window's "Write Settings" of the same instrument, to
// the byte (both of today).
void TestCliPty::report()
{
    Txsim sim({QStringLiteral("--param"), QStringLiteral("5=1234"), QStringLiteral("--param"),
               QStringLiteral("11=900"), QStringLiteral("--param"), QStringLiteral("30=9950")});
    QVERIFY(sim.up());
    QTemporaryDir dir;
    const QString cliFile = dir.filePath(QStringLiteral("cli.txt"));
    const QDate today = QDate::currentDate();
    Run cli;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("en_GB.UTF-8"));
    env.insert(QStringLiteral("LANG"), QStringLiteral("en_GB.UTF-8"));
    cli.process.setProcessEnvironment(env);
    cli.start({QStringLiteral("--port"), sim.link, QStringLiteral("report"), cliFile});
    QVERIFY(cli.finish());
    QCOMPARE(cli.exitCode, 0);
    QVERIFY2(cli.out.startsWith(QLatin1String("wrote the setup report ")), qPrintable(cli.out));

    QByteArray gui;
    {
        const QLocale saved;
        QLocale::setDefault(QLocale(QStringLiteral("en_GB")));
        FormRig f;
        f.rig.instrument.setParam(5, 1234);
        f.rig.instrument.setParam(11, 900);
        f.rig.instrument.setParam(30, 9950);
        QVERIFY(f.clickTab(3));
        const QString guiFile = dir.filePath(QStringLiteral("gui.txt"));
        f.rig.prompts.answerFiles({guiFile});
        QTest::mouseClick(f.window().loadSaveTab()->btnSaveSettings, Qt::LeftButton);
        gui = fileBytes(guiFile);
        QLocale::setDefault(saved);
    }
    if (QDate::currentDate() != today)
        QSKIP("the date changed between the two reports");
    const QByteArray bytes = fileBytes(cliFile);
    QCOMPARE(bytes, gui);
    QVERIFY(bytes.contains("Gain = 99.5\r\n"));
    QVERIFY(bytes.contains("Diff. Press. Hi = 123.4\r\n"));
}

void TestCliPty::silentInstrument()
{
    Txsim sim({QStringLiteral("--silent")});
    QVERIFY(sim.up());
    const Result r = Run::done(
        {QStringLiteral("--json"), QStringLiteral("--port"), sim.link, QStringLiteral("identify")});
    QCOMPARE(r.exitCode, 1);
    QCOMPARE(r.err.trimmed(), kLost);
    const QJsonObject o = QJsonDocument::fromJson(r.out.toUtf8()).object();
    QCOMPARE(o.value(QLatin1String("ok")).toBool(), false);
    QCOMPARE(o.value(QLatin1String("error")).toString(), kLost);

    // A port that cannot be opened is the same kind of failure.
    const Result missing =
        Run::done({QStringLiteral("--port"), sim.dir.filePath(QStringLiteral("nothing")),
                   QStringLiteral("identify")});
    QCOMPARE(missing.exitCode, 1);
    QVERIFY(missing.err.startsWith(QLatin1String("txsetup-cli: cannot open ")));
}

// A corrupt file writes nothing into the instrument, and a save that
// cannot be written leaves no file.
void TestCliPty::corruptFile()
{
    Txsim sim;
    QVERIFY(sim.up());
    QTemporaryDir dir;
    const QString bad = dir.filePath(QStringLiteral("bad.txt"));
    {
        QFile f(bad);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(" 00100\r\n").repeated(30)); // between the two forms
    }
    const Result r = Run::done({QStringLiteral("--port"), sim.link, QStringLiteral("load"), bad,
                                QStringLiteral("--calibration")});
    QCOMPARE(r.exitCode, 3);
    QVERIFY(r.err.contains(QLatin1String("Sorry, This data file is corrupted or incompatible!")));
    QVERIFY(sim.sync());
    QVERIFY(sim.commandsHeard().contains(QStringLiteral("!U"))); // asked, as the window asks
    for (const QString &line : sim.commandsHeard())
        QVERIFY2(!line.startsWith(QLatin1String("!S")), qPrintable(line));

    const Result missing = Run::done({QStringLiteral("--port"), sim.link, QStringLiteral("load"),
                                      dir.filePath(QStringLiteral("none.txt"))});
    QCOMPARE(missing.exitCode, 3);

    const QString unwritable = dir.filePath(QStringLiteral("no/such/folder/x.txt"));
    const Result save =
        Run::done({QStringLiteral("--port"), sim.link, QStringLiteral("save"), unwritable});
    QCOMPARE(save.exitCode, 3);
    QVERIFY(save.err.contains(QLatin1String("The file could not be written: ")));
    QVERIFY(!QFile::exists(unwritable));
}

void TestCliPty::usageErrors_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("error");
    QTest::newRow("unknown command")
        << QStringList{"frobnicate"} << "txsetup-cli: unknown command frobnicate";
    QTest::newRow("missing file") << QStringList{"--simulate", "save"}
                                  << "txsetup-cli: save needs one FILE";
    QTest::newRow("report without a file")
        << QStringList{"--simulate", "report"} << "txsetup-cli: report needs one FILE";
    QTest::newRow("compare with two files")
        << QStringList{"--simulate", "compare", "a", "b"} << "txsetup-cli: compare needs one FILE";
}

void TestCliPty::usageErrors()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, error);
    const Result r = Run::done(arguments);
    QCOMPARE(r.exitCode, 2);
    QCOMPARE(r.err.section(QLatin1Char('\n'), 0, 0), error);
    QVERIFY(r.out.isEmpty());

    const Result help = Run::done({QStringLiteral("--help")});
    QCOMPARE(help.exitCode, 0);
    QVERIFY(help.out.startsWith(QLatin1String("Usage: txsetup-cli")));
    const Result version = Run::done({QStringLiteral("--version")});
    QCOMPARE(version.out, QStringLiteral("txsetup-cli 4.8.4\n"));
}

// Two benches, two instruments, two processes at the same time.
void TestCliPty::twoBenchesAtOnce()
{
    Txsim a({QStringLiteral("--issue"), QStringLiteral("E740A03")});
    Txsim b({QStringLiteral("--issue"), QStringLiteral("E741S01")});
    QVERIFY(a.up() && b.up());
    Run ra;
    Run rb;
    ra.start({QStringLiteral("--port"), a.link, QStringLiteral("read")});
    rb.start({QStringLiteral("--port"), b.link, QStringLiteral("read")});
    QVERIFY(ra.finish());
    QVERIFY(rb.finish());
    QCOMPARE(ra.exitCode, 0);
    QCOMPARE(rb.exitCode, 0);
    QVERIFY2(ra.out.startsWith(QLatin1String("Firmware = E740A03\n")), qPrintable(ra.out));
    QVERIFY2(rb.out.startsWith(QLatin1String("Firmware = E741S01\n")), qPrintable(rb.out));
    QVERIFY(ra.out.contains(QLatin1String("Relay1 On = ")));
    QVERIFY(rb.out.contains(QLatin1String("(not offered)")));
    // Each instrument heard its own process (the firmware above tells
    // whose answers each one read).
    QVERIFY(a.sync() && b.sync());
    QVERIFY(a.commandsHeard().contains(QStringLiteral("!I")));
    QVERIFY(b.commandsHeard().contains(QStringLiteral("!I")));

    // Both record into the one history database at once.
    const QString history = useHistory(QStringLiteral("benches.sqlite"));
    Run za;
    Run zb;
    za.start({QStringLiteral("--port"), a.link, QStringLiteral("zero")});
    zb.start({QStringLiteral("--port"), b.link, QStringLiteral("zero")});
    QVERIFY(za.finish());
    QVERIFY(zb.finish());
    QCOMPARE(za.exitCode, 0);
    QCOMPARE(zb.exitCode, 0);
    QVERIFY2(za.err.isEmpty() && zb.err.isEmpty(), qPrintable(za.err + zb.err));
    QStringList ports;
    for (const ChangeEntry &e : historyEntries(history)) {
        QCOMPARE(e.command, QStringLiteral("!Z"));
        ports << e.port;
    }
    ports.sort();
    QStringList expected{a.link, b.link};
    expected.sort();
    QCOMPARE(ports, expected);
}

// A load killed (kill -9) during its calibration pass: the command on the
// wire is in the history as "interrupted" and the open calibration record
// as "interrupted", written by the next run.
void TestCliPty::killedDuringALoad()
{
    Txsim sim;
    QVERIFY(sim.up());
    QTemporaryDir dir;
    const QString saved = dir.filePath(QStringLiteral("unit.txt"));
    QCOMPARE(
        Run::done({QStringLiteral("--port"), sim.link, QStringLiteral("save"), saved}).exitCode, 0);
    const QString history = useHistory(QStringLiteral("killed.sqlite"));
    Run load;
    load.start({QStringLiteral("--port"), sim.link, QStringLiteral("load"), saved,
                QStringLiteral("--calibration")});
    // Killed once the third calibration write has reached the instrument.
    QVERIFY(realClock().waitFor(
        [&] {
            return !sim.commandsHeard()
                        .filter(QRegularExpression(QStringLiteral("^!SE 28 ")))
                        .isEmpty() ||
                   load.process.state() == QProcess::NotRunning;
        },
        Clock::ms(30000)));
    load.process.kill();
    QVERIFY(load.finish());
    QCOMPARE(load.exitCode, -1); // killed, not ended
    QVERIFY(historyEntries(history).isEmpty() ||
            historyEntries(history).last().outcome != ChangeEntry::Outcome::Interrupted);

    // The next run, whatever its command, writes what the killed one left.
    QCOMPARE(Run::done({QStringLiteral("--port"), sim.link, QStringLiteral("identify")}).exitCode,
             0);
    const QList<ChangeEntry> entries = historyEntries(history);
    QVERIFY(entries.size() > 18);
    QCOMPARE(entries.last().outcome, ChangeEntry::Outcome::Interrupted);
    QVERIFY2(entries.last().command.startsWith(QLatin1String("!SE ")),
             qPrintable(entries.last().command));
    QCOMPARE(entries.at(17).command, QStringLiteral("!SU"));
    for (qsizetype i = 0; i + 1 < entries.size(); ++i)
        QCOMPARE(entries.at(i).outcome, ChangeEntry::Outcome::Ok);
    HistoryStore store(history);
    const QList<CalibrationRecord> records = store.records();
    QCOMPARE(records.size(), 1);
    QCOMPARE(records.first().outcome, QStringLiteral("interrupted"));
    QCOMPARE(records.first().unitId, QStringLiteral("00012345"));
    // Taken over: no journal is left beside the database.
    QVERIFY(QDir(m_history.path())
                .entryList({QStringLiteral("killed.sqlite.journal-*")}, QDir::Files)
                .isEmpty());
}

// Without USER and LOGNAME the entry's user is still the account.
void TestCliPty::userWithoutUserVariable()
{
    Txsim sim;
    QVERIFY(sim.up());
    const QString history = useHistory(QStringLiteral("user.sqlite"));
    QProcess id;
    id.start(QStringLiteral("id"), {QStringLiteral("-un")});
    QVERIFY(id.waitForFinished(10000));
    const QString account = QString::fromLocal8Bit(id.readAllStandardOutput()).trimmed();
    Run zero;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("USER"));
    env.remove(QStringLiteral("LOGNAME"));
    zero.process.setProcessEnvironment(env);
    zero.start({QStringLiteral("--port"), sim.link, QStringLiteral("zero")});
    QVERIFY(zero.finish());
    QCOMPARE(zero.exitCode, 0);
    const QList<ChangeEntry> entries = historyEntries(history);
    QCOMPARE(entries.size(), 1);
    QVERIFY(!account.isEmpty());
    QCOMPARE(entries.first().user, account);
}

void TestCliPty::stopDuringLoad_data()
{
    QTest::addColumn<int>("signal");
    QTest::addColumn<QString>("at"); // the command txsim hears when the signal goes
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("cutShort"); // the block cut short
    QTest::newRow("SIGINT in the user pass") << int(SIGINT) << "!SE 3 " << 130 << "user";
    QTest::newRow("SIGTERM in the calibration pass")
        << int(SIGTERM) << "!SE 27 " << 143 << "calibration";
}

// A signal while a load writes: the program ends the exchange on the wire,
// sends no store command for the block it cut short and starts no further
// pass, records every change it made and ends with the signal's code.
void TestCliPty::stopDuringLoad()
{
    QFETCH(int, signal);
    QFETCH(QString, at);
    QFETCH(int, code);
    QFETCH(QString, cutShort);
    Txsim sim;
    QVERIFY(sim.up());
    const QString history = useHistory(QStringLiteral("stop-%1.sqlite").arg(signal));
    Run load;
    load.start({QStringLiteral("--json"), QStringLiteral("--port"), sim.link,
                QStringLiteral("load"), QStringLiteral(TX_FILES_FIXTURES "/longform.txt"),
                QStringLiteral("--calibration")});
    QVERIFY2(sim.hears(at), sim.output.constData());
    QCOMPARE(::kill(static_cast<pid_t>(load.process.processId()), signal), 0);
    QVERIFY(load.finish());
    QCOMPARE(load.process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(load.exitCode, code);
    const QString name = signal == SIGINT ? QStringLiteral("SIGINT") : QStringLiteral("SIGTERM");
    QVERIFY2(load.err.startsWith(
                 QStringLiteral("txsetup-cli: %1: stopping once the exchange on the wire is over\n")
                     .arg(name)),
             qPrintable(load.err));
    const QJsonObject o = QJsonDocument::fromJson(load.out.toUtf8()).object();
    QCOMPARE(o.value(QLatin1String("interrupted")).toBool(), true);
    QCOMPARE(o.value(QLatin1String("signal")).toString(), name);
    QCOMPARE(o.value(QLatin1String("exitCode")).toInt(), code);
    const QJsonObject blocks = o.value(QLatin1String("blocks")).toObject();
    QCOMPARE(blocks.value(cutShort).toObject().value(QLatin1String("stored")).toBool(), false);

    // What txsim heard: the block cut short has no store command, and
    // nothing comes after it.
    QVERIFY(sim.sync());
    // A try repeated on a loaded machine is heard twice in a row; a load
    // sends no command twice in a row of itself.
    QStringList heard = sim.commandsHeard();
    heard.erase(std::unique(heard.begin(), heard.end()), heard.end());
    const QStringList writes = heard.filter(QRegularExpression(QStringLiteral("^!SE ")));
    QCOMPARE(heard.contains(QStringLiteral("!SU")), cutShort == QLatin1String("calibration"));
    QVERIFY(!heard.contains(QStringLiteral("!SC")));
    if (cutShort == QLatin1String("user"))
        QVERIFY(heard.filter(QStringLiteral("!SE 26 ")).isEmpty());
    QVERIFY2(heard.last().startsWith(QLatin1String("!SE ")), qPrintable(heard.join(',')));
    const int written =
        blocks.value(QLatin1String("user")).toObject().value(QLatin1String("written")).toInt() +
        blocks.value(QLatin1String("calibration"))
            .toObject()
            .value(QLatin1String("written"))
            .toInt();
    QCOMPARE(written, writes.size());

    // Each exchange that went out was ended (its echo read) and recorded.
    QStringList recorded;
    for (const ChangeEntry &e : historyEntries(history)) {
        QVERIFY2(e.outcome == ChangeEntry::Outcome::Ok, qPrintable(e.command));
        recorded << e.command;
    }
    QCOMPARE(recorded, heard.filter(QRegularExpression(QStringLiteral("^!S[EUC]"))));
    HistoryStore store(history);
    QVERIFY(store.open());
    const QList<CalibrationRecord> records = store.records();
    if (cutShort == QLatin1String("calibration")) {
        QCOMPARE(records.size(), 1);
        QCOMPARE(records.front().outcome, QStringLiteral("interrupted"));
    } else {
        QVERIFY(records.isEmpty());
    }
}

void TestCliPty::smallFaults_data()
{
    // In the texts, {dir} is a temporary folder, {link} txsim's link.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("rawName"); // a last argument of these bytes (printf's escapes)
    QTest::addColumn<QString>("existing");   // a file there before the run
    QTest::addColumn<bool>("inSimFolder");   // run in the folder of txsim's link
    QTest::addColumn<bool>("noPort"); // no --port: port 1, mapped to txsim, as txsetup last used
    QTest::addColumn<bool>("silent"); // txsim answers nothing
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("err"); // standard error holds this ("" : is empty)
    QTest::addColumn<bool>("heard");  // txsim heard commands

    const QString name248 = QString(244, QLatin1Char('a')) + QStringLiteral(".txt");
    const QString name249 = QString(245, QLatin1Char('a')) + QStringLiteral(".txt");
    QTest::newRow("missing data file")
        << QStringList{"--port", "{link}", "load", "{dir}/none.txt"} << QByteArray() << QString()
        << false << false << false << 3 << "txsetup-cli: {dir}/none.txt does not exist\n"
        << false;
    QTest::newRow("save into a missing folder")
        << QStringList{"--port", "{link}", "save", "{dir}/no/such/x.txt"} << QByteArray()
        << QString() << false << false << false << 3
        << "The file could not be written: {dir}/no/such/x.txt\n"
           "The folder {dir}/no/such does not exist.\n"
        << false;
    QTest::newRow("name not valid UTF-8")
        << QStringList{"--port", "{link}", "save"} << QByteArray("{dir}/n\\351.txt") << QString()
        << false << false << false << 2
        << "txsetup-cli: argument 4 ({dir}/n\\xe9.txt) is not valid text in the system's "
           "encoding"
        << false;
    QTest::newRow("249-character name")
        << QStringList{"--port", "{link}", "save", "{dir}/" + name249} << QByteArray()
        << "{dir}/" + name249 << false << false << false << 3 << "\nFile name too long\n"
        << false;
    QTest::newRow("248-character name, saved over the old file")
        << QStringList{"--port", "{link}", "save", "{dir}/" + name248} << QByteArray()
        << "{dir}/" + name248 << false << false << false << 0 << "" << true;
    QTest::newRow("relative --port path")
        << QStringList{"--port", "./tx", "identify"} << QByteArray() << QString() << true << false
        << false << 0 << "" << true;
    QTest::newRow("success told once, with --json")
        << QStringList{"--json", "--port", "{link}", "save", "{dir}/ok.txt"} << QByteArray()
        << QString() << false << false << false << 0 << "" << true;
    QTest::newRow("silent port txsetup last used")
        << QStringList{"identify"} << QByteArray() << QString() << false << true << true << 1
        << kLost + "\ntxsetup-cli: no answer on port 1 ({link}), the instrument port txsetup "
                   "last used (--port names another)\n"
        << false;
}

// The small faults of the command line, each from outside: what the program
// says, its exit code, and that a file problem is found before anything
// goes on the wire.
void TestCliPty::smallFaults()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, rawName);
    QFETCH(QString, existing);
    QFETCH(bool, inSimFolder);
    QFETCH(bool, noPort);
    QFETCH(bool, silent);
    QFETCH(int, code);
    QFETCH(QString, err);
    QFETCH(bool, heard);
    Txsim sim(silent ? QStringList{QStringLiteral("--silent")} : QStringList());
    QVERIFY(sim.up());
    QTemporaryDir dir;
    QTemporaryDir config; // no stored settings of txsetup
    const auto place = [&](QString text) {
        return text.replace(QLatin1String("{dir}"), dir.path())
            .replace(QLatin1String("{link}"), sim.link);
    };
    for (QString &a : arguments)
        a = place(a);
    err = place(err);
    const QString existingFile = place(existing);
    if (!existingFile.isEmpty()) {
        QFile f(existingFile);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("old\r\n");
    }

    Run run;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
    if (noPort)
        env.insert(QStringLiteral("TXSETUP_PORT1"), sim.link);
    run.process.setProcessEnvironment(env);
    if (!rawName.isEmpty()) {
        // Bytes no QString holds: made by the shell, passed on as they are.
        env.insert(QStringLiteral("RAW_NAME"), place(QString::fromLatin1(rawName)));
        run.process.setProcessEnvironment(env);
        run.process.start(
            QStringLiteral("/bin/sh"),
            QStringList{QStringLiteral("-c"),
                        QStringLiteral("exec \"$0\" \"$@\" \"$(printf \"$RAW_NAME\")\""),
                        QStringLiteral(TXSETUP_CLI_PATH)} +
                arguments);
    } else {
        run.start(arguments, inSimFolder ? sim.dir.path() : QString());
    }
    QVERIFY(run.finish());
    QVERIFY2(
        run.exitCode == code,
        qPrintable(
            QStringLiteral("exit code %1, standard error:\n%2").arg(run.exitCode).arg(run.err)));
    if (err.isEmpty())
        QVERIFY2(run.err.isEmpty(), qPrintable(run.err));
    else
        QVERIFY2(run.err.contains(err), qPrintable(run.err));
    if (arguments.contains(QStringLiteral("--json")))
        QVERIFY(QJsonDocument::fromJson(run.out.toUtf8()).isObject()); // the JSON alone
    if (!existingFile.isEmpty())
        QCOMPARE(fileBytes(existingFile).count("\r\n"), code == 0 ? 65 : 1);
    QVERIFY(sim.sync());
    QCOMPARE(!sim.commandsHeard().isEmpty(), heard);
    // No file under another name.
    QVERIFY(QDir(dir.path()).entryList(QDir::Files).filter(QChar(0xFFFD)).isEmpty());
}

QTEST_MAIN(TestCliPty)
#include "tst_cli_pty.moc"
