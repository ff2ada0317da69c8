/*
 * Drives one QSerialPort and passes its incoming data and failures on as signals of the base
 * class. Opening checks the port number, looks up the device, opens it, applies the line settings
 * and only then asks for low latency; a step that fails leaves its reason in m_error. After a
 * device failure m_lost makes the line count as closed at once, while the real port stays open
 * until a queued call closes it. Reading, writing and the RTS line therefore test isOpen(), not
 * the port itself.
 */
#include "qtserialline.h"

#include <QMetaObject>

QtSerialLine::QtSerialLine(PortMap map, QObject *parent) : SerialLine(parent), m_map(map)
{
    connect(&m_port, &QSerialPort::readyRead, this, &SerialLine::received);
    connect(&m_port, &QSerialPort::errorOccurred, this, &QtSerialLine::onError);
}

// All four fields are parsed before the port is touched, so a malformed text changes nothing on
// it. Blanks and lower case are accepted: "9600, e,7,2" sets 9600 baud, even parity, 7 data bits
// and two stop bits. The setters run in order and stop at the first one that is refused.
bool QtSerialLine::applySettings(QSerialPort &port, const QString &settings)
{
    const QStringList parts = settings.split(QLatin1Char(','));
    if (parts.size() != 4)
        return false;
    bool ok = false;
    const int baud = parts[0].trimmed().toInt(&ok);
    if (!ok || baud <= 0)
        return false;
    QSerialPort::Parity parity;
    const QString p = parts[1].trimmed().toUpper();
    if (p == QLatin1String("N"))
        parity = QSerialPort::NoParity;
    else if (p == QLatin1String("E"))
        parity = QSerialPort::EvenParity;
    else if (p == QLatin1String("O"))
        parity = QSerialPort::OddParity;
    else if (p == QLatin1String("M"))
        parity = QSerialPort::MarkParity;
    else if (p == QLatin1String("S"))
        parity = QSerialPort::SpaceParity;
    else
        return false;
    const int bits = parts[2].trimmed().toInt(&ok);
    if (!ok || bits < 5 || bits > 8)
        return false;
    const QString s = parts[3].trimmed();
    QSerialPort::StopBits stop;
    if (s == QLatin1String("1"))
        stop = QSerialPort::OneStop;
    else if (s == QLatin1String("1.5"))
        stop = QSerialPort::OneAndHalfStop;
    else if (s == QLatin1String("2"))
        stop = QSerialPort::TwoStop;
    else
        return false;
    // The cast holds because the DataBits enumerators have the values 5 to 8, the range checked
    // above.
    return port.setBaudRate(baud) && port.setParity(parity) &&
           port.setDataBits(static_cast<QSerialPort::DataBits>(bits)) && port.setStopBits(stop) &&
           port.setFlowControl(QSerialPort::NoFlowControl);
}

bool QtSerialLine::open()
{
    if (isOpen()) {
        m_error = QStringLiteral("port already open");
        return false;
    }
    if (m_number < 1 || m_number > 8) {
        m_error = QStringLiteral("no such port");
        return false;
    }
    if (m_port.isOpen()) // lost, the queued close has not run yet
        m_port.close();
    // Clearing the flag also disarms a close still queued from a loss, which would otherwise shut
    // the port opened below. That call then returns early without unblocking the signals, so they
    // are unblocked here.
    m_lost = false;
    m_port.blockSignals(false);
    const PortMap::Device mapped = m_map.lookUp(m_number);
    if (!mapped.problem.isEmpty()) {
        m_error = mapped.problem;
        return false;
    }
    const QString device = mapped.name;
    m_port.setPortName(device);
    if (!m_port.open(QIODevice::ReadWrite)) {
        m_error = m_port.errorString();
        // The mapping is named, so a wrong one can be found.
        if (!mapped.source.isEmpty())
            m_error += QStringLiteral(" (%1, from %2)").arg(device, mapped.source);
        return false;
    }
    if (!applySettings(m_port, m_settings)) {
        m_error = QStringLiteral("line settings refused: %1").arg(m_settings);
        m_port.close();
        return false;
    }
    // Drops whatever was buffered before the settings took effect, so the first read does not
    // return old bytes.
    m_port.clear(QSerialPort::AllDirections);
    m_error.clear();
#ifdef Q_OS_UNIX
    m_lowLatency = requestLowLatency(*m_lowLatencySystem, m_port.handle(), device);
#else
    m_lowLatency = LowLatencyOutcome{device};
#endif
    emit lowLatencyChecked(m_lowLatency);
    return true;
}

void QtSerialLine::close()
{
    // As in open(), a queued close finds the flag cleared and does nothing, so the signals are
    // unblocked here.
    m_lost = false;
    m_port.blockSignals(false);
    if (m_port.isOpen())
        m_port.close();
}

int QtSerialLine::bytesWaiting() const
{
    return isOpen() ? static_cast<int>(m_port.bytesAvailable()) : 0;
}

// A negative count reads everything that is waiting; otherwise maxBytes is the upper limit and
// fewer bytes may come back.
QByteArray QtSerialLine::readData(int maxBytes)
{
    if (!isOpen())
        return {};
    return maxBytes < 0 ? m_port.readAll() : m_port.read(maxBytes);
}

bool QtSerialLine::writeData(const QByteArray &data)
{
    if (!isOpen())
        return false;
    // True means that QSerialPort took all the bytes, not that they have left the wire.
    if (m_port.write(data) != data.size())
        return false;
    // Out to the device now, not at the event loop's next pass: whatever
    // that pass runs first (a queued repaint) must not hold the command back.
    m_port.flush();
    return true;
}

void QtSerialLine::discardData()
{
    if (!isOpen())
        return;
    m_port.readAll();
    m_port.clear(QSerialPort::Input);
}

void QtSerialLine::setRts(bool on)
{
    if (isOpen())
        m_port.setRequestToSend(on);
}

void QtSerialLine::onError(QSerialPort::SerialPortError error)
{
    switch (error) {
    case QSerialPort::NoError:
    case QSerialPort::TimeoutError:
    case QSerialPort::NotOpenError:
    case QSerialPort::DeviceNotFoundError: // reported by open(), which says so itself
    case QSerialPort::PermissionError:
    case QSerialPort::OpenError:
    case QSerialPort::UnsupportedOperationError:
        return;
    case QSerialPort::ResourceError:
    case QSerialPort::ReadError:
    case QSerialPort::WriteError:
    case QSerialPort::UnknownError:
        break;
    }
    // Further errors after a loss end here, since m_lost already makes isOpen() false.
    if (!isOpen())
        return;
    m_error = m_port.errorString();
    // Set before the signal below, so a receiver already sees the line as closed and may call
    // open() from its handler.
    m_lost = true;
    // Close from the event loop, not from inside QSerialPort's own notifier;
    // its signals stay blocked until then so the error is reported once.
    m_port.blockSignals(true);
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (!m_lost)
                return; // reopened or closed meanwhile
            m_port.close();
            m_port.clearError();
            m_port.blockSignals(false);
            m_lost = false;
        },
        Qt::QueuedConnection);
    emit portEvent(Event::PortLost);
}
