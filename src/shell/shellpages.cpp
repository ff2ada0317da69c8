/*
 * Builds the pages' controls as Qt children, so a page deletes them with itself, and gives them
 * object names by which they can be looked up. Each page keeps a reference to the caller's
 * AppContext. Only the final settings page reacts to input here: its two check boxes call handlers
 * that look at the shared LoadingOptionFlags first.
 */
#include "shellpages.h"

#include "linearise/finetuningframe.h"
#include "link/appcontext.h"
#include "link/utils.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

ViewDisplayPage::ViewDisplayPage(AppContext &context, QWidget *parent)
    : QWidget(parent), m_ctx(context)
{
    setObjectName(QStringLiteral("ViewDisplayPage"));
}

TestDevicePage::TestDevicePage(AppContext &context, QWidget *parent)
    : QWidget(parent), fraADCtest(new QGroupBox(QStringLiteral("ADC bit limit test"), this)),
      fraInternalMeas(new QGroupBox(QStringLiteral("Internal Measurement"), this)), m_ctx(context)
{
    setObjectName(QStringLiteral("TestDevicePage"));
    fraADCtest->setObjectName(QStringLiteral("fraADCtest"));
    fraInternalMeas->setObjectName(QStringLiteral("fraInternalMeas"));
    // Both frames share one place; the later one lies on top.
    auto *layout = new QGridLayout(this);
    layout->addWidget(fraADCtest, 0, 0);
    layout->addWidget(fraInternalMeas, 0, 0);
    // The empty row 1 takes the spare height, which keeps the frames at the top of the page.
    layout->setRowStretch(1, 1);
    // A group box does not fill its background by default, so without this the frame underneath
    // would show through. Hiding this frame uncovers fraADCtest.
    fraInternalMeas->setAutoFillBackground(true);
    fraInternalMeas->raise();
}

CalibrationPage::CalibrationPage(AppContext &context, QWidget *parent)
    : QWidget(parent), m_ctx(context)
{
    setObjectName(QStringLiteral("CalibrationPage"));
}

// Members are initialised in the order of their declaration, so CalFrame must stay declared before
// btnLinCorrect, which is read from it. The button belongs to CalFrame; the page only keeps a
// second pointer to it.
FinalSettingsPage::FinalSettingsPage(AppContext &context, QWidget *parent)
    : QWidget(parent), chkAZOption(new QCheckBox(QStringLiteral("Auto Zero Option Fitted"), this)),
      chkDisableZlim(new QCheckBox(QStringLiteral("Disable Zero Limit Check"), this)),
      CalFrame(new FineTuningFrame(context, this)), btnLinCorrect(CalFrame->btnLinCorrect),
      m_ctx(context)
{
    setObjectName(QStringLiteral("FinalSettingsPage"));
    chkAZOption->setObjectName(QStringLiteral("chkAZOption"));
    chkDisableZlim->setObjectName(QStringLiteral("chkDisableZlim"));

    auto *settings = new QGroupBox(QStringLiteral("Instrument Settings"), this);
    settings->setObjectName(QStringLiteral("fraInstrumentSettings"));
    auto *settingsLayout = new QVBoxLayout(settings);
    settingsLayout->addWidget(chkAZOption);
    settingsLayout->addWidget(chkDisableZlim);
    // The three controls were created with the page as parent; adding them to this layout makes
    // them children of the group box.
    settingsLayout->addWidget(CalFrame);
    settingsLayout->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(settings);
    layout->addStretch();

    // A box changes also when the program sets it (as the tab change does),
    // so the handlers run on every change and check LoadingOptionFlags.
    connect(chkAZOption, &QCheckBox::toggled, this, &FinalSettingsPage::chkAZOption_Click);
    connect(chkDisableZlim, &QCheckBox::toggled, this, &FinalSettingsPage::chkDisableZlim_Click);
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
