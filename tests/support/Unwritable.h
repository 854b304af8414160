#pragma once
// Files and folders that the program cannot write, for the tests of what it says then: by their
// permissions, which stop an ordinary user but not root, or by the immutable flag, which stops
// root too but takes the right to set it (CAP_LINUX_IMMUTABLE) and a file system that keeps it.
// Header only: the tests that need it include it.

#include <QFile>
#include <QFileDevice>
#include <QString>

#ifdef Q_OS_LINUX
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>
#endif

namespace TestUtil {

enum class TUnwritable { ReadOnlyFile, ReadOnlyFolder, ImmutableFile, ImmutableFolder };

// Makes a file or a folder unwritable in one of those ways for its lifetime, and writable again
// at its end, so that the temporary folders can be removed. Why(): empty when it took hold, else
// why it cannot here (the test skips with it).
class TUnwritableGuard {
public:
    TUnwritableGuard(TUnwritable how, const QString &file, const QString &folder)
        : m_how(how), m_path(how == TUnwritable::ReadOnlyFile || how == TUnwritable::ImmutableFile ? file : folder)
    {
#ifdef Q_OS_LINUX
        const bool immutable = how == TUnwritable::ImmutableFile || how == TUnwritable::ImmutableFolder;
        if (!immutable && ::geteuid() == 0) {
            m_why = QStringLiteral("running as root, whom permissions do not stop");
            return;
        }
        if (immutable) {
            if (!SetImmutable(true)) {
                m_why = QStringLiteral(
                    "cannot set the immutable flag here (it takes root and a file system that keeps it)");
                return;
            }
        } else {
            m_permissions = QFile::permissions(m_path);
            const QFileDevice::Permissions readOnly = how == TUnwritable::ReadOnlyFile
                ? QFileDevice::ReadOwner | QFileDevice::ReadUser
                : QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::ReadUser | QFileDevice::ExeUser;
            if (!QFile::setPermissions(m_path, readOnly)) {
                m_why = QStringLiteral("cannot take the write permission away");
                return;
            }
        }
        m_held = true;
#else
        m_why = QStringLiteral("only on Linux");
#endif
    }
    ~TUnwritableGuard() { Release(); }
    TUnwritableGuard(const TUnwritableGuard &) = delete;
    TUnwritableGuard &operator=(const TUnwritableGuard &) = delete;

    QString Why() const { return m_why; }
    // Writable again before the guard's end.
    void Release()
    {
        if (!m_held)
            return;
        m_held = false;
#ifdef Q_OS_LINUX
        if (m_how == TUnwritable::ImmutableFile || m_how == TUnwritable::ImmutableFolder)
            SetImmutable(false);
        else
            QFile::setPermissions(m_path, m_permissions);
#endif
    }

private:
#ifdef Q_OS_LINUX
    bool SetImmutable(bool on)
    {
        const int fd = ::open(QFile::encodeName(m_path).constData(), O_RDONLY | O_NONBLOCK);
        if (fd < 0)
            return false;
        int flags = 0;
        bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        if (ok) {
            flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
            ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        ::close(fd);
        return ok;
    }
#endif

    TUnwritable m_how;
    QString m_path;
    QString m_why;
    bool m_held = false;
    QFileDevice::Permissions m_permissions;
};

} // namespace TestUtil
