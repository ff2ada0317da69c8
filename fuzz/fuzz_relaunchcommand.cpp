// relauncher's command line on any text, and on what txsetup hands it.
//
// Any text: the installer looked for is "Setup_" + the last part of the
// path before the first "|" + ".exe", a plain file name in the update
// folder; the restart runs exactly that path, with the words after the "|"
// (none holding a blank) and "BypassUpdate" last.
//
// What txsetup started from "/opt/tx setup/txsetup" with any arguments (the
// input split at NUL bytes) hands over: relauncher looks for
// Setup_txsetup.exe whatever the arguments hold, and its restart brings
// txsetup back with the same words and the bypass word, which txsetup then
// runs with.
#include "shell/startup.h"
#include "updater/checkforupdate.h"
#include "updater/relaunchcommand.h"

#include "fuzzsupport.h"

#include <QDir>

namespace {

#ifdef Q_OS_WIN
const QString Exe = QStringLiteral(".exe");
#else
const QString Exe;
#endif

void checkReceived(const QString &line)
{
    const Relaunch::Received r = Relaunch::parse(line);
    check(r.commandLine == line);
    const qsizetype bar = line.indexOf(QLatin1Char('|'));
    check(r.applicationPath.has_value() == (bar >= 0));
    check(r.RestartCommand.has_value() == (bar >= 0));
    const Relaunch::Launch launch = Relaunch::restart(r);
    check(!launch.arguments.isEmpty() && launch.arguments.back() == Relaunch::BypassWord);
    for (const QString &a : launch.arguments)
        check(!a.isEmpty() && !a.contains(QLatin1Char(' ')));
    if (bar < 0) {
        check(!r.AppExeName && !r.InstallerName);
        check(launch.program == line || launch.program == line + Exe);
        check(launch.arguments.size() == 1);
        return;
    }
    const QString path = line.left(bar);
    check(launch.program == path || launch.program == path + Exe);
    // The words after the bar, blanks taken as separators.
    check(launch.arguments.mid(0, launch.arguments.size() - 1) ==
          line.mid(bar + 1).split(QLatin1Char(' '), Qt::SkipEmptyParts));
    // The name: what follows the path's last separator, never empty.
    const QString name = path.section(QLatin1Char('/'), -1).section(QLatin1Char('\\'), -1);
    check(r.AppExeName.has_value() == !name.isEmpty());
    if (!r.AppExeName)
        return;
    check(*r.AppExeName == name);
    check(r.InstallerName == QStringLiteral("Setup_") + name + QStringLiteral(".exe"));
    // One plain file in the folder: no separator, no bar.
    for (QChar c : {QLatin1Char('/'), QLatin1Char('\\'), QLatin1Char('|')})
        check(!r.InstallerName->contains(c));
    const QString folder = QStringLiteral("/srv/updates/");
    check(fileInFolder(folder, *r.InstallerName) == folder + *r.InstallerName);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    checkReceived(QString::fromUtf8(inputView(data, size)));

    // txsetup without the bypass word hands over to relauncher.
    const QString program = QStringLiteral("/opt/tx setup/txsetup");
    QStringList words = inputWords(data, size);
    words.removeAll(Startup::BypassWord);
    const QString commandLine = Startup::receivedCommandLine(QStringList{program} + words);
    if (commandLine.endsWith(Startup::BypassWord))
        return 0; // ends with it anyway ("xBypassUpdate"): runs without relauncher
    const Startup::UpdaterCall call = Startup::updaterCall(commandLine, program);
    check(call.arguments.size() == 1);
    const QString handed = call.arguments.front();
    checkReceived(handed);
    const Relaunch::Received r = Relaunch::parse(handed);
    check(r.InstallerName == QStringLiteral("Setup_txsetup.exe"));
    check(!r.LocalUpdateMode || commandLine.contains(Relaunch::LocalUpdateMarker));

    // The restart brings txsetup back with the words and the bypass word.
    const Relaunch::Launch launch = Relaunch::restart(r);
    check(launch.program == QDir::toNativeSeparators(program) + Exe);
    QStringList expected = commandLine.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    expected << Relaunch::BypassWord;
    check(launch.arguments == expected);
    const Startup::Decision d = Startup::decide(
        Startup::receivedCommandLine(QStringList{launch.program} + launch.arguments),
        launch.program);
    check(!d.handOff);
    check(d.LaunchArguments + Startup::BypassWord == expected.join(QLatin1Char(' ')));
    return 0;
}
