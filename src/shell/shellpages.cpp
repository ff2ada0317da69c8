#include "shellpages.h"

#include "link/appcontext.h"

#include <QGridLayout>
#include <QGroupBox>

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
    layout->setRowStretch(1, 1);
    fraInternalMeas->setAutoFillBackground(true);
    fraInternalMeas->raise();
}

CalibrationPage::CalibrationPage(AppContext &context, QWidget *parent)
    : QWidget(parent), m_ctx(context)
{
    setObjectName(QStringLiteral("CalibrationPage"));
}
