#pragma once

#include "platform/serialline.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class Clock;
class ClockTimer;
class Prompts;
struct Utils;

// The conversation with the multimeter on the meter port (MSComm2): one
// request character "T", one reply line of comma-separated items ended by
// CR, of which the third is the reading.
//
// ReadMeter sends the request and yields until the line is complete or the
// caller gives up; the watchdog Timer5 tells the user every 5 s that the
// meter is silent (one box at a time) and asks again after each OK. A line
// whose third item is no number is not a reading: it is dropped and the wait
// goes on as for a silent meter. A meter port that goes away (adapter
// unplugged) has been closed by the serial line; the user is told once and
// the wait goes on until the caller gives up.
class MeterLink : public QObject
{
    Q_OBJECT
public:
    MeterLink(Clock &clock, SerialLine &port, ClockTimer &timer5, Prompts &prompts,
              const Utils &utils, QObject *parent = nullptr);

    // One reading. giveUp is tested while the reading is awaited; when it
    // turns true the wait ends and the result is empty.
    std::optional<double> ReadMeter(const std::function<bool()> &giveUp);

    // What the meter sent since the current request.
    QString MeterBuffer;
    bool MeterWaiting = false;

    // The longest line kept; a longer stream without CR is dropped.
    static constexpr qsizetype MaxLine = 256;

signals:
    // The watchdog found the meter silent for another 5 s (the user is told
    // and the request sent again); for a caller with nobody to wait for.
    void stillSilent();
    // The meter port went away (the user has been told).
    void portLost();

private:
    void MSComm2_OnComm();
    void MSComm2_PortEvent(SerialLine::Event what);
    void Timer5_Timer();
    void request();

    Clock &m_clock;
    SerialLine &m_port;
    ClockTimer &m_timer5;
    Prompts &m_prompts;
    const Utils &m_utils;
    bool m_reminderOpen = false;
};
