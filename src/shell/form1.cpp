#include "form1.h"

#include "calibration/calibrationpage.h"
#include "calibration/finalsettingspage.h"
#include "files/loadsavetab.h"
#include "files/setupreport.h"
#include "frmabout.h"
#include "frmprogress.h"
#include "frmsplash.h"
#include "history/changelog.h"
#include "history/historywindow.h"
#include "history/readingfeed.h"
#include "link/numbers.h"
#include "link/transport.h"
#include "link/utils.h"
#include "monitor/linemonitor.h"
#include "monitor/monitorsession.h"
#include "platform/operationgate.h"
#include "platform/portlist.h"
#include "platform/prompts.h"
#include "platform/serialline.h"
#include "platform/settingsstore.h"
#include "platform/windowframe.h"
#include "settings/settingstab.h"
#include "startup.h"
#include "storedsettings.h"
#include "sysinfo.h"
#include "devicetests/dlgzeroing.h"
#include "devicetests/outputtests.h"
#include "devicetests/testdevicepage.h"
#include "devicetests/viewdisplaypage.h"
#include "windowplacement.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <memory>

namespace {

const QString kPortApp = QStringLiteral("741vura");
const QString kPortSection = QStringLiteral("startup");
const QString kCom1Port = QStringLiteral("Com1Port");
const QString kCom2Port = QStringLiteral("Com2Port");
const QString kInstrumentLine = QStringLiteral("2400,N,8,1");
const QString kMeterLine = QStringLiteral("9600,N,8,1");
const QString kPortUnavailable =
    QStringLiteral("This port is in use or unavailable. Please select another port.");

using StoredSettings::portNumberOf;

// The unit of the live reading as the first tab shows it: the pressure unit
// in engineering units, the custom unit in the scaled modes. None before a
// read, nor while a change of them is not yet written (the instrument still
// reads in the old unit).
QString readingUnitShown(const SettingsTab &tab)
{
    const SettingsModel &m = tab.model();
    if (m.marked(2) || m.marked(3) || m.marked(10))
        return {};
    return tab.shown().shownText(m.DisplayMode == 0 ? ShownSettings::UnitsCombo
                                                    : ShownSettings::CustCombo);
}

} // namespace

Form1::Form1(const AppContext &services, QWidget *parent, SplashShown splash)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint),
      Timer2(services.clock, this), Timer5(services.clock, this), m_ctx(services),
      m_splashFirst(splash == SplashShown::First)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("740 Series Setup Software"));
    Timer2.setInterval(100);
    Timer5.setInterval(5000);
    if (m_splashFirst) {
        // Up, and its 1.5 s counting, while the pages below are made.
        makeSplash();
        showSplash();
    }

    TabStrip1 = new QTabWidget(this);
    TabStrip1->setObjectName(QStringLiteral("TabStrip1"));
    buildPortStrip();

    m_ctx.fraPortSelection = fraPortSelection;
    m_ctx.TabStrip1 = TabStrip1;

    buildTabs();

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(TabStrip1, 1);
    layout->addWidget(fraPortSelection);
    setFixedSize(sizeHint().expandedTo(QSize(760, 560)));

    m_outputTests = new OutputTests(m_ctx, m_testDevicePage, m_viewDisplayPage, this, Timer2, this);
    if (!m_splash)
        makeSplash();
    m_about = new frmAbout(m_ctx.prompts, m_ctx.processes, &SysInfo::locateViewer, this);
    m_progress = new frmProgress(this);
    m_monitorSession = std::make_unique<MonitorSession>(m_ctx.clock);
    m_monitorSession->addLine(m_ctx.MSComm1, LineRecorder::Source::Instrument);
    m_monitorSession->addLine(m_ctx.MSComm2, LineRecorder::Source::Meter);
    if (m_ctx.MSCommRef)
        m_monitorSession->addLine(*m_ctx.MSCommRef, LineRecorder::Source::Reference);
    m_monitorSession->setTransport(m_ctx.transport);

    m_ctx.transport.setTabReset([this] { ResetCurrentTab(); });
    connect(&m_ctx.transport, &Transport::indicatorChanged, this,
            [this](const QString &text, bool visible) {
                CommsErrorBx->setText(text);
                CommsErrorBx->setVisible(visible);
            });
}

Form1::~Form1()
{
    m_ctx.transport.setTabReset({});
    // Before the session it shows.
    delete m_lineMonitor.data();
}

void Form1::buildPortStrip()
{
    fraPortSelection = new QGroupBox(this);
    fraPortSelection->setObjectName(QStringLiteral("fraPortSelection"));
    Command1 = new QPushButton(QStringLiteral("Cl&ose"), fraPortSelection);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command2 = new QPushButton(QStringLiteral("Info"), fraPortSelection);
    Command2->setObjectName(QStringLiteral("Command2"));
    cmdHistory = new QPushButton(QStringLiteral("History"), fraPortSelection);
    cmdHistory->setObjectName(QStringLiteral("cmdHistory"));
    cmdHistory->setEnabled(false);
    cmdVerify = new QPushButton(QStringLiteral("Verify"), fraPortSelection);
    cmdVerify->setObjectName(QStringLiteral("cmdVerify"));
    cmdVerify->setEnabled(false);
    cmdMonitor = new QPushButton(QStringLiteral("Monitor"), fraPortSelection);
    cmdMonitor->setObjectName(QStringLiteral("cmdMonitor"));

    CommsErrorBx = new QLineEdit(fraPortSelection);
    CommsErrorBx->setObjectName(QStringLiteral("CommsErrorBx"));
    CommsErrorBx->setReadOnly(true);
    CommsErrorBx->setFocusPolicy(Qt::NoFocus);
    QPalette pal = CommsErrorBx->palette();
    pal.setColor(QPalette::Base, pal.color(QPalette::Button));
    pal.setColor(QPalette::Text, QColor(128, 0, 0));
    CommsErrorBx->setPalette(pal);
    QFont bold = CommsErrorBx->font();
    bold.setBold(true);
    CommsErrorBx->setFont(bold);
    CommsErrorBx->setFixedWidth(110);
    CommsErrorBx->hide();

    QStringList entries;
    for (int n = 1; n <= 8; ++n)
        entries << QString::number(n);
    Label32 = new QLabel(QStringLiteral("METER PORT"), fraPortSelection);
    Label32->setObjectName(QStringLiteral("Label32"));
    Port2Combo = new QComboBox(fraPortSelection);
    Port2Combo->setObjectName(QStringLiteral("Port2Combo"));
    Port2Combo->addItems(entries);
    Label28 = new QLabel(QStringLiteral("RS232 PORT"), fraPortSelection);
    Label28->setObjectName(QStringLiteral("Label28"));
    Port1Combo = new QComboBox(fraPortSelection);
    Port1Combo->setObjectName(QStringLiteral("Port1Combo"));
    Port1Combo->addItems(entries);
    // Beside each list, the device behind the chosen port number; each
    // entry's tip names its own.
    const auto deviceLabel = [this](const char *name) {
        auto *label = new QLabel(fraPortSelection);
        label->setObjectName(QString::fromLatin1(name));
        label->setFixedWidth(140);
        return label;
    };
    lblPort2Device = deviceLabel("lblPort2Device");
    lblPort1Device = deviceLabel("lblPort1Device");
    new PortList(*Port2Combo, m_ctx.MSComm2, lblPort2Device);
    new PortList(*Port1Combo, m_ctx.MSComm1, lblPort1Device);

    auto *strip = new QHBoxLayout(fraPortSelection);
    strip->addWidget(Command1);
    strip->addWidget(Command2);
    strip->addWidget(cmdHistory);
    strip->addWidget(cmdVerify);
    strip->addWidget(cmdMonitor);
    strip->addWidget(CommsErrorBx);
    strip->addStretch();
    strip->addWidget(Label32);
    strip->addWidget(Port2Combo);
    strip->addWidget(lblPort2Device);
    strip->addSpacing(16);
    strip->addWidget(Label28);
    strip->addWidget(Port1Combo);
    strip->addWidget(lblPort1Device);

    // activated: the user chose an entry (the program's own selections at
    // load do not count as a choice).
    connect(Port1Combo, &QComboBox::activated, this,
            [this] { afterExchange([this] { Port1Combo_Click(); }); });
    connect(Port2Combo, &QComboBox::activated, this,
            [this] { afterExchange([this] { Port2Combo_Click(); }); });
    // "Cl&ose" too waits for the reply on the wire, so that the unload can
    // release a test output rather than be refused by that one exchange.
    connect(Command1, &QPushButton::clicked, this,
            [this] { afterExchange([this] { Command1_Click(); }); });
    connect(Command2, &QPushButton::clicked, this, &Form1::Command2_Click);
    connect(cmdHistory, &QPushButton::clicked, this, &Form1::cmdHistory_Click);
    connect(cmdVerify, &QPushButton::clicked, this, &Form1::cmdVerify_Click);
    connect(cmdMonitor, &QPushButton::clicked, this, &Form1::cmdMonitor_Click);
}

void Form1::buildTabs()
{
    m_settingsTab = new SettingsTab(m_ctx, TabStrip1);
    m_viewDisplayPage = new ViewDisplayPage(m_ctx, TabStrip1);
    m_testDevicePage = new TestDevicePage(m_ctx, TabStrip1);
    m_loadSaveTab = new LoadSaveTab(m_ctx, TabStrip1);
    m_calibrationPage = new CalibrationPage(m_ctx, TabStrip1);
    m_finalSettingsPage = new FinalSettingsPage(m_ctx, Timer5, m_settingsTab->model(), TabStrip1);
    // What the re-linearising tool uses of the main window: the first tab's
    // base unit and unit identity, the progress window, and the zero.
    frmLinearise::Links toolLinks;
    toolLinks.baseUnit = [this] {
        return m_settingsTab->shown().itemText(ShownSettings::UnitsCombo, 0);
    };
    toolLinks.progress = [this] {
        frmProgress *window = progress();
        return frmLinearise::ProgressWindow{window, window ? window->pbaProgress : nullptr};
    };
    toolLinks.zero = [this] { m_viewDisplayPage->ZeroTx1_Click(); };
    m_finalSettingsPage->setToolLinks(std::move(toolLinks));
    connect(m_settingsTab, &SettingsTab::closingWindowOpened, this, &Form1::addClosingWindow);
    connect(m_loadSaveTab, &LoadSaveTab::closingWindowOpened, this, &Form1::addClosingWindow);
    // The reads of the first tabs move the report's bar too.
    m_settingsTab->setReportBar(m_loadSaveTab->reportBar());
    m_calibrationPage->setReportBar(m_loadSaveTab->reportBar());
    // What the settings read tells the "Final Settings" tab, and what that
    // tab's option box tells the first tab.
    connect(m_settingsTab, &SettingsTab::autoZeroOptionRead, m_finalSettingsPage,
            &FinalSettingsPage::showAutoZeroOption);
    connect(m_settingsTab, &SettingsTab::highPressureRangingNeeded, m_finalSettingsPage,
            &FinalSettingsPage::setRangingNeeded);
    connect(m_settingsTab, &SettingsTab::unitIdChanged, m_finalSettingsPage,
            &FinalSettingsPage::setUnitId);
    connect(m_finalSettingsPage, &FinalSettingsPage::autoZeroIntervalOff, m_settingsTab,
            &SettingsTab::showAutoZeroIntervalOff);
    connect(m_finalSettingsPage, &FinalSettingsPage::autoZeroIntervalOn, m_settingsTab,
            &SettingsTab::showAutoZeroInterval);
    // The high-pressure configuration reads the settings afresh.
    m_finalSettingsPage->setSettingsRead([this] {
        m_settingsTab->UpFromTxr_Click();
        return !m_ctx.transport.fFailRx;
    });
    // The setup report reads both tabs afresh first.
    m_loadSaveTab->setReportReads(
        [this] {
            m_settingsTab->UpFromTxr_Click();
            return !m_ctx.transport.fFailRx;
        },
        [this] { return m_calibrationPage->UpFromTxr2_Click(); });
    m_loadSaveTab->setReportValues([this] {
        return SetupReport::Values{&m_settingsTab->shown(), m_calibrationPage->values()};
    });
    // The trend plot takes the reading's unit each time its tab comes up.
    connect(TabStrip1, &QTabWidget::currentChanged, this, [this](int index) {
        if (TabStrip1->widget(index) == m_viewDisplayPage)
            m_viewDisplayPage->setReadingUnit(readingUnitShown(*m_settingsTab));
    });
    // The captions carry trailing blanks for the layout of the tab row.
    TabStrip1->addTab(m_settingsTab, QStringLiteral("Set Custom Values  "));
    TabStrip1->addTab(m_viewDisplayPage, QStringLiteral("View Display    "));
    TabStrip1->addTab(m_testDevicePage, QStringLiteral("Test a Device   "));
    TabStrip1->addTab(m_loadSaveTab, QStringLiteral("Load and Save   "));
    TabStrip1->addTab(m_calibrationPage, QStringLiteral("Calibration    "));
    TabStrip1->addTab(m_finalSettingsPage, QStringLiteral("Final Settings  "));
    TabStrip1->setTabVisible(5, false);
    TabStrip1->setCurrentIndex(0);
    m_shownTab = 0;
    connect(TabStrip1, &QTabWidget::currentChanged, this, [this](int index) {
        const int left = m_shownTab;
        m_shownTab = index;
        if (index >= 0 && index != left)
            afterExchange([this, left] { TabStrip1_Click(left); });
    });
}

void Form1::afterExchange(std::function<void()> work)
{
    // A tab or a port chosen while a reply is awaited (a live reading's, the
    // test tick's) is handled once that exchange is over: the output reset,
    // the option-bit read or the port closing would otherwise land in the
    // middle of it.
    Transport &transport = m_ctx.transport;
    if (!transport.Timer1.isActive()) {
        work();
        return;
    }
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = connect(&transport, &Transport::exchangeFinished, this,
                          [this, connection, work = std::move(work)] {
                              // At the event loop's next pass, after the caller
                              // has taken its reply.
                              m_ctx.clock.callAfter(0, this, [this, work] { afterExchange(work); });
                              disconnect(*connection);
                          });
}

void Form1::selectStoredPort(QComboBox *combo, const QString &key, const QString &defaultValue)
{
    const QString stored = m_ctx.settings.get(kPortApp, kPortSection, key, defaultValue);
    // The lists hold the entries "1" to "8" in order; -1 leaves one empty.
    combo->setCurrentIndex(StoredSettings::portEntryIndex(stored));
}

void Form1::Form_Load(const QString &launchArguments)
{
    Utils &utils = m_ctx.utils;
    LaunchArguments = launchArguments;

    // 1. The locale's decimal separator.
    utils.DecimalComma = decimalCommaFor(QLocale());
    // 2. The splash, modeless (up already when it came first).
    if (!m_splashFirst)
        showSplash();
    // 3. The shared flags and those of the device tests.
    utils.StartupDone = false;
    utils.EditEventsEnabled = true;
    utils.DacSetupAbort = false;
    m_outputTests->ResetTestFlags();
    // 4. The stored port choices (the lists ignore them: StartupDone is off).
    selectStoredPort(Port1Combo, kCom1Port, QStringLiteral("1"));
    selectStoredPort(Port2Combo, kCom2Port, QStringLiteral("2"));
    // 5.
    centreOnScreen(this);
    // 6. Calibration mode.
    CalibrationMode =
        Startup::isCalibrationMode(LaunchArguments, Startup::calibrationToken(m_ctx.settings));
    utils.CalibrationMode = CalibrationMode;
    m_testDevicePage->setCalibrationMode(CalibrationMode);
    Label32->setVisible(CalibrationMode);
    Port2Combo->setVisible(CalibrationMode);
    lblPort2Device->setVisible(CalibrationMode);
    TabStrip1->setTabVisible(5, CalibrationMode);
    // 7.
    m_ctx.clock.yieldEvents();
    utils.OperationRunning = false;
    TabStrip1->setCurrentIndex(0);
    // 8.
    m_outputTests->NormaliseOutputs();
    // 9. The settings controls start disabled and blank.
    m_settingsTab->BlankAtStartUp();
    m_finalSettingsPage->BlankAtStartUp();
    m_testDevicePage->BlankAtStartUp();
    // 10. The settings lists and the unit suffixes are filled by the settings
    // tab as it is made.
    // 11.
    m_settingsTab->ReadyToRead();
    m_calibrationPage->BlankAtStartUp();
    // 12. The instrument port.
    m_ctx.MSComm1.close();
    m_ctx.MSComm1.setLineSettings(kInstrumentLine);
    bool opened = openInstrumentPort();
    // 13. The preview box of the setup report. A stored value that is no
    // number leaves the box as it is.
    if (const std::optional<bool> checked = StoredSettings::previewChecked(
            m_ctx.settings.get(SettingsStore::ProgramApplication, SettingsStore::ConfigSection,
                               QStringLiteral("Settings Preview"), QStringLiteral("1"))))
        m_loadSaveTab->setPreviewChecked(*checked);
    // 14. Fall back over the list to the first port that opens. When none
    // does, the list goes back to the stored choice.
    if (!opened) {
        const int stored = Port1Combo->currentIndex();
        for (int i = 0; i < Port1Combo->count() && !opened; ++i) {
            Port1Combo->setCurrentIndex(i);
            opened = openInstrumentPort();
        }
        if (!opened) {
            // The stored choice is tried once more, so that what the port
            // says of it (the device, the reason) is of the port shown.
            Port1Combo->setCurrentIndex(stored);
            opened = openInstrumentPort();
        }
    }
    // 15. The meter port, in calibration mode only.
    if (CalibrationMode) {
        m_ctx.MSComm2.close();
        m_ctx.MSComm2.setLineSettings(kMeterLine);
        bool meter = openMeterPort();
        if (!meter) {
            const int stored = Port2Combo->currentIndex();
            for (int i = 0; i < Port2Combo->count() && !meter; ++i) {
                Port2Combo->setCurrentIndex(i);
                meter = openMeterPort();
            }
            if (!meter)
                Port2Combo->setCurrentIndex(stored);
        }
    }
    // 16. - 17.
    DisableOtherTabs(false);
    utils.StartupDone = true;
    // 18. The splash stays up for its minimum time. Meanwhile the window is
    // laid out and drawn once off the screen, so that the fonts, the glyphs
    // and the style's pictures it needs are ready when it is shown.
    layout()->activate();
    grab();
    m_ctx.clock.waitUntil([this] { return m_splash->flgSplashViewedLongEnough; }, Clock::Forever);
    m_splash->close();
}

void Form1::makeSplash()
{
    m_splash = new frmSplash(m_ctx.clock, this);
    m_splash->setOnKeyClose([this] { show(); });
}

void Form1::showSplash()
{
    m_splash->Form_Load();
    m_splash->show();
    m_splash->activateWindow();
    m_splash->setFocus();
}

bool Form1::openInstrumentPort()
{
    const int n = portNumberOf(Port1Combo->currentText());
    if (n == 0)
        return false;
    m_ctx.MSComm1.setPortNumber(n);
    return m_ctx.MSComm1.open();
}

bool Form1::openMeterPort()
{
    const int n = portNumberOf(Port2Combo->currentText());
    if (n == 0)
        return false;
    m_ctx.MSComm2.setPortNumber(n);
    if (!m_ctx.MSComm2.open())
        return false;
    m_ctx.MSComm2.setRts(true);
    return true;
}

void Form1::DisableOtherTabs(bool DoDisable)
{
    const int current = TabStrip1->currentIndex();
    for (int i = 0; i <= 5; ++i)
        TabStrip1->setTabEnabled(i, i == current || !DoDisable);
}

void Form1::TabStrip1_Click(int previousTab)
{
    Utils &utils = m_ctx.utils;
    // 1. Running loops stop at their next pass; the calibration block of a
    // data file is written only when ticked just before loading.
    utils.OperationRunning = false;
    m_loadSaveTab->clearCalDataWrite();
    // 2. Leaving a tab with device tests: outputs back to normal.
    if (previousTab != 0) {
        utils.OperationRunning = false;
        m_ctx.clock.yieldEvents();
        m_outputTests->StopDACTest2_Click();
        m_finalSettingsPage->hideMeterLabels();
        m_outputTests->ResetTestFlags();
        m_viewDisplayPage->showIdle();
        m_testDevicePage->showIdle();
    }
    // 3. "Final Settings": its option boxes from the instrument.
    if (TabStrip1->currentIndex() == 5)
        m_finalSettingsPage->readOptionBits();
}

void Form1::Port1Combo_Click()
{
    DisableOtherTabs(true);
    TabStrip1->setEnabled(false);
    if (!m_ctx.utils.StartupDone) {
        TabStrip1->setEnabled(true);
        return;
    }
    // A test output still forced is released on the port it was forced on.
    m_outputTests->ReleaseOutputs();
    SerialLine &meter = m_ctx.MSComm2;
    m_ctx.MSComm1.close();
    if (CalibrationMode)
        meter.close();
    const QString entry = Port1Combo->currentText();
    bool ok = openInstrumentPort();
    SerialLine *failed = ok ? nullptr : &m_ctx.MSComm1;
    // In calibration mode the meter goes back on its port; if it cannot
    // (the instrument now holds that port, say), the choice fails.
    if (CalibrationMode && !openMeterPort()) {
        if (ok)
            failed = &meter;
        ok = false;
    }
    m_ctx.settings.save(kPortApp, kPortSection, kCom1Port, entry);
    if (ok) {
        TabStrip1->setEnabled(true);
        DisableOtherTabs(false);
        m_settingsTab->setReadEnabled(true);
    } else {
        tellPortUnavailable(*failed);
        m_settingsTab->setReadEnabled(false);
        m_settingsTab->BlankTxSettings();
    }
}

void Form1::Port2Combo_Click()
{
    TabStrip1->setEnabled(false);
    if (!m_ctx.utils.StartupDone) {
        TabStrip1->setEnabled(true);
        return;
    }
    m_ctx.MSComm2.close();
    m_ctx.MSComm1.close();
    const QString entry = Port2Combo->currentText();
    bool ok = openMeterPort();
    SerialLine *failed = ok ? nullptr : &m_ctx.MSComm2;
    // The instrument port is reopened whatever became of the meter's.
    if (!openInstrumentPort()) {
        if (ok)
            failed = &m_ctx.MSComm1;
        ok = false;
    }
    m_ctx.settings.save(kPortApp, kPortSection, kCom2Port, entry);
    if (ok) {
        TabStrip1->setEnabled(true);
        m_settingsTab->setReadEnabled(true);
    } else {
        tellPortUnavailable(*failed);
        m_settingsTab->setReadEnabled(false);
    }
}

void Form1::tellPortUnavailable(const SerialLine &line)
{
    // The fixed text, and under it which device would not open and why.
    QString detail = line.portLabel();
    if (!line.errorString().isEmpty())
        detail += QStringLiteral(": ") + line.errorString();
    m_ctx.prompts.message(
        Prompts::Message{kPortUnavailable, Prompts::Buttons::Ok, Prompts::Icon::None, {}, detail});
}

void Form1::Command1_Click()
{
    close();
    if (m_endProgram)
        m_endProgram();
}

void Form1::Command2_Click()
{
    m_about->Form_Load();
    m_about->show();
    m_about->raise();
    m_about->activateWindow();
}

void Form1::attachHistory(HistoryStore &store, ChangeLog &log)
{
    m_historyStore = &store;
    m_changeLog = &log;
    cmdHistory->setEnabled(true);
    // The calibration records get the meter's and the reference's lines,
    // and the automatic output calibration makes one record of its stores.
    auto *readings = new ReadingFeed(m_ctx.clock, log, this);
    readings->watch(m_ctx.MSComm2, LineRecorder::Source::Meter);
    if (m_ctx.MSCommRef)
        readings->watch(*m_ctx.MSCommRef, LineRecorder::Source::Reference);
    connect(m_finalSettingsPage, &FinalSettingsPage::outputCalibrationStarted, &log,
            &ChangeLog::beginOperation);
    connect(m_finalSettingsPage, &FinalSettingsPage::outputCalibrationFinished, &log,
            [&log](bool aborted) {
                log.endOperation(aborted ? QStringLiteral("aborted") : QStringLiteral("success"));
            });
}

HistoryWindow *Form1::historyWindow() const
{
    return m_historyWindow;
}

void Form1::cmdHistory_Click()
{
    if (!m_historyStore)
        return;
    if (!m_historyWindow) {
        m_historyWindow = new HistoryWindow(*m_historyStore, *m_changeLog, m_ctx.prompts, this);
        m_historyWindow->setAttribute(Qt::WA_DeleteOnClose);
    }
    m_historyWindow->show();
    m_historyWindow->raise();
    m_historyWindow->activateWindow();
}

void Form1::attachVerification(VerifyWindowMaker make)
{
    m_makeVerifyWindow = std::move(make);
    cmdVerify->setEnabled(static_cast<bool>(m_makeVerifyWindow));
}

void Form1::cmdVerify_Click()
{
    if (!m_makeVerifyWindow)
        return;
    if (!m_verifyWindow) {
        m_verifyWindow = m_makeVerifyWindow(m_ctx, this);
        m_verifyWindow->setAttribute(Qt::WA_DeleteOnClose);
        addClosingWindow(m_verifyWindow);
    }
    m_verifyWindow->show();
    m_verifyWindow->raise();
    m_verifyWindow->activateWindow();
}

LineMonitor *Form1::lineMonitor() const
{
    return m_lineMonitor;
}

void Form1::cmdMonitor_Click()
{
    // The reference port may have been given after the session was made.
    if (m_ctx.MSCommRef)
        m_monitorSession->addLine(*m_ctx.MSCommRef, LineRecorder::Source::Reference);
    if (!m_lineMonitor) {
        // No child of this window: it stays usable while a tool window keeps
        // this one disabled.
        m_lineMonitor = new LineMonitor(*m_monitorSession, m_ctx.clock, m_ctx.prompts);
        m_lineMonitor->setAttribute(Qt::WA_DeleteOnClose);
        WindowFrame::keepAbove(m_lineMonitor, this);
        addClosingWindow(m_lineMonitor);
    }
    m_lineMonitor->open();
}

void Form1::addClosingWindow(QWidget *window)
{
    // Windows already gone (a PIN window of an earlier "Change Pin") drop out.
    m_closingWindows.removeIf([](const QPointer<QWidget> &w) { return w.isNull(); });
    m_closingWindows.append(QPointer<QWidget>(window));
}

bool Form1::unloadRefused() const
{
    return !fraPortSelection->isEnabled() || m_ctx.utils.MeasureRequested ||
           m_ctx.transport.Timer1.isActive() || m_ctx.utils.WaitInProgress;
}

bool Form1::instrumentLineTaken() const
{
    // OperationRunning is no sign: a settings read leaves it set.
    return unloadRefused() || Timer2.isActive() ||
           (!TabStrip1->isEnabled() && m_ctx.MSComm1.isOpen());
}

void Form1::closeEvent(QCloseEvent *event)
{
    if (m_unloaded) {
        event->accept();
        return;
    }
    if (unloadRefused()) {
        event->ignore(); // an operation runs; the window stays
        return;
    }
    // No forced output or relay outlives the program: released before the
    // port closes, with the port strip off so that the window cannot be
    // closed again meanwhile.
    {
        const OperationGate gate{fraPortSelection};
        m_outputTests->ReleaseOutputs();
    }
    m_unloaded = true;
    m_ctx.MSComm1.close();
    m_ctx.MSComm2.close();
    m_ctx.settings.save(kPortApp, kPortSection, kCom1Port, Port1Combo->currentText());
    m_ctx.settings.save(kPortApp, kPortSection, kCom2Port, Port2Combo->currentText());
    m_viewDisplayPage->btnStopReadings_Click(); // live readings stop
    m_ctx.clock.yieldEvents();
    m_progress->flgCanCancel = true;
    m_progress->close();
    // The PIN window among them counts this as "Cancel".
    for (const QPointer<QWidget> &w : std::as_const(m_closingWindows))
        if (w)
            w->close();
    if (dlgZeroing *zeroing = dlgZeroing::existing(this))
        zeroing->close();
    m_about->close();
    if (m_historyWindow)
        m_historyWindow->close();
    m_splash->close();
    event->accept();
}

void Form1::ResetCurrentTab()
{
    switch (TabStrip1->currentIndex()) {
    case 0:
        fraPortSelection->setEnabled(true);
        m_settingsTab->ResetAfterLostInstrument();
        break;
    case 1:
        m_viewDisplayPage->ResetAfterLostInstrument();
        break;
    case 2:
        m_testDevicePage->ResetAfterLostInstrument();
        break;
    case 3:
        m_loadSaveTab->ResetAfterLostInstrument();
        break;
    case 4:
        // The "Load and Save" tab's download, as the instrument has always
        // been reset from this tab.
        m_loadSaveTab->ResetDownloadAfterLostInstrument();
        break;
    case 5:
        // The "Calibration" tab's read.
        m_calibrationPage->ResetAfterLostInstrument();
        break;
    default:
        break;
    }
}
