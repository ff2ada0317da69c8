#pragma once

#include "outputbackup.h"

#include <QString>
#include <QStringList>

#include <functional>

class Instrument;
class Prompts;
class SettingsStore;
class Transport;
struct Utils;

// The procedures the automatic output calibration and the range pot set-up
// share, without a widget: the writes of the two DAC counts, and an older
// instrument's four output settings (parameters 0001, 0003, 0004, 0005),
// which a run saves, replaces by a standard set and writes back. While they
// are off the instrument they are also kept on disk (OutputBackupStore), so
// that settings a lost instrument, a closed program or a crash kept from
// coming back are offered again when that unit is next identified.
//
// A write the instrument refuses ("Error") is told and stops the function
// running: the stop that function set (the pot set-up's abort), else the
// automatic output calibration's abort flag (DacSetupAbort).
class OutputService
{
public:
    OutputService(Transport &transport, Instrument &instrument, Prompts &prompts, Utils &utils);

    // The setting that names the folder of the kept output settings
    // (application "txsetup", section "Config"); an empty value means the
    // program's own default folder.
    static constexpr const char *BackupFolderKey = "Output Backup Folder";
    // The folder the setting names, or defaultFolder when it is empty.
    static QString folderFrom(const SettingsStore &settings, const QString &defaultFolder);

    OutputBackupStore &store() { return m_store; }

    // What a refused write stops while a function runs; empty: the
    // automatic output calibration's abort flag.
    void setStopOnRefusal(std::function<void()> stop) { m_stop = std::move(stop); }

    // "!SE 0026" / "!SE 0027" with the count after one blank, then "!SC"
    // whatever became of the write.
    void WriteZeroDac(int count);
    void WriteFsdDac(int count);
    // Whether the instrument refused the command just sent; then the user
    // has been told and the running function stopped.
    bool refused(const QString &command);

    // A run begins: nothing of it has been saved yet.
    void beginRun();
    // Before an older instrument's settings are replaced: identifies the
    // unit ("!U"), offers settings an earlier run kept of it, saves the four
    // and keeps them on disk (in memory only while an earlier run's stay
    // kept there). True when all four were saved.
    bool keepOutputSettings();
    // The four replies as received; true when all four came.
    bool BackupOutputSettings();
    // The standard set: filter, units and range low 0, range high the
    // instrument's full scale (parameter 0032); then "!SU".
    void ApplyStandardOutputSettings();
    // Writes the saved four back (nothing when they were not all saved);
    // true when the instrument took them, and then the kept file goes.
    bool RestoreOutputSettings();
    bool backupFilled() const { return m_backupFilled; }
    // The four reply texts of parameters 0001, 0003, 0004 and 0005.
    const QStringList &OutputSettingsBackup() const { return m_backup; }

    // Offers the settings kept of a unit (Yes writes them back); true when
    // they stay kept.
    bool offerKeptSettings(const QString &unitId);

private:
    void writeDac(int parameter, int count);
    void stopRefused(const QString &command);
    // Tells why (a sentence) and stops the function running.
    void stopSetUp(const QString &why);
    void keepBackupOnDisk();
    bool restoreFrom(const QStringList &replies);
    QString unitIdForBackup();

    Transport &m_transport;
    Instrument &m_instrument;
    Prompts &m_prompts;
    Utils &m_utils;
    OutputBackupStore m_store;
    std::function<void()> m_stop;
    QStringList m_backup{QString(), QString(), QString(), QString()};
    bool m_backupFilled = false;
    bool m_backupOnDisk = false; // this run's backup is the file on disk
    QString m_backupUnitId;
};
