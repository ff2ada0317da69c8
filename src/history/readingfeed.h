#pragma once

#include "monitor/linerecorder.h"
#include "monitor/monitorlog.h"

#include <QObject>

class ChangeLog;
class Clock;
class SerialLine;

// Hands the lines the multimeter and the pressure reference send to the
// change log as readings of the calibration record being made: one reading
// per complete line read, its CR and LF taken off. The lines are told apart
// by the line monitor's own recorder at the serial-line seam, so a reading
// is exactly a line the program read; what the program writes to the
// device, what it throws away unread and a line cut short are no readings.
//
// The targets and tolerances stay empty: the seam does not know which
// target a line was read against.
class ReadingFeed : public QObject
{
    Q_OBJECT
public:
    ReadingFeed(Clock &clock, ChangeLog &log, QObject *parent = nullptr);
    ~ReadingFeed() override;

    // Lines read on this port from now on are readings of this source
    // (Meter: "meter", Reference: "reference"; an instrument port is
    // ignored). The line must outlive the feed or be destroyed first.
    void watch(SerialLine &line, LineRecorder::Source source);

private:
    void onEntry(const MonitorEntry &entry);

    ChangeLog &m_log;
    MonitorLog m_lines; // only the newest few are needed
    LineRecorder m_recorder;
};
