#include "frmhpset.h"

#include "hpconfig.h"

#include "platform/windowframe.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>

frmHPSet::frmHPSet(const Utils &utils, QWidget *transientFor)
    : QDialog(nullptr, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                           Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_utils(utils)
{
    setObjectName(QStringLiteral("frmHPSet"));
    setWindowTitle(QStringLiteral("High Pressure Range Selection"));

    auto *layout = new QVBoxLayout(this);
    lblLabels[0] = new QLabel(QStringLiteral("Select the instruments High pressure range:"), this);
    lblLabels[0]->setObjectName(QStringLiteral("lblLabels_0"));
    layout->addWidget(lblLabels[0]);
    m_group = new QButtonGroup(this);
    for (int i = 0; i < 5; ++i) {
        auto *option = new QRadioButton(HighPressure::ranges().at(size_t(i)).caption, this);
        option->setObjectName(QStringLiteral("HPOption_%1").arg(i));
        m_group->addButton(option, i);
        HPOption[size_t(i)] = option;
        layout->addWidget(option);
        connect(option, &QRadioButton::clicked, this, &frmHPSet::HPOption_Click);
    }
    lblLabels[1] = new QLabel(QStringLiteral("Enter the Units ID number below"), this);
    lblLabels[1]->setObjectName(QStringLiteral("lblLabels_1"));
    layout->addWidget(lblLabels[1]);
    txtUIDentry = new QLineEdit(this);
    txtUIDentry->setObjectName(QStringLiteral("txtUIDentry"));
    txtUIDentry->setAlignment(Qt::AlignCenter);
    txtUIDentry->setMaxLength(8);
    QFont entryFont = txtUIDentry->font();
    entryFont.setPointSize(12);
    entryFont.setBold(true);
    txtUIDentry->setFont(entryFont);
    layout->addWidget(txtUIDentry);
    cmdOK = new QPushButton(QStringLiteral("OK"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setDefault(true);
    cmdCancel = new QPushButton(QStringLiteral("Cancel"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // Wide enough that the title bar shows the whole title.
    layout->addStrut(WindowFrame::titleWidth(this));

    // The wait panel lies over the whole window.
    fraHPprogress = new QFrame(this);
    fraHPprogress->setObjectName(QStringLiteral("fraHPprogress"));
    fraHPprogress->setFrameShape(QFrame::Box);
    fraHPprogress->setAutoFillBackground(true);
    auto *panel = new QVBoxLayout(fraHPprogress);
    Label1 = new QLabel(QStringLiteral("Please wait while your 740 Series instrument is configured "
                                       "for High pressure use."),
                        fraHPprogress);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setWordWrap(true);
    Label1->setAlignment(Qt::AlignCenter);
    QFont bold = Label1->font();
    bold.setBold(true);
    Label1->setFont(bold);
    pbaHPconfig = new QProgressBar(fraHPprogress);
    pbaHPconfig->setObjectName(QStringLiteral("pbaHPconfig"));
    pbaHPconfig->setRange(0, HighPressure::StepCount);
    pbaHPconfig->setValue(0);
    panel->addWidget(Label1);
    panel->addWidget(pbaHPconfig);
    fraHPprogress->hide();

    connect(txtUIDentry, &QLineEdit::textChanged, this, &frmHPSet::txtUIDentry_Change);
    connect(cmdOK, &QPushButton::clicked, this, &frmHPSet::cmdOK_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmHPSet::cmdCancel_Click);

    if (transientFor) {
        winId(); // make the native window so it can name its owner
        if (QWindow *own = windowHandle(); own && transientFor->window()->windowHandle())
            own->setTransientParent(transientFor->window()->windowHandle());
    }
    Form_Load();
}

void frmHPSet::Form_Load()
{
    RangeSet = false;
    cmdOK->setEnabled(false);
    cmdCancel->setEnabled(true);
    clearOptions();
    OptClicked = false;
    txtUIDentry->clear();
}

void frmHPSet::clearOptions()
{
    m_group->setExclusive(false);
    for (QRadioButton *option : HPOption)
        option->setChecked(false);
    m_group->setExclusive(true);
}

void frmHPSet::HPOption_Click()
{
    OptClicked = true;
    txtUIDentry_Change();
}

void frmHPSet::txtUIDentry_Change()
{
    cmdOK->setEnabled(false);
    cmdOK->setEnabled(HighPressure::entryAccepted(m_utils, txtUIDentry->text(), OptClicked));
}

void frmHPSet::cmdOK_Click()
{
    if (!cmdOK->isEnabled())
        return;
    RangeSet = true;
    m_running = true; // until the configuration has run
    cmdOK->setEnabled(false);
    cmdCancel->setEnabled(false);
    fraHPprogress->setGeometry(rect());
    fraHPprogress->show();
    fraHPprogress->raise();
}

void frmHPSet::cmdCancel_Click()
{
    clearOptions();
    RangeSet = true;
}

std::optional<int> frmHPSet::selectedOption() const
{
    const int id = m_group->checkedId();
    if (id < 0)
        return std::nullopt;
    return id;
}

void frmHPSet::showEvent(QShowEvent *event)
{
    if (!event->spontaneous()) {
        Form_Load();
        adjustSize();
        if (const QScreen *screen = QGuiApplication::primaryScreen())
            move(screen->availableGeometry().center() - rect().center());
    }
    QDialog::showEvent(event);
}

void frmHPSet::closeEvent(QCloseEvent *event)
{
    if (m_running) {
        event->ignore();
        return;
    }
    if (!RangeSet)
        cmdCancel_Click();
    QDialog::closeEvent(event);
}

void frmHPSet::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    fraHPprogress->setGeometry(rect());
}

void frmHPSet::reject()
{
    if (m_running)
        return;
    if (!RangeSet)
        cmdCancel_Click();
    QDialog::reject();
}
