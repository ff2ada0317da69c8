// The stored settings the program reads at load, on any texts: the port
// choices ("Com1Port", "Com2Port"), the preview flag, the calibration token
// and the Linux device names of ports 1 to 8.
//
// Checks: a port choice selects an entry only when it is that entry's text
// exactly; the preview flag is taken only from a whole number; the token is
// never empty (an empty setting is the default) and calibration mode is on
// exactly when the command line holds it; each port's device is its setting
// as it stands when there is one, the default otherwise, never empty.
//
// Input: lines (LF) in the order Com1Port, Com2Port, Settings Preview,
// CalibrationToken, the launch arguments, Port1 .. Port8.
#include "platform/memorysettingsstore.h"
#include "platform/portmap.h"
#include "shell/startup.h"
#include "shell/storedsettings.h"

#include "fuzzsupport.h"

#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QStringList f = QString::fromUtf8(inputView(data, size)).split(QLatin1Char('\n'));
    const auto field = [&f](int i) { return f.value(i); };

    // Port choices.
    for (int i = 0; i < 2; ++i) {
        const QString stored = field(i);
        const int index = StoredSettings::portEntryIndex(stored);
        check(index >= -1 && index < StoredSettings::PortCount);
        if (index >= 0) {
            check(stored == QString::number(index + 1));
            check(StoredSettings::portNumberOf(stored) == index + 1);
        }
        const int n = StoredSettings::portNumberOf(stored);
        check(n >= 0 && n <= StoredSettings::PortCount);
        if (n > 0)
            check(stored.trimmed().toInt() == n);
    }

    // The preview flag.
    bool isNumber = false;
    const int v = field(2).trimmed().toInt(&isNumber);
    const std::optional<bool> preview = StoredSettings::previewChecked(field(2));
    check(preview.has_value() == isNumber);
    check(!preview || *preview == (v != 0));

    // The calibration token.
    MemorySettingsStore store;
    if (f.size() > 3)
        store.save(SettingsStore::ProgramApplication, SettingsStore::ConfigSection,
                   Startup::TokenKey, field(3));
    const QString token = Startup::calibrationToken(store);
    check(!token.isEmpty());
    check(field(3).isEmpty() ? token == Startup::DefaultToken : token == field(3));
    const QString arguments = field(4);
    check(Startup::isCalibrationMode(arguments, token) == arguments.contains(token));
    check(!Startup::isCalibrationMode(arguments, QString()));

    // The device names of the ports (no environment override here).
    for (int n = 1; n <= StoredSettings::PortCount; ++n)
        qunsetenv(qPrintable(QStringLiteral("TXSETUP_PORT%1").arg(n)));
    for (int n = 1; n <= StoredSettings::PortCount; ++n) {
        const QString stored = field(4 + n);
        if (f.size() > 4 + n)
            store.save(QStringLiteral("txsetup"), QStringLiteral("Ports"),
                       QStringLiteral("Port%1").arg(n), stored);
    }
    const PortMap map(&store);
    for (int n = 1; n <= StoredSettings::PortCount; ++n) {
        const QString device = map.deviceFor(n);
        check(!device.isEmpty());
#ifndef Q_OS_WIN
        const QString stored = field(4 + n);
        check(device == (stored.isEmpty() ? PortMap::defaultDeviceFor(n) : stored));
#endif
    }
    return 0;
}
