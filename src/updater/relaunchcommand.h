#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// What relauncher derives from the one command line it is given:
//
//     <application path without extension>|<the application's own command line>
//
// for example "D:\Tools\txsetup|OpenTrimMode". Every name comes from that
// text, so any application that starts relauncher this way is served alike.
//
// A program is always started as a program path and an argument list, never
// as one command line and never through a shell: the restart runs the path
// before the first "|" (plus ".exe" on Windows) with the words after it -
// split at blanks, the way txsetup joined its own arguments - and then
// "BypassUpdate". Quotes, backslashes and other characters in those words
// stay inside their argument.
namespace Relaunch {

inline const QString BypassWord = QStringLiteral("BypassUpdate");
inline const QString LocalUpdateMarker = QStringLiteral("QA117_Calibration");

// A program to start and its arguments.
struct Launch
{
    QString program;
    QStringList arguments;
    bool operator==(const Launch &) const = default;
};

// The received command line taken apart. Fields that could not be formed
// stay empty (nullopt).
struct Received
{
    QString commandLine;                    // as received
    std::optional<QString> RestartCommand;  // first "|" replaced by a blank
    std::optional<QString> AppExeName;      // the application path's part after its last separator
    std::optional<QString> InstallerName;   // "Setup_" + AppExeName + ".exe"
    std::optional<QString> applicationPath; // before the first "|" (no extension)
    bool LocalUpdateMode = false;           // contains "QA117_Calibration"
};

Received parse(const QString &commandLine);

// The restart with the bypass word: RestartCommand + " BypassUpdate" where it
// has been formed, otherwise the received command line + " BypassUpdate",
// as a program and its arguments. Without a "|" the whole received text is
// the program.
Launch restart(const Received &received);

// The restart as one text, as the application sees it (for messages and
// tests): RestartCommand or the received text, a blank, "BypassUpdate".
QString restartText(const Received &received);

// The installed executable's file: the application path + ".exe".
QString installedExecutable(const Received &received);

// The build's version record of the installed program on systems without
// version resources: the application path + ".version".
QString installedVersionRecord(const Received &received);

} // namespace Relaunch
