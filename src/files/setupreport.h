#pragma once

#include "calibration/gainlevels.h"

#include <QByteArray>
#include <QDate>
#include <QLocale>
#include <QString>

#include <array>
#include <functional>
#include <optional>

class Processes;
class Prompts;
class SettingsStore;
class ShownSettings;

// The setup report: a readable record of the instrument's settings, one
// line per setting, a label ending in " = " and the text the main window
// shows, 30 lines ended by CR LF. The program never reads it back.
namespace SetupReport {

// The stored keys (SettingsStore::ProgramApplication, section "Config").
inline const QString PreviewKey = QStringLiteral("Settings Preview");
inline const QString FolderKey = QStringLiteral("Settings Folder");

// One line of the report: its label and the control whose text follows it;
// both empty for the three empty lines.
struct Line
{
    const char *label;
    const char *control;
};
inline constexpr int LineCount = 30;
const std::array<Line, LineCount> &lines();

// The date as the report's second line writes it: two-digit day, month and
// four-digit year with the locale's date separator between them.
QString dateText(const QDate &date, const QLocale &locale = QLocale());
// The separator of the locale's short date format ("/" when it has none).
QString dateSeparator(const QLocale &locale = QLocale());

// The report's bytes. textOf gives a control's text by its name (line 2
// uses the date instead); a line end inside a text becomes a blank. Written
// in Latin-1, the code page of the program's texts ("m³" among the custom
// units).
QByteArray reportText(const std::function<QString(const char *control)> &textOf, const QDate &date,
                      const QLocale &locale = QLocale());

// What the report shows: the first tab's settings as the tab shows them,
// and the "Calibration" tab's three levels as its boxes show them after a
// read.
struct Values
{
    const ShownSettings *settings = nullptr;
    GainLevels::Values levels;
};
// The text of a report line's control: a first-tab list by its selected
// entry, Gain, OpMin and OpMax in the locale's form; empty for a name that
// is none of them.
QString textOf(const Values &values, const char *control, const QLocale &locale = QLocale());
// The report's bytes from those values.
QByteArray reportText(const Values &values, const QDate &date, const QLocale &locale = QLocale());

// The unit identity made safe for a file name: every character other than
// an ASCII letter, a digit, a blank, "-" or "_" becomes "_", so that a reply
// holding "/", "\" or ".." cannot lead the dialog to another folder.
QString safeFileNamePart(const QString &unitId);
// unit ID, "_", DDMMYYYY, "_Setup.txt": "00012345_25122020_Setup.txt".
QString defaultFileName(const QString &unitId, const QDate &date);

// The file can be opened for reading (it is closed again at once).
bool FileAlreadyExists(const QString &path);

// The messages.
QString overwriteQuestion();
QString editorNotStarted(const QString &path);

// What "Write Settings" needs of the window, as plain callbacks.
struct Steps
{
    // The "Read from Tx" actions of the first and the "Calibration" tab;
    // true when the read worked. Empty ones count as done.
    std::function<bool()> readSettings;
    std::function<bool()> readCalibration;
    // A control's text by its name.
    std::function<QString(const char *control)> textOf;
    // "Preview settings file" is ticked.
    std::function<bool()> preview;
    // ProgressBar4.
    std::function<void(int value)> setProgress;
};

// The "Write Settings" sequence: both reads, the save dialog in the stored
// folder with the default name, the overwrite question, the report and the
// preview in the system's text editor.
//
// When either read failed the report is not offered: the user has seen the
// device-lost message, and a report of blanked controls would look valid.
// A file that cannot be written is told and opens no editor. The stored
// folder follows the folder of the file chosen, so the next dialog opens
// there; a cancelled dialog leaves it as it was.
class Writer
{
public:
    Writer(Prompts &prompts, SettingsStore &settings, Processes &processes, Steps steps);

    // Returns the path written, or empty when nothing was.
    std::optional<QString> WriteSettings(const QDate &today);

private:
    Prompts &m_prompts;
    SettingsStore &m_settings;
    Processes &m_processes;
    Steps m_steps;
};

} // namespace SetupReport
