#pragma once

#include <QList>
#include <QLocale>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <initializer_list>
#include <optional>

struct SettingsModel;

// What the first tab ("Set Custom Values") shows, without a widget: for each
// of its controls the text, whether it is usable, a list's entries and its
// selection, a spinner's limits, and the font of the range caption.
//
// The read, the write and the editing rules of the tab (settingsreader.h,
// settingswriter.h, settingseditor.h) change it; every change is reported at
// once through changed(), so the tab draws it at the moment it is made (a
// message box shown half-way finds the tab as it always did). What the user
// types or picks comes back through takeText() and takeIndex(), which report
// nothing. The setup report and txsetup-cli read the texts from here, so
// they show what the tab shows.
//
// Lists behave as the tab's drop-down lists do: filling an empty list
// selects its first entry, an index outside the list selects nothing, and
// removing the selected entry selects the entry that takes its place (the
// last one when it was the last).
class ShownSettings
{
public:
    // The controls, by the names the tab gives them (objectName).
    enum Control : int {
        // "Display && Range Settings"
        DisplayCombo,
        UnitsCombo,
        CustCombo,
        DecCombo,
        dplo,
        dphi,
        dslo,
        dshi,
        UpDown1,
        UpDown2,
        UpDown3,
        UpDown4,
        RangeText,
        lblDisplayCombo,
        lblUnitsCombo,
        lblCustCombo,
        lblDecCombo,
        lbldplo,
        lbldphi,
        lbldslo,
        lbldshi,
        lblRangeText,
        // The instrument's identity.
        IssueNo,
        UnitID,
        lblIssueNo,
        lblUnitID,
        // "Relay Settings"
        Relay1Set,
        Relay1Reset,
        Relay2Set,
        Relay2Reset,
        UpDown9,
        UpDown10,
        UpDown11,
        UpDown12,
        Relay1Delay,
        Relay2Delay,
        UpDown13, // relay 2 delay
        UpDown14, // relay 1 delay
        Relay1Cond,
        Relay2Cond,
        Label25, // "Relay 1"
        Label26, // "On" (relay 1)
        Label27, // "Off" (relay 1)
        Relay2,  // "Relay 2"
        Label29, // "On" (relay 2)
        Label31, // "Off" (relay 2)
        Label33, // "Delay (s)" (relay 1)
        Label34, // "Delay (s)" (relay 2)
        lblRelay1Cond,
        lblRelay2Cond,
        // "Functional Settings"
        Filter,
        UpDown5,
        FailCombo,
        cboAZero,
        lblFilter,
        lblFilterUnit,
        lblFailCombo,
        lblFailLevel,
        lblAZ1,
        lblAZ2,
        // "Pin Number"
        PinValue,
        PinChange,
        // The transfer buttons and the caption of the frame around the bar.
        UpFromTxr,
        UpToTxr,
        Frame8,
        ControlCount
    };

    // The control's name; the control named so (none for another name).
    static const char *name(Control control);
    static std::optional<Control> named(const char *name);

    enum class Change { Text, Enabled, EnabledPassingFocus, Entries, Selection, Limits, Font };
    // Each change as it is made (also a text set to the text it had).
    std::function<void(Control, Change)> changed;

    // The locale the numbers are shown in: the user's unless set.
    QLocale locale() const { return m_locale.value_or(QLocale()); }
    void setLocale(const QLocale &locale) { m_locale = locale; }

    // A label's caption, a box's text, the frame's caption.
    QString text(Control control) const { return at(control).text; }
    void setText(Control control, const QString &text);
    // The text the control shows: a list's selected entry (empty when none
    // is selected), any other control's text.
    QString shownText(Control control) const;

    // A control switched off with the focus in it gives the focus up, as
    // the tab's own gates do (passing it on would run the next control's
    // got-focus handler); with PassOn the window passes it on, as it does
    // for a control the program switches off by itself.
    enum class FocusOut { GiveUp, PassOn };
    bool enabled(Control control) const { return at(control).enabled; }
    void setEnabled(Control control, bool on, FocusOut focus = FocusOut::GiveUp);
    // In the order given.
    void setEnabled(std::initializer_list<Control> controls, bool on,
                    FocusOut focus = FocusOut::GiveUp);

    // Lists.
    const QStringList &entries(Control list) const { return at(list).entries; }
    int count(Control list) const { return static_cast<int>(at(list).entries.size()); }
    QString itemText(Control list, int i) const { return entries(list).value(i); }
    int index(Control list) const { return at(list).index; }
    // The list emptied and filled with entries.
    void setEntries(Control list, const QStringList &entries);
    void setItemText(Control list, int i, const QString &text);
    void insertItem(Control list, int i, const QString &text);
    void removeItem(Control list, int i);
    // Selects entry i; one outside the list selects nothing.
    void setIndex(Control list, int i);

    // Spinners.
    int minimum(Control spinner) const { return at(spinner).minimum; }
    int maximum(Control spinner) const { return at(spinner).maximum; }
    void setRange(Control spinner, int minimum, int maximum);

    // The font of RangeText ("MS Sans Serif"): 12 points bold for the full
    // scale, 10 points regular for a message.
    struct Font
    {
        int points = 12;
        bool bold = true;
    };
    Font rangeFont() const { return m_rangeFont; }
    void setRangeFont(int points, bool bold);

    // What the user typed or picked (nothing is reported).
    void takeText(Control control, const QString &text) { at(control).text = text; }
    void takeIndex(Control list, int i) { at(list).index = i; }

private:
    struct State
    {
        QString text;
        bool enabled = true;
        QStringList entries;
        int index = -1;
        // An UpDown's own limits until set.
        int minimum = 0;
        int maximum = 10;
    };
    State &at(Control control) { return m_states[static_cast<size_t>(control)]; }
    const State &at(Control control) const { return m_states[static_cast<size_t>(control)]; }
    void report(Control control, Change change);

    std::array<State, ControlCount> m_states{};
    Font m_rangeFont;
    std::optional<QLocale> m_locale;
};

// One list of the first tab as a list that applyCustomUnitExtras() edits.
struct ShownList
{
    ShownSettings &shown;
    ShownSettings::Control list;

    int count() const { return shown.count(list); }
    QString itemText(int i) const { return shown.itemText(list, i); }
    void insertItem(int i, const QString &text) { shown.insertItem(list, i, text); }
    void removeItem(int i) { shown.removeItem(list, i); }
};

// One setting of the first tab as txsetup-cli's "read" prints it: its label
// (the setup report's wording), the parameter behind it (-1 for the texts
// of "!I" and "!U"), its value as the instrument holds it (0 for those
// texts), the text the tab shows and whether the tab offers it (its control
// is usable). A display alarm the tab does not offer is printed without a
// text.
struct SettingItem
{
    QString key;   // a stable name for scripts ("filter", "relay1On", ...)
    QString label; // "Filter Time(s)"
    int parameter;
    double counts;
    QString shown;
    bool available;
};
QList<SettingItem> settingItems(const ShownSettings &shown, const SettingsModel &model);
