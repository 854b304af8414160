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

using namespace HistoryStoreDetail;

THistoryStore::THistoryStore(QString dataDir) : m_dir(std::move(dataDir)) {}

QString THistoryStore::DefaultDataDirectory()
{
    return SystemDataDirectory();
}

QString THistoryStore::FilePath(const QString &name) const { return Join(m_dir, name); }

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
    if (const std::error_code ec = SyncFile(file))
        Fail(QStringLiteral("записать файл"), shownPath, Reason(ec));
    file.close();
    if (file.error() != QFileDevice::NoError)
        Fail(QStringLiteral("записать файл"), shownPath, file.errorString());
}

} // namespace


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

