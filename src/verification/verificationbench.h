#pragma once

#include "calibration/outputconfig.h"
#include "history/verificationdatabase.h"
#include "linearise/referencedevice.h"
#include "platform/prompts.h"
#include "verification/certificate.h"
#include "verificationrun.h"

#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>

class Clock;
class Instrument;
class SerialLine;
class SettingsStore;
class Transport;
struct Utils;

// What the verification window and txsetup-cli verify share around a
// VerificationRun, without a widget: reading the instrument's settings for
// the run's setup, reading the three sources, the settings they take the
// technician and the key from, and keeping the finished record in the
// history (or beside it, when the history cannot take it).
namespace VerificationBench {

// How long a reference or the meter may take to answer one query.
inline constexpr int ReferenceTimeoutMs = 1000;
inline constexpr int MeterTimeoutMs = 3000;
// Both are read at 9600 baud.
inline const QString ReferenceLineSettings = QStringLiteral("9600,N,8,1");
inline const QString MeterLineSettings = QStringLiteral("9600,N,8,1");

// The settings keys (application txsetup, section Config).
inline const QString TechnicianKey = QStringLiteral("Technician");
inline const QString SiteKey = QStringLiteral("Site");
inline const QString LaboratoryKey = QStringLiteral("Laboratory");
inline const QString CertificateKeyKey = QStringLiteral("CertificateKey");
// Names the key in place of the setting.
inline const char CertificateKeyVariable[] = "TXSETUP_CERTIFICATE_KEY";

// A setting of section Config, trimmed; empty without a store.
QString setting(const SettingsStore *settings, const QString &key);
// The technician: Config/Technician, else the operating-system account.
QString technician(const SettingsStore *settings);
// The laboratory's private key file: TXSETUP_CERTIFICATE_KEY, else
// Config/CertificateKey; empty: certificates go unsigned.
QString certificateKey(const SettingsStore *settings);

// What the instrument gave for the run: the settings read as "Read from Tx"
// reads them (span, display, units, the square-root option), into a model
// of its own.
struct InstrumentSetup
{
    bool lost = false; // the read failed (the transport has said why)
    QString problem;   // the instrument cannot be verified, in words
};
// Fills setup's item, span, display and referenceToSpan. progress (may be
// empty) follows the read's steps.
InstrumentSetup readInstrument(Transport &transport, Instrument &instrument, Utils &utils,
                               Verification::RunSetup &setup,
                               const std::function<void(int step, int of)> &progress = {});
// The output of a range of the "Final Settings" lists, with the square-root
// option the instrument has (bits 0 and 1 of parameter 42 holding 2, as the
// read left them in utils).
Verification::OutputRange outputOf(OutputConfig::Supply supply, int rangeIndex, const Utils &utils);

// One reading of each source, as VerificationCalls wants it.
Verification::Sample readReference(SerialLine &line, Clock &clock, Ref::Device device);
Verification::Sample readLive(Transport &transport);
Verification::Sample readMeter(SerialLine &line, Clock &clock, const Utils &utils);

// A finished run into the history: its record, with the site's next
// certificate number. When the history cannot take it, it is kept whole as
// JSON beside the database (historyPath.verification-<time>.json).
struct Kept
{
    std::optional<QString> historyError; // set: the history did not take it
    QString text;                        // what to tell then
    QString keptPath;                    // where it was kept instead (empty: nowhere)
};
Kept keepRecord(VerificationDatabase &database, Verification::Record &record,
                const VerificationDatabase::RunContext &context, const QString &historyPath,
                const QDateTime &now);

// The lines of a run in the window: the reference's open at its port for
// the run only; the meter's, when it reads the output, at its port for the
// run and then as it was (the main window keeps it open at 9600 baud in
// calibration mode).
class RunLines
{
public:
    // tell: a meter's port that does not open again after the run (the
    // "Final Settings" tab reads its meter there: it is told, not found out
    // there).
    RunLines(SerialLine &reference, SerialLine *meter, std::function<void(const QString &)> tell)
        : m_reference(reference), m_meter(meter), m_tell(std::move(tell))
    {
    }
    ~RunLines() { close(); }
    RunLines(const RunLines &) = delete;
    RunLines &operator=(const RunLines &) = delete;

    // The reference's line at port; empty when it is open, else why not.
    std::optional<QString> openReference(int port);
    // Then the meter's (none: done); when it cannot be opened, the
    // reference's is closed again and close() puts the meter's back.
    std::optional<QString> openMeter(int port);
    // After the run (or on the way out): both closed, the meter's as it was
    // (RTS on).
    void close();

private:
    SerialLine &m_reference;
    SerialLine *m_meter;
    std::function<void(const QString &)> m_tell;
    bool m_referenceOpen = false;
    bool m_meterTaken = false;
    bool m_meterFailed = false;
    bool m_meterWasOpen = false;
    int m_meterPortBefore = 0;
};

// A run on the window's bench: where its sources are, and what it shows and
// tells besides the run's own shows.
struct BenchRun
{
    QString historyPath;
    SerialLine *reference = nullptr; // the reference's line (not open)
    int referencePort = 3;
    Ref::Device device = Ref::Device::Ktr9;
    bool withMeter = false;      // a multimeter reads the output ...
    SerialLine *meter = nullptr; // ... on this line
    int meterPort = 2;
    OutputConfig::Supply supply = OutputConfig::Supply::TwoWire; // the output it reads
    int rangeIndex = 0;
    VerificationDatabase::RunContext context; // the site and the tag the record goes with

    std::function<void(const QString &text)> status;
    std::function<void(const QString &text)> tell; // a warning the user must see
    // The pass's number of points, once the instrument's settings are read.
    std::function<void(int points)> planned;
    // The reference's line has just been opened.
    std::function<void()> referenceOpen;
    // The run in progress (to skip a point or cancel it); nullptr once it ended.
    std::function<void(Verification::VerificationRun *run)> running;
};
// The status once a run that was not aborted has ended.
QString endedText(bool recorded);
struct BenchRunEnd
{
    std::optional<Verification::Record> record; // empty: it did not start (shown, told)
    Kept kept;
};
// Reads the instrument's settings into setup (and the output's), opens the
// history for its register, prepares the run, opens its lines (RunLines),
// makes the as-found pass and keeps its record in the history. What stops
// it is shown as the status and told; a lost instrument only shown (the
// transport has told why). calls: the run's shows; its readings are the
// bench's.
BenchRunEnd runOnBench(Clock &clock, Transport &transport, Instrument &instrument, Utils &utils,
                       Verification::RunSetup &setup, Verification::VerificationCalls calls,
                       const BenchRun &bench);

// The certificate of a record the history keeps: the PDF at pdfPath (whose
// name ends in ".pdf"), beside it the JSON, their signatures with the key
// (empty: unsigned) and the label, each through the save-file helper; a
// record without a number takes the site's next one from the history.
Certificate::Issued issueCertificate(VerificationDatabase &database, Verification::Record &record,
                                     const QString &pdfPath, const QString &keyPath,
                                     const QDate &issued, const QString &site);
// What the window asks of the user for a certificate: its PDF, named after
// the certificate number. Its files are never written over: issue() refuses
// a name that exists, and says so.
Prompts::FileRequest certificateFileRequest(const Verification::Record &record);
// The path a chosen certificate file is written at: ".pdf" added when its
// name lacks it.
QString certificatePdfPath(const QString &chosen);
// "Saved to <path>" with whether it was signed (a key was named), as the
// window tells it.
QString certificateSavedText(const QString &pdfPath, bool isSigned);

} // namespace VerificationBench

namespace VerificationBench {

// The register rows of a simulated bench (txsetup --simulate, which keeps a
// history of its own): the pressure reference SIM-PR-1 (0.01 % of the full
// scale given, in the instrument's base unit) and the multimeters SIM-DM-1
// (mA) and SIM-DV-1 (V), 0.01 % of reading, calibrated a month before day
// and due a year after it.
QList<ReferenceRecord> simulatedReferences(double referenceFullScale, const QString &unit,
                                           const QDate &day);
// Puts each row the register lacks, or holds due before day; empty when
// done, else the reason.
std::optional<QString> addSimulatedReferences(VerificationDatabase &database,
                                              double referenceFullScale, const QString &unit,
                                              const QDate &day);

} // namespace VerificationBench
