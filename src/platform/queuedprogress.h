#pragma once

#include <QObject>
#include <QPointer>
#include <QProgressBar>

// Moves a progress bar from the event loop instead of at once: send first,
// repaint after.
//
// A transfer steps its bar between an instrument's reply and the next
// command. QProgressBar::setValue repaints the bar (and, with some styles,
// its frame) there and then, which holds the next command back by the time
// of a repaint. A step through setValueLater() only notes the value; the bar
// takes it at the next pass of the event loop, which comes in the wait for
// the next command's echo, so the bar repaints while that echo is on the
// wire. Several steps before the loop runs make one repaint with the latest.
//
//     QueuedProgress bar(ui->ProgressBar2);
//     for (...) { exchange(); bar.stepLater(5); }   // between the exchanges
//     bar.setValueNow(0);                           // at the end: at once
//
// value() is the value the bar will show, so steps add up before the bar
// has caught up. A bar that goes away meanwhile is simply not moved.
class QueuedProgress : public QObject
{
    Q_OBJECT
public:
    explicit QueuedProgress(QProgressBar *bar = nullptr, QObject *parent = nullptr);

    // The bar moved (a bar found by name at the start of each operation).
    // A value still pending for the old bar is dropped.
    void setBar(QProgressBar *bar);
    QProgressBar *bar() const { return m_bar; }

    // The value the bar shows once it has caught up; 0 without a bar.
    int value() const;
    int maximum() const;
    // Sets the value at the next pass of the event loop; the latest wins.
    void setValueLater(int value);
    // value() + step at the next pass of the event loop; a value beyond the
    // maximum is not applied (the bar keeps its value).
    void stepLater(int step);
    // Sets the value now, dropping one still pending.
    void setValueNow(int value);
    // Applies a pending value now (at the end of an operation).
    void flush();

private:
    QPointer<QProgressBar> m_bar;
    int m_value = 0;
    bool m_pending = false;
};
