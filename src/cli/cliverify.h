#pragma once

#include "clioptions.h"

#include "verification/verificationbench.h"
#include "verification/verificationrun.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <functional>

class Clock;
class Instrument;
class Prompts;
class SerialLine;
class SettingsStore;
class Transport;
struct Utils;

// txsetup-cli verify: a graded verification run (Verification::
// VerificationRun, the procedure the verification window drives) of the
// instrument on the instrument port against the pressure reference on the
// reference port and, with --meter-serial, the multimeter on the output.
//
// It only reads: the settings as "Read from Tx" reads them (for the span,
// the display, the units and the square-root option), then at each point
// the instrument's "!L", the reference's own query and the meter's "T".
// Before each point it writes "apply <target> <unit>" on standard error and
// waits for the reference to be stable near the target; nobody skips a
// point, so a target that is never reached is waited for (until the
// process is ended, or cancel()). The references come from the register in
// the history database; an unknown or expired one is refused before
// anything is sent.
//
// The run's record goes into the history as the unit's calibration record
// with its points, verdicts, the copies of the register rows, conditions,
// technician (the setting Config/Technician, else the operating-system
// account), customer, site and tag; a run that was not aborted takes the
// site's next certificate number there. A record the history cannot take is
// kept as JSON beside the database and told. With --certificate the signed
// (Config/CertificateKey, TXSETUP_CERTIFICATE_KEY) or unsigned certificate
// is written.
//
// Exit codes: 0 passed, 1 the instrument or a device was lost (or a port
// cannot be opened), 3 refused input (an expired or unknown reference, an
// instrument that cannot be verified) or a record or certificate that could
// not be written, 4 the run completed and failed.
class CliVerify
{
public:
    struct Context
    {
        Clock &clock;
        Transport &transport;
        Instrument &instrument;
        Prompts &prompts;
        Utils &utils;
        const Cli::Options &options;
        SerialLine *reference = nullptr; // not yet open
        QString referenceName;
        SerialLine *meter = nullptr; // not yet open; needed with --meter-serial
        QString meterName;
        const SettingsStore *settings = nullptr; // technician, site, laboratory, key
        QString historyPath;
        std::function<void(const QString &)> print;    // a line of the result
        std::function<void(const QString &)> err;      // a line on standard error
        std::function<void(const QString &)> progress; // overwriting progress (may be empty)
        std::function<QDateTime()> wallClock;          // empty: the computer's
    };

    // How long a reference or the meter may take to answer one query.
    static constexpr int ReferenceTimeoutMs = VerificationBench::ReferenceTimeoutMs;
    static constexpr int MeterTimeoutMs = VerificationBench::MeterTimeoutMs;

    // The settings keys it reads (application txsetup, section Config).
    static inline const QString TechnicianKey = VerificationBench::TechnicianKey;
    static inline const QString SiteKey = VerificationBench::SiteKey;
    static inline const QString LaboratoryKey = VerificationBench::LaboratoryKey;
    static inline const QString CertificateKeyKey = VerificationBench::CertificateKeyKey;

    explicit CliVerify(Context context) : m_c(std::move(context)) {}

    // Runs the verification; returns the exit code and fills the JSON
    // result (the certificate's JSON record and what the command adds).
    int run(QJsonObject &result);
    // Ends the run as aborted (a signal): the run in progress, or the one
    // about to start when the settings read is still going.
    void cancel();

    // The text "apply" lines and the JSON give a point's target in.
    static QString targetText(double target, const Grading::Span &span);

private:
    QString setting(const QString &key) const;
    QDateTime wallNow() const;
    Verification::Sample readReference();
    Verification::Sample readInstrument();
    Verification::Sample readMeter();
    int refuse(QJsonObject &result, const QString &text, int code);
    void printPoint(const Verification::PointResult &p, const Verification::RunSetup &s) const;

    Context m_c;
    Verification::VerificationRun *m_run = nullptr;
    bool m_cancelled = false;
};
