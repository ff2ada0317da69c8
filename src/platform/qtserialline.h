#pragma once

#include "lowlatency.h"
#include "portmap.h"
#include "serialline.h"

#include <QSerialPort>

#include <memory>

// A real serial port through QSerialPort.
//
// A hang-up (adapter unplugged, far end of a pseudo-terminal closed) makes
// Qt report a read or resource error again and again; the port is closed on
// the first one and reported once as Event::PortLost, so a lost port costs no
// CPU. Choosing the port again opens it afresh.
//
// On opening, a USB serial adapter is asked for low latency (see
// lowlatency.h); the outcome goes to lowLatencyChecked(), never to the user.
class QtSerialLine final : public SerialLine
{
    Q_OBJECT
public:
    explicit QtSerialLine(PortMap map, QObject *parent = nullptr);

    void setPortNumber(int number) override { m_number = number; }
    int portNumber() const override { return m_number; }
    void setLineSettings(const QString &settings) override { m_settings = settings; }
    bool open() override;
    void close() override;
    bool isOpen() const override { return m_port.isOpen() && !m_lost; }
    QString errorString() const override { return m_error; }
    PortMap::Device device(int number) const override { return m_map.describe(number); }
    int bytesWaiting() const override;
    void setRts(bool on) override;

    // Parses "2400,N,8,1"; false when the text is not a line setting.
    static bool applySettings(QSerialPort &port, const QString &settings);

    // The system calls of the low-latency request (the tests put a fake here).
    void setLowLatencySystem(std::unique_ptr<LowLatencySystem> system)
    {
        m_lowLatencySystem = std::move(system);
    }
    // What the last open() asked of the port and what came of it.
    const LowLatencyOutcome &lowLatency() const { return m_lowLatency; }

signals:
    void lowLatencyChecked(const LowLatencyOutcome &outcome);

protected:
    QByteArray readData(int maxBytes) override;
    bool writeData(const QByteArray &data) override;
    void discardData() override;

private:
    void onError(QSerialPort::SerialPortError error);

    PortMap m_map;
    QSerialPort m_port;
    int m_number = 1;
    QString m_settings = QStringLiteral("9600,N,8,1");
    QString m_error;
    bool m_lost = false; // lost and waiting for the queued close
    std::unique_ptr<LowLatencySystem> m_lowLatencySystem = LowLatencySystem::createNative();
    LowLatencyOutcome m_lowLatency;
};
