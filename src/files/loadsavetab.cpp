#include "loadsavetab.h"

#include "link/appcontext.h"

LoadSaveTab::LoadSaveTab(AppContext &context, QWidget *parent) : QWidget(parent), m_ctx(context)
{
    setObjectName(QStringLiteral("LoadSaveTab"));
}
