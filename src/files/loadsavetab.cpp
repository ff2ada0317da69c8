#include "loadsavetab.h"

#include "link/appcontext.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

template <class T> T *named(T *widget, const char *name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

QProgressBar *makeBar(QWidget *parent, const char *name)
{
    auto *bar = named(new QProgressBar(parent), name);
    bar->setRange(0, 100);
    bar->setValue(0);
    bar->setTextVisible(false);
    return bar;
}

} // namespace

LoadSaveTab::LoadSaveTab(AppContext &context, QWidget *parent) : QWidget(parent), m_ctx(context)
{
    setObjectName(QStringLiteral("LoadSaveTab"));

    fraDownload =
        named(new QGroupBox(QStringLiteral("Read from Transmitter"), this), "fraDownload");
    cmdDownLoad =
        named(new QPushButton(QStringLiteral("Save to file"), fraDownload), "cmdDownLoad");
    prgDownload = makeBar(fraDownload, "prgDownload");
    auto *down = new QVBoxLayout(fraDownload);
    down->addWidget(cmdDownLoad, 0, Qt::AlignLeft);
    down->addWidget(prgDownload);
    down->addStretch(1);

    fraUpload = named(new QGroupBox(QStringLiteral("Write to Transmitter"), this), "fraUpload");
    cmdFileLoad =
        named(new QPushButton(QStringLiteral("Load from file"), fraUpload), "cmdFileLoad");
    chkCalDataWrite =
        named(new QCheckBox(QStringLiteral("Write Calibration Data for this device if available"),
                            fraUpload),
              "chkCalDataWrite");
    chkCalDataWrite->setChecked(false);
    prgUpload = makeBar(fraUpload, "prgUpload");
    auto *up = new QVBoxLayout(fraUpload);
    up->addWidget(cmdFileLoad, 0, Qt::AlignLeft);
    up->addWidget(chkCalDataWrite);
    up->addWidget(prgUpload);
    up->addStretch(1);

    fraSettingsFile =
        named(new QGroupBox(QStringLiteral("Write Instrument Settings to a File"), this),
              "fraSettingsFile");
    btnSaveSettings = named(new QPushButton(QStringLiteral("Write Settings"), fraSettingsFile),
                            "btnSaveSettings");
    btnSaveSettings->setEnabled(m_settingsReportReady);
    chkPreview = named(new QCheckBox(QStringLiteral("Preview settings file"), fraSettingsFile),
                       "chkPreview");
    chkPreview->setChecked(true);
    ProgressBar4 = makeBar(fraSettingsFile, "ProgressBar4");
    auto *report = new QVBoxLayout(fraSettingsFile);
    report->addWidget(btnSaveSettings, 0, Qt::AlignLeft);
    report->addWidget(chkPreview);
    report->addWidget(ProgressBar4);
    report->addStretch(1);

    auto *row = new QHBoxLayout;
    row->addWidget(fraDownload, 1);
    row->addWidget(fraUpload, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(fraSettingsFile);
    layout->addStretch(1);

    DataFileControls controls;
    controls.setBusy = [this](bool busy) { setBusy(busy); };
    controls.setPortStripEnabled = [this](bool enabled) {
        if (m_ctx.fraPortSelection)
            m_ctx.fraPortSelection->setEnabled(enabled);
    };
    controls.setDownloadMaximum = [this](int maximum) { prgDownload->setMaximum(maximum); };
    m_downloadBar.setBar(prgDownload);
    m_uploadBar.setBar(prgUpload);
    controls.setDownloadValue = [this](int value) { m_downloadBar.setValueLater(value); };
    controls.setUploadMaximum = [this](int maximum) { prgUpload->setMaximum(maximum); };
    controls.setUploadValue = [this](int value) { m_uploadBar.setValueLater(value); };
    controls.calDataWrite = [this] { return chkCalDataWrite->isChecked(); };
    m_exchange =
        std::make_unique<DataFileExchange>(m_ctx.transport, m_ctx.instrument, m_ctx.prompts,
                                           m_ctx.utils, m_state, std::move(controls));

    connect(cmdDownLoad, &QPushButton::clicked, this, &LoadSaveTab::cmdDownLoad_Click);
    connect(cmdFileLoad, &QPushButton::clicked, this, &LoadSaveTab::cmdFileLoad_Click);
}

LoadSaveTab::~LoadSaveTab() = default;

void LoadSaveTab::cmdDownLoad_Click()
{
    m_exchange->SaveToFile();
}

void LoadSaveTab::cmdFileLoad_Click()
{
    m_exchange->LoadFromFile();
}

void LoadSaveTab::setBusy(bool busy)
{
    if (!busy) {
        m_downloadBar.flush();
        m_uploadBar.flush();
    }
    if (m_ctx.TabStrip1)
        m_ctx.TabStrip1->setEnabled(!busy);
    cmdDownLoad->setEnabled(!busy);
    cmdFileLoad->setEnabled(!busy);
    btnSaveSettings->setEnabled(!busy && m_settingsReportReady);
}
