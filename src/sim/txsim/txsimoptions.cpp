/*
 * Turns txsim's command line into settings for the simulated instrument in three steps. describe()
 * registers the options on the parser; once the parser has processed the arguments, from() checks
 * and converts their values into an Options, or returns nothing and sets an error text; applyTo()
 * then plays that Options onto an instrument. The steps share no state, but the option names must
 * read the same in describe() and from(). The link, baud, verbose, meter and reference settings
 * are only carried in Options, since applyTo() does not use them.
 */
#include "txsimoptions.h"

#include "sim/siminstrument.h"

#include <QCommandLineParser>
#include <QMap>

namespace TxsimOptions {

// The extern declaration in the header gives this constant external linkage; a const pointer
// defined without it would be local to this source file and other users would fail to link.
const char *const ControlHelp =
    "Lines on stdin while running:\n"
    "  hangup          close the master side (the client sees a hang-up)\n"
    "  reopen          a new pseudo-terminal; prints its device path\n"
    "  silent on|off   the instrument stops / starts hearing\n"
    "  stop-after N    answer N more commands, then fall silent\n"
    "  param N V       set parameter N to V (checksums stay as they are)\n"
    "  issue TEXT      load the parameter set of that firmware issue\n"
    "  pressure PA     apply a pressure, in pascal\n"
    "  noise PA        the live reading's noise, in pascal either way\n"
    "  outputs         print the test outputs (level, relays, valve)\n"
    "  pot F           the range pot's factor (1 = set right)\n"
    "  meter-silent on|off  the multimeter stops / starts answering\n"
    "  refuse N on|off answer \"Error\" to writes to parameter N (sets nothing)\n"
    "  lateness        print \"lateness US\": how late (microseconds, so far)\n"
    "                  the ends of its answers left, beyond the line's pace\n"
    "  bow BITS        the sensor's non-linearity at half scale\n"
    "  reference-silent on|off  the reference stops / starts answering\n"
    "  quit            end the program\n";

void describe(QCommandLineParser &parser)
{
    parser.setApplicationDescription(
        QStringLiteral("Serves a simulated 740 Series instrument on a pseudo-terminal and prints "
                       "its device path.\n\n") +
        QString::fromLatin1(ControlHelp));
    parser.addHelpOption();
    // An entry with a value name takes an argument, one without is a plain switch. A fourth string
    // is the default that value() returns when the option is absent: issue, baud and output have
    // one, so from() converts them without asking isSet() first.
    parser.addOptions({
        {QStringLiteral("issue"), QStringLiteral("Firmware issue (default E740A03)."),
         QStringLiteral("text"), QStringLiteral("E740A03")},
        {QStringLiteral("unconfigured"),
         QStringLiteral("A high-pressure unit (E740B..) not ranged yet.")},
        {QStringLiteral("silent"), QStringLiteral("A dead instrument: hears and sends nothing.")},
        {QStringLiteral("stop-after"), QStringLiteral("Answer N commands, then fall silent."),
         QStringLiteral("N")},
        {QStringLiteral("echo-only"), QStringLiteral("Echo every command, never reply.")},
        {QStringLiteral("garble"),
         QStringLiteral("Echo with one character changed (with --echo-after-cr).")},
        {QStringLiteral("output-limit"),
         QStringLiteral("The output cannot rise above this (mA or V): a calibration never "
                        "converges."),
         QStringLiteral("value")},
        {QStringLiteral("echo-after-cr"),
         QStringLiteral("Echo each command whole once its CR has arrived, instead of each "
                        "character as it is heard.")},
        {QStringLiteral("reply-delay"), QStringLiteral("Reply this many ms after the echo."),
         QStringLiteral("ms")},
        {QStringLiteral("unit-id"), QStringLiteral("Answer \"!U\" with this text."),
         QStringLiteral("text")},
        {QStringLiteral("param"),
         QStringLiteral("Set parameter N to V (repeatable); the block "
                        "checksums are stored again afterwards."),
         QStringLiteral("N=V")},
        {QStringLiteral("link"), QStringLiteral("Keep a symbolic link PATH to the device."),
         QStringLiteral("path")},
        {QStringLiteral("baud"), QStringLiteral("Pace the line at this baud rate (default 2400)."),
         QStringLiteral("rate"), QStringLiteral("2400")},
        {QStringLiteral("verbose"), QStringLiteral("Log every command heard on stderr.")},
        {QStringLiteral("noise"), QStringLiteral("Noise of the live reading, in pascal."),
         QStringLiteral("pa")},
        {QStringLiteral("meter"),
         QStringLiteral("Also serve a multimeter on the instrument's output (a second "
                        "pseudo-terminal at 9600 baud; its device is the second line).")},
        {QStringLiteral("meter-link"), QStringLiteral("Keep a symbolic link PATH to the meter."),
         QStringLiteral("path")},
        {QStringLiteral("output"),
         QStringLiteral("The analogue output: mA, 3:LO:HI or 4:LO:HI volts, optionally :POT "
                        "(the range pot's factor). Default mA."),
         QStringLiteral("stage"), QStringLiteral("mA")},
        {QStringLiteral("reference"),
         QStringLiteral("Also serve a pressure reference: mrx2, mrx2x10, ktr9 or dmx7."),
         QStringLiteral("model")},
        {QStringLiteral("reference-link"),
         QStringLiteral("Keep a symbolic link PATH to the reference's device."),
         QStringLiteral("path")},
        {QStringLiteral("pressure"), QStringLiteral("Apply this pressure at start, in pascal."),
         QStringLiteral("PA")},
        {QStringLiteral("bow"), QStringLiteral("Sensor non-linearity at half scale, in bits."),
         QStringLiteral("bits")},
    });
}

// Reads the options in a fixed order and stops at the first unusable value, so error describes
// that one only. On success error is left as the caller passed it.
std::optional<Options> from(const QCommandLineParser &parser, QString &error)
{
    // A name that describe() did not register makes the parser print a warning and report the
    // option as not set, so a renamed option has to change in both functions.
    const auto isSet = [&](const char *name) { return parser.isSet(QLatin1String(name)); };
    const auto value = [&](const char *name) { return parser.value(QLatin1String(name)); };
    Options o;
    o.issue = value("issue");
    o.unconfigured = isSet("unconfigured");
    // values() keeps the order of the command line, so with "--param 5=1 --param 5=2" both pairs
    // are stored and the second is applied last.
    for (const QString &pv : parser.values(QStringLiteral("param"))) {
        const QStringList nv = pv.split(QLatin1Char('='));
        bool okN = false, okV = false;
        // value() yields an empty string for a missing part where an index would run past the
        // list: "7" leaves okV false. "7=12=3" converts both numbers, so only the size test below
        // rejects it.
        const int n = nv.value(0).toInt(&okN);
        const int v = nv.value(1).toInt(&okV);
        if (nv.size() != 2 || !okN || !okV || n < 0 || n >= SimInstrument::ParamCount) {
            error = QStringLiteral("txsim: --param wants N=V with N 0-63, not %1").arg(pv);
            return std::nullopt;
        }
        o.params.append({n, v});
    }
    o.silent = isSet("silent");
    // The optional fields stay empty unless their option was given, which keeps "--stop-after 0"
    // apart from no option at all.
    if (isSet("stop-after"))
        o.stopAfter = value("stop-after").toInt();
    o.echoOnly = isSet("echo-only");
    o.garble = isSet("garble");
    o.echoAfterCr = isSet("echo-after-cr");
    // A character echoed as it is heard is gone before the CR tells which
    // one is the last.
    if (o.garble && !o.echoAfterCr) {
        error = QStringLiteral("txsim: --garble needs --echo-after-cr");
        return std::nullopt;
    }
    if (isSet("reply-delay"))
        o.replyDelayMs = value("reply-delay").toInt();
    if (isSet("unit-id"))
        o.unitId = value("unit-id");
    if (isSet("noise"))
        o.noise = value("noise").toDouble();
    // Without --output this parses the default "mA", so the stage is filled in either way.
    const std::optional<SimOutputSetup> stage = simOutputFromText(value("output"));
    if (!stage) {
        error = QStringLiteral("txsim: --output wants mA, 3:LO:HI or 4:LO:HI[:POT], not %1")
                    .arg(value("output"));
        return std::nullopt;
    }
    o.output = *stage;
    if (isSet("pressure"))
        o.pressure = value("pressure").toDouble();
    if (isSet("bow"))
        o.bow = value("bow").toDouble();
    if (isSet("output-limit"))
        o.outputLimit = value("output-limit").toDouble();
    o.link = value("link");
    o.baud = value("baud").toInt();
    o.verbose = isSet("verbose");
    // Asking for a link to the meter is enough to ask for the meter itself.
    o.meter = isSet("meter") || isSet("meter-link");
    o.meterLink = value("meter-link");
    static const QMap<QString, SimReference::Model> models{
        {QStringLiteral("mrx2"), SimReference::Model::Mrx2x1},
        {QStringLiteral("mrx2x10"), SimReference::Model::Mrx2x10},
        {QStringLiteral("ktr9"), SimReference::Model::Ktr9},
        {QStringLiteral("dmx7"), SimReference::Model::Dmx7}};
    if (isSet("reference")) {
        // Checked first because QMap::value() returns a default-constructed model for an unknown
        // key, which could not be told from a real choice.
        if (!models.contains(value("reference"))) {
            error = QStringLiteral("txsim: --reference wants mrx2, mrx2x10, ktr9 or dmx7");
            return std::nullopt;
        }
        o.reference = models.value(value("reference"));
    }
    // Unlike --meter-link, this does not switch its device on: without --reference the model stays
    // empty.
    o.referenceLink = value("reference-link");
    return o;
}

void applyTo(const Options &o, SimInstrument &instrument)
{
    // Comes first because it loads the issue's whole parameter set; the --param values then go on
    // top of it.
    instrument.loadVariant(o.issue, o.unconfigured ? SimInstrument::Setup::Unconfigured
                                                   : SimInstrument::Setup::Configured);
    for (const auto &[n, v] : o.params)
        instrument.setParam(n, v);
    // setParam() leaves the block checksums as they are, so they are stored once, after the last
    // parameter. With no --param the loaded set is left as it came.
    if (!o.params.isEmpty())
        instrument.storeChecksums();
    instrument.setSilent(o.silent);
    // An empty optional skips the call, so the instrument keeps its own setting; the other
    // optional fields below work the same way.
    if (o.stopAfter)
        instrument.stopAfter(*o.stopAfter);
    // The sense is reversed: the option names the exception, so without --echo-after-cr this
    // passes true.
    instrument.setEchoAsHeard(!o.echoAfterCr);
    instrument.setEchoOnly(o.echoOnly);
    instrument.setGarbledEcho(o.garble);
    if (o.replyDelayMs)
        instrument.setReplyDelay(Clock::ms(*o.replyDelayMs));
    if (o.unitId)
        instrument.setUnitIdReply(*o.unitId);
    if (o.noise)
        instrument.setNoise(*o.noise);
    // Set unconditionally, as from() fills output even when the option is absent.
    instrument.setOutputStage(o.output.stage);
    instrument.setPotFactor(o.output.potFactor);
    if (o.pressure)
        instrument.setPressure(*o.pressure);
    if (o.bow)
        instrument.setSensorBow(*o.bow);
    if (o.outputLimit)
        instrument.setOutputLimit(*o.outputLimit);
}

} // namespace TxsimOptions
