#pragma once

// A small file system of the test's own, to fill up: a tmpfs mounted in a
// mount namespace private to the test process, so no other process sees it
// and it goes away with the process however the test ends.
//
//     int main(int argc, char **argv)
//     {
//         const QString mounts = SmallDisk::enterPrivateMounts(); // first
//         QApplication app(argc, argv);
//         ...
//     }
//     SmallDisk disk;              // in a test: mounted, or problem() says why not
//     disk.fill();                 // no byte left (or fill(4096): one page left)
//
// enterPrivateMounts() must run while the process has one thread, so first
// thing in main(). As root (as in CI) it only leaves the shared mount
// namespace. Any other user (and root without the right to mount, as in a
// container) first becomes root of a user namespace of its own, as
// `unshare --user --map-root-user --mount` does; that needs a kernel that
// lets users make one (on Debian kernel.unprivileged_userns_clone=1, on
// Ubuntu also kernel.apparmor_restrict_unprivileged_userns=0).

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#ifdef Q_OS_LINUX
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>
#endif

class SmallDisk
{
public:
    static constexpr qint64 DefaultSize = 256 * 1024;
    static constexpr qint64 PageSize = 4096; // the tmpfs hands out whole pages
    static inline const QString FillerName = QStringLiteral("filler");

    // Empty when the process now has mounts of its own, else why not.
    static QString enterPrivateMounts()
    {
#ifdef Q_OS_LINUX
        const uid_t uid = geteuid();
        const gid_t gid = getegid();
        QString asRoot;
        if (uid == 0 && unshare(CLONE_NEWNS) != 0)
            asRoot = systemError("unshare(CLONE_NEWNS) as root") + QStringLiteral("; ");
        if (uid != 0 || !asRoot.isEmpty()) {
            if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
                return asRoot + systemError("unshare(CLONE_NEWUSER | CLONE_NEWNS) "
                                            "(are user namespaces allowed?)");
            if (!writeProc("/proc/self/setgroups", "deny") ||
                !writeProc("/proc/self/uid_map",
                           QByteArray("0 ") + QByteArray::number(uid) + " 1") ||
                !writeProc("/proc/self/gid_map", QByteArray("0 ") + QByteArray::number(gid) + " 1"))
                return systemError("mapping the user to root of the new user namespace");
        }
        // Mounts made from here on stay in this process.
        if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return systemError("making the mounts private");
        return QString();
#else
        return QStringLiteral("a small file system of its own needs Linux");
#endif
    }

    explicit SmallDisk(qint64 size = DefaultSize)
    {
#ifdef Q_OS_LINUX
        if (!m_dir.isValid()) {
            m_problem = QStringLiteral("no temporary folder to mount on: ") + m_dir.errorString();
            return;
        }
        const QByteArray options = "size=" + QByteArray::number(size) + ",mode=0700";
        if (mount("txsetup-test", QFile::encodeName(m_dir.path()).constData(), "tmpfs",
                  MS_NOSUID | MS_NODEV, options.constData()) != 0) {
            m_problem = systemError("mounting a tmpfs");
            return;
        }
        m_mounted = true;
#else
        Q_UNUSED(size);
        m_problem = QStringLiteral("a small file system of its own needs Linux");
#endif
    }
    ~SmallDisk()
    {
#ifdef Q_OS_LINUX
        if (m_mounted)
            umount2(QFile::encodeName(m_dir.path()).constData(), MNT_DETACH);
#endif
    }
    SmallDisk(const SmallDisk &) = delete;
    SmallDisk &operator=(const SmallDisk &) = delete;

    // Empty when mounted, else why not.
    QString problem() const
    {
        return m_problem;
    }
    QString path() const
    {
        return m_dir.path();
    }
    QString filePath(const QString &name) const
    {
        return m_dir.filePath(name);
    }

    // Fills the disk with a filler file until nothing more goes in, then
    // gives back `room` bytes (whole pages). False when it could not.
    bool fill(qint64 room = 0)
    {
#ifdef Q_OS_LINUX
        const int fd = ::open(QFile::encodeName(filePath(FillerName)).constData(),
                              O_WRONLY | O_CREAT | O_APPEND, 0600);
        if (fd < 0)
            return false;
        const QByteArray block(64 * 1024, 'f');
        qint64 size = 0;
        // Smaller and smaller writes fill the last partial page too.
        for (qint64 chunk : {qint64(64 * 1024), PageSize, qint64(1)}) {
            for (;;) {
                const ssize_t n = ::write(fd, block.constData(), static_cast<size_t>(chunk));
                if (n <= 0)
                    break;
                size += n;
            }
            if (errno != ENOSPC) {
                ::close(fd);
                return false;
            }
        }
        const bool ok = room <= size && ::ftruncate(fd, size - room) == 0;
        return ::close(fd) == 0 && ok;
#else
        Q_UNUSED(room);
        return false;
#endif
    }

    // The files on the disk but the filler, relative to its root, sorted:
    // a temporary file left behind shows here.
    QStringList files() const
    {
        QStringList out;
        QDirIterator it(path(), QDir::Files | QDir::Hidden | QDir::System,
                        QDirIterator::Subdirectories);
        const QDir root(path());
        while (it.hasNext()) {
            const QString name = root.relativeFilePath(it.next());
            if (name != FillerName)
                out << name;
        }
        out.sort();
        return out;
    }

private:
    static QString systemError(const char *what)
    {
#ifdef Q_OS_LINUX
        return QStringLiteral("%1: %2").arg(QLatin1String(what),
                                            QString::fromLocal8Bit(std::strerror(errno)));
#else
        return QLatin1String(what);
#endif
    }
#ifdef Q_OS_LINUX
    static bool writeProc(const char *file, const QByteArray &text)
    {
        const int fd = ::open(file, O_WRONLY);
        if (fd < 0)
            return false;
        const bool ok =
            ::write(fd, text.constData(), static_cast<size_t>(text.size())) == text.size();
        return ::close(fd) == 0 && ok;
    }
#endif

    QTemporaryDir m_dir;
    QString m_problem;
    bool m_mounted = false;
};
