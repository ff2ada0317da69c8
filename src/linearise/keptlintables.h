#pragma once

#include "lintable.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class SettingsStore;

// The breakpoint tables kept on disk before the tool changes an instrument,
// so that an engineer can put an old linearisation back.
//
// One file per change, in the folder of the setting "Linearisation Folder"
// (section "Config" of the application "txsetup"; default: the per-user
// application data folder + "/linearisation"), named after the unit identity
// and the time: "<unit>_<yyyyMMdd-HHmmss-zzz>.lin". The file is text:
//     unit=0001ABCD
//     time=2026-12-31T10:15:00
//     43=5000
//     ...
//     62=25000
// written through the save-file helper, so a kept table is whole or absent. The unit
// identity is reduced to letters and digits for the file name ("unknown"
// when none is left), so no reply of an instrument can name a path.
class KeptLinTables
{
public:
    static inline const QString FolderKey = QStringLiteral("Linearisation Folder");

    struct Kept
    {
        QString unitId;
        QDateTime time;
        Lin::Table table{};
    };

    explicit KeptLinTables(QString folder,
                           std::function<QDateTime()> now = &QDateTime::currentDateTime);
    // The folder from the stored setting (or its default).
    static QString folderFrom(const SettingsStore &settings);

    QString folder() const { return m_folder; }
    static QString fileUnit(const QString &unitId);

    // Writes a table; the path written, or empty with error() set (the
    // file and the reason).
    QString keep(const QString &unitId, const Lin::Table &table);
    // The newest kept table of the unit that can be read: a newer file that
    // cannot be read, or is not a whole kept table, is passed over for the
    // next older one and named in passedOver(). Empty (with error() set) when
    // none is kept or none can be read.
    std::optional<Kept> newest(const QString &unitId);
    QString error() const { return m_error; }
    // The files the last newest() passed over, newest first, each with why.
    QStringList passedOver() const { return m_passedOver; }

    // The text of a kept file, and the file read back (empty when it is not
    // a whole kept table).
    static QByteArray format(const Kept &kept);
    static std::optional<Kept> parse(const QByteArray &text);

private:
    QString m_folder;
    std::function<QDateTime()> m_now;
    QString m_error;
    QStringList m_passedOver;
};
