/*
 * Turns the arguments of the verify, references and certificate commands into a VerifyOptions and
 * reports the first problem as text, an empty text meaning success. Work goes in three stages:
 * takeVerifyOption() takes and checks one option by itself, takeVerificationCommand() settles the
 * action from the remaining words, and checkVerifyOptions() judges the options together. The last
 * stage depends on the second, since kOptions ties some options to an action and not just to a
 * command. referenceTextsOf() then turns the options of "references add" into the texts of a
 * register row.
 */
#include "cliverifyoptions.h"

#include "clioptions.h"

#include "updater/signature.h"
#include "verification/referenceregister.h"

#include <array>

namespace Cli {

namespace {

// The value of "--name VALUE" or "--name=VALUE"; empty when a is not that
// option, "missing" when it is and no value follows.
std::optional<QString> valueOf(const QStringList &arguments, qsizetype &i, QLatin1String option,
                               bool &missing)
{
    const QString &a = arguments.at(i);
    if (a == option) {
        // In the two-word form the value is the next argument, so the last argument on the line
        // cannot have one.
        if (i + 1 >= arguments.size()) {
            missing = true;
            return QString();
        }
        // Moves i onto the value so that the caller's loop goes on behind it. The next argument is
        // taken whatever it looks like: "--tag --site" gives the tag "--site".
        return arguments.at(++i);
    }
    // i stays put in this form. For "--band=0.5" the name has 6 characters and mid(7) gives "0.5";
    // "--band=" gives an empty value, which is not the same as a missing one.
    if (a.startsWith(option + QLatin1Char('=')))
        return a.mid(option.size() + 1);
    return std::nullopt;
}

// The first member stays true on an error: the argument is one of these options, only its use is
// wrong, and the caller should not try it as something else.
VerifyOptionTaken error(const QString &text)
{
    return VerifyOptionTaken{true, text};
}

// The shared answer for an accepted option: recognised, with no error text.
const VerifyOptionTaken taken{true, {}};

// The options and the commands (and words) they go with.
enum Goes { VerifyOnly, AddOnly, AddOrRemove, VerifyOrAdd, CertificateVerify };
// One option's full name, dashes included, and where it may be used.
struct OptionRule
{
    const char *name;
    Goes goes;
};
// Used twice: to recognise an option and later to check its place. A new option needs a row, a
// matching array size and a branch in takeVerifyOption(); without the branch a non-empty value
// would be accepted and dropped.
constexpr std::array<OptionRule, 27> kOptions{{
    {"--reference-port", VerifyOnly},
    {"--reference-type", VerifyOnly},
    {"--reference-serial", VerifyOnly},
    {"--meter-serial", VerifyOnly},
    {"--output-range", VerifyOnly},
    {"--points", VerifyOnly},
    {"--direction", VerifyOnly},
    {"--tolerance", VerifyOnly},
    {"--decision", VerifyOnly},
    {"--stable", VerifyOnly},
    {"--band", VerifyOnly},
    {"--readings", VerifyOnly},
    {"--customer", VerifyOnly},
    {"--site", VerifyOnly},
    {"--tag", VerifyOnly},
    {"--temperature", VerifyOnly},
    {"--humidity", VerifyOnly},
    {"--certificate", VerifyOrAdd},
    {"--kind", AddOnly},
    {"--model", AddOnly},
    {"--calibrated", AddOnly},
    {"--due", AddOnly},
    {"--accuracy", AddOnly},
    {"--unit", AddOnly},
    {"--full-scale", AddOnly},
    {"--serial", AddOrRemove},
    {"--public-key", CertificateVerify},
}};

// A range entry as compared: no blanks, lower case, "±" for "+-" or "+/-".
QString entryKey(QString text)
{
    text.replace(QLatin1String("+/-"), QStringLiteral("\u00b1"));
    text.replace(QLatin1String("+-"), QStringLiteral("\u00b1"));
    text.remove(QLatin1Char(' '));
    return text.toLower();
}

// The References cases look at the action too, so the command's words must have been read before
// this is asked.
bool goesWith(Goes goes, Command command, VerifyOptions::Action action)
{
    switch (goes) {
    case VerifyOnly:
        return command == Command::Verify;
    case AddOnly:
        return command == Command::References && action == VerifyOptions::Action::Add;
    case AddOrRemove:
        return command == Command::References &&
               (action == VerifyOptions::Action::Add || action == VerifyOptions::Action::Remove);
    case VerifyOrAdd:
        return command == Command::Verify ||
               (command == Command::References && action == VerifyOptions::Action::Add);
    case CertificateVerify:
        return command == Command::Certificate;
    }
    return false;
}

// Must stay in step with goesWith(), as its text tells the user what that function accepts.
// CertificateVerify leaves the switch and takes the final return.
QString goesWithText(Goes goes)
{
    switch (goes) {
    case VerifyOnly:
        return QStringLiteral("verify");
    case AddOnly:
        return QStringLiteral("references add");
    case AddOrRemove:
        return QStringLiteral("references add and references remove");
    case VerifyOrAdd:
        return QStringLiteral("verify and references add");
    case CertificateVerify:
        break;
    }
    return QStringLiteral("certificate verify");
}

} // namespace

// Writes supply and index only on a match, so a refused text leaves the caller's values alone. The
// index is a position in the list of that supply and means nothing without it.
bool parseOutputRange(const QString &text, OutputConfig::Supply &supply, int &index)
{
    const qsizetype colon = text.indexOf(QLatin1Char(':'));
    if (colon < 0)
        return false;
    // Upper-casing and trimming let "2w :" pass for "2W:".
    const QString wires = text.left(colon).trimmed().toUpper();
    std::optional<OutputConfig::Supply> s;
    if (wires == QLatin1String("2W"))
        s = OutputConfig::Supply::TwoWire;
    else if (wires == QLatin1String("3W"))
        s = OutputConfig::Supply::ThreeWire;
    else if (wires == QLatin1String("4W"))
        s = OutputConfig::Supply::FourWire;
    if (!s)
        return false;
    const QString wanted = entryKey(text.mid(colon + 1));
    const QStringList entries = OutputConfig::rangeEntries(*s);
    for (qsizetype i = 0; i < entries.size(); ++i) {
        if (entryKey(entries.at(i)) == wanted) {
            supply = *s;
            index = static_cast<int>(i);
            return true;
        }
    }
    return false;
}

// Has three outcomes: a default answer with i untouched for an argument that is not in the table,
// an error text, or taken with the value stored. It is not told the command, so an option in the
// wrong place is accepted here and refused by checkVerifyOptions().
VerifyOptionTaken takeVerifyOption(const QStringList &arguments, qsizetype &i, VerifyOptions &o)
{
    const QString &a = arguments.at(i);
    const OptionRule *rule = nullptr;
    // The name must be the whole argument or be followed by "=", so "--serial" does not catch
    // "--serials" or any longer name.
    for (const OptionRule &r : kOptions) {
        const QLatin1String name(r.name);
        if (a == name || a.startsWith(name + QLatin1Char('='))) {
            rule = &r;
            break;
        }
    }
    if (!rule)
        return VerifyOptionTaken{};
    const QLatin1String name(rule->name);
    bool missing = false;
    // Dereferencing is sound because the loop above matched one of the two forms for which
    // valueOf() returns a value.
    const QString v = *valueOf(arguments, i, name, missing);
    if (missing)
        return error(QStringLiteral("%1 needs a value").arg(name));
    // Mixed forms count as well: "--tag a --tag=b" is refused. The list filled here is also what
    // checkVerifyOptions() later goes through.
    if (o.given.contains(name))
        return error(QStringLiteral("%1 given twice").arg(name));
    o.given << name;

    if (name == QLatin1String("--reference-port")) {
        const QString needs =
            QStringLiteral("--reference-port needs a device or a port number 1 to 8");
        if (v.isEmpty())
            return error(needs);
        o.referencePortGiven = true;
        // Whatever parses as an integer is a port number, the rest a device name: "3" is port 3,
        // "9" and "0" are refused, and "COM3" is kept as a device.
        bool isNumber = false;
        const int n = v.toInt(&isNumber);
        if (isNumber && (n < 1 || n > 8))
            return error(QStringLiteral("port number %1 is not 1 to 8").arg(v));
        if (isNumber)
            o.referencePortNumber = n;
        else
            o.referencePortDevice = v;
        return taken;
    }
    if (name == QLatin1String("--reference-type")) {
        // Case does not matter here, unlike the words of --direction and --decision, which must be
        // lower case.
        for (const VerificationBench::ReferenceType &t : VerificationBench::ReferenceTypes) {
            if (v.compare(QLatin1String(t.name), Qt::CaseInsensitive) == 0) {
                o.referenceType = t.device;
                return taken;
            }
        }
        return error(QStringLiteral("--reference-type takes MRX-2, MRX-2x10, KTR-9 or DMX-7"));
    }
    if (name == QLatin1String("--reference-serial") || name == QLatin1String("--meter-serial") ||
        name == QLatin1String("--serial")) {
        // A serial of blanks alone counts as none. The nested choice below selects the member to
        // assign to, and the serial is stored without outer blanks.
        if (v.trimmed().isEmpty())
            return error(QStringLiteral("%1 needs a serial number").arg(name));
        (name == QLatin1String("--reference-serial") ? o.referenceSerial
         : name == QLatin1String("--meter-serial")   ? o.meterSerial
                                                     : o.serial) = v.trimmed();
        return taken;
    }
    if (name == QLatin1String("--output-range")) {
        if (!parseOutputRange(v, o.supply, o.rangeIndex))
            return error(QStringLiteral("--output-range takes the supply and a range of its list: "
                                        "\"2W:4-20mA\", \"3W:0-10 v\", \"4W:\u00b1 2 v\", ..."));
        // Kept apart from the values because supply and range do not show whether the user chose
        // them; the check that an output range comes with a meter needs to know.
        o.outputRangeGiven = true;
        return taken;
    }
    if (name == QLatin1String("--points")) {
        // Collected in a local list first, so one bad part refuses the whole option and leaves the
        // plan as it was.
        QList<double> targets;
        for (const QString &part : v.split(QLatin1Char(','))) {
            const std::optional<double> t = Tolerances::parseDecimal(part);
            if (!t)
                return error(QStringLiteral("--points takes rising percentages of the span "
                                            "separated by commas, such as 0,25,50,75,100"));
            targets << *t;
        }
        // The new targets are tried on a copy that keeps the direction set so far, and the copy
        // replaces the plan only if it has no problem.
        Verification::PointPlan plan = o.plan;
        plan.targetsPct = targets;
        if (const std::optional<QString> problem = Verification::planProblem(plan))
            return error(QStringLiteral("--points: ") + *problem);
        o.plan = plan;
        return taken;
    }
    if (name == QLatin1String("--direction")) {
        // Changes the direction alone, so --points and --direction can come in either order
        // without one undoing the other.
        if (v == QLatin1String("up") || v == QLatin1String("updown")) {
            o.plan.upAndDown = v == QLatin1String("updown");
            return taken;
        }
        return error(QStringLiteral("--direction takes up or updown"));
    }
    if (name == QLatin1String("--tolerance")) {
        const std::optional<Tolerances::Tolerance> t = Tolerances::parseTolerance(v);
        if (!t)
            return error(QStringLiteral("--tolerance takes a tolerance such as 0.25%span, "
                                        "0.5%reading, 2Pa or +0.3%span/-0.2%span"));
        o.tolerance = *t;
        return taken;
    }
    if (name == QLatin1String("--decision")) {
        if (v == QLatin1String("simple") || v == QLatin1String("guard")) {
            o.rule = v == QLatin1String("simple") ? Grading::DecisionRule::SimpleAcceptance
                                                  : Grading::DecisionRule::GuardBand;
            return taken;
        }
        return error(QStringLiteral("--decision takes simple or guard"));
    }
    if (name == QLatin1String("--stable")) {
        // The range is enforced by the helper, whose empty result means refusal. --band,
        // --temperature and --humidity work the same way.
        o.stableSeconds = VerificationBench::stableSecondsOf(v);
        if (!o.stableSeconds)
            return error(QStringLiteral("--stable takes the seconds a pressure must hold, 0 to "
                                        "3600"));
        return taken;
    }
    if (name == QLatin1String("--band")) {
        o.bandPctSpan = VerificationBench::bandPctSpanOf(v);
        if (!o.bandPctSpan)
            return error(QStringLiteral("--band takes a percentage of the span above 0, up to "
                                        "100"));
        return taken;
    }
    if (name == QLatin1String("--readings")) {
        bool ok = false;
        // toInt() reports failure for "2.5" or "three". The limit and the message use the same
        // constant, so they cannot drift apart.
        const int n = v.toInt(&ok);
        if (!ok || n < 1 || n > Verification::MaxReadingsPerPoint)
            return error(QStringLiteral("--readings takes a number 1 to %1")
                             .arg(Verification::MaxReadingsPerPoint));
        o.readings = n;
        return taken;
    }
    if (name == QLatin1String("--temperature")) {
        o.temperatureC = VerificationBench::temperatureCOf(v);
        if (!o.temperatureC)
            return error(QStringLiteral("--temperature takes degrees Celsius, -50 to 100"));
        return taken;
    }
    if (name == QLatin1String("--humidity")) {
        o.humidityPct = VerificationBench::humidityPctOf(v);
        if (!o.humidityPct)
            return error(QStringLiteral("--humidity takes a relative humidity, 0 to 100 %"));
        return taken;
    }
    if (name == QLatin1String("--public-key")) {
        // An empty key is the sign of refusal here and of a missing option in
        // checkVerifyOptions(), so a malformed one must not get past this point.
        o.publicKey = Signature::publicKeyFromHex(v);
        if (o.publicKey.isEmpty())
            return error(QStringLiteral("--public-key takes the Ed25519 public key as 64 "
                                        "hexadecimal digits"));
        return taken;
    }
    // Empty text is meaningful for these three: "--site=" asks for no site in place of the
    // configured one. The other options that get this far need something to work with.
    if (v.isEmpty() && name != QLatin1String("--customer") && name != QLatin1String("--tag") &&
        name != QLatin1String("--site"))
        return error(QStringLiteral("%1 needs a value").arg(name));
    // Texts kept as given; their command reads them.
    if (name == QLatin1String("--certificate")) {
        // The one option with two meanings: the PDF to write for verify, the certificate text of
        // the reference for "references add". As the command is not known here, both members are
        // filled and each command reads its own.
        o.certificatePdf = v;
        o.certificate = v;
    } else if (name == QLatin1String("--customer")) {
        o.customer = v;
    } else if (name == QLatin1String("--site")) {
        o.site = v;
    } else if (name == QLatin1String("--tag")) {
        o.tag = v;
    } else if (name == QLatin1String("--kind")) {
        o.kind = v;
    } else if (name == QLatin1String("--model")) {
        o.model = v;
    } else if (name == QLatin1String("--calibrated")) {
        o.calibrated = v;
    } else if (name == QLatin1String("--due")) {
        o.due = v;
    } else if (name == QLatin1String("--accuracy")) {
        o.accuracy = v;
    } else if (name == QLatin1String("--unit")) {
        o.unit = v;
    } else if (name == QLatin1String("--full-scale")) {
        o.fullScale = v;
    }
    return taken;
}

bool isVerificationCommand(Command command)
{
    return command == Command::Verify || command == Command::References ||
           command == Command::Certificate;
}

// Returns an error text or, on success, an empty one. Only "certificate verify" sets file.
QString takeVerificationWords(Command command, const QStringList &words, VerifyOptions &o,
                              QString &file)
{
    switch (command) {
    case Command::Verify:
        if (!words.isEmpty())
            return QStringLiteral("verify takes no argument: %1").arg(words.front());
        return QString();
    case Command::References:
        if (words.isEmpty())
            return QStringLiteral("references needs add, list or remove");
        if (words.front() == QLatin1String("add"))
            o.action = VerifyOptions::Action::Add;
        else if (words.front() == QLatin1String("list"))
            o.action = VerifyOptions::Action::List;
        else if (words.front() == QLatin1String("remove"))
            o.action = VerifyOptions::Action::Remove;
        else
            return QStringLiteral("references needs add, list or remove, not %1")
                .arg(words.front());
        // The row's data come as options, so a word behind the action, as in "references remove
        // 123", is refused and not taken for a serial.
        if (words.size() > 1)
            return QStringLiteral("references %1 takes no argument: %2")
                .arg(words.front(), words.at(1));
        return QString();
    case Command::Certificate:
        // The first word is judged before the count, so "certificate show x" is told the whole
        // form and a bare "certificate verify" just that FILE is needed.
        if (words.isEmpty() || words.front() != QLatin1String("verify"))
            return QStringLiteral("certificate needs verify FILE");
        if (words.size() != 2 || words.at(1).isEmpty())
            return QStringLiteral("certificate verify needs one FILE");
        o.action = VerifyOptions::Action::Verify;
        file = words.at(1);
        return QString();
    default:
        break;
    }
    return QString();
}

// Words come first, so a mistyped command is reported before any conflict with the general
// options. This also sets the action that checkVerifyOptions() relies on.
QString takeVerificationCommand(Options &o, bool portGiven, const QStringList &words)
{
    const QString name = commandName(o.command);
    if (const QString e = takeVerificationWords(o.command, words, o.verifyCommand, o.file);
        !e.isEmpty())
        return e;
    // Applies to whichever command gets here, before the tests that tell verify from the other
    // two.
    if (o.noHistory)
        return QStringLiteral("--no-history goes not with %1: it needs the history's register")
            .arg(name);
    // For references and certificate, a port or a simulation is refused and not silently ignored.
    if (o.command != Command::Verify && (portGiven || o.simulate))
        return QStringLiteral("%1 uses no instrument").arg(name);
    if (o.command == Command::Verify && o.simulate)
        return QStringLiteral("verify needs real references; serve a simulated bench with "
                              "txsim --reference");
    return QString();
}

// Reports one problem at a time, and misplaced options before missing ones. meterPortGiven is
// passed in because --meter-port is not among the options of this table.
QString checkVerifyOptions(Command command, const VerifyOptions &o, bool meterPortGiven)
{
    // With "references list", for instance, --serial fails goesWith() and the answer names
    // references add and references remove as its places.
    for (const QString &name : o.given) {
        for (const OptionRule &r : kOptions) {
            if (name == QLatin1String(r.name) && !goesWith(r.goes, command, o.action))
                return QStringLiteral("%1 goes with %2 only").arg(name, goesWithText(r.goes));
        }
    }
    // Asks whether the option was typed at all, which an empty or default value could not tell.
    const auto has = [&](const char *name) { return o.given.contains(QLatin1String(name)); };
    if (command == Command::Verify) {
        if (!o.referencePortGiven)
            return QStringLiteral("verify needs --reference-port DEVICE|N");
        if (!o.referenceType)
            return QStringLiteral("verify needs --reference-type MRX-2|MRX-2x10|KTR-9|DMX-7");
        if (o.referenceSerial.isEmpty())
            return QStringLiteral("verify needs --reference-serial S");
        // The serial is what makes CliVerify::run() use a meter at all, so a meter port or an
        // output range without it would have no effect.
        if (meterPortGiven && o.meterSerial.isEmpty())
            return QStringLiteral("--meter-port needs --meter-serial S (the multimeter's row "
                                  "in the register)");
        if (o.outputRangeGiven && o.meterSerial.isEmpty())
            return QStringLiteral("--output-range needs --meter-serial S (a multimeter reads "
                                  "the output)");
        if (!o.certificatePdf.isEmpty() &&
            !o.certificatePdf.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive))
            return QStringLiteral("--certificate names the certificate's .pdf file");
        // ".pdf" alone has 4 characters and passes the test of the ending, but names no file;
        // "a.pdf" with 5 is the shortest accepted.
        if (!o.certificatePdf.isEmpty() && o.certificatePdf.size() <= 4)
            return QStringLiteral("--certificate names the certificate's .pdf file");
    }
    if (command == Command::References && o.action == VerifyOptions::Action::Add) {
        // --unit and --full-scale are missing from this list because they may be left out;
        // referenceTextsOf() then chooses the unit.
        for (const char *needed : {"--kind", "--serial", "--model", "--certificate", "--calibrated",
                                   "--due", "--accuracy"})
            if (!has(needed))
                return QStringLiteral("references add needs %1").arg(QLatin1String(needed));
        if (o.kind != QLatin1String("pressure") && o.kind != QLatin1String("meter"))
            return QStringLiteral("--kind takes pressure or meter");
        if (!parseRegisterDate(o.calibrated.trimmed()))
            return QStringLiteral("--calibrated takes a date as YYYY-MM-DD");
        if (!parseRegisterDate(o.due.trimmed()))
            return QStringLiteral("--due takes a date as YYYY-MM-DD");
        // Only tests that the text can be parsed; the text itself is kept, and referenceTextsOf()
        // parses it again for its unit.
        if (!Tolerances::parseAccuracy(o.accuracy))
            return QStringLiteral("--accuracy takes 0.01%FS, 0.02%reading or a value "
                                  "(0.05, 0.002mA)");
        // Checked only when typed, since an empty text is acceptable for an option left out. Zero
        // is refused along with negative numbers.
        if (has("--full-scale")) {
            const std::optional<double> fs = Tolerances::parseDecimal(o.fullScale);
            if (!fs || *fs <= 0)
                return QStringLiteral("--full-scale takes a number above 0");
        }
        // takeVerifyOption() has already refused an empty value; this catches one made of blanks,
        // which would otherwise be replaced by a default unit without a word.
        if (has("--unit") && o.unit.trimmed().isEmpty())
            return QStringLiteral("--unit needs a unit");
    }
    if (command == Command::References && o.action == VerifyOptions::Action::Remove &&
        !has("--serial"))
        return QStringLiteral("references remove needs --serial S");
    if (command == Command::Certificate && o.publicKey.isEmpty())
        return QStringLiteral("certificate verify needs --public-key HEX");
    return QString();
}

} // namespace Cli

namespace Cli {

// Copies the typed texts into a register row without converting dates or numbers. Of the two
// kinds, "meter" becomes "multimeter" and "pressure" stays as it is.
ReferenceTexts referenceTextsOf(const VerifyOptions &o)
{
    ReferenceTexts t;
    const bool meter = o.kind == QLatin1String("meter");
    t.kind = meter ? QStringLiteral("multimeter") : o.kind;
    t.makeModel = o.model;
    t.serial = o.serial;
    t.certificate = o.certificate;
    t.calibratedOn = o.calibrated;
    t.dueOn = o.due;
    t.accuracy = o.accuracy;
    t.fullScale = o.fullScale;
    t.unit = o.unit.trimmed();
    // A unit given by the user wins. Without one, an accuracy of "0.002mA" gives mA, whereas a
    // percentage such as "0.01%FS" or a bare "0.05" falls back to mA for a meter and Pa for a
    // pressure reference.
    if (t.unit.isEmpty()) {
        // The accuracy's own unit, else what a multimeter on the output and a
        // pressure reference read most often.
        const std::optional<Tolerances::Accuracy> a = Tolerances::parseAccuracy(o.accuracy);
        if (a && a->kind == Tolerances::Accuracy::Kind::Absolute && !a->unit.isEmpty())
            t.unit = a->unit;
        else
            t.unit = meter ? QStringLiteral("mA") : QStringLiteral("Pa");
    }
    return t;
}

} // namespace Cli
