#pragma once

#include "calibration/outputconfig.h"
#include "linearise/referencedevice.h"
#include "verification/grading.h"
#include "verification/tolerance.h"
#include "verification/verificationrun.h"

#include <QColor>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

class SerialLine;
class SettingsStore;

// What the verification window and txsetup-cli verify share in setting up
// a run and showing its points, without a widget: the reference types, the
// ranges of the values a technician chooses, the run's setup from them, and
// the texts (and shades) of a graded point and of the run's end.
namespace VerificationBench {

// The pressure references a run reads, by the names both offer.
struct ReferenceType
{
    const char *name;
    Ref::Device device;
};
inline constexpr std::array<ReferenceType, 4> ReferenceTypes{{
    {"MRX-2", Ref::Device::Mrx2x1},
    {"MRX-2x10", Ref::Device::Mrx2x10},
    {"KTR-9", Ref::Device::Ktr9},
    {"DMX-7", Ref::Device::Dmx7},
}};

// An output range as the "Final Settings" lists name it, after its supply's
// wire count: "2W:4-20mA", "3W:1-5 v", "4W:± 2 v".
QString outputRangeText(OutputConfig::Supply supply, int index);

// The ports and the reference type a run starts with, as the re-linearising
// tool and the main window have them: Config/RefPortSelection (an index 0 to
// 7), Config/CalRefSelection when it is one of the four (an index of
// ReferenceTypes), the meter's line when it is open (calibration mode), else
// 741vura/startup/Com2Port; else port 3, a KTR-9 and port 2.
struct BenchPorts
{
    int referencePort = 3;
    int referenceType = 2;
    int meterPort = 2;
};
BenchPorts benchPortsOf(const SettingsStore &settings, const SerialLine *meter);

// The register's rows as the window lists them: each "SERIAL (model, due
// DATE)" with its serial, pressure references and multimeters apart.
struct RegisterChoices
{
    struct Row
    {
        QString text;
        QString serial;
    };
    bool opened = false; // the history could be opened
    QString error;       // set: the register cannot be read (all or some)
    // What to tell of it (empty: nothing): that it cannot be read, or that
    // it holds no pressure reference.
    QString status;
    QList<Row> references;
    QList<Row> meters;
};
RegisterChoices registerChoices(const QString &historyPath);

// A chosen value (Tolerances::parseDecimal) within its range, else empty:
// the seconds a pressure must hold (0 to 3600), the stability band in % of
// span (above 0, up to 100), the temperature in degrees Celsius (-50 to
// 100), the relative humidity (0 to 100 %).
std::optional<double> stableSecondsOf(const QString &text);
std::optional<double> bandPctSpanOf(const QString &text);
std::optional<double> temperatureCOf(const QString &text);
std::optional<double> humidityPctOf(const QString &text);

// What a run is set up with, parsed; empty optionals take the run's
// defaults (or are not recorded).
struct RunChoices
{
    Verification::PointPlan plan;
    Tolerances::Tolerance tolerance;
    Grading::DecisionRule rule = Grading::DecisionRule::SimpleAcceptance;
    std::optional<double> stableSeconds;
    std::optional<double> bandPctSpan;
    std::optional<int> readings;
    std::optional<double> temperatureC;
    std::optional<double> humidityPct;
    QString referenceSerial;
    QString meterSerial; // empty: no multimeter on the output
    QString customer;
};
// The run's setup from them, with the laboratory and the technician of the
// settings; the instrument's part (VerificationBench::readInstrument) and
// the output's follow.
Verification::RunSetup runSetupOf(const RunChoices &choices, const SettingsStore *settings);

// The kinds of tolerance the window offers, in its order.
enum class LimitKind { PercentSpan, PercentReading, Absolute };
// The tolerance as Tolerances::parseTolerance reads it: "0.25%span",
// "0.5%reading", "2Pa" (unit: the instrument's, for an absolute one),
// "+0.3%span/-0.2%span" with a limit of its own below.
QString toleranceText(LimitKind kind, const QString &above, const std::optional<QString> &below,
                      const QString &unit);

// The setup as the window's boxes hold it, as texts.
struct SetupTexts
{
    int points = 5;
    bool upAndDown = true;
    LimitKind toleranceKind = LimitKind::PercentSpan;
    QString tolerance;
    QString toleranceUnit;
    std::optional<QString> toleranceBelow; // set: a limit of its own below
    Grading::DecisionRule rule = Grading::DecisionRule::SimpleAcceptance;
    QString band;
    QString stable;
    int readings = 1;
    QString temperature; // empty: not recorded
    QString humidity;    // empty: not recorded
    QString referenceSerial;
    bool withMeter = false;
    QString meterSerial;
    QString customer;
};
// The choices they give, or why they give none (in error, as the window
// tells it).
std::optional<RunChoices> choicesOf(const SetupTexts &texts, QString &error);

// A value as shown with its unit: in the span's ("250.00 Pa"), in the
// display's.
QString spanValueText(double value, const Verification::RunSetup &s);
QString displayValueText(double value, const Verification::RunSetup &s);

// The texts of a point's row, in the table's order: point, direction,
// target, applied, reading, error, output, output error, U (k=2, the larger
// of the reading's and the output's), verdict ("skipped" and "not taken"
// for a point without readings); "-" where there is nothing to show.
QStringList pointRow(const Verification::PointResult &p, const Verification::RunSetup &s);
// A value in % of span, as a point's texts give it.
QString pctText(double value);

// The shade of a point's row, by its verdict; a skipped point is grey.
enum class RowShade { Plain, Skipped, Pass, ConditionalPass, ConditionalFail, Fail };
RowShade rowShade(const Verification::PointResult &p);
QColor shadeColour(RowShade shade);

// How the reference settles, in words and its colour.
QString settlingText(Verification::VerificationCalls::Settling state, double steadySeconds,
                     double holdSeconds);
QColor settlingColour(Verification::VerificationCalls::Settling state);

// The run's verdict line ("Verdict: pass; hysteresis ...; certificate
// number ...") and its colour as a style sheet's colour.
QString verdictLine(const Verification::Record &record);
QString verdictColour(Verification::RunVerdict verdict);

} // namespace VerificationBench
