#include "sysinfo.h"

#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>

#ifdef Q_OS_WIN
#include <QSettings>
#endif

namespace SysInfo {

std::optional<QString> locateMsinfo(const Lookup &lookup)
{
    // Calling an empty std::function throws, so a look-up that was not set counts as nothing
    // found.
    if (!lookup.machineValue)
        return std::nullopt;
    // This value is returned without asking fileExists; only the path put together in the second
    // step is checked. An empty value moves on to that step like a missing one.
    if (auto path = lookup.machineValue(QStringLiteral("SOFTWARE\\Microsoft\\Shared Tools\\MSINFO"),
                                        QStringLiteral("PATH"));
        path && !path->isEmpty())
        return path;
    if (auto folder = lookup.machineValue(
            QStringLiteral("SOFTWARE\\Microsoft\\Shared Tools Location"), QStringLiteral("MSINFO"));
        folder && !folder->isEmpty()) {
        const QString exe = *folder + QStringLiteral("\\MSINFO32.EXE");
        if (lookup.fileExists && lookup.fileExists(exe))
            return exe;
    }
    return std::nullopt;
}

const QStringList &standInPrograms()
{
    static const QStringList programs{QStringLiteral("hardinfo2"),
                                      QStringLiteral("hardinfo"),
                                      QStringLiteral("kinfocenter"),
                                      QStringLiteral("gnome-system-monitor"),
                                      QStringLiteral("plasma-systemmonitor"),
                                      QStringLiteral("xfce4-taskmanager")};
    return programs;
}

std::optional<QString> locateViewer()
{
#ifdef Q_OS_WIN
    Lookup lookup;
    lookup.machineValue = [](const QString &key, const QString &value) -> std::optional<QString> {
        // NativeFormat makes QSettings take this path as a registry key. A missing value comes
        // back as an invalid QVariant and becomes nullopt, which lets the second rule run.
        QSettings reg(QStringLiteral("HKEY_LOCAL_MACHINE\\") + key, QSettings::NativeFormat);
        const QVariant v = reg.value(value);
        if (!v.isValid())
            return std::nullopt;
        return v.toString();
    };
    lookup.fileExists = [](const QString &path) { return QFileInfo::exists(path); };
    return locateMsinfo(lookup);
#else
    for (const QString &name : standInPrograms()) {
        // findExecutable() returns an empty string when the program is not on PATH.
        const QString path = QStandardPaths::findExecutable(name);
        if (!path.isEmpty())
            return path;
    }
    return std::nullopt;
#endif
}

} // namespace SysInfo
