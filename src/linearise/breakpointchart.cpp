#include "breakpointchart.h"

#include "platform/chartaxis.h"

#include <QChart>
#include <QLineSeries>
#include <QMouseEvent>
#include <QValueAxis>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kHitPixels = 8;

} // namespace

BreakpointChart::BreakpointChart(QWidget *parent)
    : QChartView(parent), m_series(new QLineSeries), m_axisX(new QValueAxis),
      m_axisY(new QValueAxis)
{
    // Points are picked with the mouse (the grid holds the same values for
    // the keyboard): no Tab stop.
    setFocusPolicy(Qt::ClickFocus);
    auto *c = new QChart;
    c->legend()->hide();
    c->addSeries(m_series);
    c->addAxis(m_axisX, Qt::AlignBottom);
    c->addAxis(m_axisY, Qt::AlignLeft);
    m_series->attachAxis(m_axisX);
    m_series->attachAxis(m_axisY);
    m_series->setPointsVisible(true);
    m_series->setMarkerSize(9);
    m_series->setSelectedColor(QColor(255, 0, 0));
    m_axisX->setTitleText(QStringLiteral("Applied Y (bits)"));
    m_axisY->setTitleText(QStringLiteral("Correction X - Y (bits)"));
    ChartAxis::useRoundTicks(m_axisX);
    ChartAxis::useRoundTicks(m_axisY);
    setChart(c);
    setRenderHint(QPainter::Antialiasing);
    // A moved point's marker reaches beyond what the chart marks for
    // repainting, so the view is repainted whole; otherwise halves of the
    // markers stay behind where the points were.
    setViewportUpdateMode(QGraphicsView::FullViewportUpdate);
    setMinimumSize(420, 280);
    setPoints(m_points);
    setScale(m_scale);
}

void BreakpointChart::setPoints(const std::array<QPointF, 6> &points)
{
    m_points = points;
    m_series->replace(QList<QPointF>(points.begin(), points.end()));
    double right = 0;
    for (const QPointF &p : points)
        right = std::max(right, p.x());
    if (right <= 0)
        right = 25000;
    ChartAxis::setRange(m_axisX, -right * 0.03, right * 1.05, MaxIntervalsX);
    selectPoint(m_selected);
}

void BreakpointChart::setScale(int halfHeight)
{
    m_scale = halfHeight;
    ChartAxis::setRange(m_axisY, -halfHeight, halfHeight, MaxIntervalsY);
}

void BreakpointChart::selectPoint(int n)
{
    m_series->deselectAllPoints();
    m_selected = n >= 1 && n <= 6 ? n : 0;
    if (m_selected > 0)
        m_series->selectPoint(m_selected - 1);
}

QPoint BreakpointChart::positionOf(int n) const
{
    if (n < 1 || n > 6)
        return {};
    const QPointF scene = chart()->mapToPosition(m_points[static_cast<size_t>(n - 1)], m_series);
    return mapFromScene(chart()->mapToScene(scene));
}

void BreakpointChart::mousePressEvent(QMouseEvent *event)
{
    const QPoint at = event->position().toPoint();
    int best = 0;
    int bestDistance = kHitPixels + 1;
    for (int n = 1; n <= 6; ++n) {
        const QPoint d = positionOf(n) - at;
        const int distance = std::max(std::abs(d.x()), std::abs(d.y()));
        if (distance < bestDistance) {
            bestDistance = distance;
            best = n;
        }
    }
    event->accept();
    if (best > 0) // a click beside the points selects nothing
        emit pointClicked(1, best);
}
