#include "viewdisplaypage.h"

#include "dlgzeroing.h"
#include "link/appcontext.h"
#include "link/commands.h"
#include "link/transport.h"
#include "link/utils.h"
#include "platform/clock.h"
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
    : QWidget(parent), m_ctx(context)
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
}

void ViewDisplayPage::btnStartReadings_Click()
{
    Transport &transport = m_ctx.transport;
    Utils &utils = m_ctx.utils;
    Clock &clock = m_ctx.clock;
    btnStopReadings->setEnabled(true);
    btnStartReadings->setEnabled(false);
    utils.OperationRunning = true;
    m_trend->clear();
    m_trend->setUnit(m_unit);
    m_runStart = clock.seconds();
    do {
        m_live.ReadingExchangeActive = true;
        // The plot is drawn while this exchange waits for its echo, after
        // the command has gone out.
        clock.callAfter(0, m_trend, [this] { m_trend->refreshAt(m_ctx.clock.seconds()); });
        transport.SendNRecieve(QLatin1String(Commands::LiveReading));
        if (!transport.Buffer.isEmpty()) {
            // Also after a failed exchange, with whatever the last try left.
            transport.Buffer = withReadingBlank(transport.Buffer);
            const QString shown = displayTextOf(transport.Buffer);
            lblDisplay->setText(shown);
            if (!transport.fFailRx) {
                if (const std::optional<double> v = readingValue(shown))
                    m_trend->addReading(clock.seconds() - m_runStart, *v, readingDecimals(shown));
            }
            emit readingShown(shown);
        }
        const bool zero = m_live.LiveZeroRequested;
        m_live.ReadingExchangeActive = false;
        if (zero) {
            zeroNow();
            m_live.LiveZeroRequested = false;
        }
        for (const std::function<void()> &work : std::exchange(m_afterExchange, {}))
            work();
        if (transport.fFailRx)
            break;
        transport.WaitSeconds(0.1);
    } while (utils.OperationRunning);
    btnStopReadings_Click();
}

void ViewDisplayPage::setReadingUnit(const QString &unit)
{
    m_unit = unit;
    if (m_trend->series().isEmpty())
        m_trend->setUnit(unit);
}

bool ViewDisplayPage::runAfterExchange(std::function<void()> work)
{
    if (!m_live.ReadingExchangeActive)
        return false;
    m_afterExchange.append(std::move(work));
    return true;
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
    lblDisplay->clear();
    m_trend->refresh(); // the plot stays as the run left it
}

void ViewDisplayPage::zeroNow()
{
    m_ctx.transport.SendCommandOnly(QLatin1String(Commands::Zero));
    m_ctx.transport.WaitSeconds(0.2);
    if (dlgZeroing *z = dlgZeroing::of(window()))
        z->finish();
}

void ViewDisplayPage::ZeroTx1_Click()
{
    QTabWidget *tabs = m_ctx.TabStrip1;
    Frame1_1->setEnabled(false);
    if (tabs)
        tabs->setEnabled(false);
    ZeroTx1->setEnabled(false);
    if (dlgZeroing *z = dlgZeroing::of(window()))
        z->showOver(window());
    if (m_live.ReadingExchangeActive)
        m_live.LiveZeroRequested = true; // the loop sends it after its exchange
    else
        zeroNow();
    ZeroTx1->setEnabled(true);
    if (tabs)
        tabs->setEnabled(true);
    Frame1_1->setEnabled(true);
}
