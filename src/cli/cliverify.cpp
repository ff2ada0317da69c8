/*
 * Carries one graded verification from the command line to its exit code: the references are
 * checked, the instrument is read, the as-found pass runs, and its record feeds the history, the
 * certificate and the JSON result. Control stays in run(), while the pass calls back through
 * lambdas for readings, time and output, so the setup and the context they use must outlive it.
 * cancel() reaches that pass through m_run and m_cancelled. The order is part of the contract:
 * register checks precede the instrument read, the reference and meter ports open only after the
 * run is prepared, and the record is stored before a certificate is issued, because the
 * certificate carries the number given there.
 */
#include "cliverify.h"

#include "history/sqlitereferencestore.h"
#include "history/verificationdatabase.h"
#include "linearise/referencedevice.h"
#include "link/instrument.h"
#include "link/transport.h"
#include "link/utils.h"
#include "platform/clock.h"
#include "platform/serialline.h"
#include "verification/certificate.h"
#include "verification/referenceregister.h"
#include "verification/signingkey.h"
#include "verification/verificationbench.h"
#include "verification/verificationsetup.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

#include <cmath>

using Verification::Sample;

using VerificationBench::pctText;

// Formats by the width of the span, not by the target alone. The "apply" lines and the point lines
// both come through here, so a target reads the same in both.
QString CliVerify::targetText(double target, const Grading::Span &span)
{
    return Verification::Texts::valueText(target, span.width());
}

QString CliVerify::setting(const QString &key) const
{
    return VerificationBench::setting(m_c.settings, key);
}

// Calendar time only; the run and the device readings are given m_c.clock instead.
QDateTime CliVerify::wallNow() const
{
    return m_c.wallClock ? m_c.wallClock() : QDateTime::currentDateTime();
}

// The flag is set first because m_run is null outside the pass: a stop during the settings read is
// then remembered until showTarget finds it. The flag is never cleared, so a cancelled object
// stays cancelled.
void CliVerify::cancel()
{
    m_cancelled = true;
    if (m_run)
        m_run->cancel();
}

// Hands the code back so that a caller can report and return in one expression. Standard error
// gets the program's prefix, the JSON "error" the bare text.
int CliVerify::refuse(QJsonObject &result, const QString &text, int code)
{
    m_c.err(QStringLiteral("txsetup-cli: ") + text);
    result.insert(QStringLiteral("error"), text);
    return code;
}

// Precondition: run() has refused a null reference, and the option check has required
// --reference-type, since both are dereferenced here.
Sample CliVerify::readReference()
{
    return VerificationBench::readReference(*m_c.reference, m_c.clock,
                                            *m_c.options.verifyCommand.referenceType);
}

Sample CliVerify::readInstrument()
{
    return VerificationBench::readLive(m_c.transport);
}

// Reached only through calls.readMeter, which run() installs when a meter serial was given and
// after it has refused a null meter.
Sample CliVerify::readMeter()
{
    return VerificationBench::readMeter(*m_c.meter, m_c.clock, m_c.utils);
}

// Applied pressure is given in the span's unit and the reading in the display's unit, so the two
// numbers can differ for an instrument without error. The errors and uncertainties are percentages
// of span and can be compared directly.
void CliVerify::printPoint(const Verification::PointResult &p,
                           const Verification::RunSetup &s) const
{
    using Verification::Texts::valueText;
    // The direction is padded to four characters to keep the targets in one column. The arg() with
    // several strings fills its places in one pass, so a percent sign inside a unit is not taken
    // for a place marker.
    QString line = QStringLiteral("point %1 %2 target %3 %4: ")
                       .arg(p.point.index)
                       .arg(Verification::directionKey(p.point.direction).leftJustified(4),
                            targetText(p.target, s.span), s.span.unit);
    // A point that was not measured has no numbers or verdict to show; its status key ends the
    // line.
    if (p.status != Verification::PointResult::Status::Measured) {
        m_c.print(line + Verification::pointStatusKey(p.status));
        return;
    }
    line += QStringLiteral("applied %1 %2, reading %3 %4, error %5 % of span, U %6 %")
                .arg(valueText(p.applied, s.span.width()), s.span.unit,
                     valueText(p.reading, s.display.scale.width()), s.display.unit,
                     pctText(p.errorPctSpan), pctText(p.uPctSpan));
    // Needs both the point's meter reading and the setup's output scale, as either may be absent.
    if (p.output && s.output)
        line += QStringLiteral("; output %1 %2 (expected %3), error %4 % of span, U %5 %")
                    .arg(valueText(*p.output, s.output->scale.width()), s.output->unit,
                         valueText(p.outputExpected, s.output->scale.width()),
                         pctText(p.outputErrorPctSpan), pctText(p.outputUPctSpan));
    m_c.print(line + QStringLiteral(": ") + Grading::verdictText(p.verdict));
}

// Early returns happen only before the pass. From runAsFound() on, a problem changes code and
// errorText and the method goes on, so a completed run is still reported in full when it cannot be
// stored.
int CliVerify::run(QJsonObject &result)
{
    const Cli::VerifyOptions &o = m_c.options.verifyCommand;
    const bool withMeter = !o.meterSerial.isEmpty();
    // One date serves the register check, the certificate and the JSON, so a run that passes
    // midnight does not mix two days.
    const QDate today = wallNow().date();

    // The register first: a reference that may not be used is refused before
    // anything is sent.
    VerificationDatabase database(m_c.historyPath);
    if (!database.open())
        return refuse(result,
                      QStringLiteral("the history %1 cannot be opened: %2")
                          .arg(QDir::toNativeSeparators(m_c.historyPath), database.lastError()),
                      Cli::FileProblem);
    // A notice is told but does not stop the run.
    if (const QString notice = database.takeNotice(); !notice.isEmpty())
        m_c.err(QStringLiteral("txsetup-cli: ") + notice);
    SqliteReferenceStore store(database);
    const ReferenceRegister references(store);
    // The order fixes the indices used below: row 0 is the pressure reference and row 1, with a
    // meter, the multimeter.
    QStringList serials{o.referenceSerial};
    if (withMeter)
        serials << o.meterSerial;
    const ReferenceRegister::Lookup found = references.forRun(serials, today);
    // Must come before the rows are indexed, because at() needs them to be there.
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
    // Tested after the register, so an expired reference is reported as refused input (3) even
    // when its port is missing too (1).
    if (!m_c.reference)
        return refuse(result, QStringLiteral("no reference port"), Cli::InstrumentFailed);
    if (withMeter && !m_c.meter)
        return refuse(result, QStringLiteral("no meter port"), Cli::InstrumentFailed);

    // "Read from Tx": the span, the display, the units, the square-root
    // option.
    Verification::RunSetup s = VerificationBench::runSetupOf(
        VerificationBench::RunChoices{o.plan, o.tolerance, o.rule, o.stableSeconds, o.bandPctSpan,
                                      o.readings, o.temperatureC, o.humidityPct, o.referenceSerial,
                                      o.meterSerial, o.customer},
        m_c.settings);
    const VerificationBench::InstrumentSetup read = VerificationBench::readInstrument(
        m_c.transport, m_c.instrument, m_c.utils, s, [this](int step, int of) {
            if (m_c.progress)
                m_c.progress(QStringLiteral("reading %1/%2").arg(step).arg(of));
        });
    // An empty text clears the overwriting progress line before other output is written; the
    // callbacks below do the same.
    if (m_c.progress)
        m_c.progress(QString());
    // This path leaves the result without an "error" entry.
    if (read.lost)
        return Cli::InstrumentFailed; // the transport has said why
    if (!read.problem.isEmpty())
        return refuse(result, read.problem, Cli::FileProblem);
    if (withMeter)
        s.output = VerificationBench::outputOf(o.supply, o.rangeIndex, m_c.utils);
    // A site given as empty counts as given: "--site=" yields an empty site and the setting is not
    // consulted.
    const QString site = o.site ? o.site->trimmed() : setting(SiteKey);

    Verification::VerificationCalls calls;
    calls.showStatus = [this](const QString &text) {
        if (m_c.progress)
            m_c.progress(text);
    };
    // s is captured by reference here and in showPoint; it is a local of run(), which outlasts the
    // pass.
    calls.showTarget = [this, &s](const Verification::TestPoint &, double target) {
        // A stop that came before the pass began ends it at its first point,
        // before anything is asked of the user.
        if (m_cancelled && m_run) {
            m_run->cancel();
            return;
        }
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
    // Without a meter the callback stays empty, so nothing reaches the null m_c.meter through it.
    if (withMeter)
        calls.readMeter = [this] { return readMeter(); };
    calls.wallClock = [this] { return wallNow(); };

    // Setup and callbacks are complete before the run receives them. prepare() comes before the
    // ports are opened, so a refusal here leaves none to close.
    Verification::VerificationRun run(m_c.clock, references, s, calls);
    if (!run.prepare())
        return refuse(result, run.refusal(), Cli::FileProblem);

    SerialLine &reference = *m_c.reference;
    // A port number above 0 is kept, so 5 stays 5; an unset 0 becomes 3 here and 2 for the meter
    // below.
    reference.setPortNumber(reference.portNumber() > 0 ? reference.portNumber() : 3);
    reference.setLineSettings(VerificationBench::ReferenceLineSettings);
    if (!reference.open())
        return refuse(result,
                      QStringLiteral("cannot open the reference port %1: %2")
                          .arg(m_c.referenceName, reference.errorString()),
                      Cli::InstrumentFailed);
    if (withMeter) {
        SerialLine &meter = *m_c.meter;
        meter.setPortNumber(meter.portNumber() > 0 ? meter.portNumber() : 2);
        meter.setLineSettings(VerificationBench::MeterLineSettings);
        if (!meter.open()) {
            // The reference is already open at this point and has to be closed on this path as
            // well.
            reference.close();
            return refuse(result,
                          QStringLiteral("cannot open the meter port %1: %2")
                              .arg(m_c.meterName, meter.errorString()),
                          Cli::InstrumentFailed);
        }
        // RTS is raised only after open() has succeeded, and for the meter alone.
        meter.setRts(true);
    }

    // Set just for the length of the pass. run is a local object, so the pointer must be cleared
    // before this method returns, or a later cancel() would follow a dangling pointer.
    m_run = &run;
    run.runAsFound();
    m_run = nullptr;
    if (m_c.progress)
        m_c.progress(QString());
    reference.close();
    if (withMeter)
        m_c.meter->close();

    // Not const, because keepRecord() is handed this object and the certificate number is read
    // from it afterwards.
    Verification::Record record = run.record();
    const Verification::RunVerdict verdict = record.verdict();
    // Aborted is tested first so that a lost device gives 1; only a completed run is sorted into 0
    // or 4.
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
    const VerificationBench::Kept kept = VerificationBench::keepRecord(
        database, record, VerificationDatabase::RunContext{site, o.tag, 0}, m_c.historyPath,
        wallNow());
    // A record that was not stored outranks the verdict: a failed run (4) or a passed one (0) ends
    // as 3. Only an aborted run keeps its 1.
    if (kept.historyError) {
        historyError = *kept.historyError;
        m_c.err(QStringLiteral("txsetup-cli: ") + kept.text);
        result.insert(QStringLiteral("historyError"), kept.text);
        errorText = kept.text;
        if (!kept.keptPath.isEmpty())
            result.insert(QStringLiteral("recordKept"), QDir::toNativeSeparators(kept.keptPath));
        if (code != Cli::InstrumentFailed)
            code = Cli::FileProblem;
    }

    // The certificate, with the number the record took.
    Certificate::Signing signing;
    QJsonArray files;
    // An aborted run gets no certificate, even when one was asked for.
    if (!o.certificatePdf.isEmpty() && verdict != Verification::RunVerdict::Aborted) {
        if (!historyError.isEmpty()) {
            m_c.err(QStringLiteral("txsetup-cli: no certificate without a number from the "
                                   "history"));
        } else {
            const QString key = VerificationBench::certificateKey(m_c.settings);
            const Certificate::Issued issued = VerificationBench::issueCertificate(
                database, record, o.certificatePdf, key, today, site);
            // Same precedence as for the history: the code becomes 3 unless the run was aborted,
            // and this text replaces an earlier one about a failed run.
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
                // Absolute paths keep the JSON usable from another working directory.
                for (const QString &f : issued.files)
                    files << QDir::toNativeSeparators(QFileInfo(f).absoluteFilePath());
                if (!key.isEmpty()) {
                    QString ignored;
                    // Loaded here for the fingerprint that goes into the JSON; if that fails,
                    // signing keeps its default value.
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
    // insert() replaces a key that exists, so the entries added after this loop win over those of
    // the certificate record.
    for (auto it = doc.begin(); it != doc.end(); ++it)
        result.insert(it.key(), it.value());
    // A default QJsonValue is null, which lets a script tell "no number" from an empty text.
    if (record.certificateNumber.isEmpty())
        result.insert(QStringLiteral("certificate_number"), QJsonValue());
    result.insert(QStringLiteral("certificate_files"), files);
    // Written last, so "error" holds the text that decided most recently: abort or failure, then
    // history or certificate.
    if (!errorText.isEmpty())
        result.insert(QStringLiteral("error"), errorText);

    // The result may be null and its hysteresis absent; the line is printed only when both are
    // there.
    const Verification::PhaseResult *leaving = record.finalResult();
    if (leaving && leaving->hysteresisPctSpan)
        m_c.print(
            QStringLiteral("hysteresis %1 % of span").arg(pctText(*leaving->hysteresisPctSpan)));
    m_c.print(QStringLiteral("verdict: %1").arg(Verification::runVerdictText(verdict)));
    if (!record.certificateNumber.isEmpty())
        m_c.print(QStringLiteral("certificate number: %1").arg(record.certificateNumber));
    return code;
}
