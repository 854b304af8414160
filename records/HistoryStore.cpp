#include "records/HistoryStore.h"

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

// How a save works, so that the learner always finds one whole history, the old or the new:
//  1. Under a lock file that every load, save and deletion takes, the stored history is read
//     again and the tests of this run are added to it (another copy of the program may have
//     saved meanwhile).
//  2. Only the files whose bytes change are written, into a staging folder of this save's own
//     (mavosave-<random>.tmp), each synced to disk; then a manifest ("commit") naming the files
//     of the new history and the changed ones is written and the folder synced. Until the
//     manifest exists, the data directory is untouched and an interrupted save is simply
//     dropped.
//  3. Each changed file replaces its old one, which moves into the staging folder's "old"
//     subfolder, tally files first and the summary file last; then the data directory is
//     synced and the *.mav files outside the new history are deleted.
//  4. A failure in step 3 moves everything back. A save cut off in step 3 (the program killed,
//     the power gone) is finished by the next load or save, which finds the manifest; should
//     that fail, it is undone. For every file the three places (data directory, staging
//     folder, "old") tell how far it got, so finishing and undoing can be repeated after any
//     interruption of their own.
// Everything the store moves or deletes stays inside the data directory: it acts on a staging
// folder, its "old" subfolder and the files in them only when they are regular files and real
// directories, and reaches them from the data directory through real directories only, never
// through a link. A cut-off save that holds anything else was not left by this program; it is
// left as it is, and the load says so.

struct THistoryEntry {
    QString Name;
    bool RealDirectory = false; // a directory, not a link to one
    bool SymLink = false;
    bool RegularFile = false;   // a regular file, or a link to one
    bool PlainFile = false;     // a regular file itself
};

namespace {

constexpr qint64 MaxManifestBytes = 64 * 1024;

QString LockFileName() { return QStringLiteral("mavohist.lock"); }
// The lock file renames a stale lock to "<lock>.rmlock" before deleting it.
QString LockLeftoverName() { return LockFileName() + QStringLiteral(".rmlock"); }
QString ManifestName() { return QStringLiteral("commit"); }
QString BackupFolderName() { return QStringLiteral("old"); }

// Staging folders: mavosave-<random>.tmp, and mavosave.tmp of the single-folder save layout.
bool IsStagingName(const QString &name)
{
    return name.startsWith(QLatin1String("mavosave"), FileNameCase) && name.endsWith(QLatin1String(".tmp"), FileNameCase);
}

// The stray-file rule matches "*.mav" as the system's wildcard does, in any letter case.
bool IsMavName(const QString &name) { return name.endsWith(QLatin1String(".mav"), Qt::CaseInsensitive); }

QString Shown(const QString &path) { return QDir::toNativeSeparators(path); }

QString Reason(const std::error_code &ec) { return QString::fromLocal8Bit(ec.message()); }

[[noreturn]] void Fail(const QString &operation, const QString &path, const QString &reason)
{
    throw TMavoError(QStringLiteral("Не удалось %1 \"%2\": %3").arg(operation, Shown(path), reason));
}

std::filesystem::path FsPath(const QString &path)
{
#ifdef Q_OS_WIN
    return std::filesystem::path(path.toStdWString());
#else
    return std::filesystem::path(QFile::encodeName(path).toStdString());
#endif
}

QString FromFsName(const std::filesystem::path &name)
{
#ifdef Q_OS_WIN
    return QString::fromStdWString(name.wstring());
#else
    return QFile::decodeName(QByteArray::fromStdString(name.string()));
#endif
}

// What stands at a path itself, a link never followed.
enum class TEntryKind {
    Missing,
    RegularFile,
    Directory,
    Other,   // a link (to anything, or dangling), a FIFO, a socket, a device
    Unknown, // the system could not tell
};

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

QString Join(const QString &dir, const QString &name) { return QDir(dir).filePath(name); }

// How deep the store goes into a folder of the data directory; a save makes two levels (its
// staging folder and "old").
constexpr int MaxFolderDepth = 16;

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

THistoryStore::THistoryStore(QString dataDir) : m_dir(std::move(dataDir)) {}

QString THistoryStore::DefaultDataDirectory()
{
#ifdef Q_OS_WIN
    return QStringLiteral("C:\\MavoData\\");
#else
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/MavoData");
#endif
}

QString THistoryStore::FilePath(const QString &name) const { return Join(m_dir, name); }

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

namespace {
// The error a test's hook asks for, or 0.
int Injected(const THistoryFaultHook &hook, THistoryOp operation, const QString &path)
{
    return hook ? hook(operation, path) : 0;
}
} // namespace

// Every load, save and deletion holds this lock, so that two copies of the program never
// work on the history at the same time. A lock left by a copy that was killed is taken over.
// PrepareLockPlace runs first.
class THistoryStore::TLock {
    static constexpr int StaleLockMs = 4000;

public:
    explicit TLock(const THistoryStore &store) : m_file(store.FilePath(LockFileName()))
    {
        // A lock whose owner is gone is taken over at once. A copy killed in the microseconds
        // between creating the lock file and writing its owner into it leaves an empty file,
        // which only its age tells apart; no load or save holds the lock for seconds.
        m_file.setStaleLockTime(StaleLockMs);
        if (m_file.tryLock(store.m_lockTimeoutMs))
            return;
        if (m_file.error() == QLockFile::LockFailedError)
            throw TMavoError(QStringLiteral("История тестов сейчас занята другой копией программы. "
                                            "Закройте её или повторите через несколько секунд"));
        Fail(QStringLiteral("создать файл"), m_file.fileName(),
             m_file.error() == QLockFile::PermissionError ? qt_error_string(EACCES) : QStringLiteral("неизвестная ошибка"));
    }

private:
    QLockFile m_file;
};

// QLockFile opens and reads whatever stands at the lock's place, and at the leftover's name
// when it takes a stale lock over: a FIFO would block it for ever, a link to a device feed it
// without end. Anything there but a regular file or a directory (a link to anything, a FIFO,
// a socket, a device) is deleted before it looks: a link itself, never what it points to.
// False when a directory stands at the lock's place, which is not deleted: the history is
// then read-only for this run. A directory at the leftover's name is left to QLockFile.
bool THistoryStore::PrepareLockPlace() const
{
    const QString lock = FilePath(LockFileName());
    for (const QString &path : {lock, FilePath(LockLeftoverName())}) {
        const TEntryKind kind = KindOf(path);
        if (kind == TEntryKind::Directory && path == lock)
            return false;
        if (kind != TEntryKind::Other)
            continue;
        QFile entry(path);
        if (!entry.remove() && path == lock)
            Fail(QStringLiteral("удалить файл"), path, entry.errorString());
    }
    return true;
}

// Whether this run leaves the stored files as they are, because a directory stands at the
// lock's place. The first time it is so, throws to tell the learner instead of answering.
bool THistoryStore::ReadOnlyRun()
{
    if (!m_readOnly && PrepareLockPlace())
        return false;
    m_readOnly = true;
    if (!m_readOnlyTold) {
        m_readOnlyTold = true;
        throw TMavoError(QStringLiteral("На месте файла блокировки \"%1\" стоит папка, поэтому до конца работы "
                                        "программы история тестов только показывается: результаты новых тестов "
                                        "не сохраняются, а очистить историю нельзя. Удалите эту папку и "
                                        "перезапустите программу")
                             .arg(Shown(FilePath(LockFileName()))));
    }
    return true;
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

namespace {

// Writes the whole file and makes sure it reached the disk before anything relies on it.
void WriteWholeFile(const THistoryFaultHook &hook, const QString &path, const QByteArray &bytes,
                    const QString &shownPath)
{
    if (const int injected = Injected(hook, THistoryOp::Write, path))
        Fail(QStringLiteral("записать файл"), shownPath, qt_error_string(injected));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
        Fail(QStringLiteral("создать файл"), shownPath, file.errorString());
    const char *data = bytes.constData();
    qint64 left = bytes.size();
    while (left > 0) {
        // A short write is followed by another one, which then reports the cause.
        const qint64 written = file.write(data, left);
        if (written <= 0)
            Fail(QStringLiteral("записать файл"), shownPath, file.errorString());
        data += written;
        left -= written;
    }
#ifdef Q_OS_UNIX
    if (::fsync(file.handle()) != 0)
        Fail(QStringLiteral("записать файл"), shownPath, Reason(std::error_code(errno, std::system_category())));
#endif
    file.close();
    if (file.error() != QFileDevice::NoError)
        Fail(QStringLiteral("записать файл"), shownPath, file.errorString());
}

} // namespace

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

namespace {

bool IsRegular(const QVector<THistoryEntry> &entries, const QString &name)
{
    return std::any_of(entries.cbegin(), entries.cend(), [&](const THistoryEntry &entry) {
        return entry.RegularFile && entry.Name.compare(name, FileNameCase) == 0;
    });
}

QStringList MasEntries(const QVector<THistoryEntry> &entries)
{
    QStringList names;
    for (const THistoryEntry &entry : entries)
        if (IsMavName(entry.Name) && !entry.RealDirectory)
            names << entry.Name;
    return names;
}

} // namespace

// Reads the stored history named by a listing of the data directory into `into`; bytes, when
// given, receives the bytes of every plain file read (links are read but never taken as
// holding a file's bytes, since the save must leave a file there).
void THistoryStore::ReadStored(const QVector<THistoryEntry> &entries, QVector<TResultRecord> &into,
                               QHash<QString, QByteArray> *bytes) const
{
    QHash<QString, const THistoryEntry *> byName;
    const auto key = [](const QString &name) { return FileNameCase == Qt::CaseSensitive ? name : name.toLower(); };
    for (const THistoryEntry &entry : entries)
        byName.insert(key(entry.Name), &entry);
    // The file of that name when the listing holds it as a regular file, or nothing.
    const auto read = [&](const QString &name) -> std::optional<QByteArray> {
        const THistoryEntry *entry = byName.value(key(name));
        if (!entry || !entry->RegularFile)
            return std::nullopt;
        QByteArray content = ReadFile(FilePath(name), MaxHistoryFileBytes);
        if (bytes && !entry->SymLink)
            bytes->insert(name, content);
        return content;
    };
    if (const std::optional<QByteArray> summary = read(SummaryFileName()))
        DecodeHistoryFiles(*summary, read, into);
}

namespace {

// Why a load or save leaves cut-off saves as they are: the entries in their place that are not
// regular files or real directories.
QString LeftInPlace(const QStringList &left)
{
    QStringList shown;
    for (const QString &path : left)
        shown << QLatin1Char('"') + Shown(path) + QLatin1Char('"');
    return QStringLiteral("Прерванное сохранение истории тестов не завершено и не отменено, потому что на месте "
                          "его файлов или папок стоят ссылки или особые файлы:\n%1\n\nПрограмма их не трогает, "
                          "чтобы ничего не переместить и не удалить за пределами папки истории. Удалите их "
                          "вручную; до тех пор результаты новых тестов в историю не записываются")
        .arg(shown.join(QLatin1Char('\n')));
}

} // namespace

void THistoryStore::LoadHistory()
{
    m_tests.clear();
    m_exists = false;
    m_loadedCount = 0;
    m_loadFailure.clear();
    m_failureReported = false;
    try {
        m_exists = CheckDataDirectory();
        m_readOnly = m_readOnly || !PrepareLockPlace();
        if (m_readOnly) {
            // Read only: no lock to take, and no cut-off save finished or undone.
            const QVector<THistoryEntry> entries = List();
            m_exists = IsRegular(entries, SummaryFileName());
            ReadStored(entries, m_tests, nullptr);
        } else {
            const TLock lock(*this);
            QStringList left;
            const QVector<THistoryEntry> entries = ListAfterRecovery(left);
            m_exists = IsRegular(entries, SummaryFileName());
            ReadStored(entries, m_tests, nullptr);
            if (!left.isEmpty())
                throw TMavoError(LeftInPlace(left));
        }
    } catch (const TMavoError &error) {
        m_loadedCount = m_tests.size();
        m_loadFailure = error.message();
        throw;
    }
    m_loadedCount = m_tests.size();
    if (m_readOnly)
        ReadOnlyRun(); // tells once
}

void THistoryStore::SaveHistory()
{
    const bool anyTally = std::any_of(m_tests.cbegin(), m_tests.cend(), [](const TResultRecord &r) {
        return !r.CategoryResults.isEmpty() || !r.CardResults.isEmpty();
    });
    if (!anyTally)
        return;
    if (m_readOnly && ReadOnlyRun())
        return;
    if (!m_loadFailure.isEmpty()) {
        // What was not read cannot be written back: the stored files stay as they are.
        if (m_tests.size() > m_loadedCount && !m_failureReported) {
            m_failureReported = true;
            throw TMavoError(QStringLiteral("Результат этого теста не добавлен в историю, потому что сохранённую "
                                            "историю не удалось прочитать:\n%1.\n\nСохранённые результаты остались "
                                            "без изменений. Если файл повреждён, начать историю заново можно "
                                            "кнопкой «Очистить историю»")
                                 .arg(m_loadFailure));
        }
        return;
    }
    CheckDataDirectory();
    if (ReadOnlyRun())
        return;
    const TLock lock(*this);
    QStringList left;
    const QVector<THistoryEntry> entries = ListAfterRecovery(left);
    if (!left.isEmpty())
        throw TMavoError(LeftInPlace(left));

    // The stored history as it is now, with the tests of this run after it.
    QVector<TResultRecord> merged;
    QHash<QString, QByteArray> stored;
    ReadStored(entries, merged, &stored);
    merged += m_tests.mid(std::min(m_loadedCount, m_tests.size()));
    if (merged.size() > MaxStoredTests)
        merged.remove(0, merged.size() - MaxStoredTests);

    const TSavePlan plan = PlanHistorySave(EncodeHistoryFiles(merged), stored, MasEntries(entries));
    if (plan.Changed.isEmpty()) {
        // The stored history is the new one already; stray files go without a staging folder.
        for (const QString &name : plan.Stale)
            RemoveTree(FilePath(name));
    } else {
        const QString staging = FilePath(
            QStringLiteral("mavosave-%1.tmp").arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0')));
        const TSaveManifest manifest{plan.Keep, plan.Changed};
        try {
            MakeDirectory(staging);
            for (qsizetype i = 0; i < plan.Changed.size(); ++i)
                WriteWholeFile(FaultHook, Join(staging, plan.Changed[i]), plan.ChangedContents[i],
                               FilePath(plan.Changed[i]));
            const QString manifestPath = Join(staging, ManifestName());
            WriteWholeFile(FaultHook, manifestPath + QStringLiteral(".part"), EncodeSaveManifest(manifest), manifestPath);
            Rename(manifestPath + QStringLiteral(".part"), manifestPath, manifestPath);
            SyncDirectory(staging);
        } catch (const TMavoError &) {
            RemoveTree(staging);
            throw;
        }
        FinishSave(staging, manifest);
    }
    m_tests = merged;
    m_loadedCount = m_tests.size();
}

// Puts the changed files of a committed save in place; on failure undoes it. Only a regular
// file moves into "old" to be put back by an undo; a link or a special file at a history
// file's name is replaced where it is.
void THistoryStore::FinishSave(const QString &staging, const TSaveManifest &manifest)
{
    const QString backup = Join(staging, BackupFolderName());
    try {
        for (const QString &name : manifest.Changed) {
            const QString fresh = Join(staging, name);
            const QString target = FilePath(name);
            if (KindOf(fresh) == TEntryKind::Missing)
                continue; // already in place
            if (KindOf(target) == TEntryKind::RegularFile && KindOf(Join(backup, name)) == TEntryKind::Missing) {
                MakeDirectory(backup);
                Rename(target, Join(backup, name), target);
            }
            Rename(fresh, target, target);
        }
        SyncDirectory(m_dir);
    } catch (const TMavoError &error) {
        if (!UndoSave(staging, manifest))
            throw TMavoError(error.message()
                             + QStringLiteral(". Незавершённое сохранение осталось в папке \"%1\"; оно будет "
                                              "завершено или отменено при следующем чтении истории")
                                   .arg(Shown(staging)));
        RemoveTree(staging);
        throw;
    }
    RemoveStale(manifest.Keep);
    RemoveTree(Join(staging, ManifestName()));
    RemoveTree(staging);
}

// Moves the old files of a committed save back, the summary file first; true when all are back.
bool THistoryStore::UndoSave(const QString &staging, const TSaveManifest &manifest) const
{
    const QString backup = Join(staging, BackupFolderName());
    const auto tryRename = [this](const QString &from, const QString &to) {
        try {
            Rename(from, to, to);
            return true;
        } catch (const TMavoError &) {
            return false;
        }
    };
    bool restored = true;
    for (qsizetype i = manifest.Changed.size() - 1; i >= 0; --i) {
        const QString &name = manifest.Changed[i];
        const QString fresh = Join(staging, name);
        const QString target = FilePath(name);
        if (KindOf(fresh) == TEntryKind::Missing && KindOf(target) == TEntryKind::RegularFile
            && !tryRename(target, fresh)) {
            restored = false;
            continue;
        }
        if (KindOf(Join(backup, name)) == TEntryKind::RegularFile && !tryRename(Join(backup, name), target))
            restored = false;
    }
    return restored;
}

// The data directory's entries, after finishing or dropping what saves that were cut off left;
// `left` receives the entries in their place that are left as they are.
QVector<THistoryEntry> THistoryStore::ListAfterRecovery(QStringList &left)
{
    QVector<THistoryEntry> entries = List();
    // A copy killed while its lock file took a stale lock over leaves the leftover's name behind,
    // which the holder of the lock removes: a file or a link itself, never a directory.
    const auto isLeftover = [](const THistoryEntry &e) {
        return e.Name == LockLeftoverName() && (e.PlainFile || e.SymLink);
    };
    if (std::any_of(entries.cbegin(), entries.cend(), isLeftover)) {
        RemoveEntry(FilePath(LockLeftoverName()));
        entries.removeIf(isLeftover);
    }
    if (std::none_of(entries.cbegin(), entries.cend(), [](const THistoryEntry &e) { return IsStagingName(e.Name); }))
        return entries;
    RecoverSaves(entries, left);
    return List();
}

// Finishes or drops what saves that were cut off left in the data directory. A staging folder
// that is not a real directory, or that holds anything but regular files and real directories,
// is not this program's: it is left as it is, and its entries in question go to `left`.
void THistoryStore::RecoverSaves(const QVector<THistoryEntry> &entries, QStringList &left)
{
    for (const THistoryEntry &entry : entries) {
        if (!IsStagingName(entry.Name))
            continue;
        const QString staging = FilePath(entry.Name);
        const TEntryKind kind = KindOf(staging);
        if (kind == TEntryKind::RegularFile)
            RemoveTree(staging);
        if (kind != TEntryKind::Directory) {
            if (kind != TEntryKind::RegularFile && kind != TEntryKind::Missing)
                left << staging;
            continue;
        }
        if (const QStringList foreign = Foreign(staging); !foreign.isEmpty()) {
            left += foreign;
            continue;
        }
        const QString manifestPath = Join(staging, ManifestName());
        if (KindOf(manifestPath) != TEntryKind::Missing) {
            const std::optional<TSaveManifest> manifest = DecodeSaveManifest(ReadFile(manifestPath, MaxManifestBytes));
            if (!manifest)
                Fail(QStringLiteral("прочитать файл"), manifestPath, QStringLiteral("запись о сохранении повреждена"));
            FinishSave(staging, *manifest);
            continue;
        }
        // Not committed: the data directory was never touched, unless a save of the single-folder
        // layout (mavosave.tmp) was cut off while it moved files; its old files are in "old"
        // then, and the summary file is missing until the end of its moves.
        const QString backup = Join(staging, BackupFolderName());
        if (KindOf(FilePath(SummaryFileName())) == TEntryKind::Missing
            && KindOf(Join(backup, SummaryFileName())) == TEntryKind::RegularFile) {
            const QStringList old = QDir(backup).entryList(QDir::Files | QDir::Hidden | QDir::System);
            for (const QString &name : old)
                if (IsHistoryFileName(name) && KindOf(Join(backup, name)) == TEntryKind::RegularFile)
                    Rename(Join(backup, name), FilePath(name), FilePath(name));
        }
        RemoveTree(staging);
    }
}

void THistoryStore::RemoveStale(const QStringList &keep)
{
    QVector<THistoryEntry> entries;
    try {
        entries = List();
    } catch (const TMavoError &) {
        return; // deletions that cannot be done are ignored
    }
    for (const QString &name : MasEntries(entries))
        if (!keep.contains(name, FileNameCase))
            RemoveTree(FilePath(name));
}

void THistoryStore::DeleteHistoryFiles()
{
    if (!QFileInfo(m_dir).isDir()) {
        m_loadedCount = 0;
        return;
    }
    if (ReadOnlyRun())
        return;
    // Nothing in memory is stored any more: a save without a load in between writes it all.
    m_loadedCount = 0;
    const TLock lock(*this);
    // A save cut off half-way would otherwise bring its history back at the next load. One
    // that is not a real directory is left; of one that holds a link or a special file, what
    // it holds but those goes, its manifest with it.
    try {
        for (const THistoryEntry &entry : List())
            if (IsStagingName(entry.Name) && (entry.RealDirectory || entry.PlainFile))
                RemoveTree(FilePath(entry.Name));
    } catch (const TMavoError &) {
    }
    RemoveStale({});
}

