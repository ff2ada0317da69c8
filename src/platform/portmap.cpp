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

QString PortMap::variableFor(int portNumber)
{
    return QStringLiteral("TXSETUP_PORT%1").arg(portNumber);
}

PortMap::Device PortMap::lookUp(int portNumber) const
{
    if (!m_fixed.isEmpty())
        return Device{m_fixed, QString(), QString()};
#ifdef Q_OS_WIN
    return Device{defaultDeviceFor(portNumber), QString(), QString()};
#else
    const QString variable = variableFor(portNumber);
    if (qEnvironmentVariableIsSet(variable.toLatin1().constData())) {
        const QString value = qEnvironmentVariable(variable.toLatin1().constData());
        if (value.trimmed().isEmpty())
            return Device{QString(), variable,
                          QStringLiteral("%1 is set but empty: set it to the device of port %2 "
                                         "(for example /dev/ttyUSB0), or unset it")
                              .arg(variable)
                              .arg(portNumber)};
        return Device{value, variable, QString()};
    }
    if (m_store) {
        const QString key = QStringLiteral("Port%1").arg(portNumber);
        const QString stored =
            m_store->get(SettingsStore::ProgramApplication, QStringLiteral("Ports"), key);
        if (!stored.isEmpty())
            return Device{stored, QStringLiteral("the setting Ports/%1").arg(key), QString()};
    }
    return Device{defaultDeviceFor(portNumber), QString(), QString()};
#endif
}

QStringList PortMap::problems() const
{
    QStringList out;
    for (int n = 1; n <= 8; ++n)
        if (const QString problem = lookUp(n).problem; !problem.isEmpty())
            out << problem;
    return out;
}
