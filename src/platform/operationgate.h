#pragma once

#include "platform/gatehold.h"

#include <QPointer>
#include <QWidget>

#include <initializer_list>
#include <vector>

class QTabWidget;

// "An operation runs": turns off the controls that must stay off meanwhile
// (the main window's tab strip and port strip, a page's own buttons) and,
// when the gate ends, puts each back exactly as it was before: a control
// that was already off stays off, so gates nest. The gate ends when it is
// destroyed or released, whichever comes first, so every way out of an
// operation (its end, a failure, an early return, an exception) restores
// the window.
//
//     OperationGate gate{m_ctx.fraPortSelection, m_ctx.TabStrip1};
//     ... the exchanges ...
//     // the strips come back as they were here, or at release()
//
// An operation that runs on past the click (a loop of ticks) keeps its gate
// in a std::optional member, reset when it ends. A control that goes away
// meanwhile is skipped; a null control is ignored. Controls are put back in
// the reverse order of turning them off.
class OperationGate
{
public:
    OperationGate() = default;
    OperationGate(std::initializer_list<QWidget *> controls);
    OperationGate(OperationGate &&other) noexcept;
    OperationGate &operator=(OperationGate &&other) noexcept;
    OperationGate(const OperationGate &) = delete;
    OperationGate &operator=(const OperationGate &) = delete;
    ~OperationGate();

    // Turns one more control off.
    OperationGate &turnOff(QWidget *control);
    // Turns every tab of tabs but the current one off (the tab control
    // itself stays on).
    OperationGate &turnOffOtherTabs(QTabWidget *tabs);
    // Puts everything back now; later calls (and the destructor) do nothing.
    void release();

    // The gate as a hold for a procedure that runs without a window; the
    // gate is released with the hold. first: run when the hold is released,
    // just before the controls come back (may be empty).
    GateHold toHold(std::function<void()> first = {}) &&;

private:
    struct Held
    {
        QPointer<QWidget> control;
        int tab = -1; // -1: the control itself; else a tab of the tab control
        bool wasOff = false;
    };
    std::vector<Held> m_held;
};
