// txsetup-cli's "report FILE" on the virtual clock: the file is the one the
// main window's "Write Settings" writes for the same instrument, to the
// byte, and the one built straight from the first tab's widget-free model;
// no file when either read fails or the file cannot be written.
#include "formrig.h"

#include "calibration/gainlevels.h"
#include "cli/clirunner.h"
#include "files/setupreport.h"
#include "settings/settingsmodel.h"
#include "settings/settingsreader.h"
#include "settings/shownsettings.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

namespace {

using SetUp = std::function<void(SimInstrument &)>;

// A file that cannot be opened gives a marker and not an empty array, so a failed comparison shows
// that the file is missing and not merely empty.
QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    // Opened without text mode, so the CR LF line ends stay visible to the comparisons.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Sets the default locale for the life of a test.
struct LocaleScope
{
    QLocale saved;
    // Takes the default in force before changing it, so the destructor can put back exactly that
    // one.
    explicit LocaleScope(const QString &name) : saved(QLocale())
    {
        QLocale::setDefault(QLocale(name));
    }
    // A failing check returns from the test early; restoring in the destructor keeps the changed
    // locale from reaching the next row even then.
    ~LocaleScope() { QLocale::setDefault(saved); }
    LocaleScope(const LocaleScope &) = delete;
    LocaleScope &operator=(const LocaleScope &) = delete;
};

// One run of the CLI against its own simulated instrument.
struct CliRun
{
    TestRig r;
    QStringList out;
    QStringList err;
    int code = -1;

    // The whole run takes place in the constructor. Afterwards the object holds the lines, the
    // exit code and the rig, whose wire can still be read.
    CliRun(const QStringList &arguments, const SetUp &setUp, const QDate &today)
    {
        r.MSComm1.close(); // the run opens it
        // The unit ID is set before setUp, so a row can replace it, as the "unit ID not available"
        // row does with "Error".
        r.instrument.setUnitIdReply(QStringLiteral("00012345"));
        if (setUp)
            setUp(r.instrument);
        const Cli::Parsed p = Cli::parse(arguments);
        if (!p.options)
            qFatal("%s", qPrintable(p.error));
        CliRunner::Output output;
        output.out = [this](const QString &l) { out << l; };
        output.err = [this](const QString &l) { err << l; };
        CliRunner runner(r.clock, r.MSComm1, QStringLiteral("port 1"), *p.options, output);
        // The date is passed in, so the report does not depend on the day of the test and can be
        // compared with a fixed text.
        runner.setToday([today] { return today; });
        code = runner.run();
    }
    QJsonObject json() const
    {
        return QJsonDocument::fromJson(out.join(QLatin1Char('\n')).toUtf8()).object();
    }
};

// The main window's "Write Settings" of an instrument in the same state,
// just opened; the file's bytes.
QByteArray guiReport(const SetUp &setUp, const QString &file)
{
    FormRigOptions o;
    // The instrument has to be in its state before the form loads, so that the window shows the
    // same values as the other reports. The default unit ID comes first here too, for the same
    // reason as in CliRun.
    o.beforeLoad = [&](TestRig &r) {
        r.instrument.setUnitIdReply(QStringLiteral("00012345"));
        if (setUp)
            setUp(r.instrument);
    };
    FormRig f(o);
    f.form->setUpdatesEnabled(false);
    // Failures come back as text in place of the report, so the comparison in the test prints the
    // cause.
    if (!f.clickTab(3))
        return "<tab 3 cannot be chosen>";
    // The answer is queued before the click, because the file is asked for while the click is
    // being handled.
    f.rig.prompts.answerFiles({file});
    QTest::mouseClick(f.window().loadSaveTab()->btnSaveSettings, Qt::LeftButton);
    // Saving is expected to pass without a message; if one appeared, its text is returned and
    // makes the comparison fail.
    if (!f.rig.prompts.messageTexts().isEmpty())
        return f.rig.prompts.messageTexts().join(QLatin1Char('\n')).toUtf8();
    return fileBytes(file);
}

// The report built from the model alone: the first tab's read into a
// ShownSettings (no window), the "Calibration" tab's levels, the bytes.
QByteArray modelReport(const SetUp &setUp, const QDate &today)
{
    // Uses the same reader and exchange classes without a form or a runner. If the three reports
    // differ, this one shows whether the cause is in the model or in what is built on it.
    TestRig r;
    r.instrument.setUnitIdReply(QStringLiteral("00012345"));
    if (setUp)
        setUp(r.instrument);
    SettingsModel model;
    ShownSettings shown;
    SettingsReader reader(r.transport, r.ops, r.utils, model, shown, {});
    reader.open();
    reader.UpFromTxr_Click();
    GainLevels::Values levels;
    GainLevels::Exchange exchange(r.transport, r.ops, r.prompts);
    // The order matters: the levels are read only after the first tab's read has filled the model,
    // and either failure gives a marker that no report can equal.
    if (!reader.filled() || !exchange.read(levels, {}))
        return "<a read failed>";
    // The report takes the shown settings by address, so they have to live until the text has been
    // built.
    return SetupReport::reportText(SetupReport::Values{&shown, levels}, today);
}

} // namespace

// QTest can carry the function type in a data column only once it is known to the metatype system,
// and the macro has to stand outside the namespace.
Q_DECLARE_METATYPE(SetUp)

class TestCliReport : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void sameAsTheWindow_data();
    void sameAsTheWindow();
    void modelWindowAndCliAgree_data();
    void modelWindowAndCliAgree();
    void fixedDate();
    void failedReadsWriteNoReport_data();
    void failedReadsWriteNoReport();
    void fileThatCannotBeWritten();

private:
    QTemporaryDir m_history;
};

void TestCliReport::initTestCase()
{
    // fixedDate() sets no locale of its own and relies on this one for its day/month/year date.
    QLocale::setDefault(QLocale(QStringLiteral("en_GB")));
    qputenv("TXSETUP_HISTORY", m_history.filePath(QStringLiteral("history.sqlite")).toUtf8());
}

void TestCliReport::sameAsTheWindow_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<SetUp>("setUp");
    QTest::newRow("E740A03") << "en_GB" << SetUp();
    QTest::newRow("E741S01: no relays, hours")
        << "en_GB" << SetUp([](SimInstrument &s) { s.loadVariant(QStringLiteral("E741S01")); });
    QTest::newRow("E740A07: display alarms") << "en_GB" << SetUp([](SimInstrument &s) {
        s.loadVariant(QStringLiteral("E740A07"));
        s.setParam(20, 1);
        s.setParam(21, 2);
    });
    QTest::newRow("E740B03: high pressure")
        << "en_GB" << SetUp([](SimInstrument &s) { s.loadVariant(QStringLiteral("E740B03")); });
    // The gain is stored in hundredths, so 9950 is 99.5. In the German row below, 10125 is 101.25
    // and has to be written with a comma.
    QTest::newRow("scaled display, custom units, gain 99.5")
        << "en_GB" << SetUp([](SimInstrument &s) {
               s.setParam(2, 1);
               s.setParam(10, 3);
               s.setParam(6, 2);
               s.setParam(7, -500);
               s.setParam(8, 12345);
               s.setParam(30, 9950);
               s.setParam(1, 25);
           });
    QTest::newRow("unit ID not available")
        << "en_GB" << SetUp([](SimInstrument &s) { s.setUnitIdReply(QStringLiteral("Error")); });
    QTest::newRow("de_DE: decimal comma, dotted date") << "de_DE" << SetUp([](SimInstrument &s) {
        s.setParam(1, 25);
        s.setParam(30, 10125);
        s.setParam(11, 4125);
    });
}

void TestCliReport::sameAsTheWindow()
{
    QFETCH(QString, locale);
    QFETCH(SetUp, setUp);
    LocaleScope scope(locale);
    QTemporaryDir dir;
    const QString cliFile = dir.filePath(QStringLiteral("cli.txt"));
    // Read once for both the command and the check below. The window takes the current date by
    // itself, so a run across midnight would give two correct but different reports, and the test
    // is skipped.
    const QDate today = QDate::currentDate();
    CliRun run({QStringLiteral("report"), cliFile}, setUp, today);
    QCOMPARE(run.code, 0);
    QVERIFY2(run.err.isEmpty(), qPrintable(run.err.join('\n')));
    const QByteArray gui = guiReport(setUp, dir.filePath(QStringLiteral("gui.txt")));
    if (QDate::currentDate() != today)
        QSKIP("the date changed between the two reports");
    const QByteArray cli = fileBytes(cliFile);
    QCOMPARE(cli, gui);
    // The fixed number of lines also rules out that both sides are equal merely because both hold
    // the marker for a missing file.
    QCOMPARE(cli.count("\r\n"), qsizetype(SetupReport::LineCount));
    // As the window: the first tab's read, then the three levels; nothing
    // written.
    const QStringList wire = run.r.wire();
    QCOMPARE(wire.mid(wire.size() - 3), QStringList({"!VE 30", "!VE 26", "!VE 27"}));
    // Making a report must not change the instrument: no command that begins with "!S" may appear.
    for (const QString &line : wire)
        QVERIFY2(!line.startsWith(QLatin1String("!S")), qPrintable(line));
    QCOMPARE(run.out.size(), 1);
    QVERIFY2(run.out.front().startsWith(QLatin1String("wrote the setup report ")),
             qPrintable(run.out.front()));
}

void TestCliReport::modelWindowAndCliAgree_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<SetUp>("setUp");
    const auto variant = [](const char *issue) {
        // The lambda keeps only the pointer. That holds because the rows pass string literals,
        // which live as long as the program.
        return SetUp([issue](SimInstrument &s) { s.loadVariant(QLatin1String(issue)); });
    };
    QTest::newRow("E740A03: minutes, relays and delays") << "en_GB" << variant("E740A03");
    QTest::newRow("E740A07: display alarms") << "en_GB" << SetUp([](SimInstrument &s) {
        s.loadVariant(QStringLiteral("E740A07"));
        s.setParam(20, 2);
        s.setParam(21, 1);
    });
    QTest::newRow("E740B03: bar and PSI") << "en_GB" << variant("E740B03");
    QTest::newRow("E740B03 not ranged") << "en_GB" << SetUp([](SimInstrument &s) {
        s.loadVariant(QStringLiteral("E740B03"), SimInstrument::Setup::Unconfigured);
    });
    QTest::newRow("E741S01: no relays, hours") << "en_GB" << variant("E741S01");
    QTest::newRow("E741B03: relays without delays") << "en_GB" << variant("E741B03");
    QTest::newRow("scaled display in ml/min, interval off")
        << "en_GB" << SetUp([](SimInstrument &s) {
               // Sets several parameters that depend on each other in the display, including a
               // negative low end of -1999, so the scaled values are compared in all three
               // reports.
               s.setParam(2, 2);
               s.setParam(42, 2); // the square-root option
               s.setParam(10, 35);
               s.setParam(6, 3);
               s.setParam(7, -1999);
               s.setParam(8, 19999);
               s.setParam(19, 250);
           });
    QTest::newRow("de_DE: E740A07 with fractions") << "de_DE" << SetUp([](SimInstrument &s) {
        s.loadVariant(QStringLiteral("E740A07"));
        s.setParam(1, 25);
        s.setParam(30, 10125);
        s.setParam(11, 4125);
    });
}

// Each report comes from its own simulated instrument put into the same state by the same setUp,
// so none of them can influence the next.
void TestCliReport::modelWindowAndCliAgree()
{
    QFETCH(QString, locale);
    QFETCH(SetUp, setUp);
    LocaleScope scope(locale);
    QTemporaryDir dir;
    const QString cliFile = dir.filePath(QStringLiteral("cli.txt"));
    const QDate today = QDate::currentDate();
    const QByteArray model = modelReport(setUp, today);
    const QByteArray gui = guiReport(setUp, dir.filePath(QStringLiteral("gui.txt")));
    CliRun run({QStringLiteral("report"), cliFile}, setUp, today);
    if (QDate::currentDate() != today)
        QSKIP("the date changed between the reports");
    QCOMPARE(run.code, 0);
    // Checked first, because the model's text is the yardstick for the other two: a failed read
    // would give a marker without line ends.
    QCOMPARE(model.count("\r\n"), qsizetype(SetupReport::LineCount));
    QCOMPARE(gui, model);
    QCOMPARE(fileBytes(cliFile), model);
}

void TestCliReport::fixedDate()
{
    // The date given, in the fixture's British form; JSON keeps the file in
    // the user's locale.
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("r.txt"));
    CliRun run({QStringLiteral("--json"), QStringLiteral("report"), file}, SetUp(),
               QDate(2020, 12, 25));
    QCOMPARE(run.code, 0);
    // The fixture has DD/MM/YYYY where the date goes; filling it in leaves the remaining bytes to
    // be compared as they are.
    QByteArray expected = fileBytes(QStringLiteral(TX_FILES_FIXTURES "/setupreport_e740a03.txt"));
    expected.replace("DD/MM/YYYY", "25/12/2020");
    QCOMPARE(fileBytes(file), expected);
    const QJsonObject o = run.json();
    QCOMPARE(o.value(QLatin1String("ok")).toBool(), true);
    QCOMPARE(o.value(QLatin1String("lines")).toInt(), 30);
    QCOMPARE(o.value(QLatin1String("unitId")).toString(), QStringLiteral("00012345"));
    // The path is reported in the platform's own form, so the expected one is converted in the
    // same way.
    QCOMPARE(o.value(QLatin1String("file")).toString(), QDir::toNativeSeparators(file));
}

// An instrument that never answers is reported lost twice. One that falls silent after the first
// tab's read is reported once, for the levels.
void TestCliReport::failedReadsWriteNoReport_data()
{
    QTest::addColumn<int>("answered");
    QTest::addColumn<int>("lost"); // device-lost messages
    QTest::newRow("no instrument") << 0 << 2;
    // The first tab's read: its parameters, "!I" and "!U".
    QTest::newRow("lost during the calibration read") << int(ReadOrder.size()) + 2 << 1;
}

void TestCliReport::failedReadsWriteNoReport()
{
    QFETCH(int, answered);
    QFETCH(int, lost);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("r.txt"));
    CliRun run(
        {QStringLiteral("report"), file}, [answered](SimInstrument &s) { s.stopAfter(answered); },
        QDate(2020, 12, 25));
    QCOMPARE(run.code, 1);
    QCOMPARE(run.err.count(kLost), lost);
    QVERIFY(run.out.isEmpty());
    // The file must not exist even when the first read was complete, so the reads have to be
    // finished before it is created.
    QVERIFY(!QFile::exists(file));
    // "!U" is the last command of the first tab's read; it being the last on the wire shows that
    // this read was answered in full.
    if (answered > 0) // the first tab's read was whole: the levels' read failed
        QCOMPARE(run.r.wire().last(), QStringLiteral("!U"));
}

void TestCliReport::fileThatCannotBeWritten()
{
    QTemporaryDir dir;
    // The folder in the path was never created, so the file cannot be opened for writing while the
    // instrument works normally.
    const QString file = dir.filePath(QStringLiteral("missing/r.txt"));
    CliRun run({QStringLiteral("report"), file}, SetUp(), QDate(2020, 12, 25));
    // A file failure has its own exit code, 3, apart from the 1 for a lost instrument.
    QCOMPARE(run.code, 3);
    QCOMPARE(run.err.size(), 1);
    // The expected text is built with an empty reason and compared as a beginning, because the
    // system's own wording follows it.
    QVERIFY2(run.err.front().startsWith(CliPrompts::plainText(
                 DataFileTexts::fileNotWritten(QDir::toNativeSeparators(file), QString()))),
             qPrintable(run.err.front()));
    QVERIFY(!QFile::exists(file));
}

// The window's report needs real widgets, so this test runs with a full application, unlike the
// other command-line tests.
QTEST_MAIN(TestCliReport)
#include "tst_clireport.moc"
