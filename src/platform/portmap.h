#pragma once

#include <QString>

class SettingsStore;

// Turns the user's port numbers 1 to 8 into system device names.
//
// Windows: port n is "COMn". Linux and others: the environment variable
// TXSETUP_PORT<n> when set, else the setting [txsetup] Ports/Port<n> when
// present, else /dev/ttyS0../dev/ttyS3 for ports 1-4 and
// /dev/ttyUSB0../dev/ttyUSB3 for ports 5-8. The environment variable comes
// first so that a test harness can point a port at a pseudo-terminal without
// touching the user's settings.
class PortMap
{
public:
    explicit PortMap(SettingsStore *store = nullptr) : m_store(store) {}
    // A map that gives this one device for every port number (a device path
    // given on txsetup-cli's command line).
    static PortMap fixedDevice(const QString &device)
    {
        PortMap map;
        map.m_fixed = device;
        return map;
    }
    QString deviceFor(int portNumber) const;
    static QString defaultDeviceFor(int portNumber);

private:
    SettingsStore *m_store;
    QString m_fixed;
};
