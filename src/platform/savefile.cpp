#include "savefile.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstring>
#include <unistd.h>
#endif

namespace {

// Flushes the file's data to the device; the reason when the system refuses.
std::optional<QString> syncToDisk(QSaveFile &file)
{
#ifdef Q_OS_UNIX
    if (::fsync(file.handle()) != 0 && errno != EINVAL) // EINVAL: cannot be synced at all
        return QString::fromLocal8Bit(std::strerror(errno));
#else
    Q_UNUSED(file);
#endif
    return std::nullopt;
}

} // namespace

std::optional<QString> saveFileAt(const QString &path, const QByteArray &contents)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return file.errorString();
    const auto fail = [&file](const QString &reason) {
        file.cancelWriting(); // the destructor removes the temporary file
        return reason;
    };
    // A write that stops short is tried again with the rest, so the reason
    // comes from the write the system refused.
    for (qsizetype done = 0; done < contents.size();) {
        const qint64 n = file.write(contents.constData() + done, contents.size() - done);
        if (n <= 0)
            return fail(file.errorString());
        done += n;
    }
    if (!file.flush() || file.error() != QFileDevice::NoError)
        return fail(file.errorString());
    if (const std::optional<QString> reason = syncToDisk(file))
        return fail(*reason);
    if (!file.commit())
        return file.errorString();
    return std::nullopt;
}

QString fileNamePart(const QString &text)
{
    QString out = text;
    for (QChar &c : out) {
        const char16_t u = c.unicode();
        const bool keep = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') ||
                          (u >= '0' && u <= '9') || u == ' ' || u == '-' || u == '_';
        if (!keep)
            c = QLatin1Char('_');
    }
    return out;
}

QString savedToText(const QString &path)
{
    return QStringLiteral("Saved to ") +
           QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
}
