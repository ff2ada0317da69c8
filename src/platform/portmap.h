#pragma once

#include <QString>
#include <QStringList>

class SettingsStore;

// Turns the user's port numbers 1 to 8 into system device names.
//
// Windows: port n is "COMn". Linux and others: the environment variable
// TXSETUP_PORT<n> when set, else the setting [txsetup] Ports/Port<n> when
// present, else /dev/ttyS0../dev/ttyS3 for ports 1-4 and
// /dev/ttyUSB0../dev/ttyUSB3 for ports 5-8. The environment variable comes
// first so that a test harness can point a port at a pseudo-terminal without
// touching the user's settings.
//
// A variable that is set but empty (or only blanks) is an error that names
// it: the port is not opened at all, rather than falling back to a default
// device that may be someone else's.
class PortMap
{
public:
    // What a port number is mapped to.
    struct Device
    {
        QString name;         // the system device; empty when there is none to use
        QString source;       // where the mapping came from, e.g. "TXSETUP_PORT1";
                              // empty for the default and a fixed device
        QString problem;      // why the mapping cannot be used; empty when it can
        bool missing = false; // the device is not there (only describe() looks)
    };

    explicit PortMap(SettingsStore *store = nullptr) : m_store(store) {}
    // A map that gives this one device for every port number (a device path
    // given on txsetup-cli's command line).
    static PortMap fixedDevice(const QString &device)
    {
        PortMap map;
        map.m_fixed = device;
        return map;
    }
    Device lookUp(int portNumber) const;
    // The problem of every port number 1 to 8 whose mapping cannot be used.
    QStringList problems() const;
    QString deviceFor(int portNumber) const { return lookUp(portNumber).name; }
    static QString defaultDeviceFor(int portNumber);
    // lookUp() and whether the device is there: on Linux a device path that
    // does not exist is missing; a Windows COM name is never looked for.
    Device describe(int portNumber) const;

    // What the port lists show of a port number's device: the tip of its
    // entry ("/dev/ttyS0", "/dev/ttyUSB0 (missing)", "/tmp/tx1, from
    // TXSETUP_PORT1") and the selector's status text ("1 — /dev/ttyS0",
    // "5 — missing", "2 — TXSETUP_PORT2 is set but empty").
    static QString deviceTip(const Device &device);
    static QString statusText(int portNumber, const Device &device);
    // The name of the environment variable of a port number.
    static QString variableFor(int portNumber);

private:
    SettingsStore *m_store;
    QString m_fixed;
};
