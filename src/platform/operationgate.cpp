/*
 * Notes the state of each control or tab before turning it off, and plays the notes backwards to
 * restore them. Moving a gate hands over its notes and leaves the source empty, so no entry is
 * restored twice.
 */
#include "operationgate.h"

#include <QTabWidget>

#include <memory>

OperationGate::OperationGate(std::initializer_list<QWidget *> controls)
{
    for (QWidget *control : controls)
        turnOff(control);
}

OperationGate::OperationGate(OperationGate &&other) noexcept
    : m_held(std::exchange(other.m_held, {}))
{
}

OperationGate &OperationGate::operator=(OperationGate &&other) noexcept
{
    if (this != &other) {
        // What this gate already holds is put back before it takes over the other's entries.
        release();
        m_held = std::exchange(other.m_held, {});
    }
    return *this;
}

OperationGate::~OperationGate()
{
    release();
}

OperationGate &OperationGate::turnOff(QWidget *control)
{
    if (!control)
        return *this;
    // The control's own state, not the one it takes from a parent that is off.
    m_held.push_back({control, -1, control->testAttribute(Qt::WA_ForceDisabled)});
    control->setEnabled(false);
    return *this;
}

OperationGate &OperationGate::turnOffOtherTabs(QTabWidget *tabs)
{
    if (!tabs)
        return *this;
    const int current = tabs->currentIndex();
    for (int i = 0; i < tabs->count(); ++i) {
        if (i == current)
            continue;
        m_held.push_back({tabs, i, !tabs->isTabEnabled(i)});
        tabs->setTabEnabled(i, false);
    }
    return *this;
}

void OperationGate::release()
{
    // Emptied before the loop, so a release() set off by a restored control finds nothing to do.
    const std::vector<Held> held = std::exchange(m_held, {});
    // A control turned off twice is noted as on, then as off; going backwards, the first note is
    // applied last and it ends up on.
    for (auto it = held.rbegin(); it != held.rend(); ++it) {
        if (!it->control)
            continue;
        if (it->tab < 0)
            it->control->setEnabled(!it->wasOff);
        else if (auto *tabs = qobject_cast<QTabWidget *>(it->control.data()))
            tabs->setTabEnabled(it->tab, !it->wasOff);
    }
}

GateHold OperationGate::toHold(std::function<void()> first) &&
{
    // A gate cannot be copied; the shared pointer keeps the lambda copyable.
    auto gate = std::make_shared<OperationGate>(std::move(*this));
    return GateHold([gate, first = std::move(first)] {
        if (first)
            first();
        gate->release();
    });
}
