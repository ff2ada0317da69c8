/*
 * Parses stored texts and reports unusable ones as -1, 0 or nullopt.
 */
#include "storedsettings.h"

namespace StoredSettings {

int portEntryIndex(const QString &stored)
{
    // The comparison is exact: "03" or " 3" gives -1, while portNumberOf() reads both as 3.
    for (int i = 0; i < PortCount; ++i)
        if (stored == QString::number(i + 1))
            return i;
    return -1;
}

int portNumberOf(const QString &entry)
{
    bool ok = false;
    const int n = entry.trimmed().toInt(&ok);
    return ok && n >= 1 && n <= PortCount ? n : 0;
}

std::optional<bool> previewChecked(const QString &stored)
{
    bool ok = false;
    const int v = stored.trimmed().toInt(&ok);
    if (!ok)
        return std::nullopt;
    return v != 0;
}

} // namespace StoredSettings
