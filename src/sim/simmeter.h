#pragma once

#include "platform/clock.h"
#include "simdevice.h"
#include "siminstrument.h"

#include <QByteArray>
#include <QList>
#include <QObject>

#include <deque>
#include <functional>
#include <optional>

// A simulated digital multimeter at the far end of the meter port. It is
// polled: each "T" it hears is answered, after its measuring time, with one
// line "DC,AUTO,<reading>\r" (three comma-separated items, the reading third,
// in mA or V with four decimals). The reading comes from a source, usually
// the simulated instrument's analogue output.
//
// Tests may queue lines that go out instead of the next answers (a line of
// two items, garbage, a line in pieces), or make the meter silent. Each "T"
// heard is recorded with its time.
class SimMeter : public QObject, public SimDevice
{
    Q_OBJECT
public:
    explicit SimMeter(Clock &clock, QObject *parent = nullptr);

    // Where the readings come from.
    void setSource(std::function<double()> source) { m_source = std::move(source); }
    // Time from the request to the start of the answer (default 50 ms).
    void setMeasuringTime(Clock::Micros t) { m_measuringTime = t; }
    // Hears nothing and sends nothing.
    void setSilent(bool on) { m_silent = on; }
    // The next answers are these texts, sent exactly as given (no CR added),
    // one per request, before the meter answers with readings again.
    void queueAnswer(const QByteArray &text) { m_queued.push_back(text); }
    // The answer line for a reading.
    static QByteArray lineFor(double reading);

    // Times of the requests heard.
    const QList<Clock::Micros> &requests() const { return m_requests; }
    void clearRequests() { m_requests.clear(); }

    // SimDevice
    void receiveByte(char byte) override;

signals:
    void requested();

private:
    Clock &m_clock;
    std::function<double()> m_source;
    Clock::Micros m_measuringTime = Clock::ms(50);
    bool m_silent = false;
    std::deque<QByteArray> m_queued;
    QList<Clock::Micros> m_requests;
};

// The output stage named by a text, for the command lines of txsim and of
// txsetup --simulate: "mA" (the 4-20 mA loop), "3:LO:HI" (a 3-wire voltage
// output from LO to HI volts) or "4:LO:HI" (4-wire); an optional ":POT" at
// the end sets the range pot's factor (1 = set right, above 0 and at most
// 10). Empty for any other text, ends that are not finite numbers included.
struct SimOutputSetup
{
    SimInstrument::OutputStage stage;
    double potFactor = 1.0;
};
std::optional<SimOutputSetup> simOutputFromText(const QString &text);
