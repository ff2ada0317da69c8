#pragma once

#include "formrig.h"

#include "linearise/breakpointchart.h"
#include "linearise/frmlinearise.h"
#include "sim/simreference.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>

#include <memory>

// The re-linearising tool on the real main window (calibration mode): the
// tool made as "Correct Linearity" makes it, over the main window's
// transport, the simulated instrument, and a simulated pressure reference on
// the reference port (MSCommRef) reading the pressure applied to the
// instrument. Kept tables go to a temporary folder.
//
// The instrument's range is set to 2.5 Pa (parameter 32 = 2500, parameter
// 40 with its low four bits 3) unless a test sets its own.
struct LinRig
{
    FormRig f{FormRigOptions::calibration()};
    QTemporaryDir keptDir;
    SimReference reference;
    SimSerialLine MSCommRef{f.rig.clock};
    std::unique_ptr<frmLinearise> tool;

    explicit LinRig(bool range25 = true)
    {
        f.rig.settings.save(QStringLiteral("txsetup"), QStringLiteral("Config"),
                            QStringLiteral("Linearisation Folder"), keptDir.path());
        reference.followInstrument(f.rig.instrument);
        MSCommRef.setDevice(&reference);
        f.form->context().MSCommRef = &MSCommRef;
        if (range25)
            setRange(2500, 4115);
        tool = std::make_unique<frmLinearise>(f.form->context(), links());
        tool->Form_Load();
        tool->show();
        f.rig.clock.yieldEvents();
    }
    ~LinRig()
    {
        tool.reset();
        MSCommRef.setDevice(nullptr);
    }
    LinRig(const LinRig &) = delete;
    LinRig &operator=(const LinRig &) = delete;

    // What the tool is given of the main window: its base unit and unit
    // identity as the first tab's controls show them, its progress window
    // and its zero.
    frmLinearise::Links links()
    {
        frmLinearise::Links l;
        l.baseUnit = [this] {
            auto *units = findControl<QComboBox>(f.form.get(), "UnitsCombo");
            return units && units->count() > 0 ? units->itemText(0) : QString();
        };
        l.unitId = [this] {
            auto *id = findControl<QLabel>(f.form.get(), "UnitID");
            return id ? id->text() : QString();
        };
        l.progress = [this] {
            return frmLinearise::ProgressWindow{
                f.form->progress(), findControl<QProgressBar>(f.form->progress(), "pbaProgress")};
        };
        l.mainWindow = f.form.get();
        return l;
    }

    SimInstrument &instrument() { return f.rig.instrument; }
    ScriptedPrompts &prompts() { return f.rig.prompts; }
    VirtualClock &clock() { return f.rig.clock; }
    frmLinearise &t() { return *tool; }

    void setRange(int p32, int p40)
    {
        instrument().setParam(32, p32);
        instrument().setParam(40, p40);
        instrument().storeChecksums();
    }
    // Pressure in the base unit (pascal here).
    void applyPressure(double pa) { instrument().setPressure(pa); }

    void read() { button("btnReadLinTbl")->click(); }
    void readClean()
    {
        read();
        instrument().clearReceived();
        prompts().clear();
    }
    // The tool's controls, by name.
    QLineEdit *cell(const char *name) const { return findControl<QLineEdit>(tool.get(), name); }
    QLabel *label(const char *name) const { return findControl<QLabel>(tool.get(), name); }
    QPushButton *button(const char *name) const
    {
        return findControl<QPushButton>(tool.get(), name);
    }
    QGroupBox *frame(const char *name) const { return findControl<QGroupBox>(tool.get(), name); }
    QComboBox *list(const char *name) const { return findControl<QComboBox>(tool.get(), name); }
    BreakpointChart *chart() const { return findControl<BreakpointChart>(tool.get(), "mscLinear"); }
    // Row r of a column of the grid ("txtBPXP", "txtBPYN", ...).
    QLineEdit *cellAt(const char *column, int r) const
    {
        return tool->findChild<QLineEdit *>(
            QStringLiteral("%1_%2").arg(QLatin1String(column)).arg(r));
    }
    // optCalRef(i), the reference devices; optPOLARITY(i), the sides.
    QRadioButton *calRef(int i) const
    {
        return tool->findChild<QRadioButton *>(QStringLiteral("optCalRef_%1").arg(i));
    }
    QRadioButton *side(int i) const
    {
        return tool->findChild<QRadioButton *>(QStringLiteral("optPOLARITY_%1").arg(i));
    }
    QStringList wire() const { return f.rig.wire(); }
    QStringList messages() const { return f.rig.prompts.messageTexts(); }
    // The user clicks on a control (as a mouse press would).
    static void press(QWidget *w) { QTest::mouseClick(w, Qt::LeftButton); }
    void clickChartPoint(int n)
    {
        QTest::mouseClick(chart()->viewport(), Qt::LeftButton, {}, chart()->positionOf(n));
    }
    // Clicks OK (or CANCEL) `after` seconds from now, while "Calibrate
    // Point" waits for it.
    void clickAfter(QPushButton *button, double after)
    {
        f.at(clock().now() + static_cast<Clock::Micros>(after * 1e6),
             [button] { button->click(); });
    }
    // Selects breakpoint row r of a side through its grid cell, then runs
    // "Calibrate Point" with OK pressed after a second.
    void calibrate(int polarity, int row)
    {
        press(cellAt(polarity == 1 ? "txtBPYP" : "txtBPYN", row));
        instrument().clearReceived();
        clickAfter(button("btnCalOK"), 1.0);
        button("btnCalPoint")->click();
    }
    bool highlighted(QWidget *w) const
    {
        const QPalette::ColorRole role =
            qobject_cast<QLineEdit *>(w) ? QPalette::Base : QPalette::Window;
        return w->palette().color(role) == frmLinearise::LightCyan;
    }
    QStringList linesStartingWith(const QString &prefix) const
    {
        QStringList out;
        for (const QString &l : wire())
            if (l.startsWith(prefix))
                out << l;
        return out;
    }
};

// The 22 commands of a table read.
inline QStringList tableReadCommands()
{
    QStringList out;
    for (int p = 43; p <= 62; ++p)
        out << QStringLiteral("!VE %1").arg(p);
    out << QStringLiteral("!VE 32") << QStringLiteral("!VE 40");
    return out;
}
