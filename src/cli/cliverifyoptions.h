#pragma once

#include "linearise/referencedevice.h"
#include "verification/grading.h"
#include "verification/referenceregister.h"
#include "verification/tolerance.h"
#include "verification/verificationrecord.h"
#include "verification/verificationsetup.h"

#include "calibration/outputconfig.h"

#include <QString>
#include <QStringList>

#include <optional>

// The options of txsetup-cli's verification commands (outside tools rely on
// these names):
//
//   verify [--port P] --reference-port P --reference-type MRX-2|MRX-2x10|KTR-9|DMX-7
//          --reference-serial S [--meter-port P --meter-serial S
//          --output-range "2W:4-20mA"|"3W:1-5 v"|...] [--points 0,25,50,75,100]
//          [--direction up|updown] [--tolerance 0.25%span|0.5%reading|2Pa]
//          [--decision simple|guard] [--stable SECONDS] [--band PERCENT]
//          [--readings N] [--certificate FILE.pdf]
//          [--customer TEXT] [--site TEXT] [--tag TEXT]
//          [--temperature DEGC] [--humidity PERCENT]
//   references add --kind pressure|meter --serial S --model TEXT --certificate C
//          --calibrated YYYY-MM-DD --due YYYY-MM-DD --accuracy 0.01%FS|0.02%reading|VALUE
//          [--unit U] [--full-scale VALUE]
//   references list
//   references remove --serial S
//   certificate verify FILE --public-key HEX
//
// Kept apart from the general options (clioptions.h), whose parser hands
// over each option it does not know. --meter-port is the calibration
// options' (clicalibrationoptions.h); verify takes it too.
namespace Cli {

enum class Command;
struct Options;

struct VerifyOptions
{
    // The word after "references" or "certificate".
    enum class Action { None, Add, List, Remove, Verify };
    Action action = Action::None;

    // verify. The reference port as --port names the instrument's: a port
    // number 1 to 8 (mapped as txsetup maps it) or a device path.
    bool referencePortGiven = false;
    int referencePortNumber = 0;
    QString referencePortDevice;
    std::optional<Ref::Device> referenceType;
    QString referenceSerial;
    QString meterSerial; // set: the output is read by the multimeter
    // The output as the "Final Settings" lists name it; default 2-wire
    // "4-20mA".
    OutputConfig::Supply supply = OutputConfig::Supply::TwoWire;
    int rangeIndex = 0;
    bool outputRangeGiven = false;
    Verification::PointPlan plan;
    Tolerances::Tolerance tolerance{{0.25, Tolerances::Kind::PercentSpan, {}},
                                    {0.25, Tolerances::Kind::PercentSpan, {}}};
    Grading::DecisionRule rule = Grading::DecisionRule::SimpleAcceptance;
    std::optional<double> stableSeconds;
    std::optional<double> bandPctSpan;
    std::optional<int> readings;
    QString certificatePdf; // --certificate with verify
    QString customer;
    std::optional<QString> site; // empty: the setting Config/Site
    QString tag;
    std::optional<double> temperatureC;
    std::optional<double> humidityPct;

    // references add / remove.
    QString kind;
    QString serial;
    QString model;
    QString certificate; // --certificate with references add: the certificate's number
    QString calibrated;
    QString due;
    QString accuracy;
    QString unit;
    QString fullScale;

    // certificate verify: the 32-byte Ed25519 public key.
    QByteArray publicKey;

    // Which options were given (by name), for the check that each goes
    // with its command.
    QStringList given;
};

// One argument looked at: whether it is a verification option (taken, with
// its value), and what is wrong with it.
struct VerifyOptionTaken
{
    bool taken = false;
    QString error;
};
// Looks at arguments[i]; a value in the next argument moves i on.
VerifyOptionTaken takeVerifyOption(const QStringList &arguments, qsizetype &i,
                                   VerifyOptions &options);

// Whether a command is one of the verification commands (verify,
// references, certificate).
bool isVerificationCommand(Command command);
// The words after the command: "add", "list", "remove"; "verify FILE". What
// is wrong with them (empty: nothing); file is set for certificate verify.
QString takeVerificationWords(Command command, const QStringList &words, VerifyOptions &options,
                              QString &file);
// The words after a verification command and what the general options
// may be with it (no --no-history; no instrument for references and
// certificate, nor a simulated one for verify): what is wrong (empty:
// nothing); options.file is set for certificate verify.
QString takeVerificationCommand(Options &options, bool portGiven, const QStringList &words);
// What is wrong with the verification options for this command (empty:
// nothing): each goes with its command, the ones a command needs are there.
QString checkVerifyOptions(Command command, const VerifyOptions &options, bool meterPortGiven);

// "2W:4-20mA", "3W:1-5 v", "4W:± 2 v": the supply's wire count, "W:" and
// the range entry as the "Final Settings" list shows it (blanks and case
// not minded, "+-" for "±"). False for anything else.
bool parseOutputRange(const QString &text, OutputConfig::Supply &supply, int &index);
// The text parseOutputRange reads back.
using VerificationBench::outputRangeText;

// The register row references add gives, as texts: --kind meter is a
// "multimeter"; without --unit the unit is the accuracy's own ("0.002mA"),
// else mA for a meter and Pa for a pressure reference.
ReferenceTexts referenceTextsOf(const VerifyOptions &options);

} // namespace Cli
