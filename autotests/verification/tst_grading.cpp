// The arithmetic of a verification run: the tolerance texts, the limits of
// each kind of tolerance, the decision rules at their boundaries, the
// errors of rising and falling spans and of a square-root output, the
// expanded uncertainty, the hysteresis and the conversion between the
// reference's unit and the instrument's.
#include "link/utils.h"
#include "settings/settingsmodel.h"
#include "settings/shownsettings.h"
#include "verification/grading.h"
#include "verification/instrumentspan.h"
#include "verification/tolerance.h"

#include <QTest>

#include <cmath>

using namespace Grading;
using Tolerances::Kind;

// Columns of a test table travel as QVariant, so the enum types that decisions_data() puts into
// columns need a metatype for addColumn and QFETCH.
Q_DECLARE_METATYPE(Grading::Verdict)
Q_DECLARE_METATYPE(Grading::DecisionRule)
Q_DECLARE_METATYPE(Tolerances::Kind)

class TestGrading : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls a slot ending in _data first and then runs the slot of the same name once per
    // row. A row must fill each column, so the rows with ok = false carry placeholders (0.0, 0,
    // "") that toleranceTexts() leaves unread.
    void toleranceTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<double>("above");
        QTest::addColumn<int>("aboveKind");
        QTest::addColumn<double>("below");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QString>("canonical");
        const int span = int(Kind::PercentSpan), rdg = int(Kind::PercentReading),
                  abs = int(Kind::Absolute);
        QTest::newRow("% of span") << "0.25%span" << true << 0.25 << span << 0.25 << ""
                                   << "0.25%span";
        QTest::newRow("% of reading") << "0.5%reading" << true << 0.5 << rdg << 0.5 << ""
                                      << "0.5%reading";
        QTest::newRow("absolute") << "2Pa" << true << 2.0 << abs << 2.0 << "Pa"
                                  << "2Pa";
        // The blank between number and unit goes, the one inside the unit stays: the unit is "mm
        // H2O" and the canonical text "0.5mm H2O".
        QTest::newRow("unit of two words") << "0.5 mm H2O" << true << 0.5 << abs << 0.5 << "mm H2O"
                                           << "0.5mm H2O";
        // The sign, the blanks and the capitals leave no trace in the canonical text, so it equals
        // that of the plain "0.25%span".
        QTest::newRow("plus-minus, blanks, case")
            << "\u00b1 0.25 % SPAN" << true << 0.25 << span << 0.25 << ""
            << "0.25%span";
        QTest::newRow("comma decimal") << "0,25%span" << true << 0.25 << span << 0.25 << ""
                                       << "0.25%span";
        // The lower side is kept as a magnitude: "-0.2%span" gives below = 0.2, not -0.2. The sign
        // only tells which side a part belongs to.
        QTest::newRow("asymmetric") << "+0.3%span/-0.2%span" << true << 0.3 << span << 0.2 << ""
                                    << "+0.3%span/-0.2%span";
        // The signs assign the sides, not the order in the text; the canonical text puts the upper
        // side first again.
        QTest::newRow("asymmetric, below first")
            << "-0.2%span/+0.3%span" << true << 0.3 << span << 0.2 << ""
            << "+0.3%span/-0.2%span";
        // A leading plus makes the text one side of a pair, so it is refused without the other
        // side and not read as a symmetric tolerance.
        QTest::newRow("one side only") << "+0.3%span" << false << 0.0 << 0 << 0.0 << ""
                                       << "";
        QTest::newRow("two upper sides") << "+0.3%span/+0.2%span" << false << 0.0 << 0 << 0.0 << ""
                                         << "";
        QTest::newRow("no number") << "%span" << false << 0.0 << 0 << 0.0 << ""
                                   << "";
        // "%FS" belongs to the accuracies of references: parseAccuracy() takes it,
        // parseTolerance() does not.
        QTest::newRow("unknown percent") << "0.25%FS" << false << 0.0 << 0 << 0.0 << ""
                                         << "";
        // A tolerance without a unit is refused, whereas the accuracy "0.05" below is read without
        // one.
        QTest::newRow("no unit") << "2" << false << 0.0 << 0 << 0.0 << ""
                                 << "";
        QTest::newRow("two points") << "0.2.5%span" << false << 0.0 << 0 << 0.0 << ""
                                    << "";
        // The exponent must not be half read either, as the number 1 with a unit "e3Pa".
        QTest::newRow("exponent") << "1e3Pa" << false << 0.0 << 0 << 0.0 << ""
                                  << "";
        QTest::newRow("empty") << "" << false << 0.0 << 0 << 0.0 << ""
                               << "";
    }
    void toleranceTexts()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        const std::optional<Tolerances::Tolerance> t = Tolerances::parseTolerance(text);
        QCOMPARE(t.has_value(), ok);
        // A refused text leaves the optional empty, so the code below must not dereference it.
        if (!ok)
            return;
        QFETCH(double, above);
        QFETCH(int, aboveKind);
        QFETCH(double, below);
        QFETCH(QString, unit);
        QFETCH(QString, canonical);
        QCOMPARE(t->above.value, above);
        QCOMPARE(int(t->above.kind), aboveKind);
        QCOMPARE(t->below.value, below);
        QCOMPARE(t->above.unit, unit);
        QCOMPARE(Tolerances::toleranceText(*t), canonical);
        // Round trip: the canonical text parses to an equal tolerance, so writing a tolerance out
        // and reading it again changes nothing.
        QCOMPARE(Tolerances::parseTolerance(canonical), t);
    }

    // The accuracy of a reference has a grammar of its own: % of full scale, % of reading, or an
    // absolute value whose unit may be left out. A sign and a percentage of nothing named are
    // refused.
    void accuracyTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("canonical");
        QTest::newRow("% of full scale") << "0.01%FS" << true << "0.01%FS";
        QTest::newRow("% of reading") << "0.02 % reading" << true << "0.02%reading";
        // The missing unit stays missing in the canonical text; none is filled in here.
        QTest::newRow("absolute, no unit") << "0.05" << true << "0.05";
        QTest::newRow("absolute with unit") << "0.002mA" << true << "0.002mA";
        QTest::newRow("negative") << "-0.01%FS" << false << "";
        QTest::newRow("percent of nothing") << "0.01%" << false << "";
        QTest::newRow("words") << "good" << false << "";
    }
    void accuracyTexts()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        const std::optional<Tolerances::Accuracy> a = Tolerances::parseAccuracy(text);
        QCOMPARE(a.has_value(), ok);
        if (!ok)
            return;
        QFETCH(QString, canonical);
        QCOMPARE(Tolerances::accuracyText(*a), canonical);
        QCOMPARE(Tolerances::parseAccuracy(canonical), a);
    }

    // The limits in % of span at one applied value, for each kind of
    // tolerance and a span of 0..500 Pa (or its falling twin).
    void limits_data()
    {
        QTest::addColumn<QString>("tolerance");
        QTest::addColumn<double>("low");
        QTest::addColumn<double>("high");
        QTest::addColumn<double>("applied");
        QTest::addColumn<double>("above");
        QTest::addColumn<double>("below");
        // Limits in % of span do not depend on the applied value: 0.25 goes in and 0.25 comes out.
        QTest::newRow("% span") << "0.25%span" << 0.0 << 500.0 << 250.0 << 0.25 << 0.25;
        // 0.5 % of 250 Pa is 1.25 Pa, which is 0.25 % of the 500 Pa span.
        QTest::newRow("% reading at half")
            << "0.5%reading" << 0.0 << 500.0 << 250.0 << 0.25 << 0.25;
        QTest::newRow("% reading at full") << "0.5%reading" << 0.0 << 500.0 << 500.0 << 0.5 << 0.5;
        // At zero a tolerance in % of reading shrinks to nothing, so both limits are 0.
        QTest::newRow("% reading at zero") << "0.5%reading" << 0.0 << 500.0 << 0.0 << 0.0 << 0.0;
        // The magnitude of the reading counts, and so does the whole width of the span: 0.5 % of
        // 250 Pa is 1.25 Pa, or 0.125 % of the 1000 Pa from -500 to 500. A negative value must not
        // turn the limits negative.
        QTest::newRow("% reading of a negative value")
            << "0.5%reading" << -500.0 << 500.0 << -250.0 << 0.125 << 0.125;
        // 2 Pa of 500 Pa is 0.4 % of span, wherever in the span it is applied.
        QTest::newRow("absolute") << "2Pa" << 0.0 << 500.0 << 100.0 << 0.4 << 0.4;
        // For a falling span high - low is -500, so the limits must use its magnitude; otherwise
        // they would come out as -0.4.
        QTest::newRow("absolute, falling span") << "2Pa" << 500.0 << 0.0 << 100.0 << 0.4 << 0.4;
        QTest::newRow("asymmetric") << "+0.3%span/-0.1%span" << 0.0 << 500.0 << 0.0 << 0.3 << 0.1;
        // Each side is converted by its own kind: above is 2 Pa of 500 Pa = 0.4 %, below is 0.5 %
        // of 400 Pa = 2 Pa, again 0.4 %.
        QTest::newRow("asymmetric kinds")
            << "+2Pa/-0.5%reading" << 0.0 << 500.0 << 400.0 << 0.4 << 0.4;
    }
    void limits()
    {
        QFETCH(QString, tolerance);
        QFETCH(double, low);
        QFETCH(double, high);
        QFETCH(double, applied);
        QFETCH(double, above);
        QFETCH(double, below);
        // The text is dereferenced unchecked, so a row added to the table must hold a tolerance
        // that parses. Both limits come back as positive distances from zero error.
        const Limits l =
            limitsAt(*Tolerances::parseTolerance(tolerance), Span{low, high, "Pa"}, applied);
        QCOMPARE(l.above, above);
        QCOMPARE(l.below, below);
    }

    // The verdict of an error against limits of +0.3 / -0.1 % of span with
    // U = 0.05 % of span, at and around each boundary.
    void decisions_data()
    {
        // Simple acceptance compares the error with the limit alone and leaves U out. The guard
        // band splits each side into four zones, each including its outer end. For the upper limit
        // 0.3 and U = 0.05 these are pass up to 0.25, conditional pass up to 0.3, conditional fail
        // up to 0.35, and fail beyond.
        QTest::addColumn<double>("error");
        QTest::addColumn<DecisionRule>("rule");
        QTest::addColumn<Verdict>("verdict");
        const auto simple = DecisionRule::SimpleAcceptance;
        const auto guard = DecisionRule::GuardBand;
        QTest::newRow("simple, inside") << 0.1 << simple << Verdict::Pass;
        QTest::newRow("simple, on the upper limit") << 0.3 << simple << Verdict::Pass;
        QTest::newRow("simple, just above") << 0.3001 << simple << Verdict::Fail;
        QTest::newRow("simple, on the lower limit") << -0.1 << simple << Verdict::Pass;
        QTest::newRow("simple, just below") << -0.1001 << simple << Verdict::Fail;
        QTest::newRow("guard, well inside") << 0.2 << guard << Verdict::Pass;
        QTest::newRow("guard, U inside the upper limit") << 0.25 << guard << Verdict::Pass;
        // Only 0.0001 separates this row from the one before, so any allowance for rounding in
        // decide() has to stay well below that.
        QTest::newRow("guard, just within U inside") << 0.2501 << guard << Verdict::ConditionalPass;
        QTest::newRow("guard, on the upper limit") << 0.3 << guard << Verdict::ConditionalPass;
        QTest::newRow("guard, just above the limit") << 0.3001 << guard << Verdict::ConditionalFail;
        QTest::newRow("guard, U above the limit") << 0.35 << guard << Verdict::ConditionalFail;
        QTest::newRow("guard, beyond U") << 0.3501 << guard << Verdict::Fail;
        // The lower side has its own zones, from its own limit of 0.1: pass down to -0.05,
        // conditional pass to -0.1, conditional fail to -0.15, then fail.
        QTest::newRow("guard, U inside the lower limit") << -0.05 << guard << Verdict::Pass;
        QTest::newRow("guard, near the lower limit") << -0.08 << guard << Verdict::ConditionalPass;
        QTest::newRow("guard, below the lower limit") << -0.12 << guard << Verdict::ConditionalFail;
        QTest::newRow("guard, U below the lower limit")
            << -0.15 << guard << Verdict::ConditionalFail;
        QTest::newRow("guard, far below") << -0.2 << guard << Verdict::Fail;
    }
    void decisions()
    {
        QFETCH(double, error);
        QFETCH(DecisionRule, rule);
        QFETCH(Verdict, verdict);
        // An error exactly on a boundary is meant: its arithmetic (0.3 - 0.05)
        // must not tip it over.
        QCOMPARE(decide(error, Limits{0.3, 0.1}, 0.05, rule), verdict);
    }

    // With the guard band both limits count, not only the one on the
    // error's side: no error at all is conditional when U is wider than the
    // lower side of the tolerance.
    void guardBandWiderThanOneSide()
    {
        // To clear the lower limit by U the error would have to be at least -0.03 + 0.05 = +0.02.
        // Zero falls short of that but lies within the limit itself, hence conditional.
        QCOMPARE(decide(0.0, Limits{0.3, 0.03}, 0.05, DecisionRule::GuardBand),
                 Verdict::ConditionalPass);
        QCOMPARE(decide(0.0, Limits{0.3, 0.03}, 0.05, DecisionRule::SimpleAcceptance),
                 Verdict::Pass);
    }

    // Reading errors and output errors at one applied pressure.
    void errors_data()
    {
        QTest::addColumn<double>("low");
        QTest::addColumn<double>("high");
        QTest::addColumn<bool>("squareRoot");
        QTest::addColumn<double>("outLow");
        QTest::addColumn<double>("outHigh");
        QTest::addColumn<double>("applied");
        QTest::addColumn<double>("output");
        QTest::addColumn<double>("expected");
        QTest::addColumn<double>("errorPct");
        // 250 Pa is half the span and should give 4 + 0.5 * 16 = 12 mA. The 0.08 mA too much is
        // 0.5 % of the 16 mA output span, not of the reading.
        QTest::newRow("rising, 4-20 mA")
            << 0.0 << 500.0 << false << 4.0 << 20.0 << 250.0 << 12.08 << 12.0 << 0.5;
        // The fraction runs from low to high whatever the direction: (125 - 500) / (0 - 500) =
        // 0.75, so the output is 4 + 0.75 * 16 = 16 mA.
        QTest::newRow("falling span, 4-20 mA")
            << 500.0 << 0.0 << false << 4.0 << 20.0 << 125.0 << 16.0 << 16.0 << 0.0;
        // On the falling span 500 Pa is the start, fraction 0. The output is 0.08 mA short of 4
        // mA, and the error keeps its minus sign.
        QTest::newRow("falling span, low output")
            << 500.0 << 0.0 << false << 4.0 << 20.0 << 500.0 << 3.92 << 4.0 << -0.5;
        QTest::newRow("span through zero")
            << -250.0 << 250.0 << false << 0.0 << 10.0 << 0.0 << 5.0 << 5.0 << 0.0;
        // The root is taken of the fraction, not of the pressure: sqrt(0.25) = 0.5, hence
        // mid-scale at 12 mA.
        QTest::newRow("square root at a quarter")
            << 0.0 << 500.0 << true << 4.0 << 20.0 << 125.0 << 12.0 << 12.0 << 0.0;
        // sqrt(0.01) = 0.1 gives 5.6 mA. The extra 0.16 mA is 1 % of the output span.
        QTest::newRow("square root at 1 %, high")
            << 0.0 << 500.0 << true << 4.0 << 20.0 << 5.0 << 5.76 << 5.6 << 1.0;
        // The fraction is -0.01, which has no real root; the ideal output stays at the low end
        // instead of becoming NaN.
        QTest::newRow("square root below zero")
            << 0.0 << 500.0 << true << 4.0 << 20.0 << -5.0 << 4.0 << 4.0 << 0.0;
        // 0.75 of a 20 V wide output from -10 V is 5 V, and 0.1 V of 20 V is 0.5 %. Dividing by
        // the upper end alone would give 1 %.
        QTest::newRow("bipolar voltage")
            << 0.0 << 500.0 << false << -10.0 << 10.0 << 375.0 << 5.1 << 5.0 << 0.5;
    }
    void errors()
    {
        QFETCH(double, low);
        QFETCH(double, high);
        QFETCH(bool, squareRoot);
        QFETCH(double, outLow);
        QFETCH(double, outHigh);
        QFETCH(double, applied);
        QFETCH(double, output);
        QFETCH(double, expected);
        QFETCH(double, errorPct);
        const Span span{low, high, "Pa"};
        const Scale out{outLow, outHigh, squareRoot};
        // The applied pressure becomes a fraction of the span, and the scale turns that fraction
        // into the ideal output, taking the root where it is set. The error below is then measured
        // against this computed value.
        const double ideal = out.at(span.fractionOf(applied));
        QVERIFY2(std::fabs(ideal - expected) < 1e-9, qPrintable(QString::number(ideal)));
        QVERIFY(std::fabs(errorPercent(output, ideal, out) - errorPct) < 1e-9);
    }

    void expandedUncertainty_data()
    {
        QTest::addColumn<double>("reference");
        QTest::addColumn<double>("meter");
        QTest::addColumn<double>("resolution");
        QTest::addColumn<double>("spread");
        QTest::addColumn<double>("u");
        // Each row isolates one contribution, scaled so that its standard uncertainty is 0.05 and
        // the result, with coverage factor 2, is 0.1. The accuracies of reference and meter are
        // divided by sqrt(3).
        QTest::newRow("reference only") << std::sqrt(3.0) * 0.05 << 0.0 << 0.0 << 0.0 << 0.1;
        // The resolution is a whole step, so its divisor is sqrt(12): half a step either way,
        // divided by sqrt(3).
        QTest::newRow("resolution only") << 0.0 << 0.0 << std::sqrt(12.0) * 0.05 << 0.0 << 0.1;
        // The spread goes in undivided, as it is a standard uncertainty already.
        QTest::newRow("spread only") << 0.0 << 0.0 << 0.0 << 0.05 << 0.1;
        // 2 sqrt(0.03^2 + 0.04^2) = 0.1
        QTest::newRow("root sum of squares")
            << std::sqrt(3.0) * 0.03 << std::sqrt(3.0) * 0.04 << 0.0 << 0.0 << 0.1;
        QTest::newRow("nothing") << 0.0 << 0.0 << 0.0 << 0.0 << 0.0;
    }
    void expandedUncertainty()
    {
        QFETCH(double, reference);
        QFETCH(double, meter);
        QFETCH(double, resolution);
        QFETCH(double, spread);
        QFETCH(double, u);
        // The qualifier is needed: inside the class the bare name finds this test slot, which
        // hides the function of the namespace. The braces fill the contributions by position, so
        // their order matters.
        QVERIFY(std::fabs(Grading::expandedUncertainty({reference, meter, resolution, spread}) -
                          u) < 1e-12);
    }

    void spreads()
    {
        // The mean is 5 and the squared deviations add up to 32. The divisor is n - 1 = 7, as for
        // a sample; dividing by n = 8 would give 2.
        QCOMPARE(standardDeviation({2, 4, 4, 4, 5, 5, 7, 9}), std::sqrt(32.0 / 7));
        // The deviation of {1, 3} is sqrt(2), and the mean of two readings divides it by sqrt(2)
        // again, so the result is 1.
        QCOMPARE(standardDeviationOfMean({1, 3}), std::sqrt(2.0) / std::sqrt(2.0));
        // With one reading n - 1 is 0; the function returns 0 instead of dividing by it.
        QCOMPARE(standardDeviationOfMean({1}), 0.0);
    }

    void hysteresis_data()
    {
        QTest::addColumn<QList<double>>("up");   // errors at 0, 50, 100 going up
        QTest::addColumn<QList<double>>("down"); // at 50, 0 coming down
        QTest::addColumn<double>("largest");
        // At 50 the two directions differ by 0.3 - 0.1 = 0.2, at 0 by only 0.05; the larger one
        // counts.
        QTest::newRow("down reads higher")
            << QList<double>{0.0, 0.1, 0.2} << QList<double>{0.3, 0.05} << 0.2;
        // The difference counts without its sign: at 50 it is -0.2 - 0.1 = -0.3, reported as 0.3.
        QTest::newRow("down reads lower")
            << QList<double>{0.1, 0.1, 0.0} << QList<double>{-0.2, 0.1} << 0.3;
        // An error that is the same both ways is no hysteresis, however large it is.
        QTest::newRow("none") << QList<double>{0.1, -0.1, 0.0} << QList<double>{-0.1, 0.1} << 0.0;
    }
    void hysteresis()
    {
        QFETCH(QList<double>, up);
        QFETCH(QList<double>, down);
        QFETCH(double, largest);
        // The entries follow the order of a run, up to the top and down again. The flag is true on
        // the way up, and it tells apart the two errors at the same applied value.
        const QList<DirectedError> errors{{0, true, up[0]},
                                          {50, true, up[1]},
                                          {100, true, up[2]},
                                          {50, false, down[0]},
                                          {0, false, down[1]}};
        const QList<Hysteresis> each = hysteresisAt(errors);
        QCOMPARE(each.size(), 2); // the top is reached one way only
        QVERIFY(std::fabs(*largestHysteresis(errors) - largest) < 1e-12);
        // Without a point met in both directions there is no result at all, which differs from a
        // hysteresis of 0.
        QVERIFY(!largestHysteresis({{0, true, 0.1}, {100, true, 0.2}}));
    }

    // The reference reads in the instrument's base unit; the instrument
    // shows its range in another. The factor follows the instrument's full
    // scale in each unit (a 500 Pa unit: 500.0 Pa, 0.500 kPa, 5.00 mb).
    void unitConversion_data()
    {
        // from and to are indexes into the two lists that unitConversion() fills, so a row needs
        // positions that exist there.
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<double>("factor");
        QTest::newRow("Pa to mb") << 0 << 2 << 0.01;
        QTest::newRow("Pa to kPa") << 0 << 1 << 0.001;
        QTest::newRow("mb to Pa") << 2 << 0 << 100.0;
        QTest::newRow("same unit") << 0 << 0 << 1.0;
        // Unit 3 has 510 counts with one decimal, a full scale of 51.0, against 500.0 Pa.
        QTest::newRow("Pa to mm H2O") << 0 << 3 << 51.0 / 500;
    }
    void unitConversion()
    {
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(double, factor);
        SettingsModel model;
        Utils utils;
        // The counts are full scales without their decimal point, and UnitDecimals places it: 5000
        // with 1 decimal is 500.0, 500 with 3 is 0.500, 500 with 2 is 5.00. The factor is the full
        // scale in the target unit over that in the source unit, so Pa to mb is 5.00 / 500.0 =
        // 0.01.
        model.RangeCounts = {5000, 500, 500, 510, 2007, 3750, 1477, 0};
        utils.UnitDecimals = {1, 3, 2, 1, 3, 3, 4, 0};
        const std::optional<double> f = Verification::unitFactor(model, utils, from, to);
        QVERIFY(f);
        QVERIFY2(std::fabs(*f - factor) < 1e-12, qPrintable(QString::number(*f)));
        // A reference reading of 250 Pa is the instrument's 2.5 mb.
        if (from == 0 && to == 2)
            QVERIFY(std::fabs(250 * *f - 2.5) < 1e-12);
        // A unit without a full scale converts nothing.
        QVERIFY(!Verification::unitFactor(model, utils, 0, 7));
    }

    // The span as the first tab shows it, in its locale.
    void spanShown()
    {
        // The German locale makes "2,5" two and a half, and the unit is the entry at the chosen
        // index.
        ShownSettings shown;
        shown.setLocale(QLocale(QLocale::German));
        shown.setEntries(ShownSettings::UnitsCombo, {"Pa", "KPa", "mb"});
        shown.setIndex(ShownSettings::UnitsCombo, 2);
        shown.setText(ShownSettings::dplo, "0");
        shown.setText(ShownSettings::dphi, "2,5");
        const std::optional<Span> span = Verification::spanShown(shown);
        QVERIFY(span);
        QCOMPARE(span->low, 0.0);
        QCOMPARE(span->high, 2.5);
        QCOMPARE(span->unit, QStringLiteral("mb"));
        // Both ends are 0 now. A span without width is refused, as a fraction of it would divide
        // by zero.
        shown.setText(ShownSettings::dphi, "0");
        QVERIFY(!Verification::spanShown(shown)); // no span
        shown.setText(ShownSettings::dphi, "");
        QVERIFY(!Verification::spanShown(shown)); // not read
    }

    // What "!L" shows: the pressure in engineering units, the display range
    // in the scaled modes, one step of the last decimal as the resolution.
    void display()
    {
        SettingsModel model;
        Utils utils;
        utils.UnitDecimals = {1, 3, 2, 1, 3, 3, 4, 0};
        // Index 2 selects the 2 decimals of UnitDecimals, so one step of the display is 0.01. The
        // scale and the unit are those of the span.
        model.UnitsIndex = 2;
        const Span span{0, 5, "mb"};
        Verification::Display d = Verification::displayOf(model, utils, span, "%");
        QCOMPARE(d.scale.low, 0.0);
        QCOMPARE(d.scale.high, 5.0);
        QCOMPARE(d.unit, QStringLiteral("mb"));
        QCOMPARE(d.resolution, 0.01);
        // In this mode the range comes from the display counts with their own decimals: 1000
        // counts with 1 decimal are 100.0, and one step is 0.1. The unit is the text passed last,
        // and the scale takes the square root.
        model.DisplayMode = 2;
        model.DisplayDecimals = 1;
        model.DispLoCounts = 0;
        model.DispHiCounts = 1000;
        d = Verification::displayOf(model, utils, span, "%");
        QCOMPARE(d.scale.high, 100.0);
        QVERIFY(d.scale.squareRoot);
        QCOMPARE(d.unit, QStringLiteral("%"));
        QCOMPARE(d.resolution, 0.1);
    }
};

// The tests need no windows, so a main without a GUI application is enough. The moc file is
// included because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestGrading)
#include "tst_grading.moc"
