#pragma once

#include "link/appcontext.h"
#include "platform/clock.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class SerialLine;
class SettingsTab;
class LoadSaveTab;
class ViewDisplayPage;
class TestDevicePage;
class CalibrationPage;
class FinalSettingsPage;
class OutputTests;
class frmSplash;
class frmAbout;
class frmProgress;
class ChangeLog;
class HistoryStore;
class HistoryWindow;
class LineMonitor;
class MonitorSession;

// The main window: the six tabs, the port strip along the bottom, the
// instrument and meter ports, start-up and closing.
//
// Form1 owns what every operation turns off (TabStrip1, fraPortSelection;
// the pages turn them off through an OperationGate), the reset of the
// current tab after a lost instrument (the one table of such resets), the
// tab change, and the small windows (splash, about, progress). Its pages get
// an AppContext holding the seams, the shared flags and the link. What the
// start-up, the tab change and the resets ask of a page is a method of that
// page; what one page tells another is a signal, connected in buildTabs().
// No control is looked up by name. The history and the line monitor are
// made when they are opened and released when they are closed, so that the
// start-up does not wait for them.
class Form1 : public QWidget
{
    Q_OBJECT
public:
    // When the splash comes up: with the load (Form_Load shows it), or first,
    // before the pages are made (txsetup: the pages are then made while the
    // splash counts its minimum time; Form_Load leaves it as it is).
    enum class SplashShown { AtLoad, First };
    // services: the seams, flags and link made by main() (its gate members
    // are ignored; Form1 fills them in for its pages).
    explicit Form1(const AppContext &services, QWidget *parent = nullptr,
                   SplashShown splash = SplashShown::AtLoad);
    ~Form1() override;

    // The load steps, from the stored settings to the splash's end.
    // launchArguments: the command line less the bypass word.
    void Form_Load(const QString &launchArguments);

    // DoDisable true: every tab but the current one disabled; false: all six
    // tabs enabled (the hidden "Final Settings" tab too).
    void DisableOtherTabs(bool DoDisable);
    // After the user moved to another tab; previousTab is the tab left.
    void TabStrip1_Click(int previousTab);

    // The user chose an entry of a port list.
    void Port1Combo_Click();
    void Port2Combo_Click();
    // "Cl&ose": close the window, then end the program even when the close
    // was refused.
    void Command1_Click();
    // "Info": the about window, modeless.
    void Command2_Click();
    // "History": the change log and calibration records, modeless.
    void cmdHistory_Click();
    // Gives the window the history of changes (made by main(); without it
    // "History" stays disabled).
    void attachHistory(HistoryStore &store, ChangeLog &log);
    // The history window while it is open (nullptr otherwise).
    HistoryWindow *historyWindow() const;
    // "Monitor" (and F12): the line monitor, modeless.
    void cmdMonitor_Click();
    // Makes the "Verification" window (main() gives it its bench); without
    // it "Verify" stays disabled.
    using VerifyWindowMaker = std::function<QWidget *(const AppContext &context, QWidget *parent)>;
    void attachVerification(VerifyWindowMaker make);
    // "Verify": the verification window, modeless, made when first opened
    // and released when closed.
    void cmdVerify_Click();
    // The verification window while it is open (nullptr otherwise).
    QWidget *verifyWindow() const { return m_verifyWindow; }
    // Whether an operation of this window has the instrument's line now:
    // its port strip is off, an exchange, a pause or a measurement runs, the
    // output tests keep their timer, or the tab strip is off on an open port.
    bool instrumentLineTaken() const;

    // What "end the program" does (main() ends the process; tests record).
    void setEndProgram(std::function<void()> end) { m_endProgram = std::move(end); }
    // A window of another part that must close with the main window
    // (zeroing, PIN, re-linearising tool, high-pressure range).
    void addClosingWindow(QWidget *window);

    // The reset of the current tab after ReportDeviceLost (installed in the
    // transport).
    void ResetCurrentTab();

    AppContext &context() { return m_ctx; }
    SettingsTab *settingsTab() const { return m_settingsTab; }
    LoadSaveTab *loadSaveTab() const { return m_loadSaveTab; }
    OutputTests &outputTests() const { return *m_outputTests; }
    frmSplash *splash() const { return m_splash; }
    frmAbout *about() const { return m_about; }
    frmProgress *progress() const { return m_progress; }
    // The line monitor while it is open (nullptr otherwise), and what it has
    // recorded and watches, kept while it is closed.
    LineMonitor *lineMonitor() const;
    MonitorSession &monitorSession() const { return *m_monitorSession; }

    QString LaunchArguments;
    bool CalibrationMode = false;

    QTabWidget *TabStrip1;
    QGroupBox *fraPortSelection;
    QPushButton *Command1;
    QPushButton *Command2;
    QPushButton *cmdHistory;
    QPushButton *cmdVerify;
    QPushButton *cmdMonitor;
    QLineEdit *CommsErrorBx;
    QLabel *Label32;
    QComboBox *Port2Combo;
    QLabel *Label28;
    QComboBox *Port1Combo;
    // The device behind each list's chosen port ("1 — /dev/ttyS0").
    QLabel *lblPort2Device;
    QLabel *lblPort1Device;
    // The output-test tick and the meter watchdog (Timer1 is the transport's).
    ClockTimer Timer2;
    ClockTimer Timer5;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void buildPortStrip();
    void buildTabs();
    // Runs work now, or once the exchange on the wire is over.
    void afterExchange(std::function<void()> work);
    void makeSplash();
    void showSplash();
    bool openInstrumentPort();
    bool openMeterPort();
    // "This port is in use or unavailable...", with the port that failed.
    void tellPortUnavailable(const SerialLine &line);
    void selectStoredPort(QComboBox *combo, const QString &key, const QString &defaultValue);
    bool unloadRefused() const;

    AppContext m_ctx;
    SettingsTab *m_settingsTab = nullptr;
    ViewDisplayPage *m_viewDisplayPage = nullptr;
    TestDevicePage *m_testDevicePage = nullptr;
    LoadSaveTab *m_loadSaveTab = nullptr;
    CalibrationPage *m_calibrationPage = nullptr;
    FinalSettingsPage *m_finalSettingsPage = nullptr;
    OutputTests *m_outputTests = nullptr;
    frmSplash *m_splash = nullptr;
    bool m_splashFirst = false;
    frmAbout *m_about = nullptr;
    frmProgress *m_progress = nullptr;
    HistoryStore *m_historyStore = nullptr;
    ChangeLog *m_changeLog = nullptr;
    QPointer<HistoryWindow> m_historyWindow;
    VerifyWindowMaker m_makeVerifyWindow;
    QPointer<QWidget> m_verifyWindow;
    std::unique_ptr<MonitorSession> m_monitorSession;
    QPointer<LineMonitor> m_lineMonitor;
    QList<QPointer<QWidget>> m_closingWindows;
    std::function<void()> m_endProgram;
    int m_shownTab = 0;
    bool m_unloaded = false;
};
