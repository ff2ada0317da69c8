#pragma once

#include "calibration/outputconfig.h"
#include "history/verificationdatabase.h"
#include "linearise/referencedevice.h"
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

// The certificate of a record the history keeps: the PDF at pdfPath (whose
// name ends in ".pdf"), beside it the JSON, their signatures with the key
// (empty: unsigned) and the label, each through the save-file helper; a
// record without a number takes the site's next one from the history.
Certificate::Issued issueCertificate(VerificationDatabase &database, Verification::Record &record,
                                     const QString &pdfPath, const QString &keyPath,
                                     const QDate &issued, const QString &site);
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
