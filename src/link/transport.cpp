#include "transport.h"

#include "platform/prompts.h"
#include "utils.h"

#include <utility>

namespace {
const QString kDeviceLost = QStringLiteral("The Device has stopped responding, try again");
const QString kCommsError = QStringLiteral("comms error");
constexpr char CR = '\r';
} // namespace

Transport::Transport(Clock &clock, SerialLine &port, Prompts &prompts, Utils &utils,
                     QObject *parent)
    : QObject(parent), Timer1(clock, this), m_clock(clock), m_port(port), m_prompts(prompts),
      m_utils(utils)
{
    Timer1.setInterval(500);
    connect(&Timer1, &ClockTimer::timeout, this, [this] { fFailRx = true; });
    connect(&m_port, &SerialLine::portEvent, this, &Transport::MSComm1_OnComm);
}

void Transport::showIndicator(const QString &text)
{
    m_indicatorText = text;
    m_indicatorVisible = true;
    emit indicatorChanged(m_indicatorText, true);
}

void Transport::hideIndicator()
{
    if (!m_indicatorVisible)
        return;
    m_indicatorVisible = false;
    emit indicatorChanged(m_indicatorText, false);
}

bool Transport::SendCommandEcho(const QString &text)
{
    hideIndicator();
    if (!m_port.isOpen()) {
        // The port cannot be used: the try fails at once.
        Buffer.clear();
        fFailRx = true;
        return false;
    }
    m_port.discardInput(); // nothing waiting is ever taken for the echo
    Buffer.clear();
    m_lateReply.clear();
    if (!m_port.write(text.toLatin1() + CR)) {
        fFailRx = true;
        return false;
    }
    emit commandSent(text);
    ReadReplyLine();
    if (!fFailRx && Buffer == text + QLatin1Char(CR))
        return true;
    if (!fFailRx)
        emit exchangeFault(Fault::BadEcho, m_attempt);
    fFailRx = true;
    return false;
}

void Transport::ReadReplyLine()
{
    Buffer.clear();
    Timer1.start();
    bool lineEnded = false;
    const auto somethingHappened = [this] {
        return m_port.bytesWaiting() > 0 || fFailRx || !Timer1.isActive();
    };
    for (;;) {
        // Take what has arrived, one character at a time, up to the CR;
        // anything after it stays in the port until the next flush.
        while (!lineEnded && m_port.bytesWaiting() > 0) {
            const QByteArray one = m_port.readOne();
            if (one.isEmpty())
                break;
            Buffer += QLatin1Char(one.at(0));
            lineEnded = one.at(0) == CR;
        }
        if (lineEnded || fFailRx || !Timer1.isActive())
            break;
        if (!m_clock.waitUntil(somethingHappened, Clock::Forever)) {
            fFailRx = true; // nothing can ever arrive (only on a virtual clock)
            break;
        }
    }
    Timer1.stop();
    if (!lineEnded)
        emit exchangeFault(Fault::Timeout, m_attempt);
}

QString Transport::portName() const
{
    const QString device = m_port.device(m_port.portNumber()).name;
    return device.isEmpty() ? QStringLiteral("Port %1").arg(m_port.portNumber())
                            : QStringLiteral("Port %1 (%2)").arg(m_port.portNumber()).arg(device);
}

void Transport::reportPortUnusable()
{
    m_utils.OperationRunning = false;
    fFailRx = true;
    m_utils.EditEventsEnabled = true;
    // A loss during this exchange has had its own box; it is not told twice.
    if (!std::exchange(m_lossTold, false)) {
        QString reason = m_port.errorString();
        if (reason.isEmpty())
            reason = QStringLiteral("the port is not open");
        m_prompts.message(Prompts::Message{
            QStringLiteral("%1 cannot be used: %2\nCheck the device, then choose the port again.")
                .arg(m_port.portLabel(), reason),
            Prompts::Buttons::Ok, Prompts::Icon::Warning, QStringLiteral("Instrument port"),
            QString()});
    }
    if (m_tabReset)
        m_tabReset();
}

bool Transport::retryLoop(const QString &text, bool readReply)
{
    hideIndicator();
    m_lossTold = false;
    if (!m_port.isOpen()) {
        // Nothing can go out: the port did not open, or went away. Told at
        // once, with the device and the reason, not after five tries as an
        // instrument that does not answer.
        fFailRx = true;
        emit exchangeFinished(text, QString(), false);
        reportPortUnusable();
        return false;
    }
    m_exchanging = true;
    int i = 0;
    for (;;) {
        ++i;
        m_attempt = i;
        if (fFailRx) {
            emit exchangeFault(Fault::Retry, i);
            // A failed exchange, this one's or an earlier one's: show the try
            // number and give the instrument half a second.
            showIndicator(readReply ? QStringLiteral("Retries%1").arg(i)
                                    : QStringLiteral("Retries %1").arg(i));
            WaitSeconds(0.5);
        }
        fFailRx = false;
        if (SendCommandEcho(text) && readReply)
            ReadReplyLine();
        if (!readReply)
            WaitSeconds(0.3);
        if (!fFailRx || i >= 5)
            break;
        if (readReply && i >= 2 && m_utils.DacSetupAbort)
            break;
        if (!m_port.isOpen())
            break; // lost meanwhile: no further try can reach the instrument
    }
    m_attempt = 0;
    m_exchanging = false;
    const bool ok = !fFailRx;
    // A command without a reply line: what the instrument said in the pause
    // (a refusal) is taken now, as the next command's flush would discard
    // it, so the exchange is told with it whoever asks for it later.
    m_lateReply = ok && !readReply ? waitingLine() : QString();
    emit exchangeFinished(text, ok ? (readReply ? Buffer : m_lateReply) : QString(), ok);
    if (!ok) {
        if (m_port.isOpen())
            ReportDeviceLost();
        else
            reportPortUnusable();
        return false;
    }
    return true;
}

bool Transport::ExchangeOnce(const QString &text)
{
    fFailRx = false;
    if (SendCommandEcho(text))
        ReadReplyLine();
    const bool ok = !fFailRx;
    emit exchangeFinished(text, ok ? Buffer : QString(), ok);
    return ok;
}

bool Transport::SendNRecieve(const QString &TXdata)
{
    return retryLoop(TXdata, true);
}

std::optional<QString> Transport::replyTo(const QString &TXdata)
{
    if (!SendNRecieve(TXdata))
        return std::nullopt;
    return Buffer;
}

bool Transport::SendCommandOnly(const QString &text)
{
    return retryLoop(text, false);
}

void Transport::ReportDeviceLost()
{
    m_utils.OperationRunning = false;
    fFailRx = true;
    m_utils.EditEventsEnabled = true;
    m_prompts.tell(kDeviceLost);
    if (m_tabReset)
        m_tabReset();
}

void Transport::WaitSeconds(double seconds)
{
    const bool outer = m_utils.WaitInProgress;
    m_utils.WaitInProgress = true;
    m_clock.pause(seconds);
    m_utils.WaitInProgress = outer;
}

void Transport::MSComm1_OnComm(SerialLine::Event what)
{
    switch (what) {
    case SerialLine::Event::DeviceControlBlock:
    case SerialLine::Event::PortLost: {
        // The port can no longer be used: an exchange in progress ends at once.
        fFailRx = true;
        const bool lost = what == SerialLine::Event::PortLost;
        if (lost && m_exchanging)
            m_lossTold = true; // the exchange ends without a second box
        // The fixed text, with the port and what happened in the title and
        // under it.
        QString detail = m_port.errorString();
        if (lost)
            detail = QStringLiteral("The device went away (unplugged, or the far end hung up)%1. "
                                    "Choose the port again once it is back.")
                         .arg(detail.isEmpty() ? QString() : QStringLiteral(": ") + detail);
        m_prompts.message(
            Prompts::Message{kCommsError, Prompts::Buttons::Ok, Prompts::Icon::Warning,
                             (lost ? QStringLiteral("Lost: ") : QString()) + portName(), detail});
        break;
    }
    default:
        break; // line errors and line-state changes are ignored
    }
}

bool Transport::isRefusal(const QString &reply)
{
    return reply == QLatin1String("Error\r");
}

QString Transport::waitingLine()
{
    if (!m_port.isOpen() || m_port.bytesWaiting() <= 0)
        return {};
    const QByteArray waiting = m_port.readAll();
    const qsizetype end = waiting.indexOf(CR);
    return end >= 0 ? QString::fromLatin1(waiting.left(end + 1)) : QString();
}

QString Transport::takeLateReply()
{
    QString line = std::exchange(m_lateReply, QString());
    if (line.isEmpty())
        line = waitingLine();
    emit lateReplyTaken(line);
    return line;
}
