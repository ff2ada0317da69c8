#pragma once

#include <functional>

class Clock;
class Prompts;
class SettingsStore;
class Processes;
class SerialLine;
class Transport;
class Instrument;
class QWidget;
class QTabWidget;
struct Utils;

// What the main window hands to each of its tab pages: the seams, the shared
// flags, the instrument link and the window-wide gates. Made by the main
// window; every reference lives as long as the window.
struct AppContext
{
    Clock &clock;
    Prompts &prompts;
    SettingsStore &settings;
    Processes &processes;
    Utils &utils;
    SerialLine &MSComm1; // instrument port
    SerialLine &MSComm2; // meter port (calibration mode)
    Transport &transport;
    Instrument &instrument;

    // What an operation turns off while it runs, through an OperationGate
    // (set by the main window before the pages are made).
    QWidget *fraPortSelection = nullptr;
    QTabWidget *TabStrip1 = nullptr;

    // The re-linearising tool's reference-device port; opened by the tool
    // for one "Calibrate Point" only. nullptr: none (no reference device).
    SerialLine *MSCommRef = nullptr;
};
