/*
 * Looks up the bench and the site in the program's settings, trimmed of surrounding blanks, and
 * falls back to the machine's host name for the bench.
 */
#include "historyorigin.h"

#include "platform/settingsstore.h"

#include <QSysInfo>

HistoryOrigin historyOrigin(const SettingsStore *settings)
{
    HistoryOrigin origin;
    if (settings) {
        origin.bench = settings
                           ->get(SettingsStore::ProgramApplication, SettingsStore::ConfigSection,
                                 QStringLiteral("Bench"))
                           .trimmed();
        origin.site = settings
                          ->get(SettingsStore::ProgramApplication, SettingsStore::ConfigSection,
                                QStringLiteral("Site"))
                          .trimmed();
    }
    // Covers null settings too, and a value of blanks only, which trimming leaves empty.
    if (origin.bench.isEmpty())
        origin.bench = QSysInfo::machineHostName();
    return origin;
}
