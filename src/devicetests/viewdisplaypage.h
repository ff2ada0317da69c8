#pragma once

#include "livereading.h"

#include <QList>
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
// The live loop sends "!L" and shows each reply; a zero asked for while an
// "!L" exchange is on the wire is only recorded and sent by the loop once
// that exchange is complete, so the two never interleave on the port. In the
// loop's pause the zero runs at once inside the click.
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

    LiveLoopState &liveState() { return m_live; }
    // While the live loop's "!L" is on the wire, queues work that talks to
    // the instrument (the tab change's output reset) to run as soon as the
    // exchange is complete, and returns true; otherwise returns false.
    bool runAfterExchange(std::function<void()> work);
    TrendChart *trend() const { return m_trend; }
    // The unit of the live reading as the first tab shows it (empty: not
    // known). A run's plot keeps the unit it started with; the next Start,
    // or an empty plot at once, takes this one.
    void setReadingUnit(const QString &unit);

    QFrame *Frame1_1;
    QLabel *lblDisplay;
    QPushButton *btnStartReadings;
    QPushButton *btnStopReadings;
    QPushButton *ZeroTx1;

signals:
    // A reply was shown (text as lblDisplay shows it).
    void readingShown(const QString &text);

private:
    void zeroNow();

    AppContext &m_ctx;
    LiveLoopState m_live;
    QList<std::function<void()>> m_afterExchange;
    TrendChart *m_trend;
    double m_runStart = 0;
    QString m_unit;
};
