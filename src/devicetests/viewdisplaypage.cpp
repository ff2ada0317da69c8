/*
 * Shows live readings as large text and as a plot, and lets the user start, stop and zero. The
 * Start handler stays inside m_loop.run() while the loop calls back into the page:
 * exchangeStarting queues a plot refresh, showReading displays and records a reply, and zeroDone
 * finishes the zeroing dialog. Once run() returns, the Stop handler clears the shared run flags
 * and puts the buttons back.
 */
#include "viewdisplaypage.h"

#include "dlgzeroing.h"
#include "link/appcontext.h"
#include "link/utils.h"
#include "platform/clock.h"
#include "platform/operationgate.h"
#include "trendchart.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <utility>

namespace {
const QString kZeroTip = QStringLiteral("Click this button to zero the device.");
} // namespace

ViewDisplayPage::ViewDisplayPage(AppContext &context, QWidget *parent)
    : QWidget(parent), m_ctx(context), m_loop(context.clock, context.transport, context.utils)
{
    setObjectName(QStringLiteral("ViewDisplayPage"));
    Frame1_1 = new QFrame(this);
    Frame1_1->setObjectName(QStringLiteral("Frame1_1"));

    lblDisplay = new QLabel(Frame1_1);
    lblDisplay->setObjectName(QStringLiteral("lblDisplay"));
    // The instrument's text is shown as it stands, never as markup.
    lblDisplay->setTextFormat(Qt::PlainText);
    lblDisplay->setAlignment(Qt::AlignCenter);
    lblDisplay->setFrameShape(QFrame::Box);
    lblDisplay->setFrameShadow(QFrame::Plain);
    lblDisplay->setLineWidth(1);
    QFont big = lblDisplay->font();
    big.setPointSize(48);
    lblDisplay->setFont(big);
    lblDisplay->setAutoFillBackground(true);
    QPalette pal = lblDisplay->palette();
    pal.setColor(QPalette::Window, QColor(224, 224, 224));
    pal.setColor(QPalette::WindowText, QColor(128, 128, 128));
    lblDisplay->setPalette(pal);
    lblDisplay->setMinimumHeight(110);

    btnStartReadings = new QPushButton(QStringLiteral("Start"), Frame1_1);
    btnStartReadings->setObjectName(QStringLiteral("btnStartReadings"));
    btnStopReadings = new QPushButton(QStringLiteral("Stop"), Frame1_1);
    btnStopReadings->setObjectName(QStringLiteral("btnStopReadings"));
    btnStopReadings->setEnabled(false);
    ZeroTx1 = new QPushButton(QStringLiteral("Zero Tx"), Frame1_1);
    ZeroTx1->setObjectName(QStringLiteral("ZeroTx1"));
    ZeroTx1->setToolTip(kZeroTip);

    m_trend = new TrendChart(Frame1_1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnStartReadings);
    buttons->addWidget(btnStopReadings);
    buttons->addSpacing(24);
    buttons->addWidget(ZeroTx1);
    buttons->addStretch();
    auto *inner = new QVBoxLayout(Frame1_1);
    inner->addWidget(lblDisplay);
    inner->addLayout(buttons);
    inner->addWidget(m_trend, 1);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(Frame1_1);

    connect(btnStartReadings, &QPushButton::clicked, this,
            &ViewDisplayPage::btnStartReadings_Click);
    connect(btnStopReadings, &QPushButton::clicked, this, &ViewDisplayPage::btnStopReadings_Click);
    connect(ZeroTx1, &QPushButton::clicked, this, &ViewDisplayPage::ZeroTx1_Click);

    LiveLoopCalls calls;
    // The plot is drawn while the exchange waits for its echo, after the
    // command has gone out.
    calls.exchangeStarting = [this] {
        // Queued with no delay instead of drawn here, so the callback returns at once and does not
        // hold up the command. The clock is read when the queued call runs.
        m_ctx.clock.callAfter(0, m_trend, [this] { m_trend->refreshAt(m_ctx.clock.seconds()); });
    };
    calls.showReading = [this](const LiveLoopCalls::Shown &shown) { showReading(shown); };
    calls.zeroDone = [this] { zeroDone(); };
    m_loop.setCalls(std::move(calls));
}

void ViewDisplayPage::btnStartReadings_Click()
{
    btnStopReadings->setEnabled(true);
    btnStartReadings->setEnabled(false);
    // clear comes before setUnit, because setUnit redraws at once and would otherwise show the old
    // run's figures with the new unit.
    m_trend->clear();
    m_trend->setUnit(m_unit);
    m_loop.run();
    // Runs however the loop ended. After a click on Stop the handler therefore runs a second time,
    // so its steps must bear repeating.
    btnStopReadings_Click();
}

void ViewDisplayPage::showReading(const LiveLoopCalls::Shown &shown)
{
    lblDisplay->setText(shown.text);
    // A reply without a number still appears in the field but adds no point to the plot.
    if (shown.value)
        m_trend->addReading(shown.seconds, *shown.value, shown.decimals);
    emit readingShown(shown.text);
}

void ViewDisplayPage::setReadingUnit(const QString &unit)
{
    m_unit = unit;
    // Judged by the series, not by whether the loop runs: after Stop the finished plot keeps its
    // old unit until the next Start.
    if (m_trend->series().isEmpty())
        m_trend->setUnit(unit);
}

bool ViewDisplayPage::runAfterExchange(std::function<void()> work)
{
    return m_loop.runAfterExchange(std::move(work));
}

void ViewDisplayPage::btnStopReadings_Click()
{
    m_ctx.utils.OperationRunning = false;
    m_ctx.clock.yieldEvents();
    lblDisplay->clear();
    btnStopReadings->setEnabled(false);
    btnStartReadings->setEnabled(true);
    ZeroTx1->setEnabled(true);
    m_ctx.utils.MeasureRequested = false;
    // Events let through by yieldEvents may have shown another reading, so the field is blanked
    // again.
    lblDisplay->clear();
    // Draws the last readings that refreshAt had put off because they came too soon after a
    // redraw.
    m_trend->refresh(); // the plot stays as the run left it
}

void ViewDisplayPage::zeroDone()
{
    if (dlgZeroing *z = dlgZeroing::of(window()))
        z->finish();
}

void ViewDisplayPage::ZeroTx1_Click()
{
    // The gate lives until the handler returns, so it spans both the dialog and the call to
    // zero().
    const OperationGate gate{Frame1_1, m_ctx.TabStrip1, ZeroTx1};
    // The dialog is shown before zero(), which may finish at once and call zeroDone. Shown
    // afterwards, it would miss that call and stay open.
    if (dlgZeroing *z = dlgZeroing::of(window()))
        z->showOver(window());
    m_loop.zero(); // at once, or by the loop after the "!L" on the wire
}

// Sets the buttons only; it stops no loop and leaves the field and the plot as they are.
void ViewDisplayPage::showIdle()
{
    ZeroTx1->setEnabled(true);
    btnStartReadings->setEnabled(true);
    btnStopReadings->setEnabled(false);
}

void ViewDisplayPage::ResetAfterLostInstrument()
{
    // Only the field is blanked; the plot keeps the lost run's points until the next Start clears
    // them.
    lblDisplay->setText(QString());
    btnStopReadings->setEnabled(false);
    btnStartReadings->setEnabled(true);
}
