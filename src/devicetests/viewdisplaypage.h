#pragma once

#include "liveloop.h"

#include <QWidget>

#include <functional>

class QFrame;
class QLabel;
class QPushButton;
class TrendChart;
struct AppContext;

// Tab 1, "View Display": the instrument's live reading in one large field,
// refreshed while the user lets it run, its trend plot, and "Zero Tx".
//
// The live loop (LiveLoop, widget-free) sends "!L" and the page shows each
// reply; a zero asked for while an "!L" exchange is on the wire is only
// recorded and sent by the loop once that exchange is complete, so the two
// never interleave on the port. In the loop's pause the zero runs at once
// inside the click.
class ViewDisplayPage : public QWidget
{
    Q_OBJECT
public:
    explicit ViewDisplayPage(AppContext &context, QWidget *parent = nullptr);

    // "Start": the live loop, until stopped or the instrument is lost.
    void btnStartReadings_Click();
    // "Stop" (also the loop's own end and the main window's closing).
    void btnStopReadings_Click();
    // "Zero Tx".
    void ZeroTx1_Click();

    const LiveLoopState &liveState() const { return m_loop.state(); }
    // While the live loop's "!L" is on the wire, queues work that talks to
    // the instrument (the tab change's output reset) to run as soon as the
    // exchange is complete, and returns true; otherwise returns false.
    bool runAfterExchange(std::function<void()> work);
    TrendChart *trend() const { return m_trend; }
    // The unit of the live reading as the first tab shows it (empty: not
    // known). A run's plot keeps the unit it started with; the next Start,
    // or an empty plot at once, takes this one.
    void setReadingUnit(const QString &unit);

    // What the main window asks of the page.
    // Nothing runs on the tab: "Start" and "Zero Tx" usable, "Stop" not (a
    // change of tab, the output tests' reset).
    void showIdle();
    // After the instrument was lost on this tab: the reading blank, the
    // loop can start again.
    void ResetAfterLostInstrument();

signals:
    // A reply was shown (text as lblDisplay shows it).
    void readingShown(const QString &text);

private:
    void showReading(const LiveLoopCalls::Shown &shown);
    void zeroDone();

    QFrame *Frame1_1;
    QLabel *lblDisplay;
    QPushButton *btnStartReadings;
    QPushButton *btnStopReadings;
    QPushButton *ZeroTx1;

    AppContext &m_ctx;
    LiveLoop m_loop;
    TrendChart *m_trend;
    QString m_unit;
};
