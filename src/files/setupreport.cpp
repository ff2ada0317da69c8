/*
 * Composes the setup report as fixed label-and-value lines and runs the sequence that saves it.
 * The table in lines() names a control for each value, and reportText() asks a callback for that
 * control's text, so the layout is independent of where values come from. textOf() is one such
 * source, looking first among the gain levels and then among the shown settings.
 * Writer::WriteSettings() does the reads first, since both the suggested file name and the content
 * use what they bring, then asks for a path, saves and optionally opens an editor.
 */
#include "setupreport.h"

#include "datafileexchange.h"
#include "platform/processes.h"
#include "platform/prompts.h"
#include "platform/savefile.h"
#include "platform/settingsstore.h"
#include "platform/texteditor.h"
#include "settings/shownsettings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace SetupReport {

namespace {

// A value never breaks its line: a line end in it (a unit identity holding
// one, say) becomes a blank, so the report keeps its 30 lines.
QString oneLine(QString value)
{
    // Replaces one character by one, so "A\r\nB" becomes "A", two blanks and "B".
    for (QChar &c : value)
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n'))
            c = QLatin1Char(' ');
    return value;
}

} // namespace

// The order here is the order in the file. A null control gives the label alone, an empty label a
// blank line. The label "Date: " is compared literally in reportText(), so changing it here alone
// would lose the date. Control names must be ones the text callback knows; textOf() gives empty
// text for others.
const std::array<Line, LineCount> &lines()
{
    static const std::array<Line, LineCount> table{{
        {"740 Series Instrument Setup File for unit ID: ", "UnitID"},
        {"Date: ", nullptr},
        {"", nullptr},
        {"Firmware = ", "IssueNo"},
        {"Instrument Range = ", "RangeText"},
        {"", nullptr},
        {"Pin Number = ", "PinValue"},
        {"Filter Time(s) = ", "Filter"},
        {"Fault O/P level = ", "FailCombo"},
        {"Auto Zero Interval = ", "cboAZero"},
        {"Display = ", "DisplayCombo"},
        {"Units = ", "UnitsCombo"},
        {"Custom Units = ", "CustCombo"},
        {"Decimal Point = ", "DecCombo"},
        {"Diff. Press. Low = ", "dplo"},
        {"Diff. Press. Hi = ", "dphi"},
        {"Display Low = ", "dslo"},
        {"Display High = ", "dshi"},
        {"Relay1 On = ", "Relay1Set"},
        {"Relay1 Off = ", "Relay1Reset"},
        {"Relay1 Delay(s) = ", "Relay1Delay"},
        {"Relay1 Display Alarm = ", "Relay1Cond"},
        {"Relay2 On = ", "Relay2Set"},
        {"Relay2 Off = ", "Relay2Reset"},
        {"Relay2 Delay(s) = ", "Relay2Delay"},
        {"Relay2 Display Alarm = ", "Relay2Cond"},
        {"", nullptr},
        {"Gain = ", "Gain"},
        {"Output min. = ", "OpMin"},
        {"Output max. = ", "OpMax"},
    }};
    return table;
}

// Takes the first character of the locale's short date format that is neither letter nor blank,
// ignoring quoted literal text. "dd.MM.yy" gives "."; a format without such a character, like "d
// MMM yyyy", gives "/".
QString dateSeparator(const QLocale &locale)
{
    const QString format = locale.dateFormat(QLocale::ShortFormat);
    bool quoted = false;
    for (const QChar c : format) {
        // A doubled quote flips the flag twice and so leaves it as it was.
        if (c == QLatin1Char('\'')) {
            quoted = !quoted;
            continue;
        }
        if (!quoted && !c.isLetter() && !c.isSpace())
            return QString(c);
    }
    return QStringLiteral("/");
}

// The order is day, month, year in every locale; only the separator varies. 5 March 2024 with "."
// gives 05.03.2024. The arg() calls must keep this order, as each fills the lowest place marker
// left.
QString dateText(const QDate &date, const QLocale &locale)
{
    const QString sep = dateSeparator(locale);
    return QStringLiteral("%1%2%3%4%5")
        .arg(date.day(), 2, 10, QLatin1Char('0'))
        .arg(sep)
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(sep)
        .arg(date.year(), 4, 10, QLatin1Char('0'));
}

QByteArray reportText(const std::function<QString(const char *control)> &textOf, const QDate &date,
                      const QLocale &locale)
{
    QString text;
    // Every line ends in CR LF, the last one included. Without a callback the labels are still
    // written, with empty values.
    for (const Line &line : lines()) {
        text += QLatin1String(line.label);
        if (line.control)
            text += oneLine(textOf ? textOf(line.control) : QString());
        else if (QByteArrayView(line.label) == "Date: ")
            text += dateText(date, locale);
        text += QLatin1String("\r\n");
    }
    return text.toLatin1();
}

QString textOf(const Values &values, const char *control, const QLocale &locale)
{
    // The name array is indexed by the field's enum value, so its order must follow that of
    // GainLevels::Field. A name that matches none of the three falls through to the settings
    // below.
    for (const GainLevels::Field field : GainLevels::ReadOrder) {
        const char *names[] = {"Gain", "OpMin", "OpMax"};
        if (QByteArrayView(control) == names[static_cast<int>(field)])
            return GainLevels::shownText(field, values.levels.of(field), locale);
    }
    const std::optional<ShownSettings::Control> c = ShownSettings::named(control);
    // Empty text for an unknown name, and also when no settings were supplied.
    return c && values.settings ? values.settings->shownText(*c) : QString();
}

QByteArray reportText(const Values &values, const QDate &date, const QLocale &locale)
{
    // Capturing by reference is enough, because the callback is used up before this call returns.
    return reportText([&](const char *control) { return textOf(values, control, locale); }, date,
                      locale);
}

QString safeFileNamePart(const QString &unitId)
{
    return fileNamePart(unitId);
}

// The date goes in as eight digits without separators, since one such as "/" cannot stand in a
// file name: 5 March 2024 gives an ending of "_05032024_Setup.txt".
QString defaultFileName(const QString &unitId, const QDate &date)
{
    return safeFileNamePart(unitId) + QLatin1Char('_') + date.toString(QStringLiteral("ddMMyyyy")) +
           QStringLiteral("_Setup.txt");
}

bool FileAlreadyExists(const QString &path)
{
    // Judged by opening the file for reading, which leaves its content untouched.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    file.close();
    return true;
}

QString overwriteQuestion()
{
    return QStringLiteral("This setup file already exists, do you want to overwrite it (Y/N)");
}

QString editorNotStarted(const QString &path)
{
    return QStringLiteral("The text editor could not be started to show ") + path;
}

// Only the steps are owned; the prompts, settings and processes are kept as references and must
// outlive the writer.
Writer::Writer(Prompts &prompts, SettingsStore &settings, Processes &processes, Steps steps)
    : m_prompts(prompts), m_settings(settings), m_processes(processes), m_steps(std::move(steps))
{
}

// Gives the chosen path once the file is written, and nothing when a read fails, the dialog is
// cancelled, overwriting is declined or saving fails.
std::optional<QString> Writer::WriteSettings(const QDate &today)
{
    const auto setProgress = [this](int value) {
        if (m_steps.setProgress)
            m_steps.setProgress(value);
    };
    const auto textOf = [this](const char *control) {
        return m_steps.textOf ? m_steps.textOf(control) : QString();
    };

    // 1. and 2. Both reads run, as they always have; the report needs both.
    bool readsWorked = true;
    // A step left empty counts as worked. The result is gathered in a flag, so a failure here does
    // not skip the second read.
    if (m_steps.readSettings && !m_steps.readSettings())
        readsWorked = false;
    if (m_steps.readCalibration && !m_steps.readCalibration())
        readsWorked = false;
    if (!readsWorked) {
        setProgress(0);
        return std::nullopt;
    }

    // 4. to 6.
    const QString folder = m_settings.get(SettingsStore::ProgramApplication,
                                          SettingsStore::ConfigSection, FolderKey, QString());
    // The unit ID is asked for only now, after the reads, so the suggested name belongs to the
    // instrument just read.
    Prompts::FileRequest request{QString(), folder, defaultFileName(textOf("UnitID"), today),
                                 QStringLiteral("*.txt|*.txt")};
    request.confirmOverwrite = false; // the question below is the program's own
    const std::optional<QString> path = m_prompts.saveFile(request);
    setProgress(0);
    if (!path || path->isEmpty()) {
        // On cancel the folder read above is written back unchanged.
        m_settings.save(SettingsStore::ProgramApplication, SettingsStore::ConfigSection, FolderKey,
                        folder);
        return std::nullopt;
    }
    const QFileInfo info(*path);
    const QString fullPath = QDir::toNativeSeparators(info.absoluteFilePath());
    // Remembered before the overwrite question, so the new folder is kept even if the user then
    // answers No.
    m_settings.save(SettingsStore::ProgramApplication, SettingsStore::ConfigSection, FolderKey,
                    QDir::toNativeSeparators(info.absolutePath()));

    // 7.
    if (FileAlreadyExists(*path)) {
        const Prompts::Answer answer = m_prompts.message(Prompts::Message{
            overwriteQuestion(), Prompts::Buttons::YesNo, Prompts::Icon::None, QString()});
        // Anything but a clear Yes leaves the existing file alone.
        if (answer != Prompts::Answer::Yes)
            return std::nullopt;
    }
    // 8.
    if (const std::optional<QString> error = saveFileAt(*path, reportText(textOf, today))) {
        // A value from saveFileAt() is the reason for a failure; an empty optional means the file
        // was saved.
        m_prompts.tell(DataFileTexts::fileNotWritten(fullPath, *error), Prompts::Icon::Warning);
        return std::nullopt;
    }
    // 9.
    if (m_steps.preview && m_steps.preview()) {
        // The report is already saved here, so an editor that does not start brings only a warning
        // and the path is still returned.
        const TextEditorCommand editor = textEditorFor(info.absoluteFilePath());
        if (!m_processes.startDetached(editor.program, editor.arguments))
            m_prompts.tell(editorNotStarted(fullPath), Prompts::Icon::Warning);
    }
    return *path;
}

} // namespace SetupReport
