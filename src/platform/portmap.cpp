/*
 * Finds the device for a port number and words it for display. lookUp() picks the mapping from the
 * first source that has one, describe() adds whether the device exists, and deviceTip() and
 * statusText() turn the result into text. Nothing is cached, so a changed variable or setting
 * counts at the next call.
 */
#include "portmap.h"

#include "settingsstore.h"

#include <QFileInfo>
#include <QtGlobal>

// Outside Windows port 3 gives /dev/ttyS2 and port 6 gives /dev/ttyUSB1. The number is not checked
// here.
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
    // A fixed device comes before every other source, the environment included.
    if (!m_fixed.isEmpty())
        return Device{m_fixed, QString(), QString()};
#ifdef Q_OS_WIN
    return Device{defaultDeviceFor(portNumber), QString(), QString()};
#else
    const QString variable = variableFor(portNumber);
    if (qEnvironmentVariableIsSet(variable.toLatin1().constData())) {
        const QString value = qEnvironmentVariable(variable.toLatin1().constData());
        // Trimmed for the test only; a usable value is returned as it was set.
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
        // Unlike an empty variable, an empty setting counts as absent and leads to the default.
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

PortMap::Device PortMap::describe(int portNumber) const
{
    Device device = lookUp(portNumber);
#ifndef Q_OS_WIN
    // A device path that is not there (an adapter not plugged in, a
    // pseudo-terminal gone); a bare name is a device in /dev.
    if (device.problem.isEmpty() && !device.name.isEmpty()) {
        // "ttyUSB0" is looked for as /dev/ttyUSB0, but name itself stays as given.
        const QString path = device.name.contains(QLatin1Char('/'))
                                 ? device.name
                                 : QStringLiteral("/dev/") + device.name;
        device.missing = !QFileInfo::exists(path);
    }
#endif
    return device;
}

QString PortMap::deviceTip(const Device &device)
{
    // A problem replaces the whole tip, since there is no device to name.
    if (!device.problem.isEmpty())
        return device.problem;
    QString tip = device.name;
    if (device.missing)
        tip += QStringLiteral(" (missing)");
    if (!device.source.isEmpty())
        tip += QStringLiteral(", from ") + device.source;
    return tip;
}

QString PortMap::statusText(int portNumber, const Device &device)
{
    // The problem comes first, then the absence, then the name: port 5 with its adapter unplugged
    // reads "5 — missing".
    const QString what = !device.problem.isEmpty() ? device.problem
                         : device.missing          ? QStringLiteral("missing")
                                                   : device.name;
    return QStringLiteral("%1 \u2014 %2").arg(portNumber).arg(what);
}
