#include "portmap.h"

#include "settingsstore.h"

#include <QtGlobal>

QString PortMap::defaultDeviceFor(int portNumber)
{
#ifdef Q_OS_WIN
    return QStringLiteral("COM%1").arg(portNumber);
#else
    if (portNumber <= 4)
        return QStringLiteral("/dev/ttyS%1").arg(portNumber - 1);
    return QStringLiteral("/dev/ttyUSB%1").arg(portNumber - 5);
#endif
}

QString PortMap::deviceFor(int portNumber) const
{
    if (!m_fixed.isEmpty())
        return m_fixed;
#ifdef Q_OS_WIN
    return defaultDeviceFor(portNumber);
#else
    const QByteArray fromEnv = qgetenv(QStringLiteral("TXSETUP_PORT%1").arg(portNumber).toLatin1());
    if (!fromEnv.isEmpty())
        return QString::fromLocal8Bit(fromEnv);
    if (m_store) {
        const QString stored =
            m_store->get(SettingsStore::ProgramApplication, QStringLiteral("Ports"),
                         QStringLiteral("Port%1").arg(portNumber));
        if (!stored.isEmpty())
            return stored;
    }
    return defaultDeviceFor(portNumber);
#endif
}
