/*
 * Builds the tab's three group boxes and turns their buttons into calls on DataFileExchange,
 * compareWithFile() and SetupReport::Writer. The constructor creates the widgets first, because
 * the callbacks it then hands to the exchange act on them. One set of controls serves save, load
 * and compare, so these share the same bars and holds. The report gets its own callbacks at each
 * click, drawing on the reads and values set through setReportReads() and setReportValues().
 */
#include "loadsavetab.h"

#include "comparewindow.h"
#include "datafilecompare.h"
#include "link/appcontext.h"
#include "platform/operationgate.h"
#include "platform/prompts.h"
#include "platform/savefile.h"
#include "platform/settingsstore.h"
#include "setupreport.h"

#include <QCheckBox>
#include <QDate>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Hands back the same pointer with its own type, so a widget can be created, named and assigned in
// one expression.
template <class T> T *named(T *widget, const char *name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

// The range 0 to 100 is only a start for the two transfer bars: their operations set another
// maximum through DataFileControls.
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
    cmdCompare =
        named(new QPushButton(QStringLiteral("Compare with file"), fraDownload), "cmdCompare");
    down->addWidget(cmdCompare, 0, Qt::AlignLeft);
    down->addStretch(1);

    fraUpload = named(new QGroupBox(QStringLiteral("Write to Transmitter"), this), "fraUpload");
    cmdFileLoad =
        named(new QPushButton(QStringLiteral("Load from file"), fraUpload), "cmdFileLoad");
    chkCalDataWrite =
        named(new QCheckBox(QStringLiteral("Write Calibration Data for this device if available"),
                            fraUpload),
              "chkCalDataWrite");
    // Starts unticked, so a load leaves the calibration block out unless the user asks for it.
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
    chkPreview = named(new QCheckBox(QStringLiteral("Preview settings file"), fraSettingsFile),
                       "chkPreview");
    chkPreview->setChecked(true);
    ProgressBar4 = makeBar(fraSettingsFile, "ProgressBar4");
    lblReportStatus = named(new QLabel(fraSettingsFile), "lblReportStatus");
    lblReportStatus->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto *report = new QVBoxLayout(fraSettingsFile);
    report->addWidget(btnSaveSettings, 0, Qt::AlignLeft);
    report->addWidget(chkPreview);
    report->addWidget(ProgressBar4);
    report->addWidget(lblReportStatus);
    report->addStretch(1);

    auto *row = new QHBoxLayout;
    row->addWidget(fraDownload, 1);
    row->addWidget(fraUpload, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(fraSettingsFile);
    layout->addStretch(1);

    // The callbacks capture this, which holds because the exchange is a member and ends with the
    // tab. stopRequested stays empty, so operations started here run until they end by themselves.
    DataFileControls controls;
    controls.holdBusy = [this] { return holdBusy(); };
    controls.holdPortStrip = [this] { return holdPortStrip(); };
    controls.setDownloadMaximum = [this](int maximum) { prgDownload->setMaximum(maximum); };
    // The queued bars need their widget before the first value arrives. Maximums go straight to
    // the bar, while positions pass through the queue.
    m_downloadBar.setBar(prgDownload);
    m_uploadBar.setBar(prgUpload);
    controls.setDownloadValue = [this](int value) { m_downloadBar.setValueLater(value); };
    controls.setUploadMaximum = [this](int maximum) { prgUpload->setMaximum(maximum); };
    controls.setUploadValue = [this](int value) { m_uploadBar.setValueLater(value); };
    controls.calDataWrite = [this] { return chkCalDataWrite->isChecked(); };
    // The copy for cmdCompare_Click() has to be taken before the move below, which leaves the
    // local callbacks in an unspecified state.
    m_controls = controls;
    m_exchange =
        std::make_unique<DataFileExchange>(m_ctx.transport, m_ctx.instrument, m_ctx.prompts,
                                           m_ctx.utils, m_state, std::move(controls));

    connect(cmdDownLoad, &QPushButton::clicked, this, &LoadSaveTab::cmdDownLoad_Click);
    connect(cmdFileLoad, &QPushButton::clicked, this, &LoadSaveTab::cmdFileLoad_Click);
    connect(cmdCompare, &QPushButton::clicked, this, &LoadSaveTab::cmdCompare_Click);
    connect(btnSaveSettings, &QPushButton::clicked, this, &LoadSaveTab::btnSaveSettings_Click);
    // clicked: the user's ticks only, not the box set from the store at load.
    connect(chkPreview, &QCheckBox::clicked, this, &LoadSaveTab::chkPreview_Click);
}

LoadSaveTab::~LoadSaveTab() = default;

void LoadSaveTab::cmdDownLoad_Click()
{
    // The outcome can be dropped: the exchange has told the user in every case.
    m_exchange->SaveToFile();
}

void LoadSaveTab::cmdFileLoad_Click()
{
    m_exchange->LoadFromFile();
}

void LoadSaveTab::cmdCompare_Click()
{
    const CompareOutcome outcome =
        compareWithFile(m_ctx.transport, m_ctx.instrument, m_ctx.prompts, m_ctx.utils, m_controls);
    // Any other kind ends here, leaving a comparison window that is already open with its earlier
    // content.
    if (outcome.kind != CompareOutcome::Kind::Compared)
        return;
    // No differences means a message instead of a window. When the comparison stopped short of the
    // last parameter, a second line limits the statement to the user block.
    if (outcome.differences.isEmpty()) {
        QString text = DataFileTexts::instrumentMatches();
        if (outcome.highestCompared < DataFile::LastParameter)
            text += QStringLiteral("\r\n") + DataFileTexts::userBlockOnly();
        m_ctx.prompts.tell(text);
        return;
    }
    // The window deletes itself on closing and the QPointer then turns null, so the next
    // comparison makes a new one. While it is open it is reused, and closingWindowOpened goes out
    // once per window.
    if (!m_compareWindow) {
        m_compareWindow = new CompareWindow(this);
        m_compareWindow->setAttribute(Qt::WA_DeleteOnClose);
        emit closingWindowOpened(m_compareWindow);
    }
    // Filled before it is shown; raise() brings a reused window out from behind others.
    m_compareWindow->showOutcome(outcome);
    m_compareWindow->show();
    m_compareWindow->raise();
}

CompareWindow *LoadSaveTab::compareWindow() const
{
    return m_compareWindow;
}

GateHold LoadSaveTab::holdBusy()
{
    // The gate covers the compare and report buttons too, so no second operation of this tab can
    // be clicked during a transfer.
    OperationGate gate{m_ctx.TabStrip1, cmdDownLoad, cmdFileLoad, cmdCompare, btnSaveSettings};
    return std::move(gate).toHold([this] {
        // Steps still queued are applied when the hold ends; without this a bar could stop short
        // of its last position.
        m_downloadBar.flush();
        m_uploadBar.flush();
    });
}

GateHold LoadSaveTab::holdPortStrip()
{
    // A hold of its own, so the port strip's release does not depend on that of the buttons.
    return OperationGate{m_ctx.fraPortSelection}.toHold();
}

void LoadSaveTab::setPreviewChecked(bool checked)
{
    // setChecked() emits no clicked signal, so restoring the stored tick does not save it again.
    chkPreview->setChecked(checked);
}

void LoadSaveTab::clearCalDataWrite()
{
    chkCalDataWrite->setChecked(false);
}

void LoadSaveTab::ResetAfterLostInstrument()
{
    // Only the load button is handled here; the download's button and bar follow through the
    // shared reset.
    cmdFileLoad->setEnabled(true);
    ResetDownloadAfterLostInstrument();
}

void LoadSaveTab::ResetDownloadAfterLostInstrument()
{
    cmdDownLoad->setEnabled(true);
    // The start is the bar's minimum, but never below 0: a minimum of 0 gives 0, one of 5 gives 5.
    prgDownload->setValue(prgDownload->minimum() > 0 ? prgDownload->minimum() : 0);
}

void LoadSaveTab::setReportReads(std::function<bool()> readSettings,
                                 std::function<bool()> readCalibration)
{
    // Kept until the next report, which copies them into its steps. One left empty is skipped
    // there and counts as having worked.
    m_readSettings = std::move(readSettings);
    m_readCalibration = std::move(readCalibration);
}

void LoadSaveTab::setReportValues(std::function<SetupReport::Values()> values)
{
    m_reportValues = std::move(values);
}

QString LoadSaveTab::reportTextOf(const char *control) const
{
    // The values are fetched anew on each call, so text asked for after the report's reads
    // reflects what they brought. Before setReportValues() the text is empty.
    return m_reportValues ? SetupReport::textOf(m_reportValues(), control) : QString();
}

void LoadSaveTab::btnSaveSettings_Click()
{
    SetupReport::Steps steps;
    steps.readSettings = m_readSettings;
    steps.readCalibration = m_readCalibration;
    steps.textOf = [this](const char *control) { return reportTextOf(control); };
    steps.preview = [this] { return chkPreview->isChecked(); };
    steps.setProgress = [this](int value) { ProgressBar4->setValue(value); };
    SetupReport::Writer writer(m_ctx.prompts, m_ctx.settings, m_ctx.processes, std::move(steps));
    lblReportStatus->clear(); // an earlier report's status would not be this one's
    // A path comes back only when the report was written. After a failed read, a cancelled dialog,
    // a declined overwrite or a failed write the label stays empty.
    if (const std::optional<QString> path = writer.WriteSettings(QDate::currentDate()))
        lblReportStatus->setText(savedToText(*path));
}

void LoadSaveTab::chkPreview_Click()
{
    // When clicked arrives the box already has its new state, so this stores what the user now
    // sees.
    m_ctx.settings.save(SettingsStore::ProgramApplication, SettingsStore::ConfigSection,
                        SetupReport::PreviewKey,
                        chkPreview->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
}
