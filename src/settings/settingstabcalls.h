#pragma once

#include "platform/gatehold.h"

#include <QString>

#include <functional>

// What the first tab's read, write and editing rules ask of the window
// beyond what it shows (ShownSettings), as plain callbacks, so they run
// without one (txsetup-cli). Any of them may be left empty.
struct SettingsTabCalls
{
    // The window-wide gates of a read: the port strip and the tab control
    // off until the hold ends (see OperationGate).
    std::function<GateHold()> holdWindow;

    // ProgressBar2, and with withReportBar the "Load and Save" tab's
    // ProgressBar4, which follows the settings read for the setup report.
    // start: both bars 0..maximum at 0 (a read). step: the bars move once
    // the next command is out (send first, repaint after). now: at once; a
    // value beyond ProgressBar2's maximum shows its maximum.
    std::function<void(int maximum)> startProgress;
    std::function<void(int step, bool withReportBar)> stepProgress;
    std::function<void(int value, bool withReportBar)> setProgressNow;

    // The read found whether the auto-zero option is fitted
    // ("Auto Zero Option Fitted" on the "Final Settings" tab follows it).
    std::function<void(bool fitted)> autoZeroOptionRead;
    // The read found high-pressure firmware whose ranges are not configured
    // (the "Fine tuning" button becomes "Config.H.P.Ranging").
    std::function<void()> highPressureRangingNeeded;

    // Enter in a box: the focus moves on to "Write to Tx", which runs the
    // box's leave handler.
    std::function<void()> focusWriteButton;
    // "Change Pin": the PIN window, started from the PIN shown; the four
    // digits chosen ("Cancel" gives the starting ones back).
    std::function<QString(const QString &pinShown)> askPin;
};
