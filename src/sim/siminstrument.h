#pragma once

#include "platform/clock.h"
#include "simdevice.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <array>

// A simulated 740 Series instrument: echoes each command line and answers it
// as the instrument does. Records every line it receives, with the time, so
// tests can assert the exact command sequence on the wire.
class SimInstrument : public QObject, public SimDevice
{
    Q_OBJECT
public:
    struct Received
    {
        QString line; // without its CR
        Clock::Micros at;
    };

    explicit SimInstrument(Clock &clock, QObject *parent = nullptr);

    void receiveByte(char byte) override;

    void setFirmwareIssue(const QString &issue) { m_issue = issue; }
    QString firmwareIssue() const { return m_issue; }
    int param(int n) const { return m_params.at(static_cast<size_t>(n)); }
    void setParam(int n, int value) { m_params.at(static_cast<size_t>(n)) = value; }

    const QList<Received> &received() const { return m_received; }
    QStringList receivedLines() const;
    void clearReceived() { m_received.clear(); }

private:
    void handleLine(const QString &line);

    Clock &m_clock;
    QString m_issue = QStringLiteral("E740A03");
    std::array<int, 64> m_params{};
    QByteArray m_incoming;
    QList<Received> m_received;
};
