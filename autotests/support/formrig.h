#pragma once

#include "testrig.h"

#include "calibration/finalsettingspage.h"
#include "files/loadsavetab.h"
#include "controls.h"
#include "settings/settingstab.h"
#include "shell/form1.h"
#include "shell/frmabout.h"
#include "shell/frmprogress.h"
#include "shell/frmsplash.h"
#include "shell/programkeys.h"
#include "calibration/finalsettingspage.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QStandardPaths>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include <functional>
#include <memory>

// The real main window on a TestRig: a Form1 wired to the rig's virtual
// clock, scripted prompts, settings, processes, flags, simulated ports,
// transport and instrument, loaded as the program loads it (the load ends
// when the splash has been up for 1.5 s, so the clock stands at 1.5 s) and
// shown. Tests click its real controls and read its real labels.
//
//     FormRig f;                                     // normal mode
//     FormRig f(FormRigOptions::calibration());      // calibration mode
//     FormRigOptions o;
//     o.beforeLoad = [](TestRig &r) { r.MSComm1.setAvailablePorts({3}); };
//     FormRig f(o);
//
// The rig's MSComm1 starts open on the simulated instrument (port 1); the
// load closes it and opens it again as the stored choices say. "End the
// program" only sets `ended`.
struct FormRigOptions
{
    QString launchArguments;
    // Runs after the window is made and before it loads (stored settings,
    // available ports, instrument variant).
    std::function<void(TestRig &)> beforeLoad;
    bool load = true;
    // As txsetup makes it: the splash up before the pages are made.
    Form1::SplashShown splash = Form1::SplashShown::AtLoad;

    // Calibration mode through the default token.
    static FormRigOptions calibration()
    {
        FormRigOptions o;
        o.launchArguments = QStringLiteral("OpenTrimMode ");
        return o;
    }
    // The window made and wired, not loaded (to watch the load itself).
    static FormRigOptions unloaded()
    {
        FormRigOptions o;
        o.load = false;
        return o;
    }
};

struct FormRig
{
    TestRig rig;
    bool ended = false;
    std::unique_ptr<Form1> form;
    // The program's keyboard, as main() makes it.
    std::unique_ptr<ProgramKeys> keys;

    explicit FormRig(FormRigOptions options = {})
    {
        // Files the window keeps of its own (the calibration's kept output
        // settings) go to the test folders, never the user's.
        QStandardPaths::setTestModeEnabled(true);
        form = std::make_unique<Form1>(AppContext{rig.clock,
                                                  rig.prompts,
                                                  rig.settings,
                                                  rig.processes,
                                                  rig.utils,
                                                  rig.MSComm1,
                                                  rig.MSComm2,
                                                  rig.transport,
                                                  rig.ops,
                                                  nullptr,
                                                  nullptr,
                                                  {}},
                                       nullptr, options.splash);
        form->setEndProgram([this] { ended = true; });
        keys = std::make_unique<ProgramKeys>(*form);
        if (options.beforeLoad)
            options.beforeLoad(rig);
        if (options.load) {
            form->Form_Load(options.launchArguments);
            form->show();
            rig.clock.yieldEvents();
        }
    }
    ~FormRig()
    {
        // Let the window go before the rig it points into. The rig's
        // instrument is destroyed before its line, which would then detach
        // from a dead device: detach it here first.
        keys.reset();
        form.reset();
        rig.MSComm1.setDevice(nullptr);
    }
    FormRig(const FormRig &) = delete;
    FormRig &operator=(const FormRig &) = delete;

    Form1 &window() const { return *form; }
    QTabWidget *tabs() const { return form->TabStrip1; }

    // The user clicks tab `index` in the tab row. False (nothing happens)
    // when the user could not: tab hidden or disabled, tab control disabled.
    bool clickTab(int index)
    {
        QTabWidget *t = tabs();
        if (!t->isEnabled() || !t->isTabVisible(index) || !t->isTabEnabled(index))
            return false;
        QTabBar *bar = t->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
        return t->currentIndex() == index;
    }

    // The user picks `entry` ("1".."8") in a port list; false when the list
    // cannot be used (disabled or hidden) or has no such entry.
    static bool choose(QComboBox *combo, const QString &entry)
    {
        const int i = combo->findText(entry);
        if (i < 0 || !combo->isEnabled() || !combo->isVisible())
            return false;
        combo->setCurrentIndex(i);
        emit combo->activated(i);
        return true;
    }
    bool choosePort1(const QString &entry) { return choose(form->Port1Combo, entry); }
    bool choosePort2(const QString &entry) { return choose(form->Port2Combo, entry); }

    // The user closes a window with the close button of its title bar: the
    // window system's close request, delivered as it arrives. A window that
    // goes when closed is gone at the clock's next yieldEvents().
    static void closeFromTitleBar(QWidget *window)
    {
        QCloseEvent close;
        QCoreApplication::sendEvent(window->windowHandle(), &close);
    }

    // Runs fn at the given virtual time (to look at the window half-way
    // through an operation).
    void at(Clock::Micros when, std::function<void()> fn)
    {
        rig.clock.callAt(when, form.get(), std::move(fn));
    }
};
