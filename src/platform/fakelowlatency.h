#pragma once

#include "lowlatency.h"

#include <QMap>
#include <QStringList>

// The tests' LowLatencySystem: devices described by hand, every call that
// reaches a device recorded in calls() ("TIOCGSERIAL", "TIOCSSERIAL",
// "read latency_timer", "write latency_timer 1").
class FakeLowLatency final : public LowLatencySystem
{
public:
    struct Device
    {
        QString bus;                // empty: no device in sysfs
        int flags = 0;              // ASYNC_* flags of the port
        bool ioctlRefused = false;  // TIOCGSERIAL and TIOCSSERIAL fail
        bool setRefused = false;    // TIOCSSERIAL fails (no permission)
        int timerMs = -1;           // latency_timer; -1: none
        bool timerWritable = false; // access(W_OK)
        bool writeRefused = false;  // writing fails even so
    };

    // A link from path to device (as /dev/serial/by-id/... or a symlink).
    void addLink(const QString &path, const QString &device) { m_links.insert(path, device); }
    // The tty's device, named as in /dev ("/dev/ttyUSB0").
    void addDevice(const QString &device, const Device &d) { m_devices.insert(ttyOf(device), d); }

    const QStringList &calls() const { return m_calls; }
    Device device(const QString &device) const { return m_devices.value(ttyOf(device)); }

    QString canonicalPath(const QString &path) const override { return m_links.value(path, path); }
    QString ttyBus(const QString &tty) const override { return m_devices.value(tty).bus; }
    bool getSerialFlags(int, int *flags) override
    {
        m_calls << QStringLiteral("TIOCGSERIAL");
        if (current().ioctlRefused)
            return false;
        *flags = current().flags;
        return true;
    }
    bool setSerialFlags(int, int flags) override
    {
        m_calls << QStringLiteral("TIOCSSERIAL");
        if (current().ioctlRefused || current().setRefused)
            return false;
        m_devices[m_current].flags = flags;
        return true;
    }
    int readLatencyTimer(const QString &tty) const override
    {
        m_calls << QStringLiteral("read latency_timer");
        return m_devices.value(tty).timerMs;
    }
    bool latencyTimerWritable(const QString &tty) const override
    {
        return m_devices.value(tty).timerWritable;
    }
    bool writeLatencyTimer(const QString &tty, int ms) override
    {
        m_calls << QStringLiteral("write latency_timer %1").arg(ms);
        Device &d = m_devices[tty];
        if (!d.timerWritable || d.writeRefused)
            return false;
        d.timerMs = ms;
        return true;
    }

    // The device whose port is open: the ioctls name no device, only an fd.
    void setOpenDevice(const QString &device) { m_current = ttyOf(device); }

private:
    static QString ttyOf(const QString &device) { return device.section(QLatin1Char('/'), -1); }
    Device current() const { return m_devices.value(m_current); }

    QMap<QString, QString> m_links;
    QMap<QString, Device> m_devices;
    QString m_current;
    mutable QStringList m_calls;
};
