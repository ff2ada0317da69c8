#include "cliverify.h"

#include "calibration/meterlink.h"
#include "calibration/meterreply.h"
#include "calibration/outputconfig.h"
#include "history/sqlitereferencestore.h"
#include "history/verificationdatabase.h"
#include "linearise/referencedevice.h"
#include "link/commands.h"
#include "link/instrument.h"
#include "link/transport.h"
#include "link/utils.h"
#include "platform/clock.h"
#include "platform/osuser.h"
#include "platform/savefile.h"
#include "platform/serialline.h"
#include "platform/settingsstore.h"
#include "settings/settingsmodel.h"
#include "settings/settingsreader.h"
#include "settings/settingstransfer.h"
#include "settings/shownsettings.h"
#include "verification/certificate.h"
#include "verification/instrumentspan.h"
#include "verification/referenceregister.h"
#include "verification/signingkey.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

#include <cmath>

using Verification::Sample;

namespace {

const QString kReferenceLineSettings = QStringLiteral("9600,N,8,1");
const QString kMeterLineSettings = QStringLiteral("9600,N,8,1");

QString withoutCr(QString text)
{
    if (text.endsWith(QLatin1Char('\r')))
        text.chop(1);
    return text;
}

QString pct(double value)
{
    return QString::number(value, 'f', 3);
}

} // namespace

QString CliVerify::targetText(double target, const Grading::Span &span)
{
    return Verification::Texts::valueText(target, span.width());
}

QString CliVerify::setting(const QString &key) const
{
    return m_c.settings
               ? m_c.settings
                     ->get(SettingsStore::ProgramApplication, SettingsStore::ConfigSection, key)
                     .trimmed()
               : QString();
}

QDateTime CliVerify::wallNow() const
{
    return m_c.wallClock ? m_c.wallClock() : QDateTime::currentDateTime();
}

void CliVerify::cancel()
{
    if (m_run)
        m_run->cancel();
}

int CliVerify::refuse(QJsonObject &result, const QString &text, int code)
{
    m_c.err(QStringLiteral("txsetup-cli: ") + text);
    result.insert(QStringLiteral("error"), text);
    return code;
}

Sample CliVerify::readReference()
{
    SerialLine &line = *m_c.reference;
    if (!line.isOpen())
        return Sample::lost();
    const Ref::Device device = *m_c.options.verifyCommand.referenceType;
    const QString field =
        Ref::QueryReferenceDevice(line, m_c.clock, Ref::request(device), Ref::fieldStart(device),
                                  Ref::fieldLength(device), '\n', Clock::ms(ReferenceTimeoutMs));
    if (!line.isOpen())
        return Sample::lost();
    if (field.isEmpty())
        return Sample::noAnswer();
    // The same field and factor as the reference calibration reads, taken
    // as it stands (the verified span lies on the positive side); no number
    // is no reading, never 0.
    Sample s = Sample::fromText(field);
    if (s.kind == Sample::Kind::Value && device == Ref::Device::Mrx2x10)
        s.value *= 10;
    return s;
}

Sample CliVerify::readInstrument()
{
    // The transport retries and tells the user when the instrument stays
    // silent; then it is lost.
    const std::optional<QString> reply =
        m_c.transport.replyTo(QString::fromLatin1(Commands::LiveReading));
    if (!reply)
        return Sample::lost();
    return Sample::fromText(withoutCr(*reply));
}

Sample CliVerify::readMeter()
{
    SerialLine &line = *m_c.meter;
    if (!line.isOpen())
        return Sample::lost();
    // "T", then one line ended by CR whose third item is the reading.
    const QString reply = Ref::QueryReferenceDevice(line, m_c.clock, QByteArray("T"), 1,
                                                    static_cast<int>(MeterLink::MaxLine), '\r',
                                                    Clock::ms(MeterTimeoutMs));
    if (!line.isOpen())
        return Sample::lost();
    if (reply.isEmpty())
        return Sample::noAnswer();
    const std::optional<double> v = MeterReply::readingOf(m_c.utils, reply);
    if (!v)
        return Sample{Sample::Kind::NoNumber, 0, withoutCr(reply)};
    return Sample{Sample::Kind::Value, *v, withoutCr(reply)};
}

void CliVerify::printPoint(const Verification::PointResult &p,
                           const Verification::RunSetup &s) const
{
    using Verification::Texts::valueText;
    QString line = QStringLiteral("point %1 %2 target %3 %4: ")
                       .arg(p.point.index)
                       .arg(Verification::directionKey(p.point.direction).leftJustified(4),
                            targetText(p.target, s.span), s.span.unit);
    if (p.status != Verification::PointResult::Status::Measured) {
        m_c.print(line + Verification::pointStatusKey(p.status));
        return;
    }
    line += QStringLiteral("applied %1 %2, reading %3 %4, error %5 % of span, U %6 %")
                .arg(valueText(p.applied, s.span.width()), s.span.unit,
                     valueText(p.reading, s.display.scale.width()), s.display.unit,
                     pct(p.errorPctSpan), pct(p.uPctSpan));
    if (p.output && s.output)
        line += QStringLiteral("; output %1 %2 (expected %3), error %4 % of span, U %5 %")
                    .arg(valueText(*p.output, s.output->scale.width()), s.output->unit,
                         valueText(p.outputExpected, s.output->scale.width()),
                         pct(p.outputErrorPctSpan), pct(p.outputUPctSpan));
    m_c.print(line + QStringLiteral(": ") + Grading::verdictText(p.verdict));
}

int CliVerify::run(QJsonObject &result)
{
    const Cli::VerifyOptions &o = m_c.options.verifyCommand;
    const bool withMeter = !o.meterSerial.isEmpty();
    const QDate today = wallNow().date();

    // The register first: a reference that may not be used is refused before
    // anything is sent.
    VerificationDatabase database(m_c.historyPath);
    if (!database.open())
        return refuse(result,
                      QStringLiteral("the history %1 cannot be opened: %2")
                          .arg(QDir::toNativeSeparators(m_c.historyPath), database.lastError()),
                      Cli::FileProblem);
    if (const QString notice = database.takeNotice(); !notice.isEmpty())
        m_c.err(QStringLiteral("txsetup-cli: ") + notice);
    SqliteReferenceStore store(database);
    const ReferenceRegister references(store);
    QStringList serials{o.referenceSerial};
    if (withMeter)
        serials << o.meterSerial;
    const ReferenceRegister::Lookup found = references.forRun(serials, today);
    if (!found.refusal.isEmpty())
        return refuse(result, found.refusal, Cli::FileProblem);
    if (found.rows.at(0).kind != ReferenceRecord::Kind::PressureReference)
        return refuse(
            result,
            QStringLiteral("The reference %1 is no pressure reference.").arg(o.referenceSerial),
            Cli::FileProblem);
    if (withMeter && found.rows.at(1).kind != ReferenceRecord::Kind::Multimeter)
        return refuse(result,
                      QStringLiteral("The reference %1 is no multimeter.").arg(o.meterSerial),
                      Cli::FileProblem);
    if (!m_c.reference)
        return refuse(result, QStringLiteral("no reference port"), Cli::InstrumentFailed);
    if (withMeter && !m_c.meter)
        return refuse(result, QStringLiteral("no meter port"), Cli::InstrumentFailed);

    // "Read from Tx": the span, the display, the units, the square-root
    // option.
    SettingsModel model;
    ShownSettings shown;
    shown.setLocale(QLocale::c());
    int step = 0;
    SettingsTabCalls tabCalls;
    tabCalls.stepProgress = [&](int, bool) {
        if (m_c.progress)
            m_c.progress(QStringLiteral("reading %1/%2").arg(++step).arg(ReadOrder.size()));
    };
    {
        SettingsReader reader(m_c.transport, m_c.instrument, m_c.utils, model, shown, tabCalls);
        reader.open();
        reader.UpFromTxr_Click();
        m_c.utils.OperationRunning = false;
        if (m_c.progress)
            m_c.progress(QString());
        if (!reader.filled() || m_c.transport.fFailRx)
            return Cli::InstrumentFailed; // the transport has said why
    }

    Verification::RunSetup s;
    s.item.unitId = shown.text(ShownSettings::UnitID).trimmed();
    s.item.firmware = withoutCr(m_c.instrument.id().FirmwareIssue).trimmed();
    const std::optional<Grading::Span> span = Verification::spanShown(shown);
    if (!span)
        return refuse(result,
                      QStringLiteral("the instrument's range is not known (%1 to %2 %3); it "
                                     "cannot be verified")
                          .arg(shown.text(ShownSettings::dplo), shown.text(ShownSettings::dphi),
                               shown.shownText(ShownSettings::UnitsCombo)),
                      Cli::FileProblem);
    s.span = *span;
    s.display = Verification::displayOf(model, m_c.utils, s.span,
                                        shown.shownText(ShownSettings::CustCombo));
    const std::optional<double> factor =
        Verification::unitFactor(model, m_c.utils, 0, model.UnitsIndex);
    if (!factor)
        return refuse(result,
                      QStringLiteral("the instrument's full scale is not known in its base unit "
                                     "and in %1")
                          .arg(s.span.unit),
                      Cli::FileProblem);
    s.referenceToSpan = *factor;
    s.referenceSerial = o.referenceSerial;
    if (withMeter) {
        const std::optional<OutputConfig::Record> record =
            OutputConfig::record(o.supply, o.rangeIndex);
        // The square-root option as the "Final Settings" tab takes it from
        // the instrument: bits 0 and 1 of parameter 42 holding 2.
        s.output =
            Verification::outputRangeOf(OutputConfig::rangeEntries(o.supply).value(o.rangeIndex),
                                        *record, (m_c.utils.OptionBits & 3) == 2);
        s.meterSerial = o.meterSerial;
    }
    s.tolerance = o.tolerance;
    s.rule = o.rule;
    s.settings.plan = o.plan;
    if (o.stableSeconds)
        s.settings.stableSeconds = *o.stableSeconds;
    if (o.bandPctSpan)
        s.settings.stableBandPctSpan = *o.bandPctSpan;
    if (o.readings)
        s.settings.readingsPerPoint = *o.readings;
    s.laboratory = setting(LaboratoryKey);
    s.customer = o.customer;
    s.technician = setting(TechnicianKey);
    if (s.technician.isEmpty())
        s.technician = operatingSystemUser();
    s.ambientTemperatureC = o.temperatureC;
    s.ambientHumidityPct = o.humidityPct;
    const QString site = o.site ? o.site->trimmed() : setting(SiteKey);

    Verification::VerificationCalls calls;
    calls.showStatus = [this](const QString &text) {
        if (m_c.progress)
            m_c.progress(text);
    };
    calls.showTarget = [this, &s](const Verification::TestPoint &, double target) {
        if (m_c.progress)
            m_c.progress(QString());
        m_c.err(QStringLiteral("apply %1 %2").arg(targetText(target, s.span), s.span.unit));
    };
    calls.showPoint = [this, &s](const Verification::PointResult &p) {
        if (m_c.progress)
            m_c.progress(QString());
        printPoint(p, s);
    };
    calls.warn = [this](const QString &w) {
        m_c.err(QStringLiteral("txsetup-cli: warning: ") + w);
    };
    calls.readReference = [this] { return readReference(); };
    calls.readInstrument = [this] { return readInstrument(); };
    if (withMeter)
        calls.readMeter = [this] { return readMeter(); };
    calls.wallClock = [this] { return wallNow(); };

    Verification::VerificationRun run(m_c.clock, references, s, calls);
    if (!run.prepare())
        return refuse(result, run.refusal(), Cli::FileProblem);

    SerialLine &reference = *m_c.reference;
    reference.setPortNumber(reference.portNumber() > 0 ? reference.portNumber() : 3);
    reference.setLineSettings(kReferenceLineSettings);
    if (!reference.open())
        return refuse(result,
                      QStringLiteral("cannot open the reference port %1: %2")
                          .arg(m_c.referenceName, reference.errorString()),
                      Cli::InstrumentFailed);
    if (withMeter) {
        SerialLine &meter = *m_c.meter;
        meter.setPortNumber(meter.portNumber() > 0 ? meter.portNumber() : 2);
        meter.setLineSettings(kMeterLineSettings);
        if (!meter.open()) {
            reference.close();
            return refuse(result,
                          QStringLiteral("cannot open the meter port %1: %2")
                              .arg(m_c.meterName, meter.errorString()),
                          Cli::InstrumentFailed);
        }
        meter.setRts(true);
    }

    m_run = &run;
    run.runAsFound();
    m_run = nullptr;
    if (m_c.progress)
        m_c.progress(QString());
    reference.close();
    if (withMeter)
        m_c.meter->close();

    Verification::Record record = run.record();
    const Verification::RunVerdict verdict = record.verdict();
    int code = verdict == Verification::RunVerdict::Aborted ? Cli::InstrumentFailed
               : Verification::passed(verdict)              ? Cli::Done
                                                            : Cli::RunFailed;
    // What the result's "error" says when the run did not pass.
    QString errorText;
    if (verdict == Verification::RunVerdict::Aborted && record.asFound) {
        errorText = record.asFound->abortReason;
        m_c.err(QStringLiteral("txsetup-cli: ") + errorText);
    } else if (code == Cli::RunFailed) {
        errorText = QStringLiteral("the run completed and failed (%1)")
                        .arg(Verification::runVerdictText(verdict));
    }

    // Into the history: the unit's calibration record, with its number.
    QString historyError;
    if (const std::optional<QString> failed =
            database.storeRun(record, VerificationDatabase::RunContext{site, o.tag, 0})) {
        historyError = *failed;
        // Kept whole beside the database, so nothing of the run is lost.
        const QString kept = m_c.historyPath + QStringLiteral(".verification-") +
                             wallNow().toUTC().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz")) +
                             QStringLiteral(".json");
        const QByteArray json = Certificate::certificateJson(record, today, Certificate::Signing{});
        const std::optional<QString> keptError = saveFileAt(kept, json);
        const QString text =
            keptError
                ? QStringLiteral("the verification record could not be written to the history "
                                 "%1 (%2), nor kept in %3 (%4)")
                      .arg(QDir::toNativeSeparators(m_c.historyPath), historyError,
                           QDir::toNativeSeparators(kept), *keptError)
                : QStringLiteral("the verification record could not be written to the history "
                                 "%1 (%2); it is kept in %3")
                      .arg(QDir::toNativeSeparators(m_c.historyPath), historyError,
                           QDir::toNativeSeparators(kept));
        m_c.err(QStringLiteral("txsetup-cli: ") + text);
        result.insert(QStringLiteral("historyError"), text);
        errorText = text;
        if (!keptError)
            result.insert(QStringLiteral("recordKept"), QDir::toNativeSeparators(kept));
        if (code != Cli::InstrumentFailed)
            code = Cli::FileProblem;
    }

    // The certificate, with the number the record took.
    Certificate::Signing signing;
    QJsonArray files;
    if (!o.certificatePdf.isEmpty() && verdict != Verification::RunVerdict::Aborted) {
        if (!historyError.isEmpty()) {
            m_c.err(QStringLiteral("txsetup-cli: no certificate without a number from the "
                                   "history"));
        } else {
            QString key = qEnvironmentVariable("TXSETUP_CERTIFICATE_KEY");
            if (key.isEmpty())
                key = setting(CertificateKeyKey);
            Certificate::IssueRequest request;
            request.keyPath = key;
            request.issued = today;
            request.basePath = o.certificatePdf.left(o.certificatePdf.size() - 4);
            HistoryNumberSequence numbers(database, site);
            const Certificate::Issued issued = Certificate::issue(record, request, numbers);
            if (!issued.error.isEmpty()) {
                const QString text =
                    QStringLiteral("the certificate %1 was not written: %2")
                        .arg(QDir::toNativeSeparators(o.certificatePdf), issued.error);
                m_c.err(QStringLiteral("txsetup-cli: ") + text);
                result.insert(QStringLiteral("certificateError"), text);
                errorText = text;
                if (code != Cli::InstrumentFailed)
                    code = Cli::FileProblem;
            } else {
                for (const QString &f : issued.files)
                    files << QDir::toNativeSeparators(QFileInfo(f).absoluteFilePath());
                if (!key.isEmpty()) {
                    QString ignored;
                    if (const std::optional<SigningKey> k = SigningKey::load(key, &ignored))
                        signing = Certificate::Signing{true, k->fingerprint()};
                } else {
                    m_c.err(QStringLiteral("txsetup-cli: the certificate is not signed (no key: "
                                           "the setting Config/CertificateKey or "
                                           "TXSETUP_CERTIFICATE_KEY names one)"));
                }
                m_c.print(
                    QStringLiteral("certificate %1 written: %2")
                        .arg(record.certificateNumber, QDir::toNativeSeparators(o.certificatePdf)));
            }
        }
    }

    // The result: the certificate's JSON record and what the command adds.
    const QJsonObject doc =
        QJsonDocument::fromJson(Certificate::certificateJson(record, today, signing)).object();
    for (auto it = doc.begin(); it != doc.end(); ++it)
        result.insert(it.key(), it.value());
    if (record.certificateNumber.isEmpty())
        result.insert(QStringLiteral("certificate_number"), QJsonValue());
    result.insert(QStringLiteral("certificate_files"), files);
    if (!errorText.isEmpty())
        result.insert(QStringLiteral("error"), errorText);

    const Verification::PhaseResult *leaving = record.finalResult();
    if (leaving && leaving->hysteresisPctSpan)
        m_c.print(QStringLiteral("hysteresis %1 % of span").arg(pct(*leaving->hysteresisPctSpan)));
    m_c.print(QStringLiteral("verdict: %1").arg(Verification::runVerdictText(verdict)));
    if (!record.certificateNumber.isEmpty())
        m_c.print(QStringLiteral("certificate number: %1").arg(record.certificateNumber));
    return code;
}
