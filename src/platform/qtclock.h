#pragma once

#include "clock.h"

#include <QElapsedTimer>

// The program's clock: QElapsedTimer for time, QTimer for callbacks, and
// waits that block in the Qt event loop until an event or the deadline comes.
class QtClock final : public Clock
{
public:
    QtClock();

    Micros now() const override;
    void callAt(Micros dueAt, QObject *context, std::function<void()> fn) override;
    bool waitUntil(const std::function<bool()> &condition, Micros deadline) override;
    void yieldEvents() override;

private:
    QElapsedTimer m_elapsed;
};
