/*
 * Carries out the instrument writes and the settings backup that surround an output calibration. A
 * run calls beginRun(), then keepOutputSettings(), which reads the four settings and stores them,
 * then ApplyStandardOutputSettings(), and at its end RestoreOutputSettings(). m_backupFilled
 * guards the restore, and m_backupOnDisk records whether the stored file belongs to this run. A
 * refused write or an unusable full scale ends in stopSetUp(), which tells the user and stops the
 * running function.
 */
#include "outputservice.h"

#include "link/commands.h"
#include "link/instrument.h"
#include "link/numbers.h"
#include "link/transport.h"
#include "link/utils.h"
#include "platform/prompts.h"
#include "platform/settingsstore.h"

#include <QDir>

#include <array>

using Commands::NumberForm;

namespace {
// The four output settings an older instrument has replaced while its
// output is calibrated, in the order they are saved and written back.
constexpr std::array<int, 4> kOutputParams{1, 3, 4, 5};
} // namespace

OutputService::OutputService(Transport &transport, Instrument &instrument, Prompts &prompts,
                             Utils &utils)
    : m_transport(transport), m_instrument(instrument), m_prompts(prompts), m_utils(utils)
{
}

QString OutputService::folderFrom(const SettingsStore &settings, const QString &defaultFolder)
{
    const QString folder =
        settings.get(SettingsStore::ProgramApplication, SettingsStore::ConfigSection,
                     QString::fromLatin1(BackupFolderKey));
    // A setting of blanks alone counts as empty; any other text is returned as it stands, with its
    // outer blanks.
    return folder.trimmed().isEmpty() ? defaultFolder : folder;
}

bool OutputService::refused(const QString &command)
{
    // After a failed exchange there is no fresh reply to judge, so the failure flag is looked at
    // first and such a command does not count as refused.
    if (m_transport.fFailRx || !m_transport.lastReplyRefused())
        return false;
    stopRefused(command);
    return true;
}

void OutputService::stopRefused(const QString &command)
{
    stopSetUp(QStringLiteral("The instrument refused \"%1\".").arg(command));
}

void OutputService::stopSetUp(const QString &why)
{
    m_prompts.tell(why + QStringLiteral(" The output set-up has been stopped."),
                   Prompts::Icon::Warning);
    // A stop that was set replaces the abort flag rather than adding to it, and it stays in force
    // until setStopOnRefusal() is called again.
    if (m_stop)
        m_stop();
    else
        m_utils.DacSetupAbort = true;
}

void OutputService::writeDac(int parameter, int count)
{
    const QString command =
        Commands::setCommandLeadingBlank(parameter, NumberForm::FourDigit, count);
    // The refusal is noted before the save goes out, because the save is an exchange of its own
    // and lastReplyRefused() would then speak of that one.
    const bool wasRefused = m_transport.SendNRecieve(command) && m_transport.lastReplyRefused();
    m_instrument.SaveCalibration();
    if (wasRefused)
        stopRefused(command);
}

void OutputService::WriteZeroDac(int count)
{
    writeDac(26, count);
}

void OutputService::WriteFsdDac(int count)
{
    writeDac(27, count);
}

void OutputService::beginRun()
{
    // The texts in m_backup are not cleared; with the flag down, RestoreOutputSettings() does not
    // write them.
    m_backupFilled = false;
    m_backupOnDisk = false;
}

// The offer has to come before the backup: if the user takes earlier settings back, the backup
// must read those and not what stood on the instrument before.
bool OutputService::keepOutputSettings()
{
    m_backupUnitId = unitIdForBackup();
    // Settings kept from an earlier run that the user did not take back
    // stay as they are on disk; this run's are then held in memory only.
    const bool earlierKept = offerKeptSettings(m_backupUnitId);
    // The backup stands first in the condition so that it is also made when an earlier file is
    // kept. Saving then would replace that file, as both go by the same unit id.
    if (BackupOutputSettings() && !earlierKept)
        keepBackupOnDisk();
    return m_backupFilled;
}

// Reads the four settings in the order of kOutputParams and stops at the first that is missing or
// has no count. After three good replies the flag stays false, so a partial backup is not written
// back.
bool OutputService::BackupOutputSettings()
{
    m_transport.fFailRx = false;
    QStringList replies;
    for (int n : kOutputParams) {
        const std::optional<QString> reply =
            m_transport.replyTo(Commands::viewCommand(n, NumberForm::FourDigit));
        if (!reply)
            break;
        // A refusal or a line without a count is no setting to restore.
        if (!OutputSettings::countOf(*reply))
            break;
        replies << *reply;
        // The size is taken after the append, so the first reply, parameter 1, lands in slot 0 and
        // the last, parameter 5, in slot 3.
        m_backup[static_cast<int>(replies.size()) - 1] = *reply;
    }
    m_backupFilled = replies.size() == static_cast<qsizetype>(kOutputParams.size());
    return m_backupFilled;
}

// Reads the full scale and turns it into a write command before anything is replaced.
void OutputService::ApplyStandardOutputSettings()
{
    m_transport.fFailRx = false;
    const std::optional<QString> reply =
        m_transport.replyTo(Commands::viewCommand(32, NumberForm::FourDigit));
    if (!reply)
        return;
    const QString fullScale = *reply;
    const std::optional<QString> range = OutputSettings::writeCommand(5, fullScale);
    if (!range) {
        // Nothing replaced yet: the user's settings stay as they are.
        stopSetUp(QStringLiteral("The instrument's full scale (parameter 0032) reads \"%1\", "
                                 "which is no setting value.")
                      .arg(OutputSettings::quoted(fullScale)));
        return;
    }
    const QList<QString> commands{
        Commands::setCommandText(1, NumberForm::FourDigit, QStringLiteral("0000")),
        Commands::setCommandText(3, NumberForm::FourDigit, QStringLiteral("0000")),
        Commands::setCommandText(4, NumberForm::FourDigit, QStringLiteral("0000")), *range};
    // The save is reached only when all four writes went through. If one fails halfway, the saved
    // texts are still held and RestoreOutputSettings() sends the full set.
    for (const QString &c : commands) {
        if (!m_transport.SendNRecieve(c) || refused(c))
            return;
    }
    m_instrument.SaveUserSettings();
}

bool OutputService::restoreFrom(const QStringList &replies)
{
    int bad = 0;
    // Converts all the replies or none; on failure, bad is the position of the offending one and
    // serves as index into both Names and replies.
    const std::optional<QStringList> commands = OutputSettings::restoreCommands(replies, &bad);
    if (!commands) {
        // Checked before the first command, so none of them goes out.
        m_prompts.tell(
            QStringLiteral("The output settings cannot be written back: %1 reads \"%2\", which "
                           "is no setting value.")
                .arg(QLatin1String(OutputSettings::Names[static_cast<std::size_t>(bad)]),
                     OutputSettings::quoted(replies.value(bad))),
            Prompts::Icon::Warning);
        return false;
    }
    for (const QString &c : *commands) {
        if (!m_transport.SendNRecieve(c) || refused(c))
            return false;
    }
    m_instrument.SaveUserSettings();
    // Looks at the failure flag once more after the save, since true lets the callers delete the
    // kept file.
    return !m_transport.fFailRx;
}

bool OutputService::RestoreOutputSettings()
{
    if (!m_backupFilled)
        return false; // nothing whole was saved, so nothing was replaced
    const bool ok = restoreFrom(m_backup);
    if (ok) {
        // Removes the file only if this run wrote it. One left by an earlier run bears the same
        // unit id and must stay to be offered again.
        if (m_backupOnDisk)
            m_store.remove(m_backupUnitId);
        m_backupOnDisk = false;
        // With the flag down a second call writes nothing. After a failed restore both flags stay
        // up, so the call can be repeated until beginRun() clears them.
        m_backupFilled = false;
    }
    return ok;
}

QString OutputService::unitIdForBackup()
{
    const std::optional<QString> id = m_instrument.ShowUnitId();
    // A missing or empty id gets a fixed text, so the backup still has a name to be stored under.
    return id && !id->isEmpty() ? *id : QStringLiteral("unknown unit");
}

void OutputService::keepBackupOnDisk()
{
    m_backupOnDisk = m_store.save(m_backupUnitId, m_backup);
    // A failed save does not stop the run, because the texts are still in memory. The message
    // works on a copy of the list, as replaceInStrings() changes the list it is called on.
    if (!m_backupOnDisk)
        m_prompts.tell(
            QStringLiteral("The instrument's output settings could not be kept on "
                           "disk (%1). They are written back at the end of this "
                           "run; if the run cannot finish, note them: %2.")
                .arg(m_store.errorString(), QStringList(m_backup)
                                                .replaceInStrings(QStringLiteral("\r"), QString())
                                                .join(QStringLiteral(", "))),
            Prompts::Icon::Warning);
}

// The result tells the caller whether a file still occupies this unit's place: false when there
// was none or its settings were written back, true when it was unusable, declined or failed to go
// back.
bool OutputService::offerKeptSettings(const QString &unitId)
{
    const std::optional<QStringList> kept = m_store.load(unitId);
    if (!kept)
        return false;
    int bad = 0;
    // Checked before asking, as the question below shows the count of each value and dereferences
    // it without a further test.
    if (!OutputSettings::restoreCommands(*kept, &bad)) {
        // Not offered, and left on disk for whoever can tell what it held.
        m_prompts.tell(
            QStringLiteral("The output settings kept for unit %1 in %2 cannot be written back: "
                           "%3 reads \"%4\", which is no setting value.")
                .arg(unitId, QDir::toNativeSeparators(m_store.fileFor(unitId)),
                     QLatin1String(OutputSettings::Names[static_cast<std::size_t>(bad)]),
                     OutputSettings::quoted(kept->value(bad))),
            Prompts::Icon::Warning);
        return true;
    }
    QStringList values;
    for (int i = 0; i < 4; ++i)
        values << QStringLiteral("%1 %2").arg(
            QLatin1String(OutputSettings::Names[static_cast<std::size_t>(i)]),
            QString::number(*OutputSettings::countOf(kept->value(i))));
    const Prompts::Answer a = m_prompts.message(
        {QStringLiteral("An output calibration of unit %1 could not write back its output "
                        "settings: %2. Write them back to the instrument now?")
             .arg(unitId, values.join(QStringLiteral(", "))),
         Prompts::Buttons::YesNo, Prompts::Icon::Question, QString()});
    if (a != Prompts::Answer::Yes)
        return true; // kept, and offered again next time
    if (!restoreFrom(*kept))
        return true;
    // Follows the successful write; removing the file earlier would lose the kept copy if a
    // command failed.
    m_store.remove(unitId);
    m_prompts.tell(QStringLiteral("The output settings are back on the instrument."));
    return false;
}
