// The run's setup from what a technician chose in the verification window
// (and its refusals, word for word as the window tells them), and the texts
// and shades of a point's row. txsetup-cli's own way to the same setup is
// tried by its tests.
#include "platform/memorysettingsstore.h"
#include "platform/settingsstore.h"
#include "verification/verificationbench.h"
#include "verification/verificationsetup.h"

#include "history/verificationdatabase.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

using Verification::PointResult;
using VerificationBench::LimitKind;
using VerificationBench::RowShade;
using VerificationBench::SetupTexts;

namespace {

// The window's boxes as they start, with a reference chosen.
SetupTexts startingBoxes()
{
    // Boxes not set here keep the defaults of SetupTexts, and the row "as the window starts" pins
    // what these mean: a tolerance in % of span, the same limit above and below, and points taken
    // up and down. The unit "Pa" plays no part while the tolerance is a percentage. A reference
    // must be set, as choicesOf refuses without one.
    SetupTexts t;
    t.points = 5;
    t.tolerance = QStringLiteral("0.25");
    t.toleranceUnit = QStringLiteral("Pa");
    t.band = QStringLiteral("0.5");
    t.stable = QStringLiteral("10");
    t.readings = 3;
    t.referenceSerial = QStringLiteral("PR-1");
    return t;
}

// The unit stays empty for the percentage kinds and is given for absolute limits. Comparisons are
// on the whole limit, so a stray unit on a percentage would fail a row too.
Tolerances::Limit limit(double value, Tolerances::Kind kind, const QString &unit = {})
{
    return Tolerances::Limit{value, kind, unit};
}

// A unit of 0 to 500 Pa shown in mbar (0 to 5), its output 4-20 mA.
Verification::RunSetup setup(bool withOutput)
{
    // The span and the display differ in unit on purpose: 500 Pa is 5 mbar. A row must therefore
    // take the target's unit from the span and the reading's unit from the display, and a mix-up
    // of the two shows in the expected texts.
    Verification::RunSetup s;
    s.span = Grading::Span{0, 500, QStringLiteral("Pa")};
    s.display.scale = Grading::Scale{0, 5, false};
    s.display.unit = QStringLiteral("mbar");
    if (withOutput)
        s.output = Verification::OutputRange{QStringLiteral("4-20mA"), QStringLiteral("mA"),
                                             Grading::Scale{4, 20, false}};
    return s;
}

// The figures are set by hand and carry more decimals than a row shows, so the rounding is tried
// as well: 0.0432 becomes 0.043 and 0.0126 becomes 0.013. The error is not derived from the
// pressures here: 2.5012 mbar against 250.04 Pa would be 0.016 % of the span, so a row showing
// 0.043 has it from errorPctSpan.
PointResult measured(Grading::Verdict verdict)
{
    PointResult p;
    p.point = Verification::TestPoint{3, 50, Verification::Direction::Down};
    p.target = 250;
    p.status = PointResult::Status::Measured;
    p.applied = 250.04;
    p.reading = 2.5012;
    p.errorPctSpan = 0.0432;
    p.uPctSpan = 0.0126;
    p.verdict = verdict;
    return p;
}

} // namespace

using Change = std::function<void(SetupTexts &)>;
using Check = std::function<void(const VerificationBench::RunChoices &)>;
// The data columns hold their cells as QVariants, so the types a column or QFETCH names are made
// known to the meta-type system here, before the functions that use them.
Q_DECLARE_METATYPE(Change)
Q_DECLARE_METATYPE(Check)
Q_DECLARE_METATYPE(PointResult)
Q_DECLARE_METATYPE(RowShade)

class TestVerificationSetup : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test pairs a slot with the one of the same name plus _data: the table is filled first,
    // then the test runs once for each of its rows.
    void choicesOfTheBoxes_data();
    void choicesOfTheBoxes();
    void setupTakesTheBenchsNames();
    void pointRow_data();
    void pointRow();
    void rowShade_data();
    void rowShade();
    void registerLists();
};

// Each row starts from startingBoxes() and changes only what it is about. It then gives either the
// refusal expected word for word or, with an empty refusal, a check of the choices made. A new
// default in startingBoxes() therefore touches all the rows here.
void TestVerificationSetup::choicesOfTheBoxes_data()
{
    QTest::addColumn<Change>("change");
    QTest::addColumn<QString>("refused"); // empty: taken
    QTest::addColumn<Check>("check");
    // Fills the check column of refused rows. It is not called there, since choicesOfTheBoxes()
    // runs a check only when choices came back.
    const Check none = [](const VerificationBench::RunChoices &) {};
    using Tolerances::Kind;

    QTest::newRow("as the window starts")
        << Change([](SetupTexts &) {}) << QString()
        << Check([](const VerificationBench::RunChoices &c) {
               // Five points split the span into four equal steps: 100 / 4 = 25 %.
               QCOMPARE(c.plan.targetsPct, (QList<double>{0, 25, 50, 75, 100}));
               QVERIFY(c.plan.upAndDown);
               QCOMPARE(c.tolerance.above, limit(0.25, Kind::PercentSpan));
               QVERIFY(c.tolerance.symmetric());
               QCOMPARE(c.bandPctSpan, 0.5);
               QCOMPARE(c.stableSeconds, 10.0);
               QCOMPARE(c.readings, 3);
               // Empty conditions are not recorded; no meter, no meter serial.
               QVERIFY(!c.temperatureC && !c.humidityPct);
               QVERIFY(c.meterSerial.isEmpty());
           });
    QTest::newRow("up only, 3 points") << Change([](SetupTexts &t) {
        t.points = 3;
        t.upAndDown = false;
    }) << QString() << Check([](const VerificationBench::RunChoices &c) {
        QCOMPARE(c.plan.targetsPct, (QList<double>{0, 50, 100}));
        QVERIFY(!c.plan.upAndDown);
    });
    // The blanks around the number must go before it is joined with its unit and read as a limit.
    QTest::newRow("% of reading, blanks around") << Change([](SetupTexts &t) {
        t.toleranceKind = LimitKind::PercentReading;
        t.tolerance = QStringLiteral(" 0.5 ");
    }) << QString() << Check([](const VerificationBench::RunChoices &c) {
        QCOMPARE(c.tolerance.above, limit(0.5, Kind::PercentReading));
        QVERIFY(c.tolerance.symmetric());
    });
    // The unit box is trimmed as well. Whether mbar fits the instrument is not decided at this
    // stage: choicesOf gets only the texts of the boxes, and a tolerance in another unit is
    // refused later, by the run's prepare().
    QTest::newRow("absolute in the instrument's unit") << Change([](SetupTexts &t) {
        t.toleranceKind = LimitKind::Absolute;
        t.tolerance = QStringLiteral("2");
        t.toleranceUnit = QStringLiteral(" mbar ");
    }) << QString() << Check([](const VerificationBench::RunChoices &c) {
        QCOMPARE(c.tolerance.above, limit(2, Kind::Absolute, QStringLiteral("mbar")));
    });
    // A limit below, once given, makes the tolerance asymmetric: +0.3 and -0.2 % of span. It is
    // typed without a sign and kept as a positive size.
    QTest::newRow("a limit of its own below") << Change([](SetupTexts &t) {
        t.tolerance = QStringLiteral("0.3");
        t.toleranceBelow = QStringLiteral("0.2");
    }) << QString() << Check([](const VerificationBench::RunChoices &c) {
        QCOMPARE(c.tolerance.above, limit(0.3, Kind::PercentSpan));
        QCOMPARE(c.tolerance.below, limit(0.2, Kind::PercentSpan));
    });
    // One kind and one unit serve both limits, so the 1 below is read as 1 Pa just as the 3 above
    // is 3 Pa.
    QTest::newRow("absolute below in the same unit") << Change([](SetupTexts &t) {
        t.toleranceKind = LimitKind::Absolute;
        t.tolerance = QStringLiteral("3");
        t.toleranceBelow = QStringLiteral("1");
    }) << QString() << Check([](const VerificationBench::RunChoices &c) {
        QCOMPARE(c.tolerance.above, limit(3, Kind::Absolute, QStringLiteral("Pa")));
        QCOMPARE(c.tolerance.below, limit(1, Kind::Absolute, QStringLiteral("Pa")));
    });
    // The refusal quotes the number and the unit joined, "a lot" and "%span", just as typed.
    QTest::newRow("tolerance not a number")
        << Change([](SetupTexts &t) { t.tolerance = QStringLiteral("a lot"); })
        << QStringLiteral("The tolerance a lot%span cannot be used: give a number (and for an "
                          "absolute tolerance the instrument's unit).")
        << none;
    // The starting unit has to be cleared, or 0.25 Pa would be a valid absolute limit. What is
    // left is a bare "0.25" that says nothing of its kind, and it is refused rather than taken as
    // a percentage.
    QTest::newRow("absolute without a unit")
        << Change([](SetupTexts &t) {
               t.toleranceKind = LimitKind::Absolute;
               t.toleranceUnit.clear();
           })
        << QStringLiteral("The tolerance 0.25 cannot be used: give a number (and for an "
                          "absolute tolerance the instrument's unit).")
        << none;
    // An empty text assigned here differs from a limit below left untouched. Untouched, the limit
    // above counts for both sides; assigned but empty, it is a second limit without a number,
    // quoted as "-%span", and the whole tolerance is refused.
    QTest::newRow("the limit below not a number")
        << Change([](SetupTexts &t) { t.toleranceBelow = QString(); })
        << QStringLiteral("The tolerance +0.25%span/-%span cannot be used: give a number (and "
                          "for an absolute tolerance the instrument's unit).")
        << none;
    // One text covers both ends of the range. The lower end is shut out and the upper one is
    // allowed: 0 and 100.5 are refused, 100 is taken.
    const QString band =
        QStringLiteral("The stability band is a percentage of the span above 0, up to 100.");
    QTest::newRow("band of 0") << Change([](SetupTexts &t) { t.band = QStringLiteral("0"); })
                               << band << none;
    QTest::newRow("band above 100")
        << Change([](SetupTexts &t) { t.band = QStringLiteral("100.5"); }) << band << none;
    QTest::newRow("band of 100") << Change([](SetupTexts &t) { t.band = QStringLiteral("100"); })
                                 << QString() << Check([](const VerificationBench::RunChoices &c) {
                                        QCOMPARE(c.bandPctSpan, 100.0);
                                    });
    // Here 0 is inside the range, unlike for the band: it asks for no holding time at all.
    const QString stable =
        QStringLiteral("The stability time is the seconds a pressure must hold, 0 to 3600.");
    QTest::newRow("stable below 0")
        << Change([](SetupTexts &t) { t.stable = QStringLiteral("-1"); }) << stable << none;
    QTest::newRow("stable above an hour")
        << Change([](SetupTexts &t) { t.stable = QStringLiteral("3600.5"); }) << stable << none;
    QTest::newRow("stable 0 and an hour's ends")
        << Change([](SetupTexts &t) { t.stable = QStringLiteral(" 0 "); }) << QString()
        << Check([](const VerificationBench::RunChoices &c) { QCOMPARE(c.stableSeconds, 0.0); });
    // The very ends of two ranges, -50 degrees and 100 % humidity, which are still taken.
    QTest::newRow("conditions recorded") << Change([](SetupTexts &t) {
        t.temperature = QStringLiteral(" -50 ");
        t.humidity = QStringLiteral("100");
    }) << QString() << Check([](const VerificationBench::RunChoices &c) {
        QCOMPARE(c.temperatureC, -50.0);
        QCOMPARE(c.humidityPct, 100.0);
    });
    // Blanks count as an empty box, so they give no temperature instead of the refusal that a text
    // without a number gets.
    QTest::newRow("blanks only: not recorded")
        << Change([](SetupTexts &t) { t.temperature = QStringLiteral("  "); }) << QString()
        << Check([](const VerificationBench::RunChoices &c) { QVERIFY(!c.temperatureC); });
    QTest::newRow("temperature out of range")
        << Change([](SetupTexts &t) { t.temperature = QStringLiteral("100.1"); })
        << QStringLiteral("The temperature is in degrees Celsius, -50 to 100, or left empty "
                          "(not recorded).")
        << none;
    QTest::newRow("humidity not a number")
        << Change([](SetupTexts &t) { t.humidity = QStringLiteral("wet"); })
        << QStringLiteral("The humidity is a relative humidity, 0 to 100 %, or left empty (not "
                          "recorded).")
        << none;
    QTest::newRow("no reference") << Change([](SetupTexts &t) { t.referenceSerial.clear(); })
                                  << QStringLiteral("Choose a pressure reference of the register.")
                                  << none;
    // Reading the output needs both the switch and a chosen multimeter; the switch alone is
    // refused.
    QTest::newRow("a meter without its row")
        << Change([](SetupTexts &t) { t.withMeter = true; })
        << QStringLiteral("Choose a multimeter of the register, or read no output.") << none;
    // The reverse case is no error: a multimeter left chosen while no output is read is dropped,
    // so that the record does not name an instrument that took no part.
    QTest::newRow("a meter's row, no meter read")
        << Change([](SetupTexts &t) { t.meterSerial = QStringLiteral("DM-1"); }) << QString()
        << Check([](const VerificationBench::RunChoices &c) { QVERIFY(c.meterSerial.isEmpty()); });
    QTest::newRow("a meter and its row, the customer trimmed") << Change([](SetupTexts &t) {
        t.withMeter = true;
        t.meterSerial = QStringLiteral("DM-1");
        t.customer = QStringLiteral("  Acme Water ");
    }) << QString() << Check([](const VerificationBench::RunChoices &c) {
        QCOMPARE(c.meterSerial, QStringLiteral("DM-1"));
        QCOMPARE(c.customer, QStringLiteral("Acme Water"));
    });
}

// Runs one row: the starting boxes, the row's change, then choicesOf, which hands back the choices
// or a refusal in error.
void TestVerificationSetup::choicesOfTheBoxes()
{
    QFETCH(Change, change);
    QFETCH(QString, refused);
    QFETCH(Check, check);
    SetupTexts texts = startingBoxes();
    change(texts);
    QString error;
    const std::optional<VerificationBench::RunChoices> c =
        VerificationBench::choicesOf(texts, error);
    // The refusal is compared first so that a failing row prints the text it got. Together with
    // the next line this holds the rule that choices come back exactly when the error is empty.
    QCOMPARE(error, refused);
    QCOMPARE(c.has_value(), refused.isEmpty());
    // A failed comparison inside a check leaves only the lambda, though the row is still marked as
    // failed. This works because nothing follows the call.
    if (c)
        check(*c);
}

// The laboratory and the technician are not among the window's choices; runSetupOf takes them from
// the program's settings. They must be saved before that call.
void TestVerificationSetup::setupTakesTheBenchsNames()
{
    MemorySettingsStore settings;
    const auto save = [&](const QString &key, const QString &value) {
        settings.save(SettingsStore::ProgramApplication, SettingsStore::ConfigSection, key, value);
    };
    // The blanks around the name must be gone in the setup, which expects "Bench Lab".
    save(VerificationBench::LaboratoryKey, QStringLiteral(" Bench Lab "));
    save(VerificationBench::TechnicianKey, QStringLiteral("A. Tech"));
    VerificationBench::RunChoices c;
    c.referenceSerial = QStringLiteral("PR-1");
    c.meterSerial = QStringLiteral("DM-1");
    c.readings = 7;
    c.humidityPct = 40;
    const Verification::RunSetup s = VerificationBench::runSetupOf(c, &settings);
    QCOMPARE(s.laboratory, QStringLiteral("Bench Lab"));
    QCOMPARE(s.technician, QStringLiteral("A. Tech"));
    QCOMPARE(s.referenceSerial, QStringLiteral("PR-1"));
    QCOMPARE(s.meterSerial, QStringLiteral("DM-1"));
    QCOMPARE(s.settings.readingsPerPoint, 7);
    QCOMPARE(s.ambientHumidityPct, 40.0);
    QVERIFY(!s.ambientTemperatureC);
    // What is not chosen keeps the run's defaults.
    const Verification::Settings defaults;
    // Compared with a default Settings rather than with fixed numbers, so the test holds when the
    // run's defaults change.
    QCOMPARE(s.settings.stableSeconds, defaults.stableSeconds);
    QCOMPARE(s.settings.stableBandPctSpan, defaults.stableBandPctSpan);
}

// A row has ten cells: number, direction, target, applied pressure, reading, its error, output,
// its error, U, and the verdict or status. A value that does not exist is shown as "-", which
// keeps the later cells in their columns.
void TestVerificationSetup::pointRow_data()
{
    QTest::addColumn<PointResult>("point");
    QTest::addColumn<bool>("withOutput");
    QTest::addColumn<QStringList>("row");

    const PointResult plain = measured(Grading::Verdict::Pass);
    QTest::newRow("measured, no meter")
        << plain << false << QStringList{"3",     "down", "250.00 Pa", "250.04", "2.5012 mbar",
                                         "0.043", "-",    "-",         "0.013",  "pass"};
    // There is one cell for U although the reading and the output have one each, and it shows the
    // larger: of 0.0126 and 0.0311 it is 0.031. The output 11.9876 is rounded to 11.988 and takes
    // its unit from the setup's output range.
    PointResult output = measured(Grading::Verdict::ConditionalFail);
    output.output = 11.9876;
    output.outputErrorPctSpan = -0.0776;
    output.outputUPctSpan = 0.0311;
    QTest::newRow("with the output: its U is the larger")
        << output << true
        << QStringList{"3",     "down",      "250.00 Pa", "250.04", "2.5012 mbar",
                       "0.043", "11.988 mA", "-0.078",    "0.031",  "conditional fail"};
    // The same point with the two swapped in size: 0.001 is below the reading's 0.0126, so the
    // cell goes back to 0.013. The two rows together rule out a cell that always shows the
    // output's U.
    PointResult smallOutputU = output;
    smallOutputU.outputUPctSpan = 0.001;
    QTest::newRow("with the output: the reading's U is the larger")
        << smallOutputU << true
        << QStringList{"3",     "down",      "250.00 Pa", "250.04", "2.5012 mbar",
                       "0.043", "11.988 mA", "-0.078",    "0.013",  "conditional fail"};
    // The target is known before any reading, so it stays in the row: 0 % of 0 to 500 Pa is 0.00
    // Pa. The cells that depend on readings are "-", and the status stands where the verdict
    // would.
    PointResult skipped;
    skipped.point = Verification::TestPoint{1, 0, Verification::Direction::Up};
    skipped.status = PointResult::Status::Skipped;
    skipped.applied = 3; // not shown: no readings were taken
    QTest::newRow("skipped") << skipped << true
                             << QStringList{"1", "up", "0.00 Pa", "-", "-",
                                            "-", "-",  "-",       "-", "skipped"};
    // A copy of the skipped point, so it also holds an applied pressure of 3 that must not show.
    // Only the last cell differs, and its text is asked from pointStatusKey.
    PointResult notTaken = skipped;
    notTaken.status = PointResult::Status::NotTaken;
    QTest::newRow("not taken")
        << notTaken << false
        << QStringList{"1", "up", "0.00 Pa", "-", "-",
                       "-", "-",  "-",       "-", Verification::pointStatusKey(notTaken.status)};
}

void TestVerificationSetup::pointRow()
{
    QFETCH(PointResult, point);
    QFETCH(bool, withOutput);
    QFETCH(QStringList, row);
    QCOMPARE(VerificationBench::pointRow(point, setup(withOutput)), row);
}

void TestVerificationSetup::rowShade_data()
{
    QTest::addColumn<PointResult>("point");
    QTest::addColumn<RowShade>("shade");
    QTest::addColumn<QColor>("colour");
    QTest::newRow("pass") << measured(Grading::Verdict::Pass) << RowShade::Pass
                          << QColor(0xb8, 0xe6, 0xb8);
    QTest::newRow("conditional pass") << measured(Grading::Verdict::ConditionalPass)
                                      << RowShade::ConditionalPass << QColor(0xe6, 0xf0, 0xa0);
    QTest::newRow("conditional fail") << measured(Grading::Verdict::ConditionalFail)
                                      << RowShade::ConditionalFail << QColor(0xff, 0xd0, 0x90);
    QTest::newRow("fail") << measured(Grading::Verdict::Fail) << RowShade::Fail
                          << QColor(0xff, 0xa8, 0xa8);
    // A measured point can lack a verdict, as after an aborted run, where the points keep their
    // readings but claim nothing. It must not look passed or failed.
    QTest::newRow("no verdict") << measured(Grading::Verdict::None) << RowShade::Plain
                                << QColor(Qt::white);
    // Skipped wins over whatever verdict the point holds.
    PointResult skipped = measured(Grading::Verdict::Fail);
    // Only the status changes and the Fail verdict stays, so a shade chosen from the verdict first
    // would come out as Fail.
    skipped.status = PointResult::Status::Skipped;
    QTest::newRow("skipped") << skipped << RowShade::Skipped << QColor(0xd0, 0xd0, 0xd0);
}

void TestVerificationSetup::rowShade()
{
    QFETCH(PointResult, point);
    QFETCH(RowShade, shade);
    QFETCH(QColor, colour);
    // The shade comes from the point, while the colour below is asked for the expected shade and
    // not for the one just found. Each of the two mappings is thus checked by itself.
    QCOMPARE(VerificationBench::rowShade(point), shade);
    QCOMPARE(VerificationBench::shadeColour(shade), colour);
}

// The window's lists of the register: pressure references and multimeters
// apart; an empty register says how to fill it.
void TestVerificationSetup::registerLists()
{
    // The directory and the databases in it are removed when this object goes, so it is declared
    // before whatever uses its path.
    QTemporaryDir home;
    const QString path = home.filePath(QStringLiteral("history.sqlite"));
    // No file is at this path yet. That still counts as opened: the lists are empty and the status
    // tells what to do, which is a different outcome from a register that cannot be read.
    VerificationBench::RegisterChoices empty = VerificationBench::registerChoices(path);
    QVERIFY(empty.opened);
    QVERIFY(empty.references.isEmpty() && empty.meters.isEmpty());
    QVERIFY2(empty.status.startsWith(QStringLiteral("The register holds no pressure reference")),
             qPrintable(empty.status));

    const QDate day(2026, 12, 31);
    {
        // The block ends the life of db before the register is read again by its path, so the
        // reading below does not depend on this object.
        VerificationDatabase db(path);
        // The call gives something back only when it fails, hence the negation.
        QVERIFY(!VerificationBench::addSimulatedReferences(db, 1000, QStringLiteral("Pa"), day));
    }
    const VerificationBench::RegisterChoices rows = VerificationBench::registerChoices(path);
    QVERIFY(rows.status.isEmpty());
    QCOMPARE(rows.references.size(), 1);
    QCOMPARE(rows.references.front().serial, QStringLiteral("SIM-PR-1"));
    // The due date is one year after the day handed in: 2026-12-31 gives 2027-12-31. The day is
    // fixed, so the text does not depend on when the test runs.
    QCOMPARE(rows.references.front().text,
             QStringLiteral("SIM-PR-1 (Simulated pressure reference, due 2027-12-31)"));
    // The simulated set brings two multimeters besides its one pressure reference, and they must
    // appear only in this list.
    QCOMPARE(rows.meters.size(), 2);

    // Below a file, where no database can be.
    QFile blocker(home.filePath(QStringLiteral("a-file")));
    // The file has to exist for the next step: a path that leads through a plain file cannot be
    // created, whatever rights the user running the test has.
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const VerificationBench::RegisterChoices unopened =
        VerificationBench::registerChoices(home.filePath(QStringLiteral("a-file/h.sqlite")));
    QVERIFY(!unopened.opened);
    // Only the start is compared, as the rest gives the cause of the failure.
    QVERIFY2(
        unopened.status.startsWith(QStringLiteral("The register of references cannot be read: ")),
        qPrintable(unopened.status));
}

// Unlike QTEST_GUILESS_MAIN in the run's tests, this picks the application class by the Qt modules
// linked in, so with the GUI or widgets module the test needs a usable platform plugin to start.
QTEST_MAIN(TestVerificationSetup)
#include "tst_verificationsetup.moc"
