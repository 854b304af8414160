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

inline std::filesystem::path FsPath(const QString &path)
{
#ifdef Q_OS_WIN
    return std::filesystem::path(path.toStdWString());
#else
    return std::filesystem::path(QFile::encodeName(path).toStdString());
#endif
}

inline QString FromFsName(const std::filesystem::path &name)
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

inline TEntryKind KindOf(const QString &path)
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

inline QString Join(const QString &dir, const QString &name) { return QDir(dir).filePath(name); }

// How deep the store goes into a folder of the data directory; a save makes two levels (its
// staging folder and "old").
inline constexpr int MaxFolderDepth = 16;

// The error a test's hook asks for, or 0.
inline int Injected(const THistoryFaultHook &hook, THistoryOp operation, const QString &path)
{
    return hook ? hook(operation, path) : 0;
}

} // namespace HistoryStoreDetail
