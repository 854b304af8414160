#include "records/HistoryStore.h"

#include "core/Errors.h"
#include "core/FileRead.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QRandomGenerator>
#include <QStandardPaths>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <limits>
#include <system_error>

#ifdef Q_OS_UNIX
#include <fcntl.h>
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

struct THistoryEntry {
    QString Name;
    bool RealDirectory = false; // a directory, not a link to one
    bool SymLink = false;
    bool RegularFile = false;   // a regular file, or a link to one
};

namespace {

constexpr qint64 MaxManifestBytes = 64 * 1024;

QString LockFileName() { return QStringLiteral("mavohist.lock"); }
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

bool IsRealDirectory(const QString &path)
{
    const QFileInfo entry(path);
    return entry.isDir() && !entry.isSymLink();
}

// Anything at the path but a directory: a file, a link (also a dangling one), a FIFO.
bool IsNonDirectoryEntry(const QString &path)
{
    const QFileInfo entry(path);
    return (entry.exists() || entry.isSymLink()) && !(entry.isDir() && !entry.isSymLink());
}

bool Exists(const QString &path)
{
    const QFileInfo entry(path);
    return entry.exists() || entry.isSymLink();
}

QString Join(const QString &dir, const QString &name) { return QDir(dir).filePath(name); }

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

namespace {
// The error a test's hook asks for, or 0.
int Injected(const THistoryFaultHook &hook, THistoryOp operation, const QString &path)
{
    return hook ? hook(operation, path) : 0;
}
} // namespace

// Every load, save and deletion holds this lock, so that two copies of the program never
// work on the history at the same time. A lock left by a copy that was killed is taken over.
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

// Moves an entry within the data directory; an existing file at `to` is replaced.
void THistoryStore::Rename(const QString &from, const QString &to, const QString &shownPath) const
{
    std::error_code ec;
    if (const int injected = Injected(FaultHook, THistoryOp::Rename, from))
        ec = std::error_code(injected, std::generic_category());
    else
        std::filesystem::rename(FsPath(from), FsPath(to), ec);
    if (ec)
        Fail(QStringLiteral("заменить файл"), shownPath, Reason(ec));
}

// Deletes a file, a link or a whole folder; failures are ignored.
void THistoryStore::RemoveTree(const QString &path) const
{
    if (Injected(FaultHook, THistoryOp::Remove, path))
        return;
    if (IsRealDirectory(path))
        QDir(path).removeRecursively();
    else
        QFile::remove(path);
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

void THistoryStore::LoadHistory()
{
    m_tests.clear();
    m_exists = false;
    m_loadedCount = 0;
    m_loadFailure.clear();
    m_failureReported = false;
    try {
        m_exists = CheckDataDirectory();
        const TLock lock(*this);
        const QVector<THistoryEntry> entries = ListAfterRecovery();
        m_exists = IsRegular(entries, SummaryFileName());
        ReadStored(entries, m_tests, nullptr);
    } catch (const TMavoError &error) {
        m_loadedCount = m_tests.size();
        m_loadFailure = error.message();
        throw;
    }
    m_loadedCount = m_tests.size();
}

void THistoryStore::SaveHistory()
{
    const bool anyTally = std::any_of(m_tests.cbegin(), m_tests.cend(), [](const TResultRecord &r) {
        return !r.CategoryResults.isEmpty() || !r.CardResults.isEmpty();
    });
    if (!anyTally)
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
    const TLock lock(*this);
    const QVector<THistoryEntry> entries = ListAfterRecovery();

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

// Puts the changed files of a committed save in place; on failure undoes it.
void THistoryStore::FinishSave(const QString &staging, const TSaveManifest &manifest)
{
    const QString backup = Join(staging, BackupFolderName());
    try {
        for (const QString &name : manifest.Changed) {
            const QString fresh = Join(staging, name);
            const QString target = FilePath(name);
            if (!Exists(fresh))
                continue; // already in place
            if (IsNonDirectoryEntry(target) && !Exists(Join(backup, name))) {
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
        if (!Exists(fresh) && IsNonDirectoryEntry(target) && !tryRename(target, fresh)) {
            restored = false;
            continue;
        }
        if (Exists(Join(backup, name)) && !tryRename(Join(backup, name), target))
            restored = false;
    }
    return restored;
}

// The data directory's entries, after finishing or dropping what saves that were cut off left.
QVector<THistoryEntry> THistoryStore::ListAfterRecovery()
{
    QVector<THistoryEntry> entries = List();
    // The lock file renames a stale lock to "<lock>.rmlock" before deleting it; a copy killed in
    // between leaves that name behind, which the holder of the lock removes.
    const QString leftover = LockFileName() + QStringLiteral(".rmlock");
    const auto isLeftover = [&](const THistoryEntry &e) {
        return e.Name == leftover && !e.RealDirectory;
    };
    if (std::any_of(entries.cbegin(), entries.cend(), isLeftover)) {
        RemoveTree(FilePath(leftover));
        entries.removeIf(isLeftover);
    }
    if (std::none_of(entries.cbegin(), entries.cend(), [](const THistoryEntry &e) { return IsStagingName(e.Name); }))
        return entries;
    RecoverSaves(entries);
    return List();
}

// Finishes or drops what saves that were cut off left in the data directory.
void THistoryStore::RecoverSaves(const QVector<THistoryEntry> &entries)
{
    for (const THistoryEntry &entry : entries) {
        if (!IsStagingName(entry.Name))
            continue;
        const QString staging = FilePath(entry.Name);
        if (!entry.RealDirectory) {
            RemoveTree(staging);
            continue;
        }
        const QString manifestPath = Join(staging, ManifestName());
        if (Exists(manifestPath)) {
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
        if (!Exists(FilePath(SummaryFileName())) && QFileInfo(Join(backup, SummaryFileName())).isFile()) {
            const QStringList old = QDir(backup).entryList(QDir::Files | QDir::Hidden | QDir::System);
            for (const QString &name : old)
                if (IsHistoryFileName(name))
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
    // Nothing in memory is stored any more: a save without a load in between writes it all.
    m_loadedCount = 0;
    if (!QFileInfo(m_dir).isDir())
        return;
    const TLock lock(*this);
    // A save cut off half-way would otherwise bring its history back at the next load.
    try {
        for (const THistoryEntry &entry : List())
            if (IsStagingName(entry.Name))
                RemoveTree(FilePath(entry.Name));
    } catch (const TMavoError &) {
    }
    RemoveStale({});
}

