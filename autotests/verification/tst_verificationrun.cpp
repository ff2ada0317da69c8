// Whole verification runs on the virtual clock against a simulated bench:
// as found (fails), a simulated adjustment, as left (passes); a reference
// that stops or sends no number; a lost instrument or meter; a target that
// cannot be reached and is skipped; a cancel.
#include "verificationbench.h"

#include <QTest>

#include <cmath>

using Verification::PointResult;
using Verification::RunVerdict;
using Verification::Sample;

Q_DECLARE_METATYPE(Verification::Sample::Kind)

class TestVerificationRun : public QObject
{
    Q_OBJECT
private slots:
    void asFoundFailsAdjustedAsLeftPasses()
    {
        VerificationBench bench;
        bench.gain = 0.01; // 1 % of reading too high: 1 % of span at full scale
        bench.hysteresisMb = 0.004;
        bench.outputGain = 0.004;
        auto run = bench.run(VerificationBench::setup());
        QVERIFY2(run->prepare(), qPrintable(run->refusal()));
        QVERIFY(bench.warnings.isEmpty());

        const Verification::PhaseResult &found = run->runAsFound();
        QCOMPARE(found.verdict, RunVerdict::Fail);
        QCOMPARE(found.points.size(), 9);
        QList<double> targets;
        for (const PointResult &p : found.points) {
            targets << p.point.targetPct;
            QCOMPARE(p.status, PointResult::Status::Measured);
            QCOMPARE(p.readings, 3);
            // Each point only after its settling: well within the band of
            // its target.
            QVERIFY(std::fabs(p.applied - p.target) < 0.0025);
        }
        QCOMPARE(targets, (QList<double>{0, 25, 50, 75, 100, 75, 50, 25, 0}));
        // At full scale the reading is 1 % of span high: a fail; at zero
        // it is within the tolerance.
        const PointResult &top = found.points.at(4);
        QVERIFY(std::fabs(top.errorPctSpan - 1.0) < 0.02);
        QCOMPARE(top.readingVerdict, Grading::Verdict::Fail);
        QCOMPARE(found.points.at(0).readingVerdict, Grading::Verdict::Pass);
        // The output is 0.4 % of span high at full scale.
        QVERIFY(std::fabs(top.outputErrorPctSpan - 0.4) < 0.01);
        QCOMPARE(top.outputVerdict, Grading::Verdict::Fail);
        QVERIFY(std::fabs(*top.output - (4 + 16 * 1.004)) < 1e-4);
        QVERIFY(std::fabs(top.outputExpected - 20.0) < 1e-4);
        // 0.004 mb higher coming down: 0.08 % of span, give or take one step
        // of the display (0.001 mb, 0.02 % of span).
        QVERIFY2(std::fabs(*found.hysteresisPctSpan - 0.08) <= 0.0201,
                 qPrintable(QString::number(*found.hysteresisPctSpan)));
        QVERIFY(found.started.isValid() && found.ended > found.started);
        QCOMPARE(bench.shown.size(), 9);

        // The technician adjusts with the program's own functions; here
        // the bench's errors simply go.
        bench.gain = 0;
        bench.hysteresisMb = 0;
        bench.outputGain = 0;
        const std::optional<Verification::PhaseResult> left = run->runAsLeft();
        QVERIFY(left);
        QCOMPARE(left->verdict, RunVerdict::Pass);
        for (const PointResult &p : left->points) {
            QCOMPARE(p.verdict, Grading::Verdict::Pass);
            QVERIFY(p.uPctSpan > 0 && p.uPctSpan < 0.1);
        }
        const Verification::Record &record = run->record();
        QVERIFY(record.adjusted());
        QCOMPARE(record.verdict(), RunVerdict::Pass);
        QCOMPARE(record.asFound->verdict, RunVerdict::Fail);
        QCOMPARE(record.references.size(), 2);
        QCOMPARE(record.references.at(0).serial, QStringLiteral("PR-7"));
    }

    // The instrument shows a square-root display and the output follows the
    // square-root law: both are graded against the law.
    void squareRootDisplayAndOutput()
    {
        VerificationBench bench;
        Verification::RunSetup s = VerificationBench::setup();
        s.display.scale = Grading::Scale{0, 100, true};
        s.display.unit = "%";
        s.display.resolution = 0.01;
        s.output->scale.squareRoot = true;
        s.settings.plan.upAndDown = false;
        Verification::VerificationCalls calls = bench.calls();
        calls.readInstrument = [&] {
            const double f = bench.pressureNow() / 500;
            return Sample::of(std::round(100 * std::sqrt(std::max(f, 0.0)) * 100) / 100);
        };
        calls.readMeter = [&] {
            const double f = bench.pressureNow() / 500;
            return Sample::of(4 + 16 * std::sqrt(std::max(f, 0.0)));
        };
        Verification::VerificationRun sqrtRun(bench.clock, bench.references, s, calls);
        QVERIFY(sqrtRun.prepare());
        const Verification::PhaseResult &r = sqrtRun.runAsFound();
        QCOMPARE(r.verdict, RunVerdict::Pass);
        // 25 % of span: half the display, half the output.
        QVERIFY(std::fabs(r.points.at(1).readingExpected - 50.0) < 1e-3);
        QVERIFY(std::fabs(r.points.at(1).outputExpected - 12.0) < 1e-3);
        // No target was measured both ways.
        QVERIFY(!r.hysteresisPctSpan);
    }

    // The reference stops answering (or sends no number) while the
    // pressure settles at the third point: the run waits with its status,
    // then ends as aborted once the limit has passed; one that comes back
    // in time lets the run go on.
    void referenceThatStops_data()
    {
        QTest::addColumn<Sample::Kind>("kind");
        QTest::addColumn<double>("silentFor"); // s; 0: for ever
        QTest::addColumn<QString>("waiting");
        QTest::newRow("no answer")
            << Sample::Kind::NoAnswer << 0.0 << "The pressure reference does not answer; waiting";
        QTest::newRow("no number") << Sample::Kind::NoNumber << 0.0
                                   << "The pressure reference sent no number (\"ERR 07\"); waiting";
        QTest::newRow("back after 20 s")
            << Sample::Kind::NoAnswer << 20.0 << "The pressure reference does not answer; waiting";
    }
    void referenceThatStops()
    {
        QFETCH(Sample::Kind, kind);
        QFETCH(double, silentFor);
        QFETCH(QString, waiting);
        VerificationBench bench;
        Verification::RunSetup s = VerificationBench::setup();
        s.settings.faultLimitSeconds = 30;
        auto run = bench.run(s);
        QVERIFY(run->prepare());
        // From the start of the third point.
        bench.onStatus = [&](const QString &text) {
            if (text.startsWith("Point 3 ") && bench.referenceFault.from == Clock::Forever) {
                bench.referenceFault.from = bench.clock.now();
                bench.referenceFault.kind = kind;
                bench.referenceFault.text = "ERR 07\r";
                if (silentFor > 0)
                    bench.referenceFault.until = bench.clock.now() + Clock::ms(silentFor * 1000);
            }
        };
        const Verification::PhaseResult &r = run->runAsFound();
        bool waited = false;
        for (const QString &t : std::as_const(bench.statuses))
            waited = waited || t.startsWith(waiting);
        QVERIFY2(waited, qPrintable(bench.statuses.join('\n')));
        if (silentFor > 0) {
            QCOMPARE(r.verdict, RunVerdict::Pass);
            return;
        }
        QCOMPARE(r.verdict, RunVerdict::Aborted);
        QCOMPARE(r.abortReason,
                 QStringLiteral("Aborted: the pressure reference gave no reading for 30 s."));
        QCOMPARE(bench.statuses.last(), r.abortReason);
        // Ended at the limit, not before and not long after it.
        const double ranFor =
            static_cast<double>(bench.clock.now() - bench.referenceFault.from) / 1e6;
        QVERIFY2(ranFor >= 30 && ranFor < 31, qPrintable(QString::number(ranFor)));
        // The points before keep their readings but claim nothing; the
        // rest were not taken.
        QCOMPARE(r.points.size(), 9);
        QCOMPARE(r.points.at(0).status, PointResult::Status::Measured);
        QCOMPARE(r.points.at(0).verdict, Grading::Verdict::None);
        QCOMPARE(r.points.at(2).status, PointResult::Status::NotTaken);
        QCOMPARE(r.points.at(8).status, PointResult::Status::NotTaken);
        QVERIFY(!r.hysteresisPctSpan);
        // No as-left pass after an aborted as found.
        QVERIFY(!run->runAsLeft());
        QCOMPARE(run->record().verdict(), RunVerdict::Aborted);
    }

    // A device lost while the readings are taken ends the run at once.
    void deviceLost_data()
    {
        QTest::addColumn<int>("source"); // 0 instrument, 1 meter, 2 reference
        QTest::addColumn<QString>("reason");
        QTest::newRow("instrument") << 0 << "Aborted: the instrument was lost.";
        QTest::newRow("meter") << 1 << "Aborted: the multimeter was lost.";
        QTest::newRow("reference") << 2 << "Aborted: the pressure reference was lost.";
    }
    void deviceLost()
    {
        QFETCH(int, source);
        QFETCH(QString, reason);
        VerificationBench bench;
        auto run = bench.run(VerificationBench::setup());
        QVERIFY(run->prepare());
        VerificationBench::Fault &fault = source == 0   ? bench.instrumentFault
                                          : source == 1 ? bench.meterFault
                                                        : bench.referenceFault;
        bench.onStatus = [&](const QString &text) {
            if (text.startsWith("Taking reading 2 of 3") && fault.from == Clock::Forever) {
                fault.from = bench.clock.now();
                fault.kind = Sample::Kind::Lost;
            }
        };
        const Verification::PhaseResult &r = run->runAsFound();
        QCOMPARE(r.verdict, RunVerdict::Aborted);
        QCOMPARE(r.abortReason, reason);
        QCOMPARE(bench.clock.now(), fault.from);
        QCOMPARE(r.points.at(0).status, PointResult::Status::NotTaken);
        QVERIFY(bench.shown.isEmpty());
    }

    // The instrument answers "!L" with no number for a while (its display
    // over range, say): the run waits and takes the reading when it comes.
    void instrumentWithoutNumberWaits()
    {
        VerificationBench bench;
        auto run = bench.run(VerificationBench::setup());
        QVERIFY(run->prepare());
        bench.onStatus = [&](const QString &text) {
            if (text.startsWith("Taking reading 1 of 3") &&
                bench.instrumentFault.from == Clock::Forever) {
                bench.instrumentFault.from = bench.clock.now();
                bench.instrumentFault.until = bench.clock.now() + Clock::ms(5000);
                bench.instrumentFault.kind = Sample::Kind::NoNumber;
                bench.instrumentFault.text = "-----";
            }
        };
        QCOMPARE(run->runAsFound().verdict, RunVerdict::Pass);
        QVERIFY(bench.statuses.contains(
            "The instrument sent no number (\"-----\"); waiting (0.0 s of 30 s)."));
    }

    // The pressure cannot reach 75 %: the run shows where it stands, the
    // operator skips the point, and the run cannot pass.
    void skippedPointCannotPass()
    {
        VerificationBench bench;
        auto run = bench.run(VerificationBench::setup());
        QVERIFY(run->prepare());
        bool skipped = false;
        bench.onStatus = [&](const QString &text) {
            if (text.startsWith("Point 4 ")) {
                bench.stuck = true; // stays at the 50 % pressure
            } else if (text.startsWith("Point 5 ")) {
                bench.stuck = false;
            } else if (bench.stuck && !skipped &&
                       text.startsWith("The reference reads 2.5000 mb; the target is 3.7500 mb.")) {
                skipped = true;
                run->skipPoint();
            }
        };
        const Verification::PhaseResult &r = run->runAsFound();
        QVERIFY(skipped);
        QCOMPARE(r.points.at(3).status, PointResult::Status::Skipped);
        QCOMPARE(r.points.at(3).verdict, Grading::Verdict::None);
        QCOMPARE(r.points.at(4).status, PointResult::Status::Measured);
        for (const PointResult &p : r.points)
            QVERIFY(p.status == PointResult::Status::Skipped ||
                    p.verdict == Grading::Verdict::Pass);
        QCOMPARE(r.verdict, RunVerdict::Incomplete);
        QVERIFY(!Verification::passed(r.verdict));
    }

    // Cancel at any point: the run is aborted and nothing is claimed passed.
    void cancelAborts()
    {
        VerificationBench bench;
        auto run = bench.run(VerificationBench::setup());
        QVERIFY(run->prepare());
        bench.onStatus = [&](const QString &text) {
            if (text.startsWith("Taking reading 2 of 3") && bench.shown.size() == 6)
                bench.clock.callAfter(Clock::ms(300), nullptr, [&] { run->cancel(); });
        };
        const Verification::PhaseResult &r = run->runAsFound();
        QCOMPARE(r.verdict, RunVerdict::Aborted);
        QCOMPARE(r.abortReason, QStringLiteral("Aborted by the user."));
        QCOMPARE(bench.shown.size(), 6);
        for (const PointResult &p : r.points)
            QCOMPARE(p.verdict, Grading::Verdict::None);
        QVERIFY(!Verification::passed(run->record().verdict()));
    }

    // A setup that makes no sense is refused before anything is read.
    void setupRefused_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("no span") << "span"
                                 << "The instrument's range is not known (read its "
                                    "settings first).";
        QTest::newRow("one point") << "points"
                                   << "A run takes 2 to 21 test points, not 1.";
        QTest::newRow("tolerance in another unit")
            << "unit"
            << "The tolerance 2Pa is not in the instrument's unit (mb).";
        QTest::newRow("no meter on the port") << "meter"
                                              << "No multimeter is on the meter port to read the "
                                                 "output.";
    }
    void setupRefused()
    {
        QFETCH(QString, what);
        QFETCH(QString, refusal);
        VerificationBench bench;
        Verification::RunSetup s = VerificationBench::setup();
        Verification::VerificationCalls calls = bench.calls();
        if (what == "span")
            s.span.high = s.span.low;
        else if (what == "points")
            s.settings.plan.targetsPct = {50};
        else if (what == "unit")
            s.tolerance = *Tolerances::parseTolerance(QStringLiteral("2Pa"));
        else
            calls.readMeter = nullptr;
        Verification::VerificationRun run(bench.clock, bench.references, s, calls);
        QVERIFY(!run.prepare());
        QCOMPARE(run.refusal(), refusal);
    }

    // The run's verdict from its points' ("-": skipped).
    void runVerdicts_data()
    {
        QTest::addColumn<QStringList>("points");
        QTest::addColumn<QString>("verdict");
        QTest::newRow("all pass") << QStringList{"pass", "pass"} << "pass";
        QTest::newRow("one conditional pass")
            << QStringList{"pass", "conditional pass"} << "conditional pass";
        QTest::newRow("conditional fail over conditional pass")
            << QStringList{"conditional fail", "conditional pass"} << "conditional fail";
        QTest::newRow("fail over all") << QStringList{"conditional fail", "fail", "pass"} << "fail";
        QTest::newRow("skipped, the rest pass") << QStringList{"pass", "-"} << "incomplete";
        QTest::newRow("skipped, one fails") << QStringList{"-", "fail"} << "fail";
        QTest::newRow("all skipped") << QStringList{"-", "-"} << "incomplete";
    }
    void runVerdicts()
    {
        QFETCH(QStringList, points);
        QFETCH(QString, verdict);
        QList<PointResult> results;
        for (const QString &v : std::as_const(points)) {
            PointResult p;
            p.status = v == "-" ? PointResult::Status::Skipped : PointResult::Status::Measured;
            for (Grading::Verdict g : {Grading::Verdict::Pass, Grading::Verdict::ConditionalPass,
                                       Grading::Verdict::ConditionalFail, Grading::Verdict::Fail})
                if (Grading::verdictText(g) == v)
                    p.verdict = g;
            results << p;
        }
        QCOMPARE(Verification::runVerdictText(Verification::verdictOfPoints(results)), verdict);
    }

    // The instrument's "!L" reply as the adapter hands it over.
    void replyLines_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("number");
        QTest::addColumn<double>("value");
        QTest::newRow("reading") << " 12.5\r" << true << 12.5;
        QTest::newRow("negative") << "-0.004\r" << true << -0.004;
        QTest::newRow("refused") << "Error\r" << false << 0.0;
        QTest::newRow("over range") << " ----\r" << false << 0.0;
        QTest::newRow("empty") << "" << false << 0.0;
    }
    void replyLines()
    {
        QFETCH(QString, line);
        QFETCH(bool, number);
        QFETCH(double, value);
        const Sample s = Sample::fromText(line);
        QCOMPARE(s.kind, number ? Sample::Kind::Value : Sample::Kind::NoNumber);
        QCOMPARE(s.value, value);
        QCOMPARE(s.text, line);
    }

    void plans()
    {
        QCOMPARE(Verification::evenTargets(3), (QList<double>{0, 50, 100}));
        QCOMPARE(Verification::evenTargets(21).at(1), 5.0);
        QVERIFY(Verification::evenTargets(22).isEmpty());
        QVERIFY(!Verification::planProblem({Verification::evenTargets(21), true}));
        QVERIFY(Verification::planProblem({{0, 50, 50}, true}));
        QVERIFY(Verification::planProblem({{0, 101}, true}));
        QCOMPARE(Verification::testPoints({{0, 100}, false}).size(), 2);
        QCOMPARE(Verification::testPoints({{0, 100}, true}).size(), 3);
    }
};

QTEST_GUILESS_MAIN(TestVerificationRun)
#include "tst_verificationrun.moc"
