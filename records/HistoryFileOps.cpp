// The history store's file operations: each one reaches its entry from the data directory
// through real directories only (never through a link), and a test's hook may make it fail.

#include "records/HistoryStore.h"
#include "records/HistoryStoreDetail.h"

#include "core/Errors.h"
#include "core/FileRead.h"

#include <QByteArrayList>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QRandomGenerator>
#include <QStandardPaths>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <system_error>

#ifdef Q_OS_UNIX
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace HistoryStoreDetail;

namespace {

#ifdef Q_OS_UNIX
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
#else
// Whether every step from `dir` is a real directory, not a link.
bool RealFolders(QString dir, const QStringList &steps)
{
    for (const QString &step : steps) {
        dir = Join(dir, step);
        if (KindOf(dir) != TEntryKind::Directory)
            return false;
    }
    return true;
}

// As RemoveAt on Unix, by paths.
void RemovePath(const QString &path, int depth, bool anyKind)
{
    std::error_code ec;
    const TEntryKind kind = KindOf(path);
    if (kind != TEntryKind::Directory) {
        if (anyKind || kind == TEntryKind::RegularFile)
            std::filesystem::remove(FsPath(path), ec);
        return;
    }
    if (depth >= MaxFolderDepth)
        return;
    QStringList names;
    std::filesystem::directory_iterator it(FsPath(path), ec);
    for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec))
        names << FromFsName(it->path().filename());
    for (const QString &name : names)
        RemovePath(Join(path, name), depth + 1, false);
    std::filesystem::remove(FsPath(path), ec);
}
#endif


} // namespace

// The names that lead from the data directory to a path made by FilePath and Join, the last
// one the entry's own; nothing for a path elsewhere.
std::optional<QStringList> THistoryStore::StepsTo(const QString &path) const
{
    const QString base = QDir(m_dir).path();
    if (!path.startsWith(base))
        return std::nullopt;
    QStringView rest = QStringView(path).sliced(base.size());
    if (!base.endsWith(QLatin1Char('/'))) {
        if (!rest.startsWith(QLatin1Char('/')))
            return std::nullopt;
        rest = rest.sliced(1);
    }
    QStringList steps;
    for (const QStringView step : rest.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (step == u"." || step == u"..")
            return std::nullopt;
        steps << step.toString();
    }
    if (steps.isEmpty())
        return std::nullopt;
    return steps;
}

void THistoryStore::MakeDirectory(const QString &dir) const
{
    std::error_code ec;
    if (const int injected = Injected(FaultHook, THistoryOp::MakeDirectory, dir))
        ec = std::error_code(injected, std::generic_category());
    else
        std::filesystem::create_directories(FsPath(QDir::cleanPath(dir)), ec);
    if (!ec && !QFileInfo(dir).isDir())
        ec = std::make_error_code(std::errc::not_a_directory);
    if (ec)
        Fail(QStringLiteral("создать папку"), dir, Reason(ec));
}

QVector<THistoryEntry> THistoryStore::List() const
{
    std::error_code ec;
    QVector<THistoryEntry> entries;
    if (const int injected = Injected(FaultHook, THistoryOp::List, m_dir)) {
        ec = std::error_code(injected, std::generic_category());
    } else {
        std::filesystem::directory_iterator it(FsPath(m_dir), ec);
        for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
            THistoryEntry entry;
            entry.Name = FromFsName(it->path().filename());
            std::error_code statusError;
            const auto own = it->symlink_status(statusError);
            entry.SymLink = std::filesystem::is_symlink(own);
            entry.RealDirectory = std::filesystem::is_directory(own);
            entry.PlainFile = std::filesystem::is_regular_file(own);
            entry.RegularFile = std::filesystem::is_regular_file(it->status(statusError));
            entries.append(entry);
        }
    }
    if (ec)
        Fail(QStringLiteral("прочитать папку"), m_dir, Reason(ec));
    return entries;
}

QByteArray THistoryStore::ReadFile(const QString &path, qint64 maxBytes) const
{
    if (const int injected = Injected(FaultHook, THistoryOp::Read, path))
        Fail(QStringLiteral("прочитать файл"), path, qt_error_string(injected));
    TFileRead file = ReadRegularFile(path, maxBytes);
    if (file.Status == TReadStatus::TooLarge)
        Fail(QStringLiteral("прочитать файл"), path, file.Reason + QStringLiteral(", он повреждён"));
    if (file.Status != TReadStatus::Ok)
        Fail(QStringLiteral("прочитать файл"), path, file.Reason);
    return std::move(file.Bytes);
}

void THistoryStore::SyncDirectory(const QString &dir) const
{
    if (const int injected = Injected(FaultHook, THistoryOp::SyncDirectory, dir))
        Fail(QStringLiteral("записать на диск папку"), dir, qt_error_string(injected));
#ifdef Q_OS_UNIX
    const int fd = ::open(QFile::encodeName(dir).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        Fail(QStringLiteral("записать на диск папку"), dir, qt_error_string(errno));
    // Some file systems cannot sync a directory (EINVAL); their renames are as safe as they get.
    const bool failed = ::fsync(fd) != 0 && errno != EINVAL;
    const int error = errno;
    ::close(fd);
    if (failed)
        Fail(QStringLiteral("записать на диск папку"), dir, qt_error_string(error));
#endif
}

// Moves an entry within the data directory; an existing file at `to` is replaced. Both are
// reached from the data directory through real directories only: should a folder on the way
// be a link, the move fails instead of leading out of the data directory.
void THistoryStore::Rename(const QString &from, const QString &to, const QString &shownPath) const
{
    std::error_code ec;
    std::optional<QStringList> fromSteps = StepsTo(from);
    std::optional<QStringList> toSteps = StepsTo(to);
    if (const int injected = Injected(FaultHook, THistoryOp::Rename, from)) {
        ec = std::error_code(injected, std::generic_category());
    } else if (!fromSteps || !toSteps) {
        ec = std::make_error_code(std::errc::invalid_argument);
    } else {
        const QString fromName = fromSteps->takeLast();
        const QString toName = toSteps->takeLast();
#ifdef Q_OS_UNIX
        const TDirectoryFd fromFolder(OpenFolder(m_dir, *fromSteps));
        const TDirectoryFd toFolder(fromFolder.Fd() < 0 ? -1 : OpenFolder(m_dir, *toSteps));
        const int moved = toFolder.Fd() < 0 ? -1
                                            : ::renameat(fromFolder.Fd(), QFile::encodeName(fromName).constData(),
                                                         toFolder.Fd(), QFile::encodeName(toName).constData());
        if (moved != 0)
            ec = std::error_code(errno, std::generic_category());
#else
        if (!RealFolders(m_dir, *fromSteps) || !RealFolders(m_dir, *toSteps))
            ec = std::make_error_code(std::errc::too_many_symbolic_link_levels);
        else
            std::filesystem::rename(FsPath(from), FsPath(to), ec);
#endif
    }
    if (ec)
        Fail(QStringLiteral("заменить файл"), shownPath, Reason(ec));
}

// Deletes an entry of the data directory or of a folder in it: a file or a link itself, or a
// real directory with the regular files and real directories it holds (a link or a special
// file inside stays, and with it its folder). Reached as Rename reaches its files; failures
// are ignored.
void THistoryStore::RemoveTree(const QString &path) const
{
    if (Injected(FaultHook, THistoryOp::Remove, path))
        return;
    std::optional<QStringList> steps = StepsTo(path);
    if (!steps)
        return;
    const QString name = steps->takeLast();
#ifdef Q_OS_UNIX
    const TDirectoryFd folder(OpenFolder(m_dir, *steps));
    if (folder.Fd() >= 0)
        RemoveAt(folder.Fd(), QFile::encodeName(name), 0, true);
#else
    if (RealFolders(m_dir, *steps))
        RemovePath(path, 0, true);
#endif
}

// Deletes a file or a link itself, never a directory; failures are ignored.
void THistoryStore::RemoveEntry(const QString &path) const
{
    if (Injected(FaultHook, THistoryOp::Remove, path))
        return;
    QFile::remove(path);
}

// The entries of a staging folder that the store does not act on: anything but regular files
// and real directories, at any depth, and folders deeper than it goes. Empty for what a save
// of this program leaves.
QStringList THistoryStore::Foreign(const QString &staging) const
{
    QStringList foreign;
    const std::function<void(const QString &, int)> walk = [&](const QString &folder, int depth) {
        std::error_code ec;
        std::filesystem::directory_iterator it(FsPath(folder), ec);
        for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
            const QString path = Join(folder, FromFsName(it->path().filename()));
            switch (KindOf(path)) {
            case TEntryKind::Missing:
            case TEntryKind::RegularFile: break;
            case TEntryKind::Directory:
                if (depth < MaxFolderDepth)
                    walk(path, depth + 1);
                else
                    foreign << path;
                break;
            default: foreign << path;
            }
        }
        if (ec)
            foreign << folder;
    };
    walk(staging, 1);
    return foreign;
}

bool THistoryStore::CheckDataDirectory()
{
    if (QFileInfo(m_dir).isDir())
        return QFileInfo(FilePath(SummaryFileName())).isFile();
    MakeDirectory(m_dir);
    return false;
}
