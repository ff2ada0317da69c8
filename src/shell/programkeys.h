#pragma once

#include "platform/focusring.h"
#include "platform/keyboard.h"

class Form1;

// The keyboard of the whole program, made once where the program is put
// together (main(), and the tests' main window): Tab and Shift+Tab in
// reading order in every window, a ring round the control with the focus,
// and F12 opening the line monitor (or raising it) from any window of the
// program, also while a tool window keeps the main window disabled.
struct ProgramKeys
{
    explicit ProgramKeys(Form1 &form);

    ReadingOrderTabs tabs;
    FocusRing focusRing;
    AppKey monitorKey;
};
