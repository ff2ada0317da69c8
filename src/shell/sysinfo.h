#pragma once

#include <QString>

#include <functional>
#include <optional>

// Finding the platform's system-information viewer for the about window.
//
// On Windows the viewer is Microsoft's System Information: the machine-wide
// key SOFTWARE\Microsoft\Shared Tools\MSINFO, value PATH, names it; failing
// that, SOFTWARE\Microsoft\Shared Tools Location, value MSINFO, names its
// folder, which must hold MSINFO32.EXE. Elsewhere the stand-in is the first
// system-information program found on PATH (hardinfo2, hardinfo, kinfocenter,
// gnome-system-monitor, plasma-systemmonitor, xfce4-taskmanager).
namespace SysInfo {

// The machine-wide look-ups, apart from the registry so tests drive them.
struct Lookup
{
    // The value of a machine-wide key; nullopt when key or value is missing.
    std::function<std::optional<QString>(const QString &key, const QString &value)> machineValue;
    std::function<bool(const QString &path)> fileExists;
};

// The Windows rules above on the given look-ups.
std::optional<QString> locateMsinfo(const Lookup &lookup);

// The programs tried, in order, on platforms without MSINFO.
const QStringList &standInPrograms();

// The viewer of this platform, or nullopt when there is none.
std::optional<QString> locateViewer();

} // namespace SysInfo
