#pragma once

// The first tab on the real main window (FormRig) with a simulated
// instrument, and the user's gestures on its controls: typing into a box,
// leaving it, clicking a spinner arrow, choosing a list entry.
#include "formrig.h"
#include "localescope.h" // Form1 takes its decimal comma from the locale at load

#include "controls.h"
#include "link/utils.h"
#include "settings/settingsmodel.h"
#include "settings/settingstab.h"
#include "settings/textbox.h"
#include "settings/updown.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

// The exchanges of a full "Read from Tx": 32 parameters, the
// identification, the unit identity and the custom-units handler's
// identification.
inline QStringList fullReadWire()
{
    QStringList wire;
    for (int p : ReadOrder)
        wire << QStringLiteral("!VE %1").arg(p, 2, 10, QLatin1Char('0'));
    wire << QStringLiteral("!I") << QStringLiteral("!U") << QStringLiteral("!I");
    return wire;
}

// A number written with "." shown as the default locale writes it.
inline QString localised(QString text)
{
    return text.replace(QLatin1Char('.'), QLocale().decimalPoint());
}

// The first tab's controls, found by their names (objectName) as a tool
// finds them; the page keeps them to itself.
struct Tab0Controls
{
    QComboBox *DisplayCombo = nullptr, *UnitsCombo = nullptr, *CustCombo = nullptr,
              *DecCombo = nullptr, *Relay1Cond = nullptr, *Relay2Cond = nullptr,
              *FailCombo = nullptr, *cboAZero = nullptr;
    TextBox *dplo = nullptr, *dphi = nullptr, *dslo = nullptr, *dshi = nullptr,
            *Relay1Set = nullptr, *Relay1Reset = nullptr, *Relay2Set = nullptr,
            *Relay2Reset = nullptr, *Relay1Delay = nullptr, *Relay2Delay = nullptr,
            *Filter = nullptr;
    UpDown *UpDown1 = nullptr, *UpDown2 = nullptr, *UpDown3 = nullptr, *UpDown4 = nullptr,
           *UpDown9 = nullptr, *UpDown10 = nullptr, *UpDown11 = nullptr, *UpDown12 = nullptr,
           *UpDown13 = nullptr, *UpDown14 = nullptr, *UpDown5 = nullptr;
    QLabel *RangeText = nullptr, *lblDisplayCombo = nullptr, *lblUnitsCombo = nullptr,
           *lblCustCombo = nullptr, *lblDecCombo = nullptr, *lblFailCombo = nullptr,
           *lblRelay1Cond = nullptr, *lblRelay2Cond = nullptr, *lbldplo = nullptr,
           *lbldphi = nullptr, *lbldslo = nullptr, *lbldshi = nullptr, *lblRangeText = nullptr,
           *IssueNo = nullptr, *UnitID = nullptr, *lblIssueNo = nullptr, *lblUnitID = nullptr,
           *Label25 = nullptr, *Label26 = nullptr, *Label27 = nullptr, *Relay2 = nullptr,
           *Label29 = nullptr, *Label31 = nullptr, *Label33 = nullptr, *Label34 = nullptr,
           *lblFilter = nullptr, *lblFilterUnit = nullptr, *lblFailLevel = nullptr,
           *lblAZ1 = nullptr, *lblAZ2 = nullptr, *PinValue = nullptr;
    QPushButton *PinChange = nullptr, *UpFromTxr = nullptr, *UpToTxr = nullptr;
    QGroupBox *Frame8 = nullptr, *Frame7 = nullptr, *RelaySettings = nullptr, *Frame5 = nullptr,
              *Frame15 = nullptr;
    QProgressBar *ProgressBar2 = nullptr;

    explicit Tab0Controls(QWidget *tab)
    {
        DisplayCombo = named<QComboBox>(tab, "DisplayCombo");
        UnitsCombo = named<QComboBox>(tab, "UnitsCombo");
        CustCombo = named<QComboBox>(tab, "CustCombo");
        DecCombo = named<QComboBox>(tab, "DecCombo");
        dplo = named<TextBox>(tab, "dplo");
        dphi = named<TextBox>(tab, "dphi");
        dslo = named<TextBox>(tab, "dslo");
        dshi = named<TextBox>(tab, "dshi");
        UpDown1 = named<UpDown>(tab, "UpDown1");
        UpDown2 = named<UpDown>(tab, "UpDown2");
        UpDown3 = named<UpDown>(tab, "UpDown3");
        UpDown4 = named<UpDown>(tab, "UpDown4");
        RangeText = named<QLabel>(tab, "RangeText");
        lblDisplayCombo = named<QLabel>(tab, "lblDisplayCombo");
        lblUnitsCombo = named<QLabel>(tab, "lblUnitsCombo");
        lblCustCombo = named<QLabel>(tab, "lblCustCombo");
        lblDecCombo = named<QLabel>(tab, "lblDecCombo");
        lbldplo = named<QLabel>(tab, "lbldplo");
        lbldphi = named<QLabel>(tab, "lbldphi");
        lbldslo = named<QLabel>(tab, "lbldslo");
        lbldshi = named<QLabel>(tab, "lbldshi");
        lblRangeText = named<QLabel>(tab, "lblRangeText");
        IssueNo = named<QLabel>(tab, "IssueNo");
        UnitID = named<QLabel>(tab, "UnitID");
        lblIssueNo = named<QLabel>(tab, "lblIssueNo");
        lblUnitID = named<QLabel>(tab, "lblUnitID");
        Relay1Set = named<TextBox>(tab, "Relay1Set");
        Relay1Reset = named<TextBox>(tab, "Relay1Reset");
        Relay2Set = named<TextBox>(tab, "Relay2Set");
        Relay2Reset = named<TextBox>(tab, "Relay2Reset");
        UpDown9 = named<UpDown>(tab, "UpDown9");
        UpDown10 = named<UpDown>(tab, "UpDown10");
        UpDown11 = named<UpDown>(tab, "UpDown11");
        UpDown12 = named<UpDown>(tab, "UpDown12");
        Relay1Delay = named<TextBox>(tab, "Relay1Delay");
        Relay2Delay = named<TextBox>(tab, "Relay2Delay");
        UpDown13 = named<UpDown>(tab, "UpDown13");
        UpDown14 = named<UpDown>(tab, "UpDown14");
        Relay1Cond = named<QComboBox>(tab, "Relay1Cond");
        Relay2Cond = named<QComboBox>(tab, "Relay2Cond");
        Label25 = named<QLabel>(tab, "Label25");
        Label26 = named<QLabel>(tab, "Label26");
        Label27 = named<QLabel>(tab, "Label27");
        Relay2 = named<QLabel>(tab, "Relay2");
        Label29 = named<QLabel>(tab, "Label29");
        Label31 = named<QLabel>(tab, "Label31");
        Label33 = named<QLabel>(tab, "Label33");
        Label34 = named<QLabel>(tab, "Label34");
        lblRelay1Cond = named<QLabel>(tab, "lblRelay1Cond");
        lblRelay2Cond = named<QLabel>(tab, "lblRelay2Cond");
        Filter = named<TextBox>(tab, "Filter");
        UpDown5 = named<UpDown>(tab, "UpDown5");
        FailCombo = named<QComboBox>(tab, "FailCombo");
        cboAZero = named<QComboBox>(tab, "cboAZero");
        lblFilter = named<QLabel>(tab, "lblFilter");
        lblFilterUnit = named<QLabel>(tab, "lblFilterUnit");
        lblFailCombo = named<QLabel>(tab, "lblFailCombo");
        lblFailLevel = named<QLabel>(tab, "lblFailLevel");
        lblAZ1 = named<QLabel>(tab, "lblAZ1");
        lblAZ2 = named<QLabel>(tab, "lblAZ2");
        PinValue = named<QLabel>(tab, "PinValue");
        PinChange = named<QPushButton>(tab, "PinChange");
        UpFromTxr = named<QPushButton>(tab, "UpFromTxr");
        UpToTxr = named<QPushButton>(tab, "UpToTxr");
        Frame8 = named<QGroupBox>(tab, "Frame8");
        Frame7 = named<QGroupBox>(tab, "Frame7");
        RelaySettings = named<QGroupBox>(tab, "RelaySettings");
        Frame5 = named<QGroupBox>(tab, "Frame5");
        Frame15 = named<QGroupBox>(tab, "Frame15");
        ProgressBar2 = named<QProgressBar>(tab, "ProgressBar2");
    }

    template <class T> static T *named(QWidget *root, const char *name)
    {
        T *w = findControl<T>(root, name);
        if (!w)
            qFatal("no control %s", name);
        return w;
    }
};

struct Tab0
{
    FormRig f;
    SettingsTab &tab;
    Tab0Controls ui;

    explicit Tab0(const QString &issue = QStringLiteral("E740A03"),
                  FormRigOptions options = FormRigOptions::calibration())
        : f(std::move(options)), tab(*f.window().settingsTab()), ui(&tab)
    {
        f.rig.instrument.loadVariant(issue);
        f.rig.instrument.clearReceived();
        f.rig.prompts.clear();
        // Focus changes reach the controls only in the active window.
        QApplication::setActiveWindow(f.form.get());
        // Nothing here looks at pixels: no painting keeps the suite fast.
        f.form->setUpdatesEnabled(false);
    }

    template <class T> T *get(const char *name) const
    {
        T *w = findControl<T>(f.form.get(), name);
        if (!w)
            qFatal("no control %s", name);
        return w;
    }
    SimInstrument &sim() const { return const_cast<SimInstrument &>(f.rig.instrument); }
    SettingsModel &model() const { return tab.model(); }

    void read() { QTest::mouseClick(ui.UpFromTxr, Qt::LeftButton); }
    // Reads, then starts the record of the wire and the messages afresh.
    void readFirst()
    {
        read();
        f.rig.instrument.clearReceived();
        f.rig.prompts.clear();
    }
    void write() { QTest::mouseClick(ui.UpToTxr, Qt::LeftButton); }
    QStringList wire() const { return f.rig.wire(); }
    QStringList messages() const { return f.rig.prompts.messageTexts(); }
    void clearRecords()
    {
        f.rig.instrument.clearReceived();
        f.rig.prompts.clear();
    }

    // The user clicks into a box, replaces its text by typing.
    void typeInto(TextBox *box, const QString &text)
    {
        box->setFocus(Qt::MouseFocusReason);
        box->selectAll();
        if (text.isEmpty())
            QTest::keyClick(box, Qt::Key_Delete);
        for (const QChar c : text) {
            if (c.unicode() < 0x80) {
                QTest::keyClick(box, c.toLatin1());
            } else {
                // QTest types ASCII only; other characters come as the
                // text of a key event, as an input method sends them.
                QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
                QApplication::sendEvent(box, &press);
            }
        }
    }
    // The focus goes on to a control without handlers of its own.
    void leave() { ui.UpFromTxr->setFocus(Qt::TabFocusReason); }
    // Types and leaves.
    void enter(TextBox *box, const QString &text)
    {
        typeInto(box, text);
        leave();
    }
    static void up(UpDown *spin) { QTest::mouseClick(spin->upButton(), Qt::LeftButton); }
    static void down(UpDown *spin) { QTest::mouseClick(spin->downButton(), Qt::LeftButton); }
    // The user picks an entry of a list (the list takes the focus first).
    static void choose(QComboBox *list, int index)
    {
        list->setFocus(Qt::MouseFocusReason);
        list->setCurrentIndex(index);
        emit list->activated(index);
    }
    static void choose(QComboBox *list, const QString &text) { choose(list, list->findText(text)); }

    // The marked parameters, in number order.
    QList<int> marks() const
    {
        QList<int> out;
        for (int p = 0; p < SettingsModel::MarkSlots; ++p)
            if (model().marked(p))
                out << p;
        return out;
    }
    int pending() const { return model().PendingWrites; }
};
