#include "qtsettingsstore.h"

#include "prompts.h"
#include "savefile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QSettings>
#include <QTemporaryFile>
#include <QVariant>

#include <cerrno>
#include <cstdio>
#include <cstring>

static const QString kOrganisation = QStringLiteral("VB and VBA Program Settings");

namespace {

QSettings nativeStore(const QString &application)
{
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, kOrganisation, application);
}

#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
// Gives the file at `from` the name `to`, replacing a file of that name; the
// reason when the system refuses.
std::optional<QString> renameOver(const QString &from, const QString &to)
{
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    return std::nullopt;
}

// Here the native store is an INI file. QSettings rewrites it through a
// QSaveFile whose last write goes unchecked (see savefile.h): on a nearly
// full disk the store became an empty file and QSettings reported no error.
// So QSettings never writes the store itself:
//  1. room for the new store is tried through the save-file helper, which
//     tells the system's reason when there is none;
//  2. QSettings writes the whole new store to a new file beside it;
//  3. that file, read back under a second name (QSettings answers from what
//     it has already read of a name it knows), must hold every value;
//  4. only then does it replace the store, by a rename, which needs no room.
std::optional<QString> writeIniStore(const QString &path, const QString &key, const QString &value)
{
    const QSettings current(path, QSettings::IniFormat); // the user's file, no fallbacks
    QMap<QString, QVariant> values;
    for (const QString &k : current.allKeys())
        values.insert(k, current.value(k));
    values.insert(key, value);

    const QFileInfo store(path);
    if (!QDir().mkpath(store.absolutePath()))
        return QStringLiteral("cannot make the folder %1")
            .arg(QDir::toNativeSeparators(store.absolutePath()));
    QTemporaryFile staged(path + QStringLiteral(".XXXXXX"));
    if (!staged.open())
        return staged.errorString();
    staged.close();
    const QString stagedPath = staged.fileName();
    if (store.exists())
        QFile::setPermissions(stagedPath, QFile::permissions(path));

    // 1. The new store, its lock file and the file system's rounding.
    const qint64 room = store.size() + (key.size() + value.size()) * 4 + 8192;
    if (const std::optional<QString> reason = saveFileAt(stagedPath, QByteArray(room, '\n')))
        return reason;
    QFile::resize(stagedPath, 0);

    // 2.
    {
        QSettings staging(stagedPath, QSettings::IniFormat);
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            staging.setValue(it.key(), it.value());
        staging.sync();
        if (staging.status() != QSettings::NoError)
            return QStringLiteral("the new settings could not be written beside it");
    }

    // 3.
    const QString checkPath = stagedPath + QStringLiteral("-check");
    if (const std::optional<QString> reason = renameOver(stagedPath, checkPath))
        return reason;
    bool whole = false;
    {
        const QSettings back(checkPath, QSettings::IniFormat);
        QMap<QString, QVariant> read;
        for (const QString &k : back.allKeys())
            read.insert(k, back.value(k));
        whole = back.status() == QSettings::NoError && read == values;
    }
    if (!whole) {
        QFile::remove(checkPath);
        return QStringLiteral("the file system did not keep the whole new file");
    }
    // QSettings takes a file whose size and time are as it last read them
    // for unchanged, so a store replaced within one tick of the file
    // system's clock must not keep the old time.
    const QDateTime before = store.exists() ? QFileInfo(path).lastModified() : QDateTime();
    if (before.isValid() && QFileInfo(checkPath).lastModified() <= before) {
        QFile file(checkPath);
        if (file.open(QIODevice::ReadOnly))
            file.setFileTime(before.addMSecs(1), QFileDevice::FileModificationTime);
    }

    // 4.
    const std::optional<QString> reason = renameOver(checkPath, path);
    if (reason)
        QFile::remove(checkPath);
    return reason;
}
#endif

// Saves one value; empty on success, else the reason.
std::optional<QString> writeStore(const QString &application, const QString &key,
                                  const QString &value)
{
#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
    return writeIniStore(nativeStore(application).fileName(), key, value);
#else
    QSettings s = nativeStore(application);
    s.setValue(key, value);
    s.sync();
    if (s.status() != QSettings::NoError)
        return QStringLiteral("the system did not take the new value");
    return std::nullopt;
#endif
}

} // namespace

QString QtSettingsStore::get(const QString &application, const QString &section, const QString &key,
                             const QString &defaultValue) const
{
    return nativeStore(application)
        .value(section + QLatin1Char('/') + key, defaultValue)
        .toString();
}

QString QtSettingsStore::locationOf(const QString &application)
{
    return QDir::toNativeSeparators(nativeStore(application).fileName());
}

void QtSettingsStore::save(const QString &application, const QString &section, const QString &key,
                           const QString &value)
{
    const QString path = section + QLatin1Char('/') + key;
    {
        // Nothing to write (and a failure told before stays told).
        const QSettings s = nativeStore(application);
        if (s.contains(path) && s.value(path) == QVariant(value))
            return;
    }
    const std::optional<QString> reason = writeStore(application, path, value);
    if (!reason) {
        m_failing = false;
        return;
    }
    if (m_failing)
        return;
    m_failing = true;
    if (m_prompts)
        m_prompts->tell(QStringLiteral("The settings could not be saved: %1\r\n%2\r\nChanged "
                                       "settings are not kept until they can be saved again.")
                            .arg(locationOf(application), *reason),
                        Prompts::Icon::Warning);
}
