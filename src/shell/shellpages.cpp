#include "shellpages.h"

#include "calibration/hpconfiglauncher.h"
#include "link/appcontext.h"
#include "link/utils.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

FinalSettingsPage::FinalSettingsPage(AppContext &context, QWidget *parent)
    : QWidget(parent), chkAZOption(new QCheckBox(QStringLiteral("Auto Zero Option Fitted"), this)),
      chkDisableZlim(new QCheckBox(QStringLiteral("Disable Zero Limit Check"), this)),
      btnLinCorrect(new QPushButton(QStringLiteral("Correct Linearity"), this)), m_ctx(context)
{
    setObjectName(QStringLiteral("FinalSettingsPage"));
    chkAZOption->setObjectName(QStringLiteral("chkAZOption"));
    chkDisableZlim->setObjectName(QStringLiteral("chkDisableZlim"));
    btnLinCorrect->setObjectName(QStringLiteral("btnLinCorrect"));

    auto *settings = new QGroupBox(QStringLiteral("Instrument Settings"), this);
    settings->setObjectName(QStringLiteral("fraInstrumentSettings"));
    auto *settingsLayout = new QVBoxLayout(settings);
    settingsLayout->addWidget(chkAZOption);
    settingsLayout->addWidget(chkDisableZlim);
    settingsLayout->addWidget(btnLinCorrect);
    settingsLayout->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(settings);
    layout->addStretch();

    // A box changes also when the program sets it (as the tab change does),
    // so the handlers run on every change and check LoadingOptionFlags.
    connect(chkAZOption, &QCheckBox::toggled, this, &FinalSettingsPage::chkAZOption_Click);
    connect(chkDisableZlim, &QCheckBox::toggled, this, &FinalSettingsPage::chkDisableZlim_Click);
    // While the button reads "Config.H.P.Ranging" it runs the high-pressure configuration.
    new HPConfigLauncher(m_ctx, btnLinCorrect, chkDisableZlim, this);
}

void FinalSettingsPage::chkAZOption_Click()
{
    if (m_ctx.utils.LoadingOptionFlags)
        return;
    // Writing the option bit to the instrument comes with the output
    // configuration.
}

void FinalSettingsPage::chkDisableZlim_Click()
{
    if (m_ctx.utils.LoadingOptionFlags)
        return;
}
