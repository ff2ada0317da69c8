#pragma once

#include "trendseries.h"

#include <QWidget>

class QLabel;
class QChart;
class QChartView;
class QLineSeries;
class QValueAxis;

// The trend plot under the live display: a line of the last five minutes
// (time in seconds since Start), the value axis scaled to the points shown
// and titled with the reading's unit, both axes ticked at round steps
// (chartticks.h), and the minimum, maximum and mean of the run beside it,
// with the display's decimals and the unit.
//
// Readings are recorded at once (addReading is cheap); the plot is redrawn
// only when refresh() is called, which the live loop does after it has sent
// its next command, so drawing never delays the wire.
class TrendChart : public QWidget
{
    Q_OBJECT
public:
    explicit TrendChart(QWidget *parent = nullptr);

    void clear();
    // A reading shown with that many decimals.
    void addReading(double t, double value, int decimals = 0);
    // The unit of the readings ("Pa", "ltr/min"; empty: not known), on the
    // value axis and the figures.
    void setUnit(const QString &unit);
    QString unit() const { return m_unit; }
    // Brings the plot and the figures up to date (nothing when nothing new).
    void refresh();
    // The same at most every MinRedrawSeconds of the given clock time, so
    // a fast loop does not spend its time drawing.
    void refreshAt(double seconds);
    static constexpr double MinRedrawSeconds = 0.25;

    const TrendSeries &series() const { return m_series; }
    QLabel *statsLabel() const { return m_stats; }
    QLineSeries *line() const { return m_line; }
    QValueAxis *timeAxis() const { return m_timeAxis; }
    QValueAxis *valueAxis() const { return m_valueAxis; }
    // The most intervals either axis is divided into.
    static constexpr int MaxTickIntervals = 6;
    // The time axis's tick step for a span of seconds (1 for none).
    static double timeTickStep(double span);

private:
    TrendSeries m_series;
    QChart *m_chart;
    QChartView *m_view;
    QLineSeries *m_line;
    QValueAxis *m_timeAxis;
    QValueAxis *m_valueAxis;
    QLabel *m_stats;
    QString m_unit;
    bool m_dirty = false;
    double m_lastRedraw = -1e9;
};
