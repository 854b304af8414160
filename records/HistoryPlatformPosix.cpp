// The history store's file operations on Linux and other Unix systems: each folder on the way is
// opened from the one before it (openat with O_NOFOLLOW), so that a link on the way fails
// instead of leading out of the data directory, and entries are told apart by lstat.

#include "records/HistoryStoreDetail.h"

#include <QByteArrayList>
#include <QFile>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace HistoryStoreDetail {

namespace {

// A directory descriptor, closed at the end of its scope.
class TDirectoryFd {
public:
    explicit TDirectoryFd(int fd) : m_fd(fd) {}
    ~TDirectoryFd()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    TDirectoryFd(const TDirectoryFd &) = delete;
    TDirectoryFd &operator=(const TDirectoryFd &) = delete;
    int Fd() const { return m_fd; }

private:
    int m_fd;
};

// Opens the folder that `steps` lead to from `dir`, each step a real directory: a link on the
// way fails (O_NOFOLLOW) instead of leading elsewhere. -1 with errno set on failure.
int OpenFolder(const QString &dir, const QStringList &steps)
{
    int fd = ::open(QFile::encodeName(dir).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (const QString &step : steps) {
        if (fd < 0)
            break;
        const int next = ::openat(fd, QFile::encodeName(step).constData(),
                                  O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        const int error = errno;
        ::close(fd);
        errno = error;
        fd = next;
    }
    return fd;
}

// Deletes the entry `name` of the open folder: any kind of entry when `anyKind`, else only a
// regular file or a real directory; a directory with what it holds, by the same rule at each
// level, so that a link or a special file inside stays, and with it the folders that hold it.
void RemoveAt(int folder, const QByteArray &name, int depth, bool anyKind)
{
    struct stat info {};
    if (::fstatat(folder, name.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        return;
    if (!S_ISDIR(info.st_mode)) {
        if (anyKind || S_ISREG(info.st_mode))
            ::unlinkat(folder, name.constData(), 0);
        return;
    }
    if (depth >= MaxFolderDepth)
        return;
    const int fd = ::openat(folder, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return;
    DIR *listing = ::fdopendir(fd);
    if (!listing) {
        ::close(fd);
        return;
    }
    QByteArrayList names;
    while (const dirent *entry = ::readdir(listing))
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            names << QByteArray(entry->d_name);
    for (const QByteArray &inner : names)
        RemoveAt(::dirfd(listing), inner, depth + 1, false);
    ::closedir(listing);
    ::unlinkat(folder, name.constData(), AT_REMOVEDIR);
}

} // namespace

std::filesystem::path FsPath(const QString &path)
{
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

QString FromFsName(const std::filesystem::path &name)
{
    return QFile::decodeName(QByteArray::fromStdString(name.string()));
}

TEntryKind KindOf(const QString &path)
{
    std::error_code ec;
    const std::filesystem::file_status status = std::filesystem::symlink_status(FsPath(path), ec);
    switch (status.type()) {
    case std::filesystem::file_type::not_found: return TEntryKind::Missing;
    case std::filesystem::file_type::regular: return TEntryKind::RegularFile;
    case std::filesystem::file_type::directory: return TEntryKind::Directory;
    case std::filesystem::file_type::none: return TEntryKind::Unknown;
    default: return TEntryKind::Other;
    }
}

THistoryEntry DescribeEntry(const std::filesystem::directory_entry &it, const QString &)
{
    THistoryEntry entry;
    entry.Name = FromFsName(it.path().filename());
    std::error_code statusError;
    const auto own = it.symlink_status(statusError);
    entry.SymLink = std::filesystem::is_symlink(own);
    entry.RealDirectory = std::filesystem::is_directory(own);
    entry.PlainFile = std::filesystem::is_regular_file(own);
    entry.RegularFile = std::filesystem::is_regular_file(it.status(statusError));
    return entry;
}

std::error_code RenameWithin(const QString &dir, const QStringList &fromSteps, const QString &fromName,
                             const QStringList &toSteps, const QString &toName)
{
    const TDirectoryFd fromFolder(OpenFolder(dir, fromSteps));
    const TDirectoryFd toFolder(fromFolder.Fd() < 0 ? -1 : OpenFolder(dir, toSteps));
    const int moved = toFolder.Fd() < 0 ? -1
                                        : ::renameat(fromFolder.Fd(), QFile::encodeName(fromName).constData(),
                                                     toFolder.Fd(), QFile::encodeName(toName).constData());
    return moved != 0 ? std::error_code(errno, std::generic_category()) : std::error_code();
}

void RemoveWithin(const QString &dir, const QStringList &steps, const QString &name)
{
    const TDirectoryFd folder(OpenFolder(dir, steps));
    if (folder.Fd() >= 0)
        RemoveAt(folder.Fd(), QFile::encodeName(name), 0, true);
}

int SyncFolder(const QString &dir)
{
    const int fd = ::open(QFile::encodeName(dir).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    // Some file systems cannot sync a directory (EINVAL); their renames are as safe as they get.
    const bool failed = ::fsync(fd) != 0 && errno != EINVAL;
    const int error = errno;
    ::close(fd);
    return failed ? error : 0;
}

std::error_code SyncFile(QFile &file)
{
    if (::fsync(file.handle()) != 0)
        return std::error_code(errno, std::system_category());
    return {};
}

QString SystemDataDirectory()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/MavoData");
}

} // namespace HistoryStoreDetail
