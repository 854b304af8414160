#pragma once
// What the history store's two files share: the names in the data directory, how an entry
// is told apart without following a link, the store's error messages, and the error a test's
// hook injects. Included by records/HistoryStore.cpp and records/HistoryFileOps.cpp alone.

#include "core/Errors.h"
#include "records/HistoryFiles.h"
#include "records/HistoryStore.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

#include <filesystem>
#include <system_error>

struct THistoryEntry {
    QString Name;
    bool RealDirectory = false; // a directory, not a link to one
    bool SymLink = false;
    bool RegularFile = false;   // a regular file, or a link to one
    bool PlainFile = false;     // a regular file itself
};

namespace HistoryStoreDetail {

inline constexpr qint64 MaxManifestBytes = 64 * 1024;

inline QString LockFileName() { return QStringLiteral("mavohist.lock"); }
// The lock file renames a stale lock to "<lock>.rmlock" before deleting it.
inline QString LockLeftoverName() { return LockFileName() + QStringLiteral(".rmlock"); }
inline QString ManifestName() { return QStringLiteral("commit"); }
inline QString BackupFolderName() { return QStringLiteral("old"); }

// Staging folders: mavosave-<random>.tmp, and mavosave.tmp of the single-folder save layout.
inline bool IsStagingName(const QString &name)
{
    return name.startsWith(QLatin1String("mavosave"), FileNameCase) && name.endsWith(QLatin1String(".tmp"), FileNameCase);
}

// The stray-file rule matches "*.mav" as the system's wildcard does, in any letter case.
inline bool IsMavName(const QString &name) { return name.endsWith(QLatin1String(".mav"), Qt::CaseInsensitive); }

inline QString Shown(const QString &path) { return QDir::toNativeSeparators(path); }

inline QString Reason(const std::error_code &ec) { return QString::fromLocal8Bit(ec.message()); }

[[noreturn]] inline void Fail(const QString &operation, const QString &path, const QString &reason)
{
    throw TMavoError(QStringLiteral("Не удалось %1 \"%2\": %3").arg(operation, Shown(path), reason));
}

// How deep the store goes into a folder of the data directory; a save makes two levels (its
// staging folder and "old").
inline constexpr int MaxFolderDepth = 16;

// The system's own ways, one file each (HistoryPlatformPosix.cpp, HistoryPlatformWindows.cpp):
// names for the standard library, the kind of an entry, and the operations that reach their
// entry from the data directory through real directories only, never through a link (on
// Windows, never through a reparse point: a symbolic link, a junction, a mount point).

std::filesystem::path FsPath(const QString &path);
QString FromFsName(const std::filesystem::path &name);

// What stands at a path itself, a link never followed.
enum class TEntryKind {
    Missing,
    RegularFile,
    Directory,
    Other,   // a link (to anything, or dangling), a FIFO, a socket, a device
    Unknown, // the system could not tell
};
TEntryKind KindOf(const QString &path);

// The listing's entry of a directory's entry at path (a link never followed but for
// RegularFile).
THistoryEntry DescribeEntry(const std::filesystem::directory_entry &entry, const QString &path);

// Moves the entry fromName of the folder that fromSteps lead to from dir to toName in the folder
// that toSteps lead to, replacing a file there. Should a folder on the way be a link, the move
// fails instead of leading out of dir. Empty when moved.
std::error_code RenameWithin(const QString &dir, const QStringList &fromSteps, const QString &fromName,
                             const QStringList &toSteps, const QString &toName);

// Deletes the entry name of the folder that steps lead to from dir, reached as RenameWithin
// reaches it: any kind of entry (a link itself), or a real directory with what it holds by the
// rule of a staging folder: regular files and real directories down to MaxFolderDepth; a link
// or a special file inside stays, and with it the folders that hold it. Failures are ignored.
void RemoveWithin(const QString &dir, const QStringList &steps, const QString &name);

// Makes a folder's entries reach the disk: 0, or the system's error number (as qt_error_string
// takes it).
int SyncFolder(const QString &dir);
// Makes an open file's bytes reach the disk: empty, or the system's error.
std::error_code SyncFile(QFile &file);

// The history folder of this system (THistoryStore::DefaultDataDirectory).
QString SystemDataDirectory();

inline QString Join(const QString &dir, const QString &name) { return QDir(dir).filePath(name); }

// The error a test's hook asks for, or 0.
inline int Injected(const THistoryFaultHook &hook, THistoryOp operation, const QString &path)
{
    return hook ? hook(operation, path) : 0;
}

} // namespace HistoryStoreDetail
