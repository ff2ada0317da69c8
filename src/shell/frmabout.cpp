/*
 * Builds the about window and answers its two buttons. The constructor lays everything out once
 * but fills in only the description; Form_Load supplies title, version and caption and centres the
 * window, so it belongs before each showing. The system-information button asks the locator for a
 * viewer and starts it as a separate process, or shows a message.
 */
#include "frmabout.h"

#include "appinfo.h"
#include "platform/processes.h"
#include "platform/prompts.h"
#include "platform/windowframe.h"
#include "windowplacement.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
const QString kDescription = QStringLiteral(
    "The software is used to setup and view system parameters within the Tessary Controls "
    "Model 740 series of digital differential pressure transmitters.");
const QString kUnavailable = QStringLiteral("System Information Is Unavailable At This Time");
} // namespace

// Prompts and processes are kept as references and must outlive the window; the locator may be
// empty.
frmAbout::frmAbout(Prompts &prompts, Processes &processes, ViewerLocator locate, QWidget *parent)
    : QDialog(parent), lblTitle(new QLabel(this)), lblVersion(new QLabel(this)),
      lblDescription(new QLabel(kDescription, this)),
      cmdOK(new QPushButton(QStringLiteral("OK"), this)),
      cmdSysInfo(new QPushButton(QStringLiteral("&System Info..."), this)), m_prompts(prompts),
      m_processes(processes), m_locate(std::move(locate))
{
    setObjectName(QStringLiteral("frmAbout"));
    // Keeps this window out of Qt's last-window-closed check, which ends the event loop.
    setAttribute(Qt::WA_QuitOnClose, false);
    setModal(false);
    setWindowFlags(WindowFrame::dialogFlags() | Qt::MSWindowsFixedSizeDialogHint);
    lblTitle->setObjectName(QStringLiteral("lblTitle"));
    lblVersion->setObjectName(QStringLiteral("lblVersion"));
    lblDescription->setObjectName(QStringLiteral("lblDescription"));
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdSysInfo->setObjectName(QStringLiteral("cmdSysInfo"));

    QFont titleFont = lblTitle->font();
    titleFont.setBold(true);
    titleFont.setPointSize(titleFont.pointSize() + 4);
    lblTitle->setFont(titleFont);
    lblDescription->setWordWrap(true);
    // OK is both the default and the cancel button: Enter and Escape close.
    cmdOK->setDefault(true);
    cmdOK->setAutoDefault(true);
    // Buttons in a dialog are auto-default unless told otherwise; left on, this one would take
    // Enter from OK while focused.
    cmdSysInfo->setAutoDefault(false);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdSysInfo);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lblTitle);
    layout->addWidget(lblVersion);
    layout->addWidget(lblDescription);
    layout->addStretch();
    layout->addLayout(buttons);
    setFixedSize(400, 220);

    connect(cmdOK, &QPushButton::clicked, this, &QDialog::close);
    connect(cmdSysInfo, &QPushButton::clicked, this, &frmAbout::cmdSysInfo_Click);
}

void frmAbout::Form_Load()
{
    setWindowTitle(QStringLiteral("About ") + AppInfo::title());
    lblVersion->setText(AppInfo::versionText());
    lblTitle->setText(AppInfo::title());
    centreOnScreen(this);
}

void frmAbout::cmdSysInfo_Click()
{
    // Calling an empty std::function throws, so a missing locator counts as no viewer found.
    const std::optional<QString> viewer = m_locate ? m_locate() : std::nullopt;
    // The viewer is dereferenced only when it holds a value; no viewer and a failed start both end
    // in the message.
    if (viewer && m_processes.startDetached(*viewer, {}))
        return;
    m_prompts.tell(kUnavailable);
}
