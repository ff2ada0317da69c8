#include "relaunchcommand.h"

namespace Relaunch {

namespace {

// The application path uses the native separator; both count, so that a
// Windows path is taken apart alike on every system.
qsizetype lastSeparator(const QString &text)
{
    return std::max(text.lastIndexOf(QLatin1Char('\\')), text.lastIndexOf(QLatin1Char('/')));
}

} // namespace

Received parse(const QString &commandLine)
{
    Received r;
    r.commandLine = commandLine;
    r.LocalUpdateMode = commandLine.contains(LocalUpdateMarker, Qt::CaseSensitive);

    const qsizetype bar = commandLine.indexOf(QLatin1Char('|'));
    if (bar < 0)
        return r;
    const QString path = commandLine.left(bar);
    r.applicationPath = path;
    r.RestartCommand = path + QLatin1Char(' ') + commandLine.mid(bar + 1);

    // The name is the application path's own last part: nothing after the
    // "|" (the application's arguments, which may hold separators and more
    // bars) can choose the installer.
    const qsizetype nameStart = lastSeparator(path) + 1; // 0 without a separator
    if (nameStart >= path.size())
        return r; // the path is empty or ends in a separator
    r.AppExeName = path.mid(nameStart);
    r.InstallerName = QStringLiteral("Setup_") + *r.AppExeName + QStringLiteral(".exe");
    return r;
}

Launch restart(const Received &received)
{
    Launch launch;
    QString arguments;
    if (received.applicationPath) {
        launch.program = *received.applicationPath;
        arguments = received.commandLine.mid(received.applicationPath->size() + 1);
    } else {
        launch.program = received.commandLine;
    }
#ifdef Q_OS_WIN
    if (!launch.program.endsWith(QStringLiteral(".exe"), Qt::CaseInsensitive))
        launch.program += QStringLiteral(".exe");
#endif
    launch.arguments = arguments.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    launch.arguments << BypassWord;
    return launch;
}

QString restartText(const Received &received)
{
    return received.RestartCommand.value_or(received.commandLine) + QLatin1Char(' ') + BypassWord;
}

QString installedExecutable(const Received &received)
{
    return received.applicationPath.value_or(QString()) + QStringLiteral(".exe");
}

QString installedVersionRecord(const Received &received)
{
    return received.applicationPath.value_or(QString()) + QStringLiteral(".version");
}

} // namespace Relaunch
