#include "trendchart.h"

#include <QChart>
#include <QChartView>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineSeries>
#include <QList>
#include <QValueAxis>

#include <cmath>

TrendChart::TrendChart(QWidget *parent)
    : QWidget(parent), m_chart(new QChart), m_line(new QLineSeries), m_timeAxis(new QValueAxis),
      m_valueAxis(new QValueAxis), m_stats(new QLabel(this))
{
    setObjectName(QStringLiteral("TrendChart"));
    m_chart->legend()->hide();
    m_chart->setMargins(QMargins(4, 4, 4, 4));
    m_chart->addSeries(m_line);
    m_timeAxis->setTitleText(QStringLiteral("s"));
    m_timeAxis->setLabelFormat(QStringLiteral("%.0f"));
    // Whole-second ticks at a round step (1, 2, 5, 10, 20, ... s).
    m_timeAxis->setTickType(QValueAxis::TicksDynamic);
    m_timeAxis->setTickAnchor(0);
    m_chart->addAxis(m_timeAxis, Qt::AlignBottom);
    m_chart->addAxis(m_valueAxis, Qt::AlignLeft);
    m_line->attachAxis(m_timeAxis);
    m_line->attachAxis(m_valueAxis);
    m_view = new QChartView(m_chart, this);
    m_view->setObjectName(QStringLiteral("chtTrend"));
    m_view->setRenderHint(QPainter::Antialiasing, false);
    m_stats->setObjectName(QStringLiteral("lblTrendStats"));
    m_stats->setTextFormat(Qt::PlainText);
    m_stats->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_stats->setMinimumWidth(120);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view, 1);
    layout->addWidget(m_stats);
    m_dirty = true;
    refresh();
}

void TrendChart::clear()
{
    m_series.clear();
    m_dirty = true;
    refresh();
}

void TrendChart::addReading(double t, double value)
{
    m_series.add(t, value);
    m_dirty = true;
}

QString TrendChart::statsText(const TrendSeries &s)
{
    if (s.isEmpty())
        return QStringLiteral("Min\nMax\nMean");
    return QStringLiteral("Min %1\nMax %2\nMean %3")
        .arg(QString::number(s.minimum(), 'g', 6), QString::number(s.maximum(), 'g', 6),
             QString::number(std::round(s.mean() * 1000) / 1000, 'g', 6));
}

double TrendChart::timeTickStep(double span)
{
    double step = 1;
    for (double decade = 1; decade < 1e6; decade *= 10)
        for (const double m : {1.0, 2.0, 5.0}) {
            step = m * decade;
            if (span / step <= 6)
                return step;
        }
    return step;
}

void TrendChart::refreshAt(double seconds)
{
    if (seconds - m_lastRedraw < MinRedrawSeconds)
        return;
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
    m_line->replace(QList<QPointF>(p.begin(), p.end()));
    const TrendSeries::Range t = m_series.timeRange();
    m_timeAxis->setRange(t.low, t.high);
    m_timeAxis->setTickInterval(timeTickStep(t.high - t.low));
    const TrendSeries::Range v = m_series.valueRange();
    m_valueAxis->setRange(v.low, v.high);
    m_stats->setText(statsText(m_series));
}
