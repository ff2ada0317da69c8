/*
 * Takes the calibration options one argument at a time and afterwards checks that they fit the
 * command. takeCalibrationOption() tries each option name through valueOf() and either stores a
 * good value or returns an error text; checkCalibrationOptions() needs the finished options and
 * the command, and looks at combinations. The given flags and the empty optionals let that second
 * step see which options were used.
 */
#include "clicalibrationoptions.h"

#include "clioptions.h"

#include "calibration/hpconfig.h"
#include "link/utils.h"

namespace Cli {

namespace {

// The value of "--name VALUE" or "--name=VALUE"; empty when a is not that
// option.
std::optional<QString> valueOf(const QStringList &arguments, qsizetype &i, const char *name,
                               bool &missing)
{
    const QString &a = arguments.at(i);
    const QLatin1String option(name);
    if (a == option) {
        if (i + 1 >= arguments.size()) {
            missing = true;
            return QString();
        }
        // Leaves i on the value just consumed, not after it, so the caller has to step on from
        // there.
        return arguments.at(++i);
    }
    // For "--range=6" the name has 7 characters and mid(8) gives "6"; "--range=" gives an empty
    // text, which still counts as this option.
    if (a.startsWith(option + QLatin1Char('=')))
        return a.mid(option.size() + 1);
    return std::nullopt;
}

OptionTaken error(const QString &text)
{
    return OptionTaken{true, text};
}

} // namespace

OptionTaken takeCalibrationOption(const QStringList &arguments, qsizetype &i,
                                  CalibrationOptions &options)
{
    bool missing = false;
    if (const std::optional<QString> v = valueOf(arguments, i, "--meter-port", missing)) {
        const QString needs = QStringLiteral("--meter-port needs a device or a port number 1 to 8");
        if (missing || v->isEmpty())
            return error(needs);
        if (options.meterPortGiven)
            return error(QStringLiteral("--meter-port given twice"));
        options.meterPortGiven = true;
        bool isNumber = false;
        const int n = v->toInt(&isNumber);
        // 9 is refused as a port number, while a name such as COM3 does not parse as a number and
        // is kept as a device.
        if (isNumber && (n < 1 || n > 8))
            return error(QStringLiteral("port number %1 is not 1 to 8").arg(*v));
        if (isNumber)
            options.meterPortNumber = n;
        else
            options.meterPortDevice = *v;
        return OptionTaken{true, QString()};
    }
    if (const std::optional<QString> v = valueOf(arguments, i, "--square-root", missing)) {
        // A missing value arrives here as an empty text and matches neither word, so it needs no
        // test of its own.
        if (*v == QLatin1String("on") || *v == QLatin1String("off")) {
            options.squareRoot = *v == QLatin1String("on");
            return OptionTaken{true, QString()};
        }
        return error(QStringLiteral("--square-root takes on or off"));
    }
    if (const std::optional<QString> v = valueOf(arguments, i, "--max-passes", missing)) {
        bool ok = false;
        const int n = v->toInt(&ok);
        if (!ok || n < 1 || n > CalibrationOptions::MostPasses)
            return error(QStringLiteral("--max-passes takes a number 1 to %1")
                             .arg(CalibrationOptions::MostPasses));
        options.maxPasses = n;
        // maxPasses alone would not show whether the user gave the option, so this flag lets the
        // later check refuse it for other commands.
        options.maxPassesGiven = true;
        return OptionTaken{true, QString()};
    }
    if (const std::optional<QString> v = valueOf(arguments, i, "--range", missing)) {
        options.range = HighPressure::optionOfRange(*v);
        if (!options.range)
            return error(QStringLiteral("--range takes 1, 2, 6, 8 or 9.999 (bar)"));
        return OptionTaken{true, QString()};
    }
    if (const std::optional<QString> v = valueOf(arguments, i, "--unit-id", missing)) {
        // As "High Pressure Range Selection" takes it: up to eight decimal
        // digits.
        if (missing || v->size() > 8 || !HighPressure::entryAccepted(Utils(), *v, true))
            return error(
                QStringLiteral("--unit-id takes the unit ID as up to eight decimal digits"));
        // Kept as text, so leading zeros survive: 00001234 stays eight characters long.
        options.unitId = *v;
        return OptionTaken{true, QString()};
    }
    // No name matched, so the argument is left to the caller and i has not moved.
    return OptionTaken{};
}

QString checkCalibrationOptions(Command command, const CalibrationOptions &options, bool simulate)
{
    // Options that belong to another command are reported before missing ones; an empty text at
    // the end means that everything fits.
    if (command != Command::CalibrateOutput) {
        if (options.meterPortGiven && command != Command::Verify)
            return QStringLiteral("--meter-port goes with calibrate-output and verify only");
        if (options.squareRoot)
            return QStringLiteral("--square-root goes with calibrate-output only");
        if (options.maxPassesGiven)
            return QStringLiteral("--max-passes goes with calibrate-output only");
    }
    if (command != Command::HpConfig) {
        if (options.range)
            return QStringLiteral("--range goes with hp-config only");
        if (options.unitId)
            return QStringLiteral("--unit-id goes with hp-config only");
    }
    if (command == Command::CalibrateOutput && simulate && options.meterPortGiven)
        return QStringLiteral("--meter-port and --simulate exclude each other");
    if (command == Command::HpConfig && !options.range)
        return QStringLiteral("hp-config needs --range 1|2|6|8|9.999");
    if (command == Command::HpConfig && !options.unitId)
        return QStringLiteral("hp-config needs --unit-id ID");
    return QString();
}

} // namespace Cli
