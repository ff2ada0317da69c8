/*
 * Carries out a verification run on real lines: it reads the instrument's settings, takes readings
 * from reference, instrument and meter, and stores the result. runOnBench() leads through this in
 * order, filling the run's setup from the instrument first, then handing the reading functions to
 * the run as callbacks. RunLines holds the serial ports for the length of the run and afterwards
 * puts the meter's port back as it was. The record goes to the history database or, if that fails,
 * to a file beside it. Other functions here prepare and issue the certificate and enter simulated
 * references.
 */
#include "verificationbench.h"

#include "calibration/meterlink.h"
#include "calibration/meterreply.h"
#include "history/sqlitereferencestore.h"
#include "link/commands.h"
#include "link/instrument.h"
#include "link/transport.h"
#include "link/utils.h"
#include "platform/osuser.h"
#include "platform/savefile.h"
#include "platform/serialline.h"
#include "platform/settingsstore.h"
#include "settings/settingsmodel.h"
#include "settings/settingsreader.h"
#include "settings/settingstabcalls.h"
#include "settings/shownsettings.h"
#include "verification/certificate.h"
#include "verification/instrumentspan.h"
#include "verification/referenceregister.h"

#include <QDir>
#include <QLocale>

#include <algorithm>

using Verification::Sample;

namespace VerificationBench {

namespace {

// Takes off one CR at the end, so a reply can be stored and compared without its line ending.
QString withoutCr(QString text)
{
    if (text.endsWith(QLatin1Char('\r')))
        text.chop(1);
    return text;
}

} // namespace

// Without a settings store every key reads as empty, which the callers below treat the same as a
// setting that was left blank.
QString setting(const SettingsStore *settings, const QString &key)
{
    return settings
               ? settings->get(SettingsStore::ProgramApplication, SettingsStore::ConfigSection, key)
                     .trimmed()
               : QString();
}

QString technician(const SettingsStore *settings)
{
    const QString named = setting(settings, TechnicianKey);
    return named.isEmpty() ? operatingSystemUser() : named;
}

// The environment variable comes before the setting. One that is set but empty counts as not set,
// so the setting still applies.
QString certificateKey(const SettingsStore *settings)
{
    const QString key = qEnvironmentVariable(CertificateKeyVariable);
    return key.isEmpty() ? setting(settings, CertificateKeyKey) : key;
}

// Fills s from the instrument and reports in one of three ways: lost when the reading broke off,
// problem with a text when the values read do not allow a verification, and neither when s is
// ready. In the first two cases s may be filled only in part and must not be used for a run.
InstrumentSetup readInstrument(Transport &transport, Instrument &instrument, Utils &utils,
                               Verification::RunSetup &s,
                               const std::function<void(int step, int of)> &progress)
{
    InstrumentSetup out;
    SettingsModel model;
    ShownSettings shown;
    // The C locale keeps the shown numbers independent of the user's regional settings, as their
    // texts are evaluated again below.
    shown.setLocale(QLocale::c());
    int step = 0;
    SettingsTabCalls tabCalls;
    // The arguments of the callback are ignored; each call counts as one step of the total in
    // ReadOrder. tabCalls refers to the local step, so it must not outlive this function.
    tabCalls.stepProgress = [&](int, bool) {
        if (progress)
            progress(++step, static_cast<int>(ReadOrder.size()));
    };
    {
        // The reader lives only in this block, while model and shown are declared outside it
        // because the values it filled in are needed afterwards.
        SettingsReader reader(transport, instrument, utils, model, shown, tabCalls);
        reader.open();
        reader.UpFromTxr_Click();
        utils.OperationRunning = false;
        // A failed reception counts as lost even if the reader reports itself filled, so that
        // values from a broken transfer are not used.
        if (!reader.filled() || transport.fFailRx) {
            out.lost = true;
            return out;
        }
    }
    // These two are set before the range is checked, so they are present in s even when the
    // instrument is then refused.
    s.item.unitId = shown.text(ShownSettings::UnitID).trimmed();
    s.item.firmware = withoutCr(instrument.id().FirmwareIssue).trimmed();
    const std::optional<Grading::Span> span = Verification::spanShown(shown);
    if (!span) {
        out.problem = QStringLiteral("the instrument's range is not known (%1 to %2 %3); it "
                                     "cannot be verified")
                          .arg(shown.text(ShownSettings::dplo), shown.text(ShownSettings::dphi),
                               shown.shownText(ShownSettings::UnitsCombo));
        return out;
    }
    // The span has to be in place first, since displayOf() is given s.span.
    s.span = *span;
    s.display =
        Verification::displayOf(model, utils, s.span, shown.shownText(ShownSettings::CustCombo));
    const std::optional<double> factor =
        Verification::unitFactor(model, utils, 0, model.UnitsIndex);
    if (!factor) {
        out.problem = QStringLiteral("the instrument's full scale is not known in its base unit "
                                     "and in %1")
                          .arg(s.span.unit);
        return out;
    }
    s.referenceToSpan = *factor;
    return out;
}

// A range index outside the list gives a default entry, and a missing record a default one, so
// this never fails by itself. The last argument holds only when the two low option bits are
// exactly 2: option bits of 6 qualify (6 & 3 is 2), 7 do not (7 & 3 is 3).
Verification::OutputRange outputOf(OutputConfig::Supply supply, int rangeIndex, const Utils &utils)
{
    const std::optional<OutputConfig::Record> record = OutputConfig::record(supply, rangeIndex);
    return Verification::outputRangeOf(OutputConfig::rangeEntries(supply).value(rangeIndex),
                                       record.value_or(OutputConfig::Record{}),
                                       (utils.OptionBits & 3) == 2);
}

Sample readReference(SerialLine &line, Clock &clock, Ref::Device device)
{
    if (!line.isOpen())
        return Sample::lost();
    const QString field =
        Ref::QueryReferenceDevice(line, clock, Ref::request(device), Ref::fieldStart(device),
                                  Ref::fieldLength(device), '\n', Clock::ms(ReferenceTimeoutMs));
    // The line is checked a second time because it can close during the query. The empty field
    // would otherwise pass for a reference that is merely silent.
    if (!line.isOpen())
        return Sample::lost();
    if (field.isEmpty())
        return Sample::noAnswer();
    // The same field and factor as the reference calibration reads, taken
    // as it stands (the verified span lies on the positive side); no number
    // is no reading, never 0.
    Sample s = Sample::fromText(field);
    // Only a real value is scaled: a field reading 1.25 becomes 12.5 for this device, while the
    // other kinds of sample go back untouched.
    if (s.kind == Sample::Kind::Value && device == Ref::Device::Mrx2x10)
        s.value *= 10;
    return s;
}

Sample readLive(Transport &transport)
{
    // The transport retries and tells the user when the instrument stays
    // silent; then it is lost.
    const std::optional<QString> reply =
        transport.replyTo(QString::fromLatin1(Commands::LiveReading));
    if (!reply)
        return Sample::lost();
    return Sample::fromText(withoutCr(*reply));
}

Sample readMeter(SerialLine &line, Clock &clock, const Utils &utils)
{
    if (!line.isOpen())
        return Sample::lost();
    // "T", then one line ended by CR whose third item is the reading. The
    // reply is taken from what crosses the line, whoever reads it: in the
    // window the "Final Settings" tab's meter link reads every byte the
    // meter sends, even when it asked for nothing.
    QByteArray got;
    // Connected before the request is written, so no byte of the answer is missed. The handler
    // refers to the local got and must be disconnected before this function returns.
    const QMetaObject::Connection watch = QObject::connect(
        &line, &SerialLine::traffic, &line,
        [&got](SerialLine::Traffic way, const QByteArray &data) {
            // The size is tested before appending, so a meter that sends without pause cannot make
            // the buffer grow beyond this limit by more than one block.
            if (way == SerialLine::Traffic::Read && got.size() < 4 * MeterLink::MaxLine)
                got += data;
        });
    // Whatever was still waiting is dropped before the request, so an older line is not taken for
    // the answer.
    line.discardInput();
    line.write(QByteArray("T"));
    const bool ended = clock.waitFor(
        [&] {
            // The result of readAll() is not used here: the bytes reach got through the traffic
            // signal, the same way as when another reader fetches them.
            if (line.bytesWaiting() > 0)
                line.readAll();
            return got.contains('\r');
        },
        Clock::ms(MeterTimeoutMs));
    QObject::disconnect(watch);
    // Tested before the timeout, so a line that closed while waiting is reported as lost and not
    // as a meter that gave no answer.
    if (!line.isOpen())
        return Sample::lost();
    if (!ended)
        return Sample::noAnswer();
    // Cut after the first CR, so anything the meter sent behind it is ignored, and never longer
    // than MaxLine.
    const QString reply = QString::fromLatin1(
        got.left(std::min<qsizetype>(got.indexOf('\r') + 1, MeterLink::MaxLine)));
    const std::optional<double> v = MeterReply::readingOf(utils, reply);
    // A reply without a readable number keeps its text in the sample, so it can be told apart from
    // silence.
    if (!v)
        return Sample{Sample::Kind::NoNumber, 0, withoutCr(reply)};
    return Sample{Sample::Kind::Value, *v, withoutCr(reply)};
}

// A successful store returns an empty Kept. Otherwise historyError holds the database's reason,
// and text tells the user whether the record was kept as a file or not at all.
Kept keepRecord(VerificationDatabase &database, Verification::Record &record,
                const VerificationDatabase::RunContext &context, const QString &historyPath,
                const QDateTime &now)
{
    Kept k;
    const std::optional<QString> failed = database.storeRun(record, context);
    if (!failed)
        return k;
    k.historyError = *failed;
    // Kept whole beside the database, so nothing of the run is lost.
    const QString kept = historyPath + QStringLiteral(".verification-") +
                         now.toUTC().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz")) +
                         QStringLiteral(".json");
    // The copy is written with an empty Signing, so it carries no signature details.
    const QByteArray json =
        Certificate::certificateJson(record, now.date(), Certificate::Signing{});
    const std::optional<QString> keptError = saveFileAt(kept, json);
    k.text = keptError
                 ? QStringLiteral("the verification record could not be written to the history "
                                  "%1 (%2), nor kept in %3 (%4)")
                       .arg(QDir::toNativeSeparators(historyPath), *failed,
                            QDir::toNativeSeparators(kept), *keptError)
                 : QStringLiteral("the verification record could not be written to the history "
                                  "%1 (%2); it is kept in %3")
                       .arg(QDir::toNativeSeparators(historyPath), *failed,
                            QDir::toNativeSeparators(kept));
    // keptPath is set only when the file was really written; callers can take an empty path to
    // mean that there is no copy.
    if (!keptError)
        k.keptPath = kept;
    return k;
}

std::optional<QString> RunLines::openReference(int port)
{
    m_reference.close();
    m_reference.setPortNumber(port);
    m_reference.setLineSettings(ReferenceLineSettings);
    if (!m_reference.open())
        return QStringLiteral("The reference's %1 cannot be opened: %2")
            .arg(m_reference.portLabel(), m_reference.errorString());
    m_referenceOpen = true;
    return std::nullopt;
}

std::optional<QString> RunLines::openMeter(int port)
{
    if (!m_meter)
        return std::nullopt;
    // The meter's former state has to be noted before close() and setPortNumber() below overwrite
    // it; close() of this class restores the port from it.
    m_meterWasOpen = m_meter->isOpen();
    m_meterPortBefore = m_meter->portNumber();
    m_meterTaken = true;
    m_meter->close();
    m_meter->setPortNumber(port);
    m_meter->setLineSettings(MeterLineSettings);
    if (!m_meter->open()) {
        // A run needs both lines, so the reference is released when the meter fails. m_meterTaken
        // stays set, so that RunLines::close() still restores the meter's former port.
        m_reference.close();
        m_referenceOpen = false;
        m_meterFailed = true;
        return QStringLiteral("The meter's %1 cannot be opened: %2")
            .arg(m_meter->portLabel(), m_meter->errorString());
    }
    m_meter->setRts(true);
    return std::nullopt;
}

// Can be called again without effect, as the flags are cleared on the way. If the meter was open
// on port 3 and the run used port 5, port 5 is closed and port 3 opened again.
void RunLines::close()
{
    if (m_referenceOpen)
        m_reference.close();
    m_referenceOpen = false;
    if (!m_meterTaken)
        return;
    m_meterTaken = false;
    // After a failed openMeter() there is nothing to close, but the former port may still have to
    // be reopened.
    if (!m_meterFailed)
        m_meter->close();
    if (!m_meterWasOpen)
        return;
    m_meter->setPortNumber(m_meterPortBefore);
    if (m_meter->open()) {
        m_meter->setRts(true);
        return;
    }
    if (m_tell)
        m_tell(QStringLiteral("The meter's %1 could not be opened again: %2\nChoose the meter "
                              "port again in the main window.")
                   .arg(m_meter->portLabel(), m_meter->errorString()));
}

QString endedText(bool recorded)
{
    return recorded ? QStringLiteral("The run has ended; it is recorded in the history.")
                    : QStringLiteral("The run has ended.");
}

// The checks that can refuse a run come in order of what they disturb: settings, history and plan
// first, the serial ports last. Once the run has started, its record is kept however it ends.
BenchRunEnd runOnBench(Clock &clock, Transport &transport, Instrument &instrument, Utils &utils,
                       Verification::RunSetup &s, Verification::VerificationCalls calls,
                       const BenchRun &bench)
{
    BenchRunEnd end;
    // Every use of this comes before the run starts, so the end it returns holds neither a record
    // nor a kept file.
    const auto refuse = [&](const QString &text) {
        bench.status(text);
        bench.tell(text);
        return end;
    };
    // The instrument's settings, as "Read from Tx" reads them.
    bench.status(QStringLiteral("Reading the instrument's settings ..."));
    const InstrumentSetup read =
        readInstrument(transport, instrument, utils, s, [&](int step, int of) {
            bench.status(QStringLiteral("Reading the instrument's settings (%1 of %2) ...")
                             .arg(step)
                             .arg(of));
        });
    // A lost instrument goes only to the status, unlike a refusal, which is also passed to tell.
    if (read.lost) {
        bench.status(QStringLiteral("The instrument's settings could not be read."));
        return end;
    }
    if (!read.problem.isEmpty())
        return refuse(read.problem);
    if (bench.withMeter)
        s.output = outputOf(bench.supply, bench.rangeIndex, utils);
    bench.planned(static_cast<int>(Verification::testPoints(s.settings.plan).size()));

    // Opened before any measurement, so a run does not start when the history is out of reach.
    VerificationDatabase database(bench.historyPath);
    if (!database.open())
        return refuse(QStringLiteral("The history %1 cannot be opened: %2")
                          .arg(QDir::toNativeSeparators(bench.historyPath), database.lastError()));
    SqliteReferenceStore store(database);
    const ReferenceRegister references(store);
    SerialLine *referenceLine = bench.reference;
    // Without a meter this stays null; the meter callback is then not replaced, and openMeter()
    // returns at once without error.
    SerialLine *meterLine = bench.withMeter ? bench.meter : nullptr;
    if (referenceLine)
        calls.readReference = [&clock, referenceLine, device = bench.device] {
            return readReference(*referenceLine, clock, device);
        };
    calls.readInstrument = [&transport] { return readLive(transport); };
    if (meterLine)
        calls.readMeter = [&clock, &utils, meterLine] {
            return readMeter(*meterLine, clock, utils);
        };
    const auto now = [&calls] {
        return calls.wallClock ? calls.wallClock() : QDateTime::currentDateTime();
    };

    // The callbacks must be complete by now, since they are handed over to the run here. prepare()
    // comes before the ports are opened, so a refused plan leaves the meter's port alone.
    Verification::VerificationRun run(clock, references, s, calls);
    if (!run.prepare())
        return refuse(run.refusal());
    RunLines lines(*referenceLine, meterLine, bench.tell);
    if (const std::optional<QString> refused = lines.openReference(bench.referencePort))
        return refuse(*refused);
    if (bench.referenceOpen)
        bench.referenceOpen();
    if (const std::optional<QString> refused = lines.openMeter(bench.meterPort))
        return refuse(*refused);

    // The caller may use this pointer only between the two calls: run is a local object, and the
    // null pointer below takes it back.
    bench.running(&run);
    run.runAsFound();
    bench.running(nullptr);
    // The ports are given back before the record is stored, so the meter is available again even
    // if storing fails.
    lines.close();

    // Into the history, whatever became of the run.
    end.record = run.record();
    end.kept = keepRecord(database, *end.record, bench.context, bench.historyPath, now());
    return end;
}

Certificate::Issued issueCertificate(VerificationDatabase &database, Verification::Record &record,
                                     const QString &pdfPath, const QString &keyPath,
                                     const QDate &issued, const QString &site)
{
    Certificate::IssueRequest request;
    request.keyPath = keyPath;
    request.issued = issued;
    // Takes off the four characters of ".pdf", so "run7.pdf" becomes "run7". The path must already
    // have that ending, which certificatePdfPath() provides.
    request.basePath = pdfPath.left(pdfPath.size() - 4);
    HistoryNumberSequence numbers(database, site);
    return Certificate::issue(record, request, numbers);
}

Prompts::FileRequest certificateFileRequest(const Verification::Record &record)
{
    Prompts::FileRequest request;
    request.title = QStringLiteral("Certificate");
    request.fileName = Certificate::fileBaseName(record.certificateNumber) + QStringLiteral(".pdf");
    request.filter = QStringLiteral("PDF (*.pdf)|*.pdf");
    request.confirmOverwrite = false;
    return request;
}

// Case does not matter, so "run7.PDF" stays as it is, while "run7.txt" becomes "run7.txt.pdf". The
// result ends in four characters that issueCertificate() can cut off.
QString certificatePdfPath(const QString &chosen)
{
    return chosen.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive)
               ? chosen
               : chosen + QStringLiteral(".pdf");
}

QString certificateSavedText(const QString &pdfPath, bool isSigned)
{
    return savedToText(pdfPath) +
           (isSigned ? QStringLiteral(" (signed)")
                     : QStringLiteral(" (not signed: no key; the setting Config/CertificateKey or "
                                      "TXSETUP_CERTIFICATE_KEY names one)"));
}

} // namespace VerificationBench

namespace VerificationBench {

QList<ReferenceRecord> simulatedReferences(double referenceFullScale, const QString &unit,
                                           const QDate &day)
{
    const auto row = [&](ReferenceRecord::Kind kind, const QString &serial, const QString &model,
                         const QString &accuracy, const QString &rowUnit, double fullScale) {
        ReferenceRecord r;
        r.kind = kind;
        r.makeModel = model;
        r.serial = serial;
        r.certificate = QStringLiteral("SIMULATED");
        // Calibrated a month before the given day and due a year after it, so the references are
        // valid on that day.
        r.calibratedOn = day.addMonths(-1);
        r.dueOn = day.addYears(1);
        r.accuracy = Tolerances::parseAccuracy(accuracy).value_or(Tolerances::Accuracy{});
        r.unit = rowUnit;
        r.fullScale = fullScale;
        return r;
    };
    return {row(ReferenceRecord::Kind::PressureReference, QStringLiteral("SIM-PR-1"),
                QStringLiteral("Simulated pressure reference"), QStringLiteral("0.01%FS"), unit,
                referenceFullScale),
            row(ReferenceRecord::Kind::Multimeter, QStringLiteral("SIM-DM-1"),
                QStringLiteral("Simulated multimeter"), QStringLiteral("0.01%reading"),
                QStringLiteral("mA"), 20),
            row(ReferenceRecord::Kind::Multimeter, QStringLiteral("SIM-DV-1"),
                QStringLiteral("Simulated multimeter"), QStringLiteral("0.01%reading"),
                QStringLiteral("V"), 10)};
}

// Safe to repeat: references that still fit are left alone. The first error ends the loop, and
// those entered before it stay in the register.
std::optional<QString> addSimulatedReferences(VerificationDatabase &database,
                                              double referenceFullScale, const QString &unit,
                                              const QDate &day)
{
    SqliteReferenceStore store(database);
    ReferenceRegister references(store);
    for (const ReferenceRecord &r : simulatedReferences(referenceFullScale, unit, day)) {
        QString error;
        const std::optional<ReferenceRecord> held = references.find(r.serial, &error);
        // An empty result alone only means that the serial is not in the register yet; the error
        // text is what marks a failed lookup.
        if (!error.isEmpty())
            return error;
        // An expired entry or one with another unit or full scale is written anew. If only the
        // pressure full scale changes from 100 to 250, SIM-PR-1 is replaced and the two
        // multimeters are skipped.
        if (held && held->dueOn >= day && held->unit == r.unit && held->fullScale == r.fullScale)
            continue;
        if (const std::optional<QString> failed = references.put(r))
            return failed;
    }
    return std::nullopt;
}

} // namespace VerificationBench
