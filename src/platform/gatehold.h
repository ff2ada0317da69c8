#pragma once

#include <functional>
#include <utility>

// An operation's hold on what it turned off, for the procedures that run
// without a window: the window hands out a hold when the operation starts
// (see OperationGate), and the procedure keeps it for the operation's life.
// The hold puts back what it turned off when it is released or destroyed,
// whichever comes first, so also on a failure or an early return. An empty
// hold (no window) does nothing.
class GateHold
{
public:
    GateHold() = default;
    explicit GateHold(std::function<void()> restore) : m_restore(std::move(restore)) {}
    GateHold(GateHold &&other) noexcept : m_restore(std::exchange(other.m_restore, {})) {}
    GateHold &operator=(GateHold &&other) noexcept
    {
        if (this != &other) {
            release();
            m_restore = std::exchange(other.m_restore, {});
        }
        return *this;
    }
    GateHold(const GateHold &) = delete;
    GateHold &operator=(const GateHold &) = delete;
    ~GateHold() { release(); }

    // Puts back now what the hold turned off; later calls do nothing.
    void release()
    {
        if (std::function<void()> restore = std::exchange(m_restore, {}))
            restore();
    }

    // Whether the hold has still something to put back.
    bool held() const { return static_cast<bool>(m_restore); }

    // A hold from a callback that may be empty.
    template <class Callback> static GateHold from(const Callback &begin)
    {
        return begin ? begin() : GateHold();
    }

private:
    std::function<void()> m_restore;
};
