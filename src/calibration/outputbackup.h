#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// An older instrument's four output settings (parameters 0001, 0003, 0004,
// 0005) kept on disk while a calibration has replaced them by the standard
// set, one small text file per unit identity in a folder of its own. The
// file is written (through the save-file helper) before the standard
// settings go out and removed once the settings are back on the instrument,
// so settings that a lost instrument, a closed program or a crash kept from
// coming back are offered again the next time that unit is identified.
class OutputBackupStore
{
public:
    explicit OutputBackupStore(QString folder = QString()) : m_folder(std::move(folder)) {}

    void setFolder(const QString &folder) { m_folder = folder; }
    QString folder() const { return m_folder; }

    // Keeps the four reply texts for the unit; false (with errorString():
    // the file and the reason) when the file could not be written whole. A
    // file kept before stays as it was then.
    bool save(const QString &unitId, const QStringList &replies);
    // The kept texts of the unit; empty when none are kept or the file is
    // not one of ours.
    std::optional<QStringList> load(const QString &unitId) const;
    // Forgets the unit's kept texts.
    void remove(const QString &unitId);
    // Whether any unit's settings are kept.
    bool isEmpty() const;
    QString errorString() const { return m_error; }

    // The file of a unit: its identity with every character other than a
    // letter or digit written as "_" and its code, so no identity can name
    // another path.
    QString fileFor(const QString &unitId) const;

private:
    QString m_folder;
    QString m_error;
};
