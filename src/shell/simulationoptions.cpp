#include "simulationoptions.h"

SimulationOptions simulationOptionsFrom(const QStringList &arguments)
{
    static const QString issuePrefix = QStringLiteral("--sim-issue=");
    static const QString outputPrefix = QStringLiteral("--sim-output=");
    SimulationOptions o;
    o.simulate = arguments.contains(QStringLiteral("--simulate"));
    for (const QString &a : arguments) {
        if (a.startsWith(issuePrefix))
            o.issue = a.mid(issuePrefix.size());
        else if (a.startsWith(outputPrefix))
            if (const std::optional<SimOutputSetup> s =
                    simOutputFromText(a.mid(outputPrefix.size())))
                o.output = s;
    }
    return o;
}
