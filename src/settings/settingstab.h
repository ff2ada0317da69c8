#pragma once

#include "settingseditor.h"
#include "settingsmodel.h"
#include "settingsreader.h"
#include "settingswriter.h"
#include "shownsettings.h"

#include "platform/queuedprogress.h"

#include <QPointer>
#include <QWidget>

#include <array>

struct AppContext;
class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class PinAdjust;
class TextBox;
class UpDown;

// The "Set Custom Values" tab: the instrument's user settings, read from and
// written to the instrument, and the controls that edit them.
//
// The page holds the layout and the wiring only. What it shows is
// ShownSettings, which it draws as each change is made and which it tells
// what the user types and picks; the read, the write and the editing rules
// are SettingsReader, SettingsWriter and SettingsEditor (widget-free, so
// txsetup-cli and the setup report use the same), driven through
// SettingsTabCalls for the bars, the focus and the PIN window.
//
// Every control carries its name as its objectName (ShownSettings::name).
// Labels whose only name is their caption are named after the control they
// label: lblDisplayCombo "Display", lblUnitsCombo "Units", lblCustCombo
// "Custom Units", lblDecCombo "Decimal Pnt.", lbldplo "Diff. Press. Low",
// lbldphi "Diff. Press. Hi", lbldslo "Display Low", lbldshi "Display Hi",
// lblFilter "Filter", lblFilterUnit "sec's", lblFailCombo "Fault O/P",
// lblFailLevel "level", lblIssueNo "Firmware:", lblUnitID "Unit ID:",
// lblRangeText "Instrument Range:", lblRelay1Cond and lblRelay2Cond "Display
// Alarm". In the relay frame Label25 "Relay 1", Label26 "On" and Label27
// "Off" (relay 1), Relay2 "Relay 2", Label29 "On" and Label31 "Off" (relay
// 2), Label33 and Label34 "Delay (s)" (relay 1, relay 2). The frames are
// Frame7, RelaySettings, Frame5, Frame15 and Frame8 (around ProgressBar2).
//
// The spinners UpDown1..UpDown14 are UpDown controls (two arrow buttons with
// a minimum and a maximum, updown.h) placed right of their boxes.
class SettingsTab : public QWidget
{
    Q_OBJECT
public:
    explicit SettingsTab(AppContext &context, QWidget *parent = nullptr);
    ~SettingsTab() override;

    // "Read from Tx".
    void UpFromTxr_Click();
    // "Write to Tx".
    void UpToTxr_Click();
    // Empties and disables the settings controls.
    void BlankTxSettings();

    // What the main window asks of the tab.
    // At load: the settings controls off and blank.
    void BlankAtStartUp();
    // At load: "Read from Tx" ready, "Write to Tx" off.
    void ReadyToRead();
    // "Read from Tx" usable (a port that opened) or not.
    void setReadEnabled(bool on);
    // After the instrument was lost on this tab: "Read from Tx" usable, the
    // bar at its start, the settings blank.
    void ResetAfterLostInstrument();
    // The "Load and Save" tab's bar, which the read moves along with its own
    // (the setup report reads the settings first).
    void setReportBar(QProgressBar *bar);
    // The "Final Settings" tab's auto-zero option box was cleared: the
    // interval controls off, the list at "OFF".
    void showAutoZeroIntervalOff();
    // The box was ticked and the instrument's interval read: the interval
    // controls on, the list at the interval.
    void showAutoZeroInterval(double interval);

    SettingsModel &model() { return m_model; }
    const SettingsModel &model() const { return m_model; }
    // What the tab shows (the setup report's first part).
    const ShownSettings &shown() const { return m_shown; }
    // The custom-units list carries the "cc" group.
    bool FlowUnitsAdded() const { return m_reader.FlowUnitsAdded(); }
    // The PIN window while "Change Pin" runs.
    PinAdjust *pinWindow() const;

    // The most times a read is started again after its unit identity query
    // failed; after that the read gives up like any lost exchange.
    static constexpr int MaxUnitIdRestarts = SettingsTransfer::MaxUnitIdRestarts;

signals:
    // A window of this tab opened that must close with the main window (the
    // PIN window; closing it counts as "Cancel").
    void closingWindowOpened(QWidget *window);
    // The read found whether the auto-zero option is fitted.
    void autoZeroOptionRead(bool fitted);
    // The read found a high-pressure instrument whose ranges are not
    // configured.
    void highPressureRangingNeeded();
    // The unit identity shown changed (the re-linearising tool's unit).
    void unitIdChanged(const QString &unitId);

private:
    using Control = ShownSettings::Control;

    SettingsTabCalls makeCalls();
    void buildControls();
    void connectHandlers();
    // Draws one change of what the tab shows.
    void draw(Control control, ShownSettings::Change change);
    void drawEntries(Control control);
    QString askPin(const QString &pinShown);

    TextBox *box(Control c) const;
    QComboBox *list(Control c) const;
    UpDown *spinner(Control c) const;
    QPushButton *button(Control c) const;
    // Makes a control of the table, named after it.
    template <class T> T *make(Control c, QWidget *parent);
    QLabel *makeLabel(Control c, QWidget *parent, const QString &caption);
    QComboBox *makeList(Control c, QWidget *parent);
    TextBox *makeBox(Control c, QWidget *parent, int width = 70);

    AppContext &m_ctx;
    SettingsModel m_model;
    ShownSettings m_shown;
    SettingsEditor m_editor;
    SettingsReader m_reader;
    SettingsWriter m_writer;

    std::array<QWidget *, ShownSettings::ControlCount> m_controls{};
    QProgressBar *m_progressBar2 = nullptr;
    // ProgressBar2 and the report bar, stepped between exchanges without a
    // repaint before the next command.
    QueuedProgress m_bar2;
    QueuedProgress m_bar4;
    QPointer<QProgressBar> m_reportBar;
    QPointer<PinAdjust> m_pinWindow;
    // The page draws a change: the widgets' own signals are not news.
    bool m_drawing = false;
};
