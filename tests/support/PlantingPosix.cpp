/*
 * Makes and recognises special files with POSIX calls, and runs work under a lowered file-size
 * limit. Kind looks at the name itself, while Mode follows a link to its target. The limit and the
 * signal's handling belong to the whole process, so WithFileSizeLimit puts both back before it
 * returns.
 */
#include "support/Planting.h"

#include <QDir>
#include <QFile>

#include <csignal>
#include <cstring>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

namespace Planting {

QString Kind(const QString &path)
{
    struct stat info {};
    // Any failure of lstat counts as "none", a folder that may not be searched included.
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return QStringLiteral("none");
    if (S_ISLNK(info.st_mode))
        return QStringLiteral("link");
    if (S_ISCHR(info.st_mode))
        return QStringLiteral("device");
    if (S_ISFIFO(info.st_mode))
        return QStringLiteral("fifo");
    if (S_ISSOCK(info.st_mode))
        return QStringLiteral("socket");
    if (S_ISDIR(info.st_mode))
        return QStringLiteral("folder");
    return QStringLiteral("file");
}

bool Make(const QString &what, const QString &path, const QString &victim)
{
    const QByteArray name = QFile::encodeName(path);
    if (what == QLatin1String("link"))
        return QFile::link(victim, path);
    if (what == QLatin1String("dangling link"))
        return QFile::link(victim + QStringLiteral(".missing"), path);
    // Making a device node usually needs root; without it mknod fails and the result is false.
    if (what == QLatin1String("device"))
        return ::mknod(name.constData(), S_IFCHR | 0666, makedev(1, 3)) == 0;
    if (what == QLatin1String("fifo"))
        return ::mkfifo(name.constData(), 0666) == 0;
    if (what == QLatin1String("folder"))
        return QDir().mkdir(path);
    if (what == QLatin1String("socket")) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // Leaves room for the closing zero: with a sun_path of 108 bytes, a name of 107 fits and
        // one of 108 is refused.
        if (fd < 0 || size_t(name.size()) >= sizeof address.sun_path)
            return false;
        std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
        // The socket's file stays at path after the descriptor is closed.
        const bool bound = ::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0;
        ::close(fd);
        return bound;
    }
    return false;
}

int Mode(const QString &path)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return -1;
    return int(info.st_mode & 07777);
}

bool WithFileSizeLimit(qint64 bytes, const std::function<void()> &work)
{
    rlimit before{};
    if (::getrlimit(RLIMIT_FSIZE, &before) != 0)
        return false;
    // SIGXFSZ would by default end the process at the first write past the limit; ignored, the
    // write fails with an error instead.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = before;
    // Only the soft limit is lowered, since an ordinary user could not raise the hard one again.
    small.rlim_cur = rlim_t(bytes);
    const bool limited = ::setrlimit(RLIMIT_FSIZE, &small) == 0;
    if (limited)
        work();
    ::setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, oldHandler);
    return limited;
}

} // namespace Planting
