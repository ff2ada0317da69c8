#pragma once

#include "grading.h"
#include "referenceregister.h"
#include "tolerance.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// What a verification run is asked to do and what it found: the test
// points, the instrument and its span, the tolerance and decision rule,
// the readings and grades of every point, as found and as left, and the
// copies of the register rows it used. A certificate is made from a
// record; the history keeps it.
namespace Verification {

enum class Direction { Up, Down };
QString directionKey(Direction direction); // "up", "down"

// The targets in % of the calibrated span, ascending, reached going up and
// (upAndDown) coming down again: 0 25 50 75 100 75 50 25 0 by default.
struct PointPlan
{
    QList<double> targetsPct{0, 25, 50, 75, 100};
    bool upAndDown = true;
};
inline constexpr int MinTargets = 2;
inline constexpr int MaxTargets = 21;
// count targets evenly from 0 to 100 % (count 2..21).
QList<double> evenTargets(int count);
// What is wrong with a plan in words; empty when it can be run.
std::optional<QString> planProblem(const PointPlan &plan);

struct TestPoint
{
    int index = 0; // 1, 2, ... in the order the run takes them
    double targetPct = 0;
    Direction direction = Direction::Up;
};
// Up through every target, then down through all but the top one.
QList<TestPoint> testPoints(const PointPlan &plan);

// How the run takes its readings.
struct Settings
{
    PointPlan plan;
    // Stable: the reference's readings within this band (% of span) for
    // this long, and within the target window of the target.
    double stableBandPctSpan = 0.05;
    double stableSeconds = 5;
    double targetWindowPctSpan = 2;
    // Readings taken at each point once stable, and the pause between them.
    int readingsPerPoint = 3;
    double sampleSeconds = 1;
    // The pause between two readings of the reference while it settles.
    double pollSeconds = 0.5;
    // A reference, instrument or meter that gives no usable reading this
    // long ends the run as aborted.
    double faultLimitSeconds = 30;
};
inline constexpr int MaxReadingsPerPoint = 20;
std::optional<QString> settingsProblem(const Settings &settings);

// What the instrument's display shows over the span: its own pressure
// (engineering units), a display range scaled linearly (custom units) or by
// the square-root law; the resolution is one step of the last digit shown.
struct Display
{
    Grading::Scale scale; // for engineering units: the span's low and high
    QString unit;         // the unit of the shown value
    double resolution = 0;
};

// The analogue output and its ideal ends: the meter readings the output
// range's calibration sets at 0 % and 100 % of the span, in mA or V.
struct OutputRange
{
    QString entry; // "4-20mA", "0-10 v", as the range list names it
    QString unit;  // "mA" or "V"
    Grading::Scale scale;
};

struct Item
{
    QString description = QStringLiteral("740 Series differential-pressure transmitter");
    QString unitId;
    QString firmware;
};

struct RunSetup
{
    Item item;
    Grading::Span span;
    Display display;
    // Set when a multimeter reads the analogue output.
    std::optional<OutputRange> output;
    // The pressure reference's readings times this are in the span's unit.
    double referenceToSpan = 1;
    QString referenceSerial;
    QString meterSerial; // empty without a meter
    Tolerances::Tolerance tolerance;
    Grading::DecisionRule rule = Grading::DecisionRule::SimpleAcceptance;
    Settings settings;

    // For the certificate.
    QString laboratory;
    QString customer;
    QString technician;
    QString method; // empty: the run's own description of its method
    std::optional<double> ambientTemperatureC;
    std::optional<double> ambientHumidityPct;
};
// What is wrong with a setup in words (span, display, plan, tolerance and
// its unit, serial numbers); empty when it can be run.
std::optional<QString> setupProblem(const RunSetup &setup);
// The method in words, from the settings.
QString methodWords(const RunSetup &setup);

// One point as measured and graded. Values in the span's unit unless said.
struct PointResult
{
    TestPoint point;
    double target = 0; // the target in the span's unit
    enum class Status { Measured, Skipped, NotTaken };
    Status status = Status::NotTaken;
    QDateTime at; // when its readings were taken

    int readings = 0;
    double referenceMean = 0; // in the reference's own unit
    double referenceSpread = 0;
    double applied = 0; // the reference's mean in the span's unit
    double reading = 0; // the instrument's mean, in the display's unit
    double readingSpread = 0;
    double readingExpected = 0;
    double errorPctSpan = 0;
    double uPctSpan = 0; // U (k = 2) of the error
    Grading::Limits limits;
    Grading::Verdict readingVerdict = Grading::Verdict::None;

    std::optional<double> output; // the meter's mean, mA or V
    double outputSpread = 0;
    double outputExpected = 0;
    double outputErrorPctSpan = 0; // % of the output's span
    double outputUPctSpan = 0;
    Grading::Verdict outputVerdict = Grading::Verdict::None;

    // The worse of the reading's and the output's verdict; None without
    // readings.
    Grading::Verdict verdict = Grading::Verdict::None;
};
// "measured", "skipped", "not taken".
QString pointStatusKey(PointResult::Status status);

// The verdict of a whole run (or a phase of it).
enum class RunVerdict {
    Pass,
    ConditionalPass,
    ConditionalFail,
    Fail,
    Incomplete, // a point was skipped and none failed: it cannot pass
    Aborted,
};
// "pass", "conditional pass", "conditional fail", "fail", "incomplete",
// "aborted".
QString runVerdictText(RunVerdict verdict);
bool passed(RunVerdict verdict);

// One pass over the test points: as found, or as left after an adjustment.
struct PhaseResult
{
    enum class Phase { AsFound, AsLeft };
    Phase phase = Phase::AsFound;
    QDateTime started;
    QDateTime ended;
    QList<PointResult> points;
    RunVerdict verdict = RunVerdict::Aborted;
    QString abortReason; // why it was aborted, in words
    std::optional<double> hysteresisPctSpan;
    std::optional<double> outputHysteresisPctSpan;
};
// The verdict of the points: the worst of them; Incomplete when one was
// skipped and none failed; Aborted as given.
RunVerdict verdictOfPoints(const QList<PointResult> &points);
// The hysteresis of the readings' and the outputs' errors.
std::optional<double> hysteresisOf(const QList<PointResult> &points, bool output);

// A whole run: as found, then, after an adjustment, as left; a unit left as
// found has one result that stands for both.
struct Record
{
    RunSetup setup;
    // The register rows the run used, as they were on the day.
    QList<ReferenceRecord> references;
    // Test accuracy ratios below 4:1 and other warnings, as shown.
    QStringList warnings;
    std::optional<PhaseResult> asFound;
    std::optional<PhaseResult> asLeft; // only after an adjustment
    QString certificateNumber;

    bool adjusted() const { return asLeft.has_value(); }
    // The result the unit leaves with: as left, or as found when it was not
    // adjusted; empty before the as-found pass.
    const PhaseResult *finalResult() const;
    RunVerdict verdict() const;
};

} // namespace Verification
