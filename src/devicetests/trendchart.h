#pragma once

#include "trendseries.h"

#include <QWidget>

class QLabel;
class QChart;
class QChartView;
class QLineSeries;
class QValueAxis;

// The trend plot under the live display: a line of the last five minutes
// (time in seconds since Start), the value axis scaled to the points shown,
// and the minimum, maximum and mean of the run beside it.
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
    void addReading(double t, double value);
    // Brings the plot and the figures up to date (nothing when nothing new).
    void refresh();
    // The same at most every MinRedrawSeconds of the given clock time, so
    // a fast loop does not spend its time drawing.
    void refreshAt(double seconds);
    static constexpr double MinRedrawSeconds = 0.25;

    const TrendSeries &series() const { return m_series; }
    QLabel *statsLabel() const { return m_stats; }
    QLineSeries *line() const { return m_line; }
    // The text of the figures for a run.
    // The time axis's tick step for a span of seconds: 1, 2 or 5 times a
    // power of ten, at most six steps.
    static double timeTickStep(double span);
    static QString statsText(const TrendSeries &series);

private:
    TrendSeries m_series;
    QChart *m_chart;
    QChartView *m_view;
    QLineSeries *m_line;
    QValueAxis *m_timeAxis;
    QValueAxis *m_valueAxis;
    QLabel *m_stats;
    bool m_dirty = false;
    double m_lastRedraw = -1e9;
};
