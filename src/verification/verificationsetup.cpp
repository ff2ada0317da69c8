/*
 * Turns what the user chose for a verification run into the run's setup, and the run's results
 * into texts and colours to show. choicesOf checks the typed texts and gives either a RunChoices
 * or an error in words; runSetupOf then joins those choices with the stored settings. During and
 * after the run, pointRow, rowShade, settlingText and verdictLine put points, settling and the
 * verdict into display form. The functions keep no state between calls: each works from its
 * arguments and, for settings and the register, from what is stored at that moment.
 */
#include "verificationsetup.h"

#include "history/sqlitereferencestore.h"
#include "history/verificationdatabase.h"
#include "platform/serialline.h"
#include "platform/settingsstore.h"
#include "verification/referenceregister.h"
#include "verification/verificationbench.h"

#include <algorithm>

using Verification::PointResult;
using Verification::VerificationCalls;

namespace VerificationBench {

namespace {

// The shades of what is good, bad and not known, in a row and in the
// reference's settling alike.
constexpr QRgb kGood = qRgb(0xb8, 0xe6, 0xb8);
constexpr QRgb kBad = qRgb(0xff, 0xa8, 0xa8);
constexpr QRgb kNone = qRgb(0xd0, 0xd0, 0xd0);

// Both bounds are themselves allowed: with 0 and 3600, a value of 3600 is kept and 3600.5 gives
// nothing, just like text that does not parse.
std::optional<double> numberIn(const QString &text, double low, double high)
{
    const std::optional<double> v = Tolerances::parseDecimal(text);
    if (!v || *v < low || *v > high)
        return std::nullopt;
    return v;
}

// An optional value of the setup: empty is not recorded; else within range.
bool optionalValue(const QString &text, std::optional<double> (*of)(const QString &),
                   std::optional<double> &into)
{
    // Empty text succeeds and leaves the target as it was, so the caller can tell "not recorded"
    // (true, no value) from "typed wrongly" (false).
    if (text.isEmpty())
        return true;
    into = of(text);
    return into.has_value();
}

} // namespace

QString outputRangeText(OutputConfig::Supply supply, int index)
{
    // The wire prefix is part of the text; a supply that is neither two-wire nor three-wire gets
    // "4W:".
    const QString wires = supply == OutputConfig::Supply::TwoWire     ? QStringLiteral("2W:")
                          : supply == OutputConfig::Supply::ThreeWire ? QStringLiteral("3W:")
                                                                      : QStringLiteral("4W:");
    return wires + OutputConfig::rangeEntries(supply).value(index);
}

BenchPorts benchPortsOf(const SettingsStore &settings, const SerialLine *meter)
{
    // A missing entry, text that is no whole number and a number outside low to high all end in
    // the fallback, so a damaged setting cannot yield a port or type out of range.
    const auto stored = [&](const QString &app, const QString &section, const QString &key,
                            int fallback, int low, int high) {
        bool ok = false;
        const int v = settings.get(app, section, key, QString()).trimmed().toInt(&ok);
        return ok && v >= low && v <= high ? v : fallback;
    };
    BenchPorts p;
    // The setting counts ports from 0 and the result counts from 1, so the range is 0 to 7 before
    // the addition. The fallback is zero-based too: with nothing stored, 2 + 1 gives port 3.
    p.referencePort = stored(SettingsStore::ProgramApplication, SettingsStore::ConfigSection,
                             QStringLiteral("RefPortSelection"), 2, 0, 7) +
                      1;
    p.referenceType = stored(SettingsStore::ProgramApplication, SettingsStore::ConfigSection,
                             QStringLiteral("CalRefSelection"), 2, 0, 3);
    // The port of a meter line that is open now wins over the stored one. Com2Port already counts
    // from 1, so nothing is added here, unlike the reference port; with no open line and nothing
    // stored the result is port 2.
    p.meterPort = meter && meter->isOpen() && meter->portNumber() >= 1 && meter->portNumber() <= 8
                      ? meter->portNumber()
                      : stored(QStringLiteral("741vura"), QStringLiteral("startup"),
                               QStringLiteral("Com2Port"), 2, 1, 8);
    return p;
}

RegisterChoices registerChoices(const QString &historyPath)
{
    RegisterChoices c;
    // Reads c.error at the time of the call, so the error must be set before this is called.
    const auto unreadable = [&c] {
        c.status = QStringLiteral("The register of references cannot be read: %1").arg(c.error);
    };
    VerificationDatabase database(historyPath);
    if (!database.open()) {
        c.error = database.lastError();
        unreadable();
        return c;
    }
    // Set before the register is read: a later read error shows in error while opened stays true.
    c.opened = true;
    SqliteReferenceStore store(database);
    for (const ReferenceRecord &r : ReferenceRegister(store).all(&c.error)) {
        const RegisterChoices::Row row{
            QStringLiteral("%1 (%2, due %3)").arg(r.serial, r.makeModel, registerDateText(r.dueOn)),
            r.serial};
        (r.kind == ReferenceRecord::Kind::Multimeter ? c.meters : c.references) << row;
    }
    if (c.references.isEmpty())
        c.status = QStringLiteral("The register holds no pressure reference; add one "
                                  "(txsetup-cli references add) to run a verification.");
    else if (!c.error.isEmpty())
        unreadable();
    return c;
}

// Zero is accepted as a hold time, unlike the band below, where it is refused.
std::optional<double> stableSecondsOf(const QString &text)
{
    return numberIn(text, 0, 3600);
}

std::optional<double> bandPctSpanOf(const QString &text)
{
    // numberIn lets its lower bound through, so 0 needs its own refusal: "0" gives nothing, "0.01"
    // is kept.
    const std::optional<double> v = numberIn(text, 0, 100);
    if (!v || *v <= 0)
        return std::nullopt;
    return v;
}

std::optional<double> temperatureCOf(const QString &text)
{
    return numberIn(text, -50, 100);
}

std::optional<double> humidityPctOf(const QString &text)
{
    return numberIn(text, 0, 100);
}

// A choice left unset keeps RunSetup's own default for hold time, band or readings. The span,
// display and output are not filled in here, yet the value texts below read them, so they have to
// be set before a row is made.
Verification::RunSetup runSetupOf(const RunChoices &c, const SettingsStore *settings)
{
    Verification::RunSetup s;
    s.referenceSerial = c.referenceSerial;
    s.meterSerial = c.meterSerial;
    s.tolerance = c.tolerance;
    s.rule = c.rule;
    s.settings.plan = c.plan;
    if (c.stableSeconds)
        s.settings.stableSeconds = *c.stableSeconds;
    if (c.bandPctSpan)
        s.settings.stableBandPctSpan = *c.bandPctSpan;
    if (c.readings)
        s.settings.readingsPerPoint = *c.readings;
    s.laboratory = setting(settings, LaboratoryKey);
    s.customer = c.customer;
    s.technician = technician(settings);
    s.ambientTemperatureC = c.temperatureC;
    s.ambientHumidityPct = c.humidityPct;
    return s;
}

// Builds the text that choicesOf hands to parseTolerance. With percent of span, "0.1" alone gives
// "0.1%span"; with "0.2" below it gives "+0.1%span/-0.2%span". The signs come from here, so both
// limits are given as plain sizes.
QString toleranceText(LimitKind kind, const QString &above, const std::optional<QString> &below,
                      const QString &unit)
{
    const auto limit = [&](const QString &value) {
        switch (kind) {
        case LimitKind::PercentSpan:
            return value.trimmed() + QStringLiteral("%span");
        case LimitKind::PercentReading:
            return value.trimmed() + QStringLiteral("%reading");
        case LimitKind::Absolute:
            break;
        }
        // Only the absolute kind gets here: "0.5" and "Pa" give "0.5Pa".
        return value.trimmed() + unit.trimmed();
    };
    return below ? QStringLiteral("+%1/-%2").arg(limit(above), limit(*below)) : limit(above);
}

// Stops at the first text that cannot be used and puts its reason in error, so the user sees one
// problem at a time. On success error is not touched.
std::optional<RunChoices> choicesOf(const SetupTexts &t, QString &error)
{
    RunChoices c;
    c.plan.targetsPct = Verification::evenTargets(t.points);
    c.plan.upAndDown = t.upAndDown;
    const QString tolerance =
        toleranceText(t.toleranceKind, t.tolerance, t.toleranceBelow, t.toleranceUnit);
    // The typed number is not checked on its own; the parser judges the composed text, which is
    // also what the message quotes.
    const std::optional<Tolerances::Tolerance> parsed = Tolerances::parseTolerance(tolerance);
    if (!parsed) {
        error = QStringLiteral("The tolerance %1 cannot be used: give a number (and for an "
                               "absolute tolerance the instrument's unit).")
                    .arg(tolerance);
        return std::nullopt;
    }
    c.tolerance = *parsed;
    c.rule = t.rule;
    c.bandPctSpan = bandPctSpanOf(t.band.trimmed());
    if (!c.bandPctSpan) {
        error = QStringLiteral("The stability band is a percentage of the span above 0, up to "
                               "100.");
        return std::nullopt;
    }
    c.stableSeconds = stableSecondsOf(t.stable.trimmed());
    if (!c.stableSeconds) {
        error = QStringLiteral("The stability time is the seconds a pressure must hold, 0 to "
                               "3600.");
        return std::nullopt;
    }
    c.readings = t.readings;
    // Trimming comes first so that a field holding only blanks counts as empty, that is, not
    // recorded.
    if (!optionalValue(t.temperature.trimmed(), temperatureCOf, c.temperatureC)) {
        error = QStringLiteral("The temperature is in degrees Celsius, -50 to 100, or left "
                               "empty (not recorded).");
        return std::nullopt;
    }
    if (!optionalValue(t.humidity.trimmed(), humidityPctOf, c.humidityPct)) {
        error = QStringLiteral("The humidity is a relative humidity, 0 to 100 %, or left empty "
                               "(not recorded).");
        return std::nullopt;
    }
    c.referenceSerial = t.referenceSerial;
    if (c.referenceSerial.isEmpty()) {
        error = QStringLiteral("Choose a pressure reference of the register.");
        return std::nullopt;
    }
    // Without a meter the serial stays empty, even if one is still selected in the setup.
    if (t.withMeter) {
        c.meterSerial = t.meterSerial;
        if (c.meterSerial.isEmpty()) {
            error = QStringLiteral("Choose a multimeter of the register, or read no output.");
            return std::nullopt;
        }
    }
    c.customer = t.customer.trimmed();
    return c;
}

// Three decimals throughout: 0.0204 shows as 0.020, and 0.0004 as 0.000.
QString pctText(double value)
{
    return QString::number(value, 'f', 3);
}

// The digits follow the width of the span and not the value, so readings near zero keep the same
// resolution as those near full scale.
QString spanValueText(double value, const Verification::RunSetup &s)
{
    return Verification::Texts::valueText(value, s.span.width()) + QLatin1Char(' ') + s.span.unit;
}

QString displayValueText(double value, const Verification::RunSetup &s)
{
    return Verification::Texts::valueText(value, s.display.scale.width()) + QLatin1Char(' ') +
           s.display.unit;
}

QStringList pointRow(const PointResult &p, const Verification::RunSetup &s)
{
    using Verification::Texts::valueText;
    const bool measured = p.status == PointResult::Status::Measured;
    const QString none = QStringLiteral("-");
    // The order of the cells is the order of the columns. A skipped point keeps index, direction
    // and target, shows dashes for the rest and its status in place of a verdict. The uncertainty
    // is the larger of the two: 0.02 for the reading and 0.05 for the output show as 0.050.
    return {
        QString::number(p.point.index),
        Verification::directionKey(p.point.direction),
        spanValueText(p.target, s),
        measured ? valueText(p.applied, s.span.width()) : none,
        measured ? displayValueText(p.reading, s) : none,
        measured ? pctText(p.errorPctSpan) : none,
        measured && p.output && s.output
            ? valueText(*p.output, s.output->scale.width()) + QLatin1Char(' ') + s.output->unit
            : none,
        measured && p.output ? pctText(p.outputErrorPctSpan) : none,
        measured ? pctText(std::max(p.uPctSpan, p.output ? p.outputUPctSpan : 0.0)) : none,
        measured ? Grading::verdictText(p.verdict) : Verification::pointStatusKey(p.status),
    };
}

RowShade rowShade(const PointResult &p)
{
    // Tested before the verdict, so a skipped point is grey whatever its verdict field holds.
    if (p.status == PointResult::Status::Skipped)
        return RowShade::Skipped;
    switch (p.verdict) {
    case Grading::Verdict::Pass:
        return RowShade::Pass;
    case Grading::Verdict::ConditionalPass:
        return RowShade::ConditionalPass;
    case Grading::Verdict::ConditionalFail:
        return RowShade::ConditionalFail;
    case Grading::Verdict::Fail:
        return RowShade::Fail;
    case Grading::Verdict::None:
        // A measured point without a verdict stays plain. The switch has no default, so a compiler
        // can warn when a new verdict is not handled.
        break;
    }
    return RowShade::Plain;
}

QColor shadeColour(RowShade shade)
{
    switch (shade) {
    case RowShade::Skipped:
        return QColor(kNone);
    case RowShade::Pass:
        return QColor(kGood);
    case RowShade::ConditionalPass:
        return QColor(0xe6, 0xf0, 0xa0);
    case RowShade::ConditionalFail:
        return QColor(0xff, 0xd0, 0x90);
    case RowShade::Fail:
        return QColor(kBad);
    case RowShade::Plain:
        break;
    }
    return QColor(Qt::white);
}

QString settlingText(VerificationCalls::Settling state, double steadySeconds, double holdSeconds)
{
    switch (state) {
    case VerificationCalls::Settling::OutsideWindow:
        return QStringLiteral("Not at the target");
    case VerificationCalls::Settling::Settling:
        // Only this state shows times: 3.5 s steady of a 10 s hold reads "Settling (3.5 s of 10.0
        // s)".
        return QStringLiteral("Settling (%1 s of %2 s)")
            .arg(QString::number(steadySeconds, 'f', 1), QString::number(holdSeconds, 'f', 1));
    case VerificationCalls::Settling::Stable:
        return QStringLiteral("Stable");
    case VerificationCalls::Settling::NoReading:
        break;
    }
    return QStringLiteral("No reading");
}

// Covers the same states as settlingText; a new state needs a case in both, or it shows as no
// reading.
QColor settlingColour(VerificationCalls::Settling state)
{
    switch (state) {
    case VerificationCalls::Settling::OutsideWindow:
        return QColor(kBad);
    case VerificationCalls::Settling::Settling:
        return QColor(0xff, 0xe0, 0x90);
    case VerificationCalls::Settling::Stable:
        return QColor(kGood);
    case VerificationCalls::Settling::NoReading:
        break;
    }
    return QColor(kNone);
}

QString verdictLine(const Verification::Record &record)
{
    const Verification::RunVerdict verdict = record.verdict();
    QString text = QStringLiteral("Verdict: %1").arg(Verification::runVerdictText(verdict));
    // The abort reason is taken from the as-found pass, so its presence is tested before it is
    // read; without it the line carries the bare verdict.
    if (verdict == Verification::RunVerdict::Aborted && record.asFound)
        text += QStringLiteral(" (%1 Nothing is claimed of this run.)")
                    .arg(record.asFound->abortReason);
    else if (verdict == Verification::RunVerdict::Incomplete)
        text += QStringLiteral(" (a point was skipped: the run cannot pass)");
    // There may be no final result, and a result may carry no hysteresis; both are tested before
    // the value is read, and the part is left out otherwise.
    if (const Verification::PhaseResult *r = record.finalResult(); r && r->hysteresisPctSpan)
        text += QStringLiteral("; hysteresis %1 % of span").arg(pctText(*r->hysteresisPctSpan));
    if (!record.certificateNumber.isEmpty())
        text += QStringLiteral("; certificate number %1").arg(record.certificateNumber);
    return text;
}

// Green for a pass, grey for a run that ended without a full result. Everything else falls through
// to red, so a newly added verdict shows as a failure until it is handled here.
QString verdictColour(Verification::RunVerdict verdict)
{
    if (Verification::passed(verdict))
        return QStringLiteral("#1b6e1b");
    if (verdict == Verification::RunVerdict::Aborted ||
        verdict == Verification::RunVerdict::Incomplete)
        return QStringLiteral("#555555");
    return QStringLiteral("#a00000");
}

} // namespace VerificationBench
