/*
 * Holds at most one pending value for a progress bar and applies it from the event loop. m_pending
 * decides what counts: while it is set, m_value stands in for the bar's own value, and clearing it
 * turns a flush already queued into a no-op.
 */
#include "queuedprogress.h"

#include <QMetaObject>
#include <QProgressBar>

QueuedProgress::QueuedProgress(QProgressBar *bar, QObject *parent) : QObject(parent), m_bar(bar) {}

void QueuedProgress::setBar(QProgressBar *bar)
{
    m_bar = bar;
    m_pending = false;
}

int QueuedProgress::value() const
{
    if (m_pending)
        return m_value;
    return m_bar ? m_bar->value() : 0;
}

int QueuedProgress::maximum() const
{
    return m_bar ? m_bar->maximum() : 0;
}

void QueuedProgress::setValueLater(int value)
{
    m_value = value;
    if (m_pending)
        return; // the queued call takes the latest value
    m_pending = true;
    QMetaObject::invokeMethod(this, &QueuedProgress::flush, Qt::QueuedConnection);
}

void QueuedProgress::stepLater(int step)
{
    if (!m_bar)
        return;
    // With a maximum of 100 and a value of 95, a step of 5 gives 100, and the next one, 105, is
    // dropped.
    const int next = value() + step;
    if (next <= m_bar->maximum())
        setValueLater(next);
}

void QueuedProgress::setValueNow(int value)
{
    m_pending = false;
    if (m_bar)
        m_bar->setValue(value);
}

void QueuedProgress::flush()
{
    if (!m_pending)
        return;
    m_pending = false;
    if (m_bar)
        m_bar->setValue(m_value);
}
