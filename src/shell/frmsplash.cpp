#include "frmsplash.h"

#include "appinfo.h"
#include "windowplacement.h"

#include <QCloseEvent>
#include <QFrame>
#include <QLabel>
#include <QVBoxLayout>

frmSplash::frmSplash(Clock &clock, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), lblVersion(new QLabel(this)),
      lblProductName(new QLabel(this)), lblCompany(new QLabel(this)), Timer1(clock, this)
{
    setObjectName(QStringLiteral("frmSplash"));
    setAttribute(Qt::WA_QuitOnClose, false);
    setFocusPolicy(Qt::StrongFocus);
    lblVersion->setObjectName(QStringLiteral("lblVersion"));
    lblProductName->setObjectName(QStringLiteral("lblProductName"));
    lblCompany->setObjectName(QStringLiteral("lblCompany"));

    // The fixed picture: a framed panel with the product name in large type.
    auto *panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("imgLogo"));
    panel->setFrameShape(QFrame::Box);
    auto *panelLayout = new QVBoxLayout(panel);
    QFont big = lblProductName->font();
    big.setPointSize(big.pointSize() * 2);
    big.setBold(true);
    lblProductName->setFont(big);
    lblProductName->setAlignment(Qt::AlignCenter);
    auto *series = new QLabel(QStringLiteral("740 Series"), panel);
    series->setAlignment(Qt::AlignCenter);
    panelLayout->addWidget(series);
    panelLayout->addWidget(lblProductName);
    lblVersion->setAlignment(Qt::AlignRight);
    lblCompany->setAlignment(Qt::AlignLeft);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(panel);
    layout->addWidget(lblVersion);
    layout->addWidget(lblCompany);
    setFixedSize(420, 240);

    Timer1.setInterval(1500);
    // The timer stays enabled; later ticks change nothing.
    connect(&Timer1, &ClockTimer::timeout, this, [this] { flgSplashViewedLongEnough = true; });
}

void frmSplash::Form_Load()
{
    flgSplashViewedLongEnough = false;
    centreOnScreen(this);
    lblVersion->setText(AppInfo::versionText());
    lblProductName->setText(AppInfo::title());
    lblCompany->setText(AppInfo::companyName());
    Timer1.start();
}

void frmSplash::keyPressEvent(QKeyEvent *event)
{
    event->accept();
    if (m_onKeyClose)
        m_onKeyClose();
    close();
}

void frmSplash::closeEvent(QCloseEvent *event)
{
    // Closed early by a key, the timer runs on: the main window waits for
    // the flag. Once the flag is set a closed splash has nothing to time.
    if (flgSplashViewedLongEnough)
        Timer1.stop();
    QWidget::closeEvent(event);
}
