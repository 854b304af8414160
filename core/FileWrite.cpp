#include "core/FileWrite.h"

#include <QFileInfo>
#include <QRandomGenerator>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#else
#include <QDir>
#include <QSaveFile>
#endif

QString TFileWrite::Reason() const
{
    switch (Status) {
    case TWriteStatus::Ok: return {};
    case TWriteStatus::Link: return QStringLiteral("это символическая ссылка, а через ссылку файл не записывается");
    case TWriteStatus::NotRegular:
        return QStringLiteral("это не обычный файл (папка, устройство, канал или сокет), и заменять его файлом нельзя");
    case TWriteStatus::Failed: break;
    }
    QString words = System;
    while (!words.isEmpty() && (words.back() == u'.' || words.back().isSpace()))
        words.chop(1);
    return words;
}

namespace {

TFileWrite Written(TWriteStatus status, QString system = {})
{
    TFileWrite result;
    result.Status = status;
    result.System = std::move(system);
    return result;
}

#ifdef Q_OS_UNIX

TFileWrite SystemError(int error)
{
    return Written(TWriteStatus::Failed, qt_error_string(error));
}

class TDescriptor {
public:
    explicit TDescriptor(int fd = -1) : m_fd(fd) {}
    ~TDescriptor() { Close(); }
    TDescriptor(const TDescriptor &) = delete;
    TDescriptor &operator=(const TDescriptor &) = delete;
    int get() const { return m_fd; }
    void Reset(int fd)
    {
        Close();
        m_fd = fd;
    }
    // Closes now; false when the system reports an error on closing (a delayed write error).
    bool Close()
    {
        const int fd = m_fd;
        m_fd = -1;
        return fd < 0 || ::close(fd) == 0;
    }

private:
    int m_fd;
};

// What lies at a name of the folder, the name not followed: Ok for a regular file (exists
// set), or nothing there (exists cleared); Link or NotRegular otherwise.
TFileWrite Examine(int dir, const char *name, bool &exists, mode_t &mode)
{
    struct stat info {};
    if (::fstatat(dir, name, &info, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno != ENOENT)
            return SystemError(errno);
        exists = false;
        return Written(TWriteStatus::Ok);
    }
    if (S_ISLNK(info.st_mode))
        return Written(TWriteStatus::Link);
    if (!S_ISREG(info.st_mode))
        return Written(TWriteStatus::NotRegular);
    exists = true;
    mode = info.st_mode & 07777;
    return Written(TWriteStatus::Ok);
}

bool WriteAll(int fd, const QByteArray &bytes)
{
    const char *at = bytes.constData();
    qint64 left = bytes.size();
    while (left > 0) {
        const ssize_t put = ::write(fd, at, size_t(qMin<qint64>(left, qint64(1) << 30)));
        if (put < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        at += put;
        left -= put;
    }
    return true;
}

#ifdef Q_OS_LINUX
bool Unsupported(int error)
{
    return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP || error == ENOTTY;
}
#endif

// Puts the whole temporary file in place of name. Where the kernel can, each step is checked
// by the kernel itself: a name that was free is taken only while it stays free
// (RENAME_NOREPLACE), and a regular file is swapped out in one step (RENAME_EXCHANGE) and
// looked at once out of the way, so that a link or a device put there meanwhile is swapped
// back and never replaced.
TFileWrite Replace(int dir, const char *temp, const char *name, bool exists)
{
#ifdef Q_OS_LINUX
    for (int attempt = 0; attempt < 8; ++attempt) {
        if (!exists) {
            if (::renameat2(dir, temp, dir, name, RENAME_NOREPLACE) == 0)
                return Written(TWriteStatus::Ok);
            if (Unsupported(errno))
                break;
            if (errno != EEXIST)
                return SystemError(errno);
        } else {
            if (::renameat2(dir, temp, dir, name, RENAME_EXCHANGE) == 0) {
                struct stat old {};
                const bool regular = ::fstatat(dir, temp, &old, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(old.st_mode);
                if (regular) {
                    ::unlinkat(dir, temp, 0);
                    return Written(TWriteStatus::Ok);
                }
                const bool link = S_ISLNK(old.st_mode);
                ::renameat2(dir, temp, dir, name, RENAME_EXCHANGE);
                return Written(link ? TWriteStatus::Link : TWriteStatus::NotRegular);
            }
            if (Unsupported(errno))
                break;
            if (errno != ENOENT)
                return SystemError(errno);
        }
        // Something else came or went at the name meanwhile: looked at again.
        mode_t mode = 0;
        const TFileWrite seen = Examine(dir, name, exists, mode);
        if (!seen)
            return seen;
    }
#endif
    // Without those steps: the name looked at last just before the rename, which replaces
    // whatever is there by the file (a link itself, never its target).
    bool now = false;
    mode_t mode = 0;
    const TFileWrite seen = Examine(dir, name, now, mode);
    if (!seen)
        return seen;
    (void)exists;
    if (::renameat(dir, temp, dir, name) != 0)
        return SystemError(errno);
    return Written(TWriteStatus::Ok);
}

#endif

} // namespace

#ifdef Q_OS_UNIX

TFileWrite WriteWholeFile(const QString &path, const QByteArray &bytes)
{
    const QFileInfo info(path);
    const QByteArray name = QFile::encodeName(info.fileName());
    if (name.isEmpty() || name == "." || name == "..")
        return Written(TWriteStatus::NotRegular);
    TDescriptor dir;
    int fd;
    do
        fd = ::open(QFile::encodeName(info.absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return SystemError(errno);
    dir.Reset(fd);
    bool exists = false;
    mode_t mode = 0;
    if (const TFileWrite seen = Examine(dir.get(), name.constData(), exists, mode); !seen)
        return seen;

    // The temporary file: hidden, beside the name, made new (never an existing file or link).
    QByteArray temp;
    TDescriptor file;
    for (int attempt = 0; file.get() < 0; ++attempt) {
        temp = '.' + name.left(200) + ".tmp-" + QByteArray::number(QRandomGenerator::global()->generate(), 16);
        fd = ::openat(dir.get(), temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY,
                      0666);
        if (fd >= 0)
            file.Reset(fd);
        else if (errno != EEXIST && errno != EINTR)
            return SystemError(errno);
        else if (attempt > 100)
            return SystemError(EEXIST);
    }
    const auto failed = [&](int error) {
        file.Close();
        ::unlinkat(dir.get(), temp.constData(), 0);
        return SystemError(error);
    };
    if (exists && ::fchmod(file.get(), mode) != 0)
        return failed(errno);
    if (!WriteAll(file.get(), bytes) || ::fsync(file.get()) != 0)
        return failed(errno);
    if (!file.Close())
        return failed(errno);
    const TFileWrite put = Replace(dir.get(), temp.constData(), name.constData(), exists);
    if (!put) {
        ::unlinkat(dir.get(), temp.constData(), 0);
        return put;
    }
    ::fsync(dir.get()); // the new name itself on the disk
    return put;
}

bool ExchangePaths(const QString &first, const QString &second, bool &supported, QString &error)
{
#ifdef Q_OS_LINUX
    supported = true;
    if (::renameat2(AT_FDCWD, QFile::encodeName(first).constData(), AT_FDCWD, QFile::encodeName(second).constData(),
                    RENAME_EXCHANGE)
        == 0)
        return true;
    const int code = errno;
    supported = !Unsupported(code);
    error = qt_error_string(code);
    return false;
#else
    Q_UNUSED(first);
    Q_UNUSED(second);
    supported = false;
    error.clear();
    return false;
#endif
}

#else

TFileWrite WriteWholeFile(const QString &path, const QByteArray &bytes)
{
    const QFileInfo info(path);
    if (info.isSymLink() || info.isJunction())
        return Written(TWriteStatus::Link);
    if (info.exists() && !info.isFile())
        return Written(TWriteStatus::NotRegular);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        return Written(TWriteStatus::Failed, file.errorString());
    return Written(TWriteStatus::Ok);
}

bool ExchangePaths(const QString &, const QString &, bool &supported, QString &error)
{
    supported = false;
    error.clear();
    return false;
}

#endif
