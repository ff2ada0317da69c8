#pragma once

#include "platform/clock.h"
#include "sim/simdevice.h"

#include <QByteArray>
#include <QList>

#include <functional>

// A device on a simulated line whose answer to each line is written by the
// test: the bytes to send (the echo included, so a test can garble it) and
// how long after the line's CR they start.
class ScriptedDevice : public SimDevice
{
public:
    struct Answer
    {
        Answer(QByteArray b = {}, Clock::Micros d = 0) : bytes(std::move(b)), delay(d) {}
        QByteArray bytes;
        Clock::Micros delay;
    };
    std::function<Answer(const QByteArray &line)> answer;
    QList<QByteArray> lines; // every line heard, without its CR

    void receiveByte(char byte) override
    {
        m_pending.append(byte);
        if (byte != '\r')
            return;
        const QByteArray line = m_pending.chopped(1);
        m_pending.clear();
        lines << line;
        if (answer && this->line()) {
            const Answer a = answer(line);
            this->line()->deviceSend(a.bytes, a.delay);
        }
    }

private:
    QByteArray m_pending;
};

// The echo of a line followed by a reply.
inline QByteArray echoThen(const QByteArray &line, const QByteArray &reply)
{
    return line + '\r' + reply;
}
