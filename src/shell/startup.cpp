/*
 * Decides whether a launch goes on or is handed to the updater, and reads what selects calibration
 * mode and the simulated unit. initialise() passes the command line to decide(), which prepares
 * the updater call when the bypass word is missing; the process itself is started in initialise()
 * alone. isCalibrationMode() then searches launch arguments for the token that calibrationToken()
 * supplies.
 */
#include "startup.h"

#include "platform/processes.h"
#include "platform/settingsstore.h"

#include <QDir>
#include <QFileInfo>

namespace Startup {

QString receivedCommandLine(const QStringList &arguments)
{
    return arguments.mid(1).join(QLatin1Char(' '));
}

UpdaterCall updaterCall(const QString &commandLine, const QString &programPath)
{
    const QFileInfo program(programPath);
    const QString folder = program.absolutePath();
#ifdef Q_OS_WIN
    const QString updaterName = QStringLiteral("relauncher.exe");
#else
    const QString updaterName = QStringLiteral("relauncher");
#endif
    UpdaterCall call;
    call.program = folder + QLatin1Char('/') + updaterName;
    // The + operators bind tighter than <<, so all the pieces form one argument: /opt/tx/txsetup
    // started with "a b" gives "/opt/tx/txsetup|a b".
    call.arguments << QDir::toNativeSeparators(folder) + QDir::separator() +
                          program.completeBaseName() + QLatin1Char('|') + commandLine;
    return call;
}

Decision decide(const QString &commandLine, const QString &programPath)
{
    Decision d;
    if (!commandLine.endsWith(BypassWord)) {
        d.handOff = true;
        d.updater = updaterCall(commandLine, programPath);
        return d;
    }
    // Only the word itself is cut off; "abc BypassUpdate" leaves "abc " with its trailing blank.
    d.LaunchArguments = commandLine.chopped(BypassWord.size());
    return d;
}

std::optional<QString> initialise(const QString &commandLine, const QString &programPath,
                                  Processes &processes)
{
    const Decision d = decide(commandLine, programPath);
    if (!d.handOff)
        return d.LaunchArguments;
    if (processes.startDetached(d.updater.program, d.updater.arguments))
        return std::nullopt;
    // The received command line is dropped on this path, so a calibration token in it has no
    // effect. The empty string differs from nullopt, which would end the program.
    return QString(); // no updater: run on in normal mode, without a word
}

QString calibrationToken(const SettingsStore &settings)
{
    const QString token = settings.get(SettingsStore::ProgramApplication,
                                       SettingsStore::ConfigSection, TokenKey, DefaultToken);
    return token.isEmpty() ? DefaultToken : token;
}

bool isCalibrationMode(const QString &launchArguments, const QString &token)
{
    // contains() is true for an empty token, hence the check before it.
    return !token.isEmpty() && launchArguments.contains(token, Qt::CaseSensitive);
}

SimulatedUnit simulatedUnit(const QStringList &arguments)
{
    const QString issuePrefix = QStringLiteral("--sim-issue=");
    const QString highPressure = QStringLiteral("E740B");
    SimulatedUnit unit;
    // The last match counts, and an empty one clears an earlier issue, so that the default below
    // applies again.
    for (const QString &a : arguments)
        if (a.startsWith(issuePrefix))
            unit.issue = a.mid(issuePrefix.size());
    if (!arguments.contains(QStringLiteral("--sim-unranged")))
        return unit;
    if (unit.issue.isEmpty())
        unit.issue = QStringLiteral("E740B03");
    if (unit.issue.startsWith(highPressure))
        unit.unranged = true;
    else
        unit.note = QStringLiteral("--sim-unranged needs a high-pressure issue (E740B..), not %1")
                        .arg(unit.issue);
    return unit;
}

} // namespace Startup
