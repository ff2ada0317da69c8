#pragma once

#include "settingsmodel.h"

#include <QList>
#include <QLocale>
#include <QString>
#include <QStringList>

#include <functional>

struct Utils;

// A write of "Write to Tx" that the instrument refused (it answered "Error"
// to the "!SE"): the row, and the model and list selections as they were
// when it was sent, so the value can be told as the user saw it.
struct RefusedWrite
{
    WriteRow row;
    WriteListIndexes lists;
    SettingsModel values;
};

// The name of a written setting as the first tab shows it: the caption of
// its label ("Filter", "Fault O/P", "Diff. Press. Low"), with the relay in
// front for the relay frame's settings ("Relay 1 On", "Relay 2 Delay (s)",
// "Relay 1 Display Alarm") and "Pin Number" for the PIN.
QString writtenSettingName(int param);

// The text of entry `index` of the list that shows `param` (2 display mode,
// 3 units, 6 decimal point, 9 fault level, 10 custom units, 19 auto-zero
// interval, 20 and 21 display alarms); empty when the list has no such entry.
using ListEntryText = std::function<QString(int param, int index)>;

// The value a refused write sent, as the tab shows it: counts / 10^d with
// the d of the value (pressure unit, display, relay levels), the filter in
// seconds, the PIN in four digits, list settings by their entry's text (the
// number when the list has no text for it).
QString sentValueText(const RefusedWrite &write, const Utils &utils, const ListEntryText &entry,
                      const QLocale &locale = QLocale());

// "Filter = 2.55".
QString refusedItem(const RefusedWrite &write, const Utils &utils, const ListEntryText &entry,
                    const QLocale &locale = QLocale());

// The one message after a write with refusals: "The instrument refused: "
// and the items in the order they were sent, joined by "; " (a comma could
// stand in a value in a decimal-comma locale):
//   The instrument refused: Filter = 2.55; Fault O/P = High
// Empty when nothing was refused (no message).
QString refusalMessage(const QStringList &items);
