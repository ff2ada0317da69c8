#include "simulationoptions.h"

SimulationOptions simulationOptionsFrom(const QStringList &arguments)
{
    static const QString issuePrefix = QStringLiteral("--sim-issue=");
    static const QString outputPrefix = QStringLiteral("--sim-output=");
    SimulationOptions o;
    o.simulate = arguments.contains(QStringLiteral("--simulate"));
    for (const QString &a : arguments) {
        if (a.startsWith(issuePrefix))
            o.issue = a.size() > issuePrefix.size() ? std::optional(a.mid(issuePrefix.size()))
                                                    : std::nullopt;
        else if (a.startsWith(outputPrefix))
            if (const std::optional<SimOutputSetup> s =
                    simOutputFromText(a.mid(outputPrefix.size())))
                o.output = s;
    }
    if (!arguments.contains(QStringLiteral("--sim-unranged")))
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
