/*
 * Draws the plot of a run and the figures beside it. New readings and units only change m_series
 * or m_unit and set m_dirty; refresh is the one place that carries them to the line, the axes and
 * the label, and it clears the flag. refreshAt puts a time limit in front of refresh, while clear
 * and setUnit call it directly.
 */
#include "trendchart.h"

#include "platform/chartaxis.h"
#include "platform/chartticks.h"

#include <QChart>
#include <QChartView>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineSeries>
#include <QList>
#include <QValueAxis>

TrendChart::TrendChart(QWidget *parent)
    : QWidget(parent), m_chart(new QChart), m_line(new QLineSeries), m_timeAxis(new QValueAxis),
      m_valueAxis(new QValueAxis), m_stats(new QLabel(this))
{
    setObjectName(QStringLiteral("TrendChart"));
    m_chart->legend()->hide();
    m_chart->setMargins(QMargins(4, 4, 4, 4));
    m_chart->addSeries(m_line);
    m_timeAxis->setTitleText(QStringLiteral("Time (s)"));
    ChartAxis::useRoundTicks(m_timeAxis);
    ChartAxis::useRoundTicks(m_valueAxis);
    // The axes must belong to the chart before the line can be attached to them.
    m_chart->addAxis(m_timeAxis, Qt::AlignBottom);
    m_chart->addAxis(m_valueAxis, Qt::AlignLeft);
    m_line->attachAxis(m_timeAxis);
    m_line->attachAxis(m_valueAxis);
    m_view = new QChartView(m_chart, this);
    m_view->setObjectName(QStringLiteral("chtTrend"));
    m_view->setRenderHint(QPainter::Antialiasing, false);
    m_view->setFocusPolicy(Qt::NoFocus); // shows only: no Tab stop
    m_stats->setObjectName(QStringLiteral("lblTrendStats"));
    m_stats->setTextFormat(Qt::PlainText);
    m_stats->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_stats->setMinimumWidth(140);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view, 1);
    layout->addWidget(m_stats);
    // Marks the plot dirty and redraws, so an empty chart starts with its default ranges and the
    // bare names of the figures.
    setUnit(QString());
}

void TrendChart::clear()
{
    m_series.clear();
    m_dirty = true;
    refresh();
}

void TrendChart::addReading(double t, double value, int decimals)
{
    m_series.add(t, value, decimals);
    m_dirty = true;
}

void TrendChart::setUnit(const QString &unit)
{
    m_unit = unit;
    // Axis titles take markup; a unit is shown as it stands.
    m_valueAxis->setTitleText(unit.isEmpty()
                                  ? QStringLiteral("Reading")
                                  : QStringLiteral("Reading (%1)").arg(unit.toHtmlEscaped()));
    m_dirty = true;
    refresh();
}

double TrendChart::timeTickStep(double span)
{
    return ChartTicks::roundStep(span, MaxTickIntervals).step;
}

void TrendChart::refreshAt(double seconds)
{
    if (seconds - m_lastRedraw < MinRedrawSeconds)
        return;
    // Only a real redraw restarts the interval. After one at 10.0 s, a call at 10.1 s is skipped
    // with m_dirty still set, and a call at 10.25 s draws what came in meanwhile.
    if (m_dirty)
        m_lastRedraw = seconds;
    refresh();
}

void TrendChart::refresh()
{
    if (!m_dirty)
        return;
    m_dirty = false;
    const std::deque<QPointF> &p = m_series.points();
    // One replace updates the whole line at once instead of once for each point.
    m_line->replace(QList<QPointF>(p.begin(), p.end()));
    const TrendSeries::Range t = m_series.timeRange();
    ChartAxis::setRange(m_timeAxis, t.low, t.high, MaxTickIntervals);
    const TrendSeries::Range v = m_series.valueRange();
    ChartAxis::setRange(m_valueAxis, v.low, v.high, MaxTickIntervals);
    m_stats->setText(trendFiguresText(m_series, m_unit));
}
