#pragma once

#include "platform/clock.h"
#include "platform/serialline.h"
#include "simdevice.h"
#include "simpacer.h"

#include <QSet>

// A serial line with a simulated device at the far end, timed on a Clock at
// the line's baud rate (ten bit times a character: 2400 baud is about 4.2 ms
// a character). On a VirtualClock it serves the tests; on the real clock it
// is the program's simulation mode.
//
// Which port numbers can be opened, and on which one the device is plugged,
// are set by the test; the device hears nothing on another port.
class SimSerialLine final : public SerialLine, public SimDevicePort
{
    Q_OBJECT
public:
    explicit SimSerialLine(Clock &clock, QObject *parent = nullptr);

    void setDevicePort(int number) { m_devicePort = number; } // 0: every port
    void setAvailablePorts(const QSet<int> &numbers) { m_available = numbers; }

    void setPortNumber(int number) override { m_number = number; }
    int portNumber() const override { return m_number; }
    void setLineSettings(const QString &settings) override;
    QString lineSettings() const { return m_settings; }
    bool open() override;
    void close() override;
    bool isOpen() const override { return m_open; }
    QString errorString() const override { return m_error; }
    PortMap::Device device(int number) const override
    {
        PortMap::Device d{QStringLiteral("simulated"), QString(), QString()};
        d.missing = !m_available.contains(number);
        return d;
    }
    int bytesWaiting() const override { return static_cast<int>(m_input.size()); }
    void setRts(bool on) override { m_rts = on; }
    bool rts() const { return m_rts; }

    // Device side (SimDevicePort).
    void deviceSend(const QByteArray &data, Clock::Micros delay = 0) override;
    void raiseEvent(Event what) override;
    Clock &clock() const override { return m_pacer.clock(); }
    Clock::Micros charTime() const override { return m_pacer.charTime(); }
    // Device side: the device goes away (as an unplugged adapter).
    void hangUp();

    bool deviceConnected() const;

protected:
    QByteArray readData(int maxBytes) override;
    bool writeData(const QByteArray &data) override;
    void discardData() override { m_input.clear(); }

private:
    SimPacer m_pacer;
    int m_devicePort = 0;
    QSet<int> m_available{1, 2, 3, 4, 5, 6, 7, 8};
    int m_number = 1;
    QString m_settings = QStringLiteral("9600,N,8,1");
    bool m_open = false;
    bool m_rts = false;
    QString m_error;
    QByteArray m_input;
};
