#pragma once

#include <QChartView>
#include <QPointF>

#include <array>

class QLineSeries;
class QScatterSeries;
class QValueAxis;

// The breakpoint chart of the re-linearising tool: one line of six points
// (the origin and the five breakpoints of the shown side: applied bits
// across, correction X - Y up) on a vertical scale of -scale..+scale. Both
// axes are titled in bits and ticked at round steps (chartticks.h); the
// horizontal one starts a little left of 0, so the origin's marker is drawn
// whole.
//
// A click on a point (within a few pixels) reports it as pointClicked(1, n),
// n counted from 1; a click anywhere else is refused. selectPoint() marks a
// point as selected, as a click does.
class BreakpointChart : public QChartView
{
    Q_OBJECT
public:
    explicit BreakpointChart(QWidget *parent = nullptr);

    void setPoints(const std::array<QPointF, 6> &points);
    std::array<QPointF, 6> points() const { return m_points; }
    void setScale(int halfHeight);
    int scale() const { return m_scale; }
    // n counted from 1; 0 or out of range: none.
    void selectPoint(int n);
    int selectedPoint() const { return m_selected; }

    // Where point n (from 1) is drawn, in this widget's coordinates.
    QPoint positionOf(int n) const;

    QLineSeries *series() const { return m_series; }
    QValueAxis *axisX() const { return m_axisX; }
    QValueAxis *axisY() const { return m_axisY; }
    // The most intervals of each axis; four keep the labels of the vertical
    // axis apart at the chart's least height, and most scales end on a tick.
    static constexpr int MaxIntervalsX = 6;
    static constexpr int MaxIntervalsY = 4;

signals:
    void pointClicked(int series, int n);

protected:
    void mousePressEvent(QMouseEvent *event) override;

private:
    QLineSeries *m_series;
    QValueAxis *m_axisX;
    QValueAxis *m_axisY;
    std::array<QPointF, 6> m_points{};
    int m_scale = 50;
    int m_selected = 0;
};
