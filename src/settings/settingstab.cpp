#include "settingstab.h"

#include "link/appcontext.h"

SettingsTab::SettingsTab(AppContext &context, QWidget *parent) : QWidget(parent), m_ctx(context)
{
    setObjectName(QStringLiteral("SettingsTab"));
}

void SettingsTab::BlankTxSettings() {}

void SettingsTab::UpFromTxr_Click() {}
