#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

// The serial line seam: one serial port addressed by the user's port number
// 1 to 8, in the manner of a classic comm control. The program uses
// QtSerialLine; the tests and the simulation mode use a simulated line with a
// device on the far end.
class SerialLine : public QObject
{
    Q_OBJECT
public:
    // Error and line-state events a port can report.
    enum class Event {
        Break,
        FramingError,
        Overrun,
        RxOverflow,
        ParityError,
        TxFull,
        DeviceControlBlock, // the port's device can no longer be used
        PortLost,           // the device went away (adapter unplugged, far end hung up)
        LineStateChange,    // CD, CTS, DSR, ring
        Other,
    };
    Q_ENUM(Event)

    using QObject::QObject;

    virtual void setPortNumber(int number) = 0;
    virtual int portNumber() const = 0;
    // Line settings as text: "2400,N,8,1", "9600,N,8,1".
    virtual void setLineSettings(const QString &settings) = 0;

    // Opens the port; false (with errorString()) when it is busy, missing or
    // the settings are refused. Opening an open port fails.
    virtual bool open() = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    virtual QString errorString() const = 0;

    // Characters received and not yet read.
    virtual int bytesWaiting() const = 0;
    // Reads at most maxBytes characters (all waiting when maxBytes < 0).
    virtual QByteArray read(int maxBytes) = 0;
    QByteArray readOne() { return read(1); }
    QByteArray readAll() { return read(-1); }
    // Queues text for sending; false when the port is not open.
    virtual bool write(const QByteArray &data) = 0;
    virtual void discardInput() = 0;
    virtual void setRts(bool on) = 0;

signals:
    // New characters arrived (for callers that want a notification per burst).
    void received();
    // An error or line event; see Event.
    void portEvent(SerialLine::Event what);
};
