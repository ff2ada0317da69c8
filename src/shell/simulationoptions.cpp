/*
 * Turns the argument list into simulation settings and, separately, finds the first argument the
 * program has to refuse. Both functions use the same option words and simOutputFromText(), so they
 * agree on what an output stage is: the first passes over a bad one, the second reports it.
 */
#include "simulationoptions.h"

namespace {

const QString simulateWord = QStringLiteral("--simulate");
const QString unrangedWord = QStringLiteral("--sim-unranged");
const QString issuePrefix = QStringLiteral("--sim-issue=");
const QString outputPrefix = QStringLiteral("--sim-output=");

} // namespace

SimulationOptions simulationOptionsFrom(const QStringList &arguments)
{
    SimulationOptions o;
    o.simulate = arguments.contains(simulateWord);
    for (const QString &a : arguments) {
        // A later match overwrites an earlier one, and an empty text clears it: "--sim-issue=X"
        // followed by "--sim-issue=" leaves issue at nullopt.
        if (a.startsWith(issuePrefix))
            o.issue = a.size() > issuePrefix.size() ? std::optional(a.mid(issuePrefix.size()))
                                                    : std::nullopt;
        else if (a.startsWith(outputPrefix))
            if (const std::optional<SimOutputSetup> s =
                    simOutputFromText(a.mid(outputPrefix.size())))
                o.output = s;
    }
    // Handled after the loop, so that the default issue fills in only when no --sim-issue= before
    // or after this word has set one.
    if (!arguments.contains(unrangedWord))
        return o;
    if (!o.issue)
        o.issue = QStringLiteral("E740B03");
    if (o.issue->startsWith(QLatin1String("E740B")))
        o.unranged = true;
    else
        o.note = QStringLiteral("--sim-unranged needs a high-pressure issue (E740B..), not %1")
                     .arg(*o.issue);
    return o;
}

std::optional<QString> refusedArgument(const QStringList &arguments,
                                       const QString &calibrationToken)
{
    for (const QString &a : arguments.mid(1)) {
        if (!a.startsWith(QLatin1String("--")) || a == simulateWord || a == unrangedWord ||
            a.startsWith(issuePrefix))
            continue;
        // Comes before the check of the output stage, so a malformed --sim-output= that holds the
        // token passes too. An empty token has to be left out, since every text contains the empty
        // text and no option would be refused.
        if (!calibrationToken.isEmpty() && a.contains(calibrationToken, Qt::CaseSensitive))
            continue;
        if (a.startsWith(outputPrefix)) {
            if (simOutputFromText(a.mid(outputPrefix.size())))
                continue;
            return QStringLiteral("txsetup: --sim-output= wants mA, 3:LO:HI or 4:LO:HI, "
                                  "optionally :POT (e.g. 3:0:10:1.05), not %1")
                .arg(a.mid(outputPrefix.size()));
        }
        return QStringLiteral("txsetup: unknown option %1; txsetup takes --simulate, "
                              "--sim-issue=TEXT, --sim-unranged, --sim-output=STAGE, the "
                              "calibration token (%2) and BypassUpdate")
            .arg(a, calibrationToken);
    }
    return std::nullopt;
}
