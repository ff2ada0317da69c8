#pragma once

#include "portmap.h"

#include <QByteArray>
#include <QMetaMethod>
#include <QObject>
#include <QString>

// The serial line seam: one serial port addressed by the user's port number
// 1 to 8, in the manner of a classic comm control. The program uses
// QtSerialLine; the tests and the simulation mode use a simulated line with a
// device on the far end.
//
// What crosses a line can be watched: read(), write() and discardInput() are
// plain wrappers around the implementation's readData(), writeData() and
// discardData(), and emit traffic() with the bytes that went each way. The
// signal is emitted only while something is connected to it, so a line
// nobody watches pays one connection check per call and copies nothing.
// Watchers (the line monitor, txsetup-cli's monitor) never change what goes
// on the wire.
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

    // Which way bytes crossed the line, seen from the program.
    enum class Traffic {
        Written,   // queued for sending by write()
        Read,      // taken from the input by read()
        Discarded, // thrown away unread by discardInput()
    };
    Q_ENUM(Traffic)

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
    // The device behind a port number as the user is shown it (the port
    // lists, the message about a port that cannot be used); an empty name
    // when the line cannot say.
    virtual PortMap::Device device(int number) const
    {
        Q_UNUSED(number);
        return {};
    }
    // "Port 1 (/dev/ttyS0)", for a message about this port and its
    // errorString(); just "Port 1" when the error names the device already.
    QString portLabel() const
    {
        const QString name = device(portNumber()).name;
        if (name.isEmpty() || errorString().contains(name))
            return QStringLiteral("Port %1").arg(portNumber());
        return QStringLiteral("Port %1 (%2)").arg(portNumber()).arg(name);
    }

    // Characters received and not yet read.
    virtual int bytesWaiting() const = 0;
    // Reads at most maxBytes characters (all waiting when maxBytes < 0).
    QByteArray read(int maxBytes)
    {
        QByteArray data = readData(maxBytes);
        if (!data.isEmpty() && watched())
            emit traffic(Traffic::Read, data);
        return data;
    }
    QByteArray readOne() { return read(1); }
    QByteArray readAll() { return read(-1); }
    // Queues text for sending; false when the port is not open.
    bool write(const QByteArray &data)
    {
        const bool ok = writeData(data);
        if (ok && watched())
            emit traffic(Traffic::Written, data);
        return ok;
    }
    // Throws away everything received and not yet read.
    void discardInput()
    {
        if (watched()) {
            const QByteArray data = readData(-1);
            if (!data.isEmpty())
                emit traffic(Traffic::Discarded, data);
        }
        discardData();
    }
    virtual void setRts(bool on) = 0;

signals:
    // New characters arrived (for callers that want a notification per burst).
    void received();
    // An error or line event; see Event.
    void portEvent(SerialLine::Event what);
    // Bytes that crossed the line (see the class comment).
    void traffic(SerialLine::Traffic way, const QByteArray &data);

protected:
    // The implementation's side of read(), write() and discardInput().
    virtual QByteArray readData(int maxBytes) = 0;
    virtual bool writeData(const QByteArray &data) = 0;
    virtual void discardData() = 0;

private:
    bool watched() const
    {
        static const QMetaMethod signal = QMetaMethod::fromSignal(&SerialLine::traffic);
        return isSignalConnected(signal);
    }
};
