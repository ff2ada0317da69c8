// txsetup-cli's verify, references and certificate verify on the virtual
// clock: the simulated instrument on the instrument port, a simulated KTR-9
// reading the pressure applied to it on the reference port, a simulated
// multimeter on its output; the test applies each pressure the run asks for
// ("apply <target> <unit>" on standard error) as it is asked. The options
// and exit codes as tables, what goes on the wire (reads only), the JSON
// result against its documented fields, the record and certificate number
// in the history, an adjustment that turns a failing unit into a passing
// one, the certificate and its signature check, the register's commands.
#include "testrig.h"

#include "calibration/outputservice.h"
#include "cli/cliregister.h"
#include "cli/clirunner.h"
#include "cli/cliverify.h"
#include "history/historystore.h"
#include "history/sqlitereferencestore.h"
#include "history/verificationdatabase.h"
#include "platform/memorysettingsstore.h"
#include "platform/osuser.h"
#include "sim/simmeter.h"
#include "sim/simreference.h"
#include "verification/signingkey.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <functional>

namespace {

// The morning of the runs; the register's dates are set around it.
const QDate kDay(2026, 3, 10);

// TX_VERIFICATION_FIXTURES has to be a string literal set by the build: it is joined to the file
// name at compile time, so the path does not depend on the working directory.
QString keyPath()
{
    return QStringLiteral(TX_VERIFICATION_FIXTURES "/test-laboratory-key.pem");
}

// The public half comes from the same PEM file that certificates() hands to the run for signing,
// so the key that checks always matches the key that signed. An Ed25519 public key is 32 bytes,
// which gives the 64 hexadecimal digits --public-key takes.
QString publicKeyHex()
{
    QString error;
    return QString::fromLatin1(SigningKey::load(keyPath(), &error)->publicKey().toHex());
}

// Builds a register row whose calibration date is fixed before kDay, so a test makes a reference
// valid or expired through the due date alone. The accuracy must be a text that parseAccuracy()
// accepts, as its result is dereferenced at once. An accuracy in %FS gets its meaning from
// fullScale: 0.01%FS of 1000 Pa is 0.1 Pa.
ReferenceRecord row(ReferenceRecord::Kind kind, const QString &serial, const QString &accuracy,
                    const QString &unit, double fullScale, const QDate &due)
{
    ReferenceRecord r;
    r.kind = kind;
    r.makeModel = kind == ReferenceRecord::Kind::Multimeter ? QStringLiteral("Acme DM-6")
                                                            : QStringLiteral("Acme KTR-9");
    r.serial = serial;
    r.certificate = serial + QStringLiteral("/CERT");
    r.calibratedOn = QDate(2026, 1, 31);
    r.dueOn = due;
    r.accuracy = *Tolerances::parseAccuracy(accuracy);
    r.unit = unit;
    r.fullScale = fullScale;
    return r;
}

// One bench: txsetup-cli's runner on the rig's instrument port, the meter
// port and a reference port, a history of its own with the reference PR-7
// (0.01 % of 1000 Pa) and the multimeter DM-3 (0.01 % of reading) in its
// register.
struct Bench
{
    // The order of the members matters. The meter and the reference line are built on r's clock,
    // so r comes first, and historyPath is made from home, so home precedes it. Destruction runs
    // the other way round, which takes the simulated devices away before the ports they are
    // plugged into.
    TestRig r;
    SimMeter meter{r.clock};
    SimSerialLine referenceLine{r.clock};
    SimReference reference;
    MemorySettingsStore settings;
    QTemporaryDir home;
    QString historyPath = home.filePath(QStringLiteral("history.sqlite"));
    QStringList out;
    QStringList err;
    QStringList applied; // the "apply" lines, in order
    // Holds the last exit code, and -1 until something has run.
    int code = -1;
    // Called with each "apply" line after the pressure is applied (a test
    // may break a device from here).
    std::function<void(int point)> onApply;
    // Points at the runner that lives on run()'s stack, so that a callback fired in the middle of
    // a run can reach it, as the stop test does. Outside run() it is null and must not be used.
    CliRunner *running = nullptr; // during run()

    // Sets up a bench that is ready to run. The history path travels through the environment,
    // which the whole process shares. Each Bench therefore sets it anew, and a test that wants
    // another path has to change it after construction and before run().
    Bench()
    {
        qputenv("TXSETUP_HISTORY", historyPath.toUtf8());
        r.MSComm1.close(); // the run opens it
        r.MSComm2.setDevice(&meter);
        // The meter measures whatever the simulated instrument puts out at that moment, so wrong
        // output counts in the instrument show up as wrong milliamperes in the run.
        meter.setSource([this] { return r.instrument.analogueOutput(); });
        reference.setModel(SimReference::Model::Ktr9);
        // Instrument and reference share one pressure: the single setPressure() in run() moves
        // both, and the difference between them is the instrument's own error.
        reference.followInstrument(r.instrument);
        referenceLine.setDevice(&reference);
        VerificationDatabase db(historyPath);
        SqliteReferenceStore store(db);
        // The numbers leave a wide margin for the default tolerance. The instrument's span is 0 to
        // 500 Pa, so 0.25 % of span is 1.25 Pa against the reference's 0.1 Pa, a ratio of 12.5 to
        // 1.
        store.put(row(ReferenceRecord::Kind::PressureReference, QStringLiteral("PR-7"),
                      QStringLiteral("0.01%FS"), QStringLiteral("Pa"), 1000, kDay.addYears(1)));
        store.put(row(ReferenceRecord::Kind::Multimeter, QStringLiteral("DM-3"),
                      QStringLiteral("0.01%reading"), QStringLiteral("mA"), 20, kDay.addYears(1)));
    }
    ~Bench()
    {
        // The devices are members declared after their ports and are destroyed first, so both
        // ports let go of them here, before a port could be left with a dangling pointer.
        r.MSComm2.setDevice(nullptr);
        referenceLine.setDevice(nullptr);
    }
    // Copying is ruled out because the meter's source captures this, and the ports hold pointers
    // to the bench's own members.
    Bench(const Bench &) = delete;
    Bench &operator=(const Bench &) = delete;

    // Adds a row, or replaces the one with the same serial, which is how a test turns PR-7 into an
    // expired or a coarser reference. A put() result that tests false means success. A failing
    // QVERIFY here marks the test as failed but returns from this helper only.
    void putReference(const ReferenceRecord &row)
    {
        VerificationDatabase db(historyPath);
        SqliteReferenceStore store(db);
        QVERIFY(!store.put(row));
    }

    // Runs one command line from parsing to exit code and plays the user at the pressure source.
    // It builds a new runner each time, while the instrument, the settings and the history stay,
    // so successive runs on one bench see what the earlier ones left behind. The arguments must
    // parse, since a typing error in a test ends the program through qFatal; refused options
    // belong in optionErrors().
    int run(const QStringList &arguments)
    {
        out.clear();
        err.clear();
        applied.clear();
        const Cli::Parsed p = Cli::parse(arguments);
        if (!p.options)
            qFatal("%s", qPrintable(p.error));
        CliRunner::Output output;
        output.out = [this](const QString &l) { out << l; };
        // The pressure is set inside the output callback, so it is already there when the runner
        // returns from writing its "apply" line. "apply 125.00 Pa" puts 125 on the instrument and,
        // through it, on the reference. The pattern takes Pa only: a request in another unit would
        // be logged but not applied, and would not count in applied.
        output.err = [this](const QString &l) {
            err << l;
            static const QRegularExpression apply(QStringLiteral("^apply (\\S+) Pa$"));
            const QRegularExpressionMatch m = apply.match(l);
            if (m.hasMatch()) {
                applied << l;
                r.instrument.setPressure(m.captured(1).toDouble()); // unit 0 is Pa
                // The hook gets the number of the request counted from 1, the list having just
                // grown by this line.
                if (onApply)
                    onApply(static_cast<int>(applied.size()));
            }
        };
        CliRunner runner(r.clock, r.MSComm1, QStringLiteral("port 1"), *p.options, output);
        runner.setMeter(&r.MSComm2, QStringLiteral("port 2"));
        runner.setReference(&referenceLine, QStringLiteral("port 3"));
        runner.setSettings(&settings);
        // The wall clock starts at 09:00 UTC on kDay and moves on with the virtual clock, whose
        // microseconds are divided down to milliseconds. Due dates are thus judged against
        // 2026-03-10 whatever the real date is.
        runner.setWallClock([this] {
            return QDateTime(kDay, QTime(9, 0), Qt::UTC).addMSecs(r.clock.now() / 1000);
        });
        // Set just before run() and cleared straight after it, because the runner is gone when
        // this function returns.
        running = &runner;
        code = runner.run();
        running = nullptr;
        return code;
    }
    // Register commands need no instrument and no clock, so they go straight to CliRegister with
    // the history path and kDay as today's date. The first word "references" is added here;
    // callers pass what follows it. Output lands in the same out and err lists as for run(),
    // replacing what was there.
    int references(const QStringList &arguments)
    {
        out.clear();
        err.clear();
        const Cli::Parsed p = Cli::parse(QStringList{"references"} + arguments);
        if (!p.options)
            qFatal("%s", qPrintable(p.error));
        code = CliRegister::run(
            *p.options, historyPath,
            {[this](const QString &l) { out << l; }, [this](const QString &l) { err << l; }}, kDay);
        return code;
    }
    // Reads the last command's standard output as one JSON document, so it makes sense only after
    // a command given --json. Text that is no JSON object gives an empty object, whose fields then
    // read as defaults.
    QJsonObject json() const
    {
        return QJsonDocument::fromJson(out.join(QLatin1Char('\n')).toUtf8()).object();
    }
    // Opens the database file afresh, so a test sees what the run really wrote to disk and not
    // some state held in memory.
    QList<StoredVerification> stored()
    {
        VerificationDatabase db(historyPath);
        return db.runs();
    }
    SimInstrument &tx() { return r.instrument; }
};

// The common part of a run: quick points (1 s stable, two readings).
QStringList verify(const QStringList &more = {})
{
    // The parser refuses an option given twice, so the additions must not repeat one of these. A
    // test that needs another value for --stable or --readings has to spell out the whole command
    // line.
    return QStringList{"verify", "--reference-port",   "3",    "--reference-type",
                       "KTR-9",  "--reference-serial", "PR-7", "--stable",
                       "1",      "--readings",         "2"} +
           more;
}
// The port and the serial go together, as --meter-port is refused without --meter-serial. A run
// without these two grades the pressure reading alone and leaves the output out.
const QStringList kMeter{"--meter-port", "2", "--meter-serial", "DM-3"};

// The unit's output counts as a calibration leaves them (the output stage's
// true counts), so its output is right.
void calibrateOutput(SimInstrument &tx)
{
    // Parameters set behind the protocol's back leave the stored checksums out of date, so every
    // direct change in these tests is followed by storeChecksums().
    tx.setParam(26, 571);
    tx.setParam(27, 3621);
    tx.storeChecksums();
}

// Names what is wrong with the bench in an exitCodes() row. The simulated unit starts with its
// output a little off, so AsDelivered is the state in which calibrateOutput() is not called; the
// other setups start from a right output and add one trouble of their own.
enum Setup {
    Calibrated,
    AsDelivered,       // output counts a little off: -0.3 % of span
    BowedSensor,       // the reading 0.6 % high at half scale, the table linear
    ReferenceExpired,  // PR-7 due the day before
    MeterKindWrong,    // --meter-serial names a pressure reference
    InstrumentLost,    // silent from the first point's readings on
    ReferenceSilent,   // from the start
    MeterLost,         // its port gone at the third point
    ReferencePortGone, // no such port
    HistoryUnusable,   // the history's folder cannot be made
    LowRatio,          // PR-7 0.1 % of 1000 Pa
};

} // namespace

// QTest keeps a column's values by meta type, so addColumn<Setup>() and QFETCH need this
// declaration. It specialises a Qt template and so has to stand at global scope, outside the
// unnamed namespace.
Q_DECLARE_METATYPE(Setup)

class TestCliVerify : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls this once before the test functions, and calls each _data function before the
    // test of the same name. The tests run in the order declared here but do not lean on it, as
    // each builds its own bench.
    void initTestCase();
    void optionsAccepted();
    void optionErrors_data();
    void optionErrors();
    void outputRanges_data();
    void outputRanges();
    void exitCodes_data();
    void exitCodes();
    void onlyReads();
    void jsonHasItsDocumentedFields();
    void squareRootOutputAsTheInstrumentHasIt_data();
    void squareRootOutputAsTheInstrumentHasIt();
    void adjustmentChangesTheResult();
    void recordInTheHistory_data();
    void recordInTheHistory();
    void certificates_data();
    void certificates();
    void certificateNeverWrittenOver();
    void stopEndsTheRunAsAborted_data();
    void stopEndsTheRunAsAborted();
    void referencesCommands_data();
    void referencesCommands();
};

// Makes the results independent of the machine. The C locale keeps the decimal point in the texts
// compared, test mode moves Qt's standard paths away from the user's own files, and a signing key
// inherited from the environment would turn the unsigned case of certificates() into a signed one.
void TestCliVerify::initTestCase()
{
    QLocale::setDefault(QLocale::c());
    QStandardPaths::setTestModeEnabled(true);
    qunsetenv("TXSETUP_CERTIFICATE_KEY");
}

// Gives every option a value that differs from its default, so a field the parser forgot to fill
// shows up. The line also mixes the accepted spellings: a global option before the command word,
// --stable=2.5 with an equals sign, the reference type in lower case, and +- for the plus-minus
// sign.
void TestCliVerify::optionsAccepted()
{
    const Cli::Parsed p = Cli::parse(
        QStringList{"--port", "/dev/ttyUSB0", "verify", "--json"} +
        QStringList{"--reference-port", "/dev/ttyUSB1", "--reference-type", "mrx-2x10"} +
        QStringList{"--reference-serial", "PR-7", "--meter-port", "4", "--meter-serial", "DM-3"} +
        QStringList{"--output-range", "4W:+-2 v", "--points", "0,50,100", "--direction", "up"} +
        QStringList{"--tolerance", "+0.3%span/-0.2%span", "--decision", "guard"} +
        QStringList{"--stable=2.5", "--band", "0.1", "--readings", "5"} +
        QStringList{"--certificate", "out/c.pdf", "--customer", "Northern Water"} +
        QStringList{"--site", "NORTH", "--tag", "line 3", "--temperature", "21.5"} +
        QStringList{"--humidity", "40"});
    // The options exist only when parsing succeeded, so this check has to come before the
    // references taken into them below.
    QVERIFY2(p.options, qPrintable(p.error));
    const Cli::VerifyOptions &o = p.options->verifyCommand;
    QCOMPARE(p.options->command, Cli::Command::Verify);
    QCOMPARE(p.options->portDevice, QStringLiteral("/dev/ttyUSB0"));
    // A port may be a device path or a number, and the two land in different fields: a path in
    // referencePortDevice, and "3" in the defaults below in referencePortNumber.
    QCOMPARE(o.referencePortDevice, QStringLiteral("/dev/ttyUSB1"));
    QCOMPARE(o.referenceType, std::optional<Ref::Device>(Ref::Device::Mrx2x10));
    QCOMPARE(o.referenceSerial, QStringLiteral("PR-7"));
    // The meter's port is held with the calibration command's options even when the command is
    // verify, whereas its serial is a field of verify's own.
    QCOMPARE(p.options->calibrationCommand.meterPortNumber, 4);
    QCOMPARE(o.meterSerial, QStringLiteral("DM-3"));
    QCOMPARE(Cli::outputRangeText(o.supply, o.rangeIndex), QStringLiteral("4W:\u00b1 2 v"));
    QCOMPARE(o.plan.targetsPct, (QList<double>{0, 50, 100}));
    QVERIFY(!o.plan.upAndDown);
    QCOMPARE(Tolerances::toleranceText(o.tolerance), QStringLiteral("+0.3%span/-0.2%span"));
    QCOMPARE(o.rule, Grading::DecisionRule::GuardBand);
    QCOMPARE(o.stableSeconds, std::optional<double>(2.5));
    QCOMPARE(o.bandPctSpan, std::optional<double>(0.1));
    QCOMPARE(o.readings, std::optional<int>(5));
    QCOMPARE(o.certificatePdf, QStringLiteral("out/c.pdf"));
    QCOMPARE(o.customer, QStringLiteral("Northern Water"));
    QCOMPARE(o.site, std::optional<QString>("NORTH"));
    QCOMPARE(o.tag, QStringLiteral("line 3"));
    QCOMPARE(o.temperatureC, std::optional<double>(21.5));
    QCOMPARE(o.humidityPct, std::optional<double>(40));

    // The defaults: 0 25 50 75 100 up and down, 0.25 % of span, simple
    // acceptance, the run's own stability and readings.
    const Cli::Parsed d = Cli::parse({"verify", "--reference-port", "3", "--reference-type",
                                      "KTR-9", "--reference-serial", "S"});
    QVERIFY2(d.options, qPrintable(d.error));
    const Cli::VerifyOptions &v = d.options->verifyCommand;
    QCOMPARE(v.referencePortNumber, 3);
    QCOMPARE(v.plan.targetsPct, (QList<double>{0, 25, 50, 75, 100}));
    QVERIFY(v.plan.upAndDown);
    QCOMPARE(Tolerances::toleranceText(v.tolerance), QStringLiteral("0.25%span"));
    QCOMPARE(v.rule, Grading::DecisionRule::SimpleAcceptance);
    // These stay unset instead of holding a default number, so the run can tell "not given" from a
    // value the user typed, 0 seconds of stability included.
    QVERIFY(!v.stableSeconds && !v.readings && !v.bandPctSpan && !v.site);
    QVERIFY(v.meterSerial.isEmpty());
}

// Each row breaks one thing and expects the complete message. base is the smallest command line
// that parses, and most rows add their fault to it.
void TestCliVerify::optionErrors_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("error");
    const QStringList base{"verify", "--reference-port",   "3",   "--reference-type",
                           "KTR-9",  "--reference-serial", "PR-7"};
    QTest::newRow("no reference port")
        << QStringList{"verify", "--reference-type", "KTR-9", "--reference-serial", "PR-7"}
        << "verify needs --reference-port DEVICE|N";
    QTest::newRow("no reference type")
        << QStringList{"verify", "--reference-port", "3", "--reference-serial", "PR-7"}
        << "verify needs --reference-type MRX-2|MRX-2x10|KTR-9|DMX-7";
    QTest::newRow("no reference serial")
        << QStringList{"verify", "--reference-port", "3", "--reference-type", "KTR-9"}
        << "verify needs --reference-serial S";
    QTest::newRow("reference port twice")
        << QStringList{base} + QStringList{"--reference-port", "9"}
        << "--reference-port given twice";
    // Written out in full instead of built on base: appending a second --reference-port would be
    // refused as given twice before its value mattered. The row with the unknown reference type is
    // written out for the same reason.
    QTest::newRow("reference port 0")
        << QStringList{"verify", "--reference-port",   "0",   "--reference-type",
                       "KTR-9",  "--reference-serial", "PR-7"}
        << "port number 0 is not 1 to 8";
    QTest::newRow("unknown reference type")
        << QStringList{"verify", "--reference-port",   "3",   "--reference-type",
                       "KTR-10", "--reference-serial", "PR-7"}
        << "--reference-type takes MRX-2, MRX-2x10, KTR-9 or DMX-7";
    QTest::newRow("meter port without its serial")
        << base + QStringList{"--meter-port", "2"}
        << "--meter-port needs --meter-serial S (the multimeter's row in the register)";
    QTest::newRow("output range without a meter")
        << base + QStringList{"--output-range", "2W:4-20mA"}
        << "--output-range needs --meter-serial S (a multimeter reads the output)";
    QTest::newRow("output range not in the list")
        << base + QStringList{"--output-range", "2W:0-10 v"}
        << "--output-range takes the supply and a range of its list: \"2W:4-20mA\", \"3W:0-10 "
           "v\", \"4W:\u00b1 2 v\", ...";
    // This list and the next two can be read as numbers but break a rule of the test plan, so the
    // message carries the plan's sentence after the option's name. "0;50" further down cannot be
    // read at all and gets the format explained instead.
    QTest::newRow("points falling") << base + QStringList{"--points", "0,50,25"}
                                    << "--points: The test points must rise, each once.";
    QTest::newRow("points beyond the span")
        << base + QStringList{"--points", "0,50,110"}
        << "--points: A test point lies from 0 to 100 % of the span, not at 110 %.";
    QTest::newRow("one point") << base + QStringList{"--points", "50"}
                               << "--points: A run takes 2 to 21 test points, not 1.";
    QTest::newRow("points not numbers")
        << base + QStringList{"--points", "0;50"}
        << "--points takes rising percentages of the span separated by commas, such as "
           "0,25,50,75,100";
    QTest::newRow("direction down")
        << base + QStringList{"--direction", "down"} << "--direction takes up or updown";
    QTest::newRow("tolerance words")
        << base + QStringList{"--tolerance", "tight"}
        << "--tolerance takes a tolerance such as 0.25%span, 0.5%reading, 2Pa or "
           "+0.3%span/-0.2%span";
    QTest::newRow("decision maybe")
        << base + QStringList{"--decision", "maybe"} << "--decision takes simple or guard";
    // The word after --stable is taken as its value although it begins with a dash; the complaint
    // is about the range and not about an unknown option -1. Zero would be allowed here, unlike
    // for --band.
    QTest::newRow("stable negative")
        << base + QStringList{"--stable", "-1"}
        << "--stable takes the seconds a pressure must hold, 0 to 3600";
    QTest::newRow("band zero") << base + QStringList{"--band", "0"}
                               << "--band takes a percentage of the span above 0, up to 100";
    // 21 is the first number past the limit, so the row also pins down that the limit of 20 itself
    // is not exceeded by one.
    QTest::newRow("readings 21") << base + QStringList{"--readings", "21"}
                                 << "--readings takes a number 1 to 20";
    QTest::newRow("certificate not a pdf") << base + QStringList{"--certificate", "c.txt"}
                                           << "--certificate names the certificate's .pdf file";
    // The option is the last word, so there is nothing left to take as its value.
    QTest::newRow("value missing")
        << base + QStringList{"--tolerance"} << "--tolerance needs a value";
    QTest::newRow("given twice") << base + QStringList{"--readings", "2", "--readings", "3"}
                                 << "--readings given twice";
    QTest::newRow("verify with a file")
        << base + QStringList{"x.pdf"} << "verify takes no argument: x.pdf";
    QTest::newRow("verify simulated") << base + QStringList{"--simulate"}
                                      << "verify needs real references; serve a simulated bench "
                                         "with txsim --reference";
    QTest::newRow("verify without history")
        << base + QStringList{"--no-history"}
        << "--no-history goes not with verify: it needs the history's register";
    // This row and the next check the same rule from both sides: an option that belongs to one
    // command is refused with another, not silently ignored.
    QTest::newRow("verify option elsewhere")
        << QStringList{"read", "--tolerance", "1%span"} << "--tolerance goes with verify only";
    QTest::newRow("register option with verify")
        << base + QStringList{"--kind", "pressure"} << "--kind goes with references add only";
    QTest::newRow("references without a word")
        << QStringList{"references"} << "references needs add, list or remove";
    QTest::newRow("references edit")
        << QStringList{"references", "edit"} << "references needs add, list or remove, not edit";
    // The certificate, both dates and the accuracy are missing as well, but only the first gap in
    // the parser's order is reported, which is the model.
    QTest::newRow("references add incomplete")
        << QStringList{"references", "add", "--kind", "pressure", "--serial", "S"}
        << "references add needs --model";
    // This row and the next two give every option references add needs and spoil one value, so the
    // message can be about nothing but that value.
    QTest::newRow("references add, kind")
        << QStringList{"references",    "add",        "--kind",       "thermometer",
                       "--serial",      "S",          "--model",      "M",
                       "--certificate", "C",          "--calibrated", "2026-01-01",
                       "--due",         "2027-01-01", "--accuracy",   "0.01%FS"}
        << "--kind takes pressure or meter";
    QTest::newRow("references add, date")
        << QStringList{"references",    "add",        "--kind",       "meter",
                       "--serial",      "S",          "--model",      "M",
                       "--certificate", "C",          "--calibrated", "01.01.2026",
                       "--due",         "2027-01-01", "--accuracy",   "0.01%FS"}
        << "--calibrated takes a date as YYYY-MM-DD";
    QTest::newRow("references add, accuracy")
        << QStringList{"references",    "add",        "--kind",       "meter",
                       "--serial",      "S",          "--model",      "M",
                       "--certificate", "C",          "--calibrated", "2026-01-01",
                       "--due",         "2027-01-01", "--accuracy",   "good"}
        << "--accuracy takes 0.01%FS, 0.02%reading or a value (0.05, 0.002mA)";
    QTest::newRow("references list with serial")
        << QStringList{"references", "list", "--serial", "S"}
        << "--serial goes with references add and references remove only";
    QTest::newRow("references remove without serial")
        << QStringList{"references", "remove"} << "references remove needs --serial S";
    QTest::newRow("references with a port")
        << QStringList{"--port", "2", "references", "list"} << "references uses no instrument";
    QTest::newRow("certificate without key") << QStringList{"certificate", "verify", "c.pdf"}
                                             << "certificate verify needs --public-key HEX";
    QTest::newRow("certificate key too short")
        << QStringList{"certificate", "verify", "c.pdf", "--public-key", "abcd"}
        << "--public-key takes the Ed25519 public key as 64 hexadecimal digits";
    // The key is well formed, 64 times the hexadecimal digit a, so the missing file is the only
    // thing left to complain about.
    QTest::newRow("certificate without file")
        << QStringList{"certificate", "verify", "--public-key", QString(64, QLatin1Char('a'))}
        << "certificate verify needs one FILE";
    QTest::newRow("certificate other word")
        << QStringList{"certificate", "sign", "c.pdf"} << "certificate needs verify FILE";
}

// A refused command line yields no options at all and an error text, never both. The text is
// compared whole because it is what the user gets to read.
void TestCliVerify::optionErrors()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, error);
    const Cli::Parsed p = Cli::parse(arguments);
    QVERIFY(!p.options);
    QCOMPARE(p.error, error);
}

// The second column is the spelling that comes back, not the one typed, so "3w: 0-10V" is expected
// as "3W:0-10 v". Each supply has its own list of ranges, which is why the bipolar range is right
// for 4W and refused for 3W.
void TestCliVerify::outputRanges_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("range"); // empty: refused
    QTest::newRow("loop") << "2W:4-20mA"
                          << "2W:4-20mA";
    QTest::newRow("3-wire, as listed") << "3W:1-5 v"
                                       << "3W:1-5 v";
    QTest::newRow("3-wire, blanks and case") << "3w: 0-10V"
                                             << "3W:0-10 v";
    QTest::newRow("4-wire, plus-minus") << "4W:\u00b1 2 v"
                                        << "4W:\u00b1 2 v";
    QTest::newRow("4-wire, +-") << "4W:+-2 v"
                                << "4W:\u00b1 2 v";
    QTest::newRow("4-wire, unipolar") << "4W:0-10 v"
                                      << "4W:0-10 v";
    QTest::newRow("3-wire has no bipolar range") << "3W:\u00b1 2 v"
                                                 << "";
    QTest::newRow("2-wire has no voltage range") << "2W:0-10 v"
                                                 << "";
    QTest::newRow("no supply") << "4-20mA"
                               << "";
    QTest::newRow("five wires") << "5W:4-20mA"
                                << "";
    QTest::newRow("empty range") << "2W:"
                                 << "";
}

// Goes there and back: the text is parsed to a supply and an index, and the index is turned into
// text again. Comparing texts keeps the table free of index numbers, which would change with the
// order of the lists. After a refusal supply and index are not looked at.
void TestCliVerify::outputRanges()
{
    QFETCH(QString, text);
    QFETCH(QString, range);
    OutputConfig::Supply supply = OutputConfig::Supply::TwoWire;
    int index = -1;
    QCOMPARE(Cli::parseOutputRange(text, supply, index), !range.isEmpty());
    if (!range.isEmpty())
        QCOMPARE(Cli::outputRangeText(supply, index), range);
}

// The codes the table pins down: 0 for a completed run that passed, 4 for a completed run that
// failed, 3 for a refusal before any pressure is asked for, and 1 for a device that could not be
// opened or was lost. Nine "apply" lines are a full default run, five points up and four down, the
// top point being taken once.
void TestCliVerify::exitCodes_data()
{
    QTest::addColumn<Setup>("setup");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<int>("applied");     // "apply" lines written
    QTest::addColumn<QString>("errLine"); // a line on standard error starts so (empty: none)
    QTest::newRow("passes") << Calibrated << verify(kMeter) << 0 << 9 << "";
    // The output is 0.3 % of span off, more than the default 0.25 %, so the run completes and
    // fails. The next row has the same unit pass at 0.5 %, which shows that the tolerance decides
    // and not the state of the unit.
    QTest::newRow("output a little off") << AsDelivered << verify(kMeter) << 4 << 9 << "";
    QTest::newRow("output a little off, wider tolerance")
        << AsDelivered << verify(kMeter + QStringList{"--tolerance", "0.5%span"}) << 0 << 9 << "";
    // The middle of the scale reads 0.6 % of span high against 0.25 % allowed, so the reading
    // alone is enough to fail the run.
    QTest::newRow("reading bowed, no meter") << BowedSensor << verify() << 4 << 9 << "";
    // The bow is zero at both ends of the scale, so a run that tests just 0 and 100 % cannot see
    // it and passes.
    QTest::newRow("reading bowed, up only, ends passing")
        << BowedSensor << verify({"--points", "0,100", "--direction", "up"}) << 0 << 2 << "";
    // PR-7 is due on 2026-03-09 and the run is on 2026-03-10, so one day late is late enough to be
    // refused.
    QTest::newRow("expired reference")
        << ReferenceExpired << verify(kMeter) << 3 << 0
        << "txsetup-cli: The reference PR-7 was due for calibration on 2026-03-09.";
    QTest::newRow("unknown reference")
        << Calibrated << verify({"--meter-port", "2", "--meter-serial", "DM-99"}) << 3 << 0
        << "txsetup-cli: The reference DM-99 is not in the register.";
    QTest::newRow("meter serial names a pressure reference")
        << MeterKindWrong << verify({"--meter-port", "2", "--meter-serial", "PR-8"}) << 3 << 0
        << "txsetup-cli: The reference PR-8 is no multimeter.";
    // The instrument's unit is known only once its settings have been read, so this refusal comes
    // after some traffic. That is why exitCodes() does not ask for an empty wire in this case.
    QTest::newRow("tolerance not in the instrument's unit")
        << Calibrated << verify({"--tolerance", "2mb"}) << 3 << 0
        << "txsetup-cli: The tolerance 2mb is not in the instrument's unit (Pa).";
    // The tolerance is 0.25 % of 500 Pa, which is 1.25 Pa, and the reference is now good to 0.1 %
    // of 1000 Pa, which is 1 Pa. The ratio is 1.25, shown as 1.3:1. A ratio below 4:1 brings a
    // warning but does not stop the run.
    QTest::newRow("low test accuracy ratio: warned, runs")
        << LowRatio << verify() << 0 << 9
        << "txsetup-cli: warning: The test accuracy ratio of the pressure reference PR-7 is "
           "1.3:1, below 4:1.";
    // Three points are complete when the unit goes silent. The fourth pressure has been asked for
    // by then, hence four "apply" lines.
    QTest::newRow("instrument lost") << InstrumentLost << verify(kMeter) << 1 << 4
                                     << "txsetup-cli: Aborted: the instrument was lost.";
    // The silence shows only when the run waits for the first pressure to settle, so one request
    // has gone out. The 30 s pass on the virtual clock and cost the test no real time.
    QTest::newRow("reference silent")
        << ReferenceSilent << verify(kMeter) << 1 << 1
        << "txsetup-cli: Aborted: the pressure reference gave no reading for 30 s.";
    QTest::newRow("meter lost") << MeterLost << verify(kMeter) << 1 << 3
                                << "txsetup-cli: Aborted: the multimeter was lost.";
    // The word "port" appears twice because the message puts the label given to setReference(),
    // "port 3", after its own words.
    QTest::newRow("reference port gone")
        << ReferencePortGone << verify(kMeter) << 1 << 0
        << "txsetup-cli: cannot open the reference port port 3: no such port";
    // Only the beginning of the line is given, as the rest can vary with the temporary folder; the
    // check is by prefix.
    QTest::newRow("history unusable")
        << HistoryUnusable << verify(kMeter) << 3 << 0 << "txsetup-cli: the history ";
}

// The trouble is arranged after the bench is built and before run(), since the bench's constructor
// would otherwise overwrite the rows and the history path set here.
void TestCliVerify::exitCodes()
{
    QFETCH(Setup, setup);
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(int, applied);
    QFETCH(QString, errLine);
    Bench b;
    if (setup != AsDelivered)
        calibrateOutput(b.tx());
    switch (setup) {
    case Calibrated:
    case AsDelivered:
        break;
    case BowedSensor:
        b.tx().setSensorBow(150); // 0.6 % of 25000 bits at half scale
        break;
    case ReferenceExpired:
        b.putReference(row(ReferenceRecord::Kind::PressureReference, "PR-7", "0.01%FS", "Pa", 1000,
                           kDay.addDays(-1)));
        break;
    case MeterKindWrong:
        b.putReference(row(ReferenceRecord::Kind::PressureReference, "PR-8", "0.01%FS", "Pa", 1000,
                           kDay.addYears(1)));
        break;
    case InstrumentLost:
        b.tx().stopAfter(40); // the settings read and three points
        break;
    case ReferenceSilent:
        b.reference.setSilent(true);
        break;
    case MeterLost:
        // The meter cannot be unplugged beforehand, as the run has to get as far as the third
        // point. The hook does it as soon as that point's pressure has been applied.
        b.onApply = [&b](int point) {
            if (point == 3)
                b.r.MSComm2.hangUp();
        };
        break;
    case ReferencePortGone:
        b.referenceLine.setAvailablePorts({});
        break;
    // A plain file stands where the history's folder would have to be, so "file/h.sqlite" can be
    // neither opened nor created. The variable replaces the path set by the bench, while
    // b.historyPath still names the good database.
    case HistoryUnusable: {
        QFile blocker(b.home.filePath(QStringLiteral("file")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        qputenv("TXSETUP_HISTORY", b.home.filePath(QStringLiteral("file/h.sqlite")).toUtf8());
        break;
    }
    case LowRatio:
        b.putReference(row(ReferenceRecord::Kind::PressureReference, "PR-7", "0.1%FS", "Pa", 1000,
                           kDay.addYears(1)));
        break;
    }
    QCOMPARE(b.run(arguments), exitCode);
    QCOMPARE(b.applied.size(), applied);
    if (!errLine.isEmpty())
        QVERIFY2(std::any_of(b.err.begin(), b.err.end(),
                             [&](const QString &l) { return l.startsWith(errLine); }),
                 qPrintable(b.err.join('\n')));
    // A reference refused before anything is sent: the instrument heard
    // nothing at all.
    if (setup == ReferenceExpired || setup == HistoryUnusable || setup == MeterKindWrong ||
        (setup == Calibrated && exitCode == 3 && arguments.contains("DM-99")))
        QVERIFY(b.r.wire().isEmpty());
    // A run that started is in the history, aborted or not; a completed one
    // with its number.
    if (applied > 0) {
        // At least one "apply" line means the run got under way. Code 1 goes with the verdict
        // "aborted" and an empty number; a run that failed with code 4 is complete and takes a
        // number just as a passing one does.
        const QList<StoredVerification> runs = b.stored();
        QCOMPARE(runs.size(), 1);
        QCOMPARE(runs.at(0).certificateNumber.isEmpty(), exitCode == 1);
        QCOMPARE(runs.at(0).verdict == QLatin1String("aborted"), exitCode == 1);
    }
}

// The run only reads: the settings read, then "!L" at each reading; the
// reference hears its query, the meter "T".
void TestCliVerify::onlyReads()
{
    // A short run up with two points keeps the traffic small enough to count exactly.
    Bench b;
    calibrateOutput(b.tx());
    QCOMPARE(b.run(verify(kMeter + QStringList{"--points", "0,100", "--direction", "up"})), 0);
    const QStringList wire = b.r.wire();
    // Splits the wire into the settings read and the live readings. The index must be above 0: 0
    // would mean readings without a settings read, and -1 no readings at all.
    const qsizetype firstLive = wire.indexOf(QStringLiteral("!L"));
    QVERIFY(firstLive > 0);
    for (qsizetype i = 0; i < wire.size(); ++i) {
        const QString &c = wire.at(i);
        // Before the first live reading the commands allowed are "!VE " with an argument, "!I" and
        // "!U"; after it nothing but "!L" may follow. A write anywhere in the run would match
        // neither branch and fail.
        if (i < firstLive)
            QVERIFY2(c.startsWith(QLatin1String("!VE ")) || c == QLatin1String("!I") ||
                         c == QLatin1String("!U"),
                     qPrintable(c));
        else
            QCOMPARE(c, QStringLiteral("!L"));
    }
    // Two points, two readings each.
    QCOMPARE(wire.size() - firstLive, 4);
    for (const QByteArray &q : b.reference.requests())
        QCOMPARE(q, QByteArray("!T"));
    // A lower bound, since the reference is also polled while the pressure settles: at each of the
    // two points at least three polls and then two readings, 10 in all. The meter is different: it
    // is asked at the readings alone, so its count is exact, 2 points times 2 readings.
    QVERIFY(b.reference.requests().size() >= 2 * (3 + 2));
    QCOMPARE(b.meter.requests().size(), 4);
}

// Checks the result's field names and a few values that follow from the bench, because scripts
// read this output and a renamed field would break them. The default points up and down are used
// so that both directions and the hysteresis appear.
void TestCliVerify::jsonHasItsDocumentedFields()
{
    Bench b;
    calibrateOutput(b.tx());
    QCOMPARE(b.run(verify(kMeter + QStringList{"--json", "--site", "NORTH"})), 0);
    const QJsonObject o = b.json();
    QCOMPARE(o.value("command").toString(), QStringLiteral("verify"));
    QCOMPARE(o.value("exitCode").toInt(), 0);
    QCOMPARE(o.value("ok").toBool(), true);
    QCOMPARE(o.value("unit_id").toString(), b.tx().unitIdReply());
    QCOMPARE(o.value("firmware").toString(), QStringLiteral("E740A03"));
    const QJsonObject span = o.value("span").toObject();
    // The 0 to 500 Pa span is what the other numbers rest on: 25 % is 125 Pa, which gives the
    // targets further down.
    QCOMPARE(span.value("low").toDouble(), 0.0);
    QCOMPARE(span.value("high").toDouble(), 500.0);
    QCOMPARE(span.value("unit").toString(), QStringLiteral("Pa"));
    const QJsonObject tolerance = o.value("tolerance").toObject();
    QCOMPARE(tolerance.value("value").toDouble(), 0.25);
    QCOMPARE(tolerance.value("kind").toString(), QStringLiteral("%span"));
    QCOMPARE(o.value("decision_rule").toString(), QStringLiteral("simple"));
    QCOMPARE(o.value("verdict").toString(), QStringLiteral("pass"));
    QVERIFY(o.value("hysteresis_pct_span").isDouble());
    // The site is the prefix and the count starts at 1 in a fresh history.
    QCOMPARE(o.value("certificate_number").toString(), QStringLiteral("NORTH-000001"));
    const QJsonArray refs = o.value("references").toArray();
    QCOMPARE(refs.size(), 2);
    QCOMPARE(refs.at(0).toObject().value("serial").toString(), QStringLiteral("PR-7"));
    QCOMPARE(refs.at(0).toObject().value("certificate").toString(), QStringLiteral("PR-7/CERT"));
    QCOMPARE(refs.at(0).toObject().value("due").toString(), QStringLiteral("2027-03-10"));
    QCOMPARE(refs.at(1).toObject().value("serial").toString(), QStringLiteral("DM-3"));

    const QJsonArray points = o.value("points").toArray();
    QCOMPARE(points.size(), 9);
    // Five points up and four back down. The 500 Pa point stands once and belongs to the way up,
    // which is why the direction changes from index 5 on.
    const QList<double> targets{0, 125, 250, 375, 500, 375, 250, 125, 0};
    for (qsizetype i = 0; i < points.size(); ++i) {
        const QJsonObject p = points.at(i).toObject();
        for (const char *field : {"index", "direction", "target", "applied", "reading",
                                  "error_pct_span", "output", "output_unit", "output_expected",
                                  "output_error_pct_span", "u_k2_pct_span", "verdict"})
            QVERIFY2(p.contains(QLatin1String(field)), field);
        // The index in the result counts from 1, the array from 0.
        QCOMPARE(p.value("index").toInt(), i + 1);
        QCOMPARE(p.value("direction").toString(),
                 i < 5 ? QStringLiteral("up") : QStringLiteral("down"));
        QCOMPARE(p.value("target").toDouble(), targets.at(i));
        // The limits leave room for the simulation's small errors but are much tighter than the
        // tolerance: 0.1 Pa is 0.02 % of the 500 Pa span, and 0.01 mA is about 0.06 % of the 16 mA
        // output span, against 0.25 % allowed.
        QVERIFY(std::abs(p.value("applied").toDouble() - targets.at(i)) < 0.1);
        QVERIFY(std::abs(p.value("reading").toDouble() - targets.at(i)) < 0.1);
        QVERIFY(std::abs(p.value("error_pct_span").toDouble()) < 0.05);
        QCOMPARE(p.value("output_unit").toString(), QStringLiteral("mA"));
        QVERIFY(std::abs(p.value("output").toDouble() - p.value("output_expected").toDouble()) <
                0.01);
        QVERIFY(p.value("u_k2_pct_span").toDouble() > 0);
        QCOMPARE(p.value("verdict").toString(), QStringLiteral("pass"));
    }
    // The pressures asked for, in the span's unit.
    QCOMPARE(b.applied.first(), QStringLiteral("apply 0.00 Pa"));
    QCOMPARE(b.applied.at(1), QStringLiteral("apply 125.00 Pa"));
}

// The output's ideal follows the square-root option the instrument has
// (parameter 42), as the "Final Settings" tab takes it.
void TestCliVerify::squareRootOutputAsTheInstrumentHasIt_data()
{
    // Half scale tells the two characteristics apart: 4 + 16 * sqrt(0.5) is about 15.31 mA, the
    // linear value is 12 mA. At 0 and 100 % both give 4 and 20 mA, so the ends would prove
    // nothing.
    QTest::addColumn<int>("parameter42");
    QTest::addColumn<double>("expectedAtHalf"); // mA
    QTest::newRow("square root on") << 2 << 4 + 16 * std::sqrt(0.5);
    QTest::newRow("square root off") << 1 << 12.0;
}

void TestCliVerify::squareRootOutputAsTheInstrumentHasIt()
{
    QFETCH(int, parameter42);
    QFETCH(double, expectedAtHalf);
    Bench b;
    calibrateOutput(b.tx());
    b.tx().setParam(42, parameter42);
    b.tx().storeChecksums();
    QCOMPARE(
        b.run(verify(kMeter + QStringList{"--json", "--points", "0,50,100", "--direction", "up"})),
        0);
    // Index 1 is the 50 % point. Both the ideal and the measured value are compared: the first
    // shows that the run took the option from the instrument, the second that the simulated unit
    // really puts out that curve.
    const QJsonObject half = b.json().value("points").toArray().at(1).toObject();
    QVERIFY(std::abs(half.value("output_expected").toDouble() - expectedAtHalf) < 1e-3);
    QVERIFY(std::abs(half.value("output").toDouble() - expectedAtHalf) < 0.005);
}

// As found the output is off and the run fails; the program's own output
// calibration puts it right and the same run passes. A bowed sensor fails
// until its breakpoint table takes the bow out.
void TestCliVerify::adjustmentChangesTheResult()
{
    // calibrateOutput() is left out on purpose, as the unit has to start with its output off for
    // the first run to fail.
    Bench b;
    // The backup folder points into the bench's temporary directory, so nothing the output
    // calibration saves there outlives the test.
    b.settings.save(SettingsStore::ProgramApplication, SettingsStore::ConfigSection,
                    QString::fromLatin1(OutputService::BackupFolderKey), b.home.path());
    QCOMPARE(b.run(verify(kMeter + QStringList{"--json"})), 4);
    QCOMPARE(b.json().value("verdict").toString(), QStringLiteral("fail"));
    QCOMPARE(b.json().value("error").toString(),
             QStringLiteral("the run completed and failed (fail)"));
    // The meter needs no option here, as run() hands it to the runner for every command. The run
    // after it uses the same arguments as the failing one, so the changed verdict can come from
    // the adjustment alone.
    QCOMPARE(b.run({"calibrate-output"}), 0);
    QCOMPARE(b.run(verify(kMeter + QStringList{"--json"})), 0);
    QCOMPARE(b.json().value("verdict").toString(), QStringLiteral("pass"));

    // From here on the runs leave the meter out, so the verdict rests on the pressure reading.
    b.tx().setSensorBow(150);
    QCOMPARE(b.run(verify({"--json"})), 4);
    // Index 2 is the 50 % point on the way up. The bow there is 150 of 25000 bits, 0.6 % of span,
    // so an error above 0.5 % shows that this is what made the run fail.
    const QJsonObject mid = b.json().value("points").toArray().at(2).toObject();
    QVERIFY2(mid.value("error_pct_span").toDouble() > 0.5,
             qPrintable(QString::number(mid.value("error_pct_span").toDouble())));
    // The table's middle breakpoint moved to where the bowed sensor reads.
    b.tx().setParam(44, 10000 + 150 * 4 * 0.4 * 0.6);
    b.tx().setParam(45, 15000 + 150 * 4 * 0.6 * 0.4);
    b.tx().setParam(43, 5000 + 150 * 4 * 0.2 * 0.8);
    b.tx().setParam(46, 20000 + 150 * 4 * 0.8 * 0.2);
    b.tx().storeChecksums();
    QCOMPARE(b.run(verify({"--json"})), 0);
    // Five commands ran on this bench, but the output calibration is no verification and does not
    // count here.
    QCOMPARE(b.stored().size(), 4);
}

// The technician comes from the setting, or else from the operating system's user. The site comes
// from --site first, then from the setting, and is otherwise empty.
void TestCliVerify::recordInTheHistory_data()
{
    QTest::addColumn<QString>("technicianSetting");
    QTest::addColumn<QString>("siteSetting");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("technician");
    QTest::addColumn<QString>("site");
    QTest::newRow("defaults") << ""
                              << "" << QStringList() << operatingSystemUser() << "";
    QTest::newRow("settings") << "J. Bloggs"
                              << "NORTH" << QStringList() << "J. Bloggs"
                              << "NORTH";
    // Setting and option name different sites, so the row shows that the option wins. Its
    // arguments also carry the customer, the tag and the temperature, which the test expects
    // exactly when the arguments are not empty.
    QTest::newRow("site given") << "J. Bloggs"
                                << "NORTH" << QStringList{"--site",         "SOUTH", "--customer",
                                                          "Northern Water", "--tag", "FT-101",
                                                          "--temperature",  "20.5"}
                                << "J. Bloggs"
                                << "SOUTH";
}

void TestCliVerify::recordInTheHistory()
{
    QFETCH(QString, technicianSetting);
    QFETCH(QString, siteSetting);
    QFETCH(QStringList, arguments);
    QFETCH(QString, technician);
    QFETCH(QString, site);
    Bench b;
    calibrateOutput(b.tx());
    // An empty column means the setting is not saved at all, so the defaults row tests a missing
    // setting and not one that holds an empty text.
    if (!technicianSetting.isEmpty())
        b.settings.save(SettingsStore::ProgramApplication, SettingsStore::ConfigSection,
                        CliVerify::TechnicianKey, technicianSetting);
    if (!siteSetting.isEmpty())
        b.settings.save(SettingsStore::ProgramApplication, SettingsStore::ConfigSection,
                        CliVerify::SiteKey, siteSetting);
    QCOMPARE(
        b.run(verify(kMeter + QStringList{"--points", "0,100", "--direction", "up"} + arguments)),
        0);
    const QList<StoredVerification> runs = b.stored();
    QCOMPARE(runs.size(), 1);
    const StoredVerification &r = runs.at(0);
    QCOMPARE(r.technician, technician);
    QCOMPARE(r.site, site);
    // Taken from the database's own formatting because the prefix depends on the site; without a
    // site the number reads VC-000001.
    QCOMPARE(r.certificateNumber, VerificationDatabase::numberText(site, 1));
    QCOMPARE(r.unitId, b.tx().unitIdReply());
    QCOMPARE(r.points.size(), 2);
    QCOMPARE(r.references.size(), 2);
    QCOMPARE(r.customer, arguments.isEmpty() ? QString() : QStringLiteral("Northern Water"));
    QCOMPARE(r.tag, arguments.isEmpty() ? QString() : QStringLiteral("FT-101"));
    QCOMPARE(r.temperatureC,
             arguments.isEmpty() ? std::optional<double>() : std::optional<double>(20.5));
    // The run also leaves an entry of the operation "verification" among the unit's calibration
    // records in the same file, found by the unit's ID. Both entries must name the same
    // technician.
    const QList<CalibrationRecord> records =
        HistoryStore(b.historyPath, HistoryStore::Mode::Read).records(r.unitId);
    QCOMPARE(records.size(), 1);
    QCOMPARE(records.at(0).operation, QStringLiteral("verification"));
    QCOMPARE(records.at(0).user, technician);
    QVERIFY(b.out.contains(QStringLiteral("certificate number: ") + r.certificateNumber));
}

void TestCliVerify::certificates_data()
{
    QTest::addColumn<QString>("keySetting");
    QTest::addColumn<QString>("keyEnvironment");
    QTest::addColumn<bool>("isSigned");
    QTest::newRow("signed with the setting's key") << keyPath() << "" << true;
    // The setting names a file that does not exist, so a signed certificate can only have come
    // from the environment's key.
    QTest::newRow("the environment's key over the setting")
        << "/nonexistent/key.pem" << keyPath() << true;
    QTest::newRow("no key: unsigned") << ""
                                      << "" << false;
}

void TestCliVerify::certificates()
{
    QFETCH(QString, keySetting);
    QFETCH(QString, keyEnvironment);
    QFETCH(bool, isSigned);
    Bench b;
    calibrateOutput(b.tx());
    if (!keySetting.isEmpty())
        b.settings.save(SettingsStore::ProgramApplication, SettingsStore::ConfigSection,
                        CliVerify::CertificateKeyKey, keySetting);
    if (!keyEnvironment.isEmpty())
        qputenv("TXSETUP_CERTIFICATE_KEY", keyEnvironment.toUtf8());
    const QString pdf = b.home.filePath(QStringLiteral("unit42.pdf"));
    // The code is kept and compared only after the variable is gone. A failing QCOMPARE returns
    // from the test at once, and a key left in the environment would then change the tests that
    // follow.
    const int code = b.run(verify(kMeter + QStringList{"--json", "--points", "0,100", "--direction",
                                                       "up", "--certificate", pdf}));
    qunsetenv("TXSETUP_CERTIFICATE_KEY");
    QCOMPARE(code, 0);
    const QJsonObject o = b.json();
    QCOMPARE(o.value("signed").toBool(), isSigned);
    QStringList files;
    for (const QJsonValue &f : o.value("certificate_files").toArray())
        files << QFileInfo(f.toString()).fileName();
    // The order is part of the expectation: each of the two files is followed by its signature,
    // and the label comes last and unsigned. All the names are made from the name given to
    // --certificate, with its ending replaced or extended.
    QCOMPARE(files, isSigned ? QStringList({"unit42.pdf", "unit42.pdf.sig", "unit42.json",
                                            "unit42.json.sig", "unit42-label.pdf"})
                             : QStringList({"unit42.pdf", "unit42.json", "unit42-label.pdf"}));
    QCOMPARE(b.err.contains(QStringLiteral("txsetup-cli: the certificate is not signed (no key: "
                                           "the setting Config/CertificateKey or "
                                           "TXSETUP_CERTIFICATE_KEY names one)")),
             !isSigned);
    // The JSON file is the record with its number.
    QFile json(b.home.filePath(QStringLiteral("unit42.json")));
    // The number in the file has to be the one the run reported, which shows that the file was
    // written after the number was taken.
    QVERIFY(json.open(QIODevice::ReadOnly));
    QCOMPARE(QJsonDocument::fromJson(json.readAll()).object().value("certificate_number"),
             o.value("certificate_number"));

    // certificate verify: the signature holds; one byte changed, the file
    // without its signature or another key, it does not.
    const auto checkCertificate = [&](const QString &file, const QString &key) {
        // Cleared by hand because this lambda goes past run() and references(); otherwise the
        // checks on b.err below could match a line from an earlier command.
        b.out.clear();
        b.err.clear();
        const Cli::Parsed p = Cli::parse({"certificate", "verify", file, "--public-key", key});
        return CliRegister::run(
            *p.options, b.historyPath,
            {[&](const QString &l) { b.out << l; }, [&](const QString &l) { b.err << l; }});
    };
    // An unsigned certificate is refused with code 3 even under the right key, and there is
    // nothing further to test without a signature.
    if (!isSigned) {
        QCOMPARE(checkCertificate(pdf, publicKeyHex()), 3);
        QVERIFY2(b.err.join('\n').contains(QStringLiteral("has no signature")),
                 qPrintable(b.err.join('\n')));
        return;
    }
    QCOMPARE(checkCertificate(pdf, publicKeyHex()), 0);
    QCOMPARE(checkCertificate(b.home.filePath(QStringLiteral("unit42.json")), publicKeyHex()), 0);
    // 64 times the digit 1 passes the option parser as a key, so the refusal comes from the
    // signature check and not from the command line.
    QCOMPARE(checkCertificate(pdf, QString(64, QLatin1Char('1'))), 3);
    QFile f(pdf);
    QVERIFY(f.open(QIODevice::ReadWrite));
    QByteArray bytes = f.readAll();
    // One bit in the middle is flipped and the size stays the same, so nothing but the content
    // differs. The file is not restored, so the checks that expect a good signature have to come
    // before this.
    bytes[bytes.size() / 2] = static_cast<char>(bytes[bytes.size() / 2] ^ 0x01);
    // readAll() leaves the position at the end of the file; without going back the write would
    // append a second copy.
    QVERIFY(f.seek(0));
    QCOMPARE(f.write(bytes), bytes.size());
    // Closing flushes the changed bytes to disk, where the check reads them through a file handle
    // of its own.
    f.close();
    QCOMPARE(checkCertificate(pdf, publicKeyHex()), 3);
    QVERIFY2(b.err.join('\n').contains(QStringLiteral("does not hold")),
             qPrintable(b.err.join('\n')));
    QVERIFY(QFile::remove(pdf + QStringLiteral(".sig")));
    QCOMPARE(checkCertificate(pdf, publicKeyHex()), 3);
    QCOMPARE(checkCertificate(b.home.filePath(QStringLiteral("none.pdf")), publicKeyHex()), 3);
}

// A certificate file of that name is never written over; the run's record
// stays in the history all the same, with the number it took.
void TestCliVerify::certificateNeverWrittenOver()
{
    // The target file exists before the run starts, yet the measurements are made and kept: code 3
    // and the error concern the certificate, while the record stays with its number. No site is
    // set here, so the number gets the VC prefix.
    Bench b;
    calibrateOutput(b.tx());
    const QString pdf = b.home.filePath(QStringLiteral("unit42.pdf"));
    QFile existing(pdf);
    QVERIFY(existing.open(QIODevice::WriteOnly));
    existing.write("an older certificate");
    existing.close();
    QCOMPARE(b.run(verify(kMeter + QStringList{"--json", "--points", "0,100", "--direction", "up",
                                               "--certificate", pdf})),
             3);
    QVERIFY2(b.json().value("error").toString().contains(QStringLiteral("exists already")),
             qPrintable(b.json().value("error").toString()));
    // Read back in full, because a file merely opened for writing would already have lost its
    // content.
    QVERIFY(existing.open(QIODevice::ReadOnly));
    QCOMPARE(existing.readAll(), QByteArray("an older certificate"));
    QCOMPARE(b.stored().size(), 1);
    QCOMPARE(b.stored().at(0).certificateNumber, QStringLiteral("VC-000001"));
}

// The register always starts with DM-3 and PR-7 from the bench. The serials column is the whole
// register after the command, in sorted order, so a refused command must leave exactly those two.
void TestCliVerify::referencesCommands_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("line");        // the first line printed (or of standard error)
    QTest::addColumn<QStringList>("serials"); // the register afterwards
    // The row gives neither a unit nor a full scale. An accuracy in % of reading needs no full
    // scale, and a pressure reference without a unit is taken to be in Pa, as the printed line
    // shows.
    const QStringList add{"add",        "--kind",    "pressure",      "--serial",   "PR-9",
                          "--model",    "Acme PR-1", "--certificate", "UKAS-1",     "--calibrated",
                          "2026-01-05", "--due",     "2027-01-05",    "--accuracy", "0.02%reading"};
    QTest::newRow("add") << add << 0
                         << "added: PR-9  pressure reference  Acme PR-1  certificate UKAS-1  "
                            "calibrated 2026-01-05  due 2027-01-05  0.02%reading (Pa)"
                         << QStringList{"DM-3", "PR-7", "PR-9"};
    // The accuracy carries its own unit, and the reference takes it over: 0.002V makes this a
    // meter in V without a word about units.
    QTest::newRow("add a meter, unit from its accuracy")
        << QStringList{"add",        "--kind",    "meter",         "--serial",   "DM-4",
                       "--model",    "Acme DM-7", "--certificate", "C-1",        "--calibrated",
                       "2026-01-05", "--due",     "2027-01-05",    "--accuracy", "0.002V"}
        << 0
        << "added: DM-4  multimeter  Acme DM-7  certificate C-1  calibrated 2026-01-05  due "
           "2027-01-05  0.002V (V)"
        << QStringList{"DM-3", "DM-4", "PR-7"};
    // The serial is the key of a row, so adding PR-7 again replaces it and the number of rows
    // stays the same. The answer says "replaced" instead of "added".
    QTest::newRow("replace a recalibrated one")
        << QStringList{"add",          "--kind",     "pressure",      "--serial",   "PR-7",
                       "--model",      "Acme KTR-9", "--certificate", "UKAS-2",     "--calibrated",
                       "2026-03-01",   "--due",      "2027-03-01",    "--accuracy", "0.01%FS",
                       "--full-scale", "2000"}
        << 0
        << "replaced: PR-7  pressure reference  Acme KTR-9  certificate UKAS-2  calibrated "
           "2026-03-01  due 2027-03-01  0.01%FS (Pa), full scale 2000 Pa"
        << QStringList{"DM-3", "PR-7"};
    // 0.01%FS has no value until the full scale is known, so the row is refused instead of stored
    // with an accuracy nobody can work out.
    QTest::newRow("add, % of full scale without one")
        << QStringList{"add",        "--kind", "pressure",      "--serial",   "PR-9",
                       "--model",    "M",      "--certificate", "C",          "--calibrated",
                       "2026-01-05", "--due",  "2027-01-05",    "--accuracy", "0.01%FS"}
        << 3
        << "txsetup-cli: The reference PR-9 states its accuracy in % of full scale, but has no "
           "full scale."
        << QStringList{"DM-3", "PR-7"};
    QTest::newRow("add, due before calibrated")
        << QStringList{"add",        "--kind", "pressure",      "--serial",   "PR-9",
                       "--model",    "M",      "--certificate", "C",          "--calibrated",
                       "2026-01-05", "--due",  "2025-01-05",    "--accuracy", "0.05"}
        << 3
        << "txsetup-cli: The reference PR-9 cannot be due for calibration before it was "
           "calibrated."
        << QStringList{"DM-3", "PR-7"};
    QTest::newRow("list") << QStringList{"list"} << 0
                          << "DM-3  multimeter  Acme DM-6  certificate DM-3/CERT  calibrated "
                             "2026-01-31  due 2027-03-10  0.01%reading (mA), full scale 20 mA"
                          << QStringList{"DM-3", "PR-7"};
    QTest::newRow("remove") << QStringList{"remove", "--serial", "DM-3"} << 0
                            << "removed: DM-3  multimeter  Acme DM-6  certificate DM-3/CERT  "
                               "calibrated 2026-01-31  due 2027-03-10  0.01%reading (mA), full "
                               "scale 20 mA"
                            << QStringList{"PR-7"};
    QTest::newRow("remove unknown")
        << QStringList{"remove", "--serial", "XX-1"} << 3
        << "txsetup-cli: The reference XX-1 is not in the register." << QStringList{"DM-3", "PR-7"};
}

void TestCliVerify::referencesCommands()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, line);
    QFETCH(QStringList, serials);
    Bench b;
    QCOMPARE(b.references(arguments), exitCode);
    // Success is reported on standard output and refusal on standard error. This is a reference to
    // the bench's own list, which the next command clears, so the line has to be compared before
    // the listing below.
    const QStringList &shown = exitCode == 0 ? b.out : b.err;
    QVERIFY2(!shown.isEmpty() && shown.first() == line, qPrintable(shown.join('\n')));

    // The register is read back through the program's own list command, which also covers its JSON
    // form.
    QCOMPARE(b.references({"list", "--json"}), 0);
    QStringList now;
    for (const QJsonValue &r : b.json().value("references").toArray())
        now << r.toObject().value("serial").toString();
    QCOMPARE(now, serials);
}

// The two rows differ in both the moment and the signal, so each signal's exit code is tested once
// and so are a stop before and a stop after the first measurement.
void TestCliVerify::stopEndsTheRunAsAborted_data()
{
    QTest::addColumn<int>("atPoint"); // 0: during the settings read
    QTest::addColumn<bool>("terminate");
    QTest::newRow("SIGINT during the settings read") << 0 << false;
    QTest::newRow("SIGTERM while the second point settles") << 2 << true;
}

// A stop (StopSignals in the program) cancels the run: the record is kept
// as aborted, nothing graded, no number taken; a stop before the pass began
// ends it at its first point, before anything is asked of the user.
void TestCliVerify::stopEndsTheRunAsAborted()
{
    QFETCH(int, atPoint);
    QFETCH(bool, terminate);
    Bench b;
    const StopSignals::Kind kind =
        terminate ? StopSignals::Kind::Terminate : StopSignals::Kind::Interrupt;
    if (atPoint == 0) {
        // The call is scheduled before the run but fires 300 ms into it on the virtual clock.
        // b.running is looked up only then, when run() has set it; copying the pointer here would
        // copy a null.
        b.r.clock.callAfter(Clock::ms(300), &b.referenceLine,
                            [&] { b.running->requestStop(kind); });
    } else {
        b.onApply = [&](int point) {
            // 700 ms after the second pressure is less than the 1 s it has to hold, so the stop
            // always falls into the settling and before the point's readings.
            if (point == atPoint)
                b.r.clock.callAfter(Clock::ms(700), &b.referenceLine,
                                    [&] { b.running->requestStop(kind); });
        };
    }
    const int code = b.run(verify({"--json", "--points", "0,50,100", "--direction", "up"}));
    // The shell's convention of 128 plus the signal number: 15 for SIGTERM gives 143, and 2 for
    // SIGINT gives 130.
    QCOMPARE(code, terminate ? 143 : 130);
    // The point number doubles as the expected count: no request at all when the stop comes during
    // the settings read, two when it comes at the second point.
    QCOMPARE(b.applied.size(), atPoint);
    const QJsonObject o = b.json();
    QCOMPARE(o.value("verdict").toString(), QStringLiteral("aborted"));
    QCOMPARE(o.value("interrupted").toBool(), true);
    QVERIFY(o.value("certificate_number").isNull());
    const QList<StoredVerification> runs = b.stored();
    QCOMPARE(runs.size(), 1);
    QCOMPARE(runs.front().verdict, QStringLiteral("aborted"));
    QVERIFY(runs.front().certificateNumber.isEmpty());
    // All three planned points are in the record, measured or not, so an aborted run still shows
    // what it was meant to cover.
    QCOMPARE(runs.front().points.size(), 3);
    for (const StoredVerification::Point &p : runs.front().points) {
        QVERIFY2(p.verdict != QLatin1String("pass") && p.verdict != QLatin1String("fail"),
                 qPrintable(p.verdict));
    }
    // The first point was measured when the stop came at the second.
    QCOMPARE(runs.front().points.front().applied.has_value(), atPoint == 2);
}

// The test class is declared in this source file and not in a header, so the meta-object code
// generated for its Q_OBJECT has to be included here, after the class.
QTEST_MAIN(TestCliVerify)
#include "tst_cliverify.moc"
