#include "frmprogress.h"

#include "windowplacement.h"

#include "platform/windowframe.h"

#include <QCloseEvent>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

frmProgress::frmProgress(QWidget *parent)
    : QWidget(parent, WindowFrame::dialogFlags() | Qt::MSWindowsFixedSizeDialogHint),
      lblMessage(new QLabel(QStringLiteral("Transferring data, Please wait.."), this)),
      pbaProgress(new QProgressBar(this))
{
    setObjectName(QStringLiteral("frmProgress"));
    setAttribute(Qt::WA_QuitOnClose, false);
    setWindowTitle(QStringLiteral("Data  Transfer"));
    lblMessage->setObjectName(QStringLiteral("lblMessage"));
    pbaProgress->setObjectName(QStringLiteral("pbaProgress"));
    pbaProgress->setTextVisible(false);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lblMessage);
    layout->addWidget(pbaProgress);
    setFixedSize(320, 90);
    // The window belongs to the main window, and a disabled window disables
    // its own windows too: the main window is disabled while the
    // re-linearising tool transfers. The window only shows progress, so it
    // draws as enabled whatever its owner's state.
    QPalette shown = palette();
    for (int role = 0; role < QPalette::NColorRoles; ++role) {
        const auto r = static_cast<QPalette::ColorRole>(role);
        shown.setColor(QPalette::Disabled, r, shown.color(QPalette::Active, r));
    }
    setPalette(shown);
}

void frmProgress::placeOverTool()
{
    if (!m_tool)
        return;
    const QPoint corner = m_tool->frameGeometry().topLeft();
    move(corner.x() + twipsToPixelsX(m_tool, 2500), corner.y() + twipsToPixelsY(m_tool, 3000));
}

void frmProgress::closeEvent(QCloseEvent *event)
{
    if (!flgCanCancel) {
        event->ignore(); // the owner has not finished its transfer
        return;
    }
    QWidget::closeEvent(event);
}

bool frmProgress::event(QEvent *event)
{
    if (event->type() == QEvent::WindowActivate || event->type() == QEvent::Show)
        placeOverTool();
    return QWidget::event(event);
}
