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

using namespace HistoryStoreDetail;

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
        for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec))
            entries.append(DescribeEntry(*it, Join(m_dir, FromFsName(it->path().filename()))));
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
    if (const int error = HistoryStoreDetail::SyncFolder(dir))
        Fail(QStringLiteral("записать на диск папку"), dir, qt_error_string(error));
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
        ec = RenameWithin(m_dir, *fromSteps, fromName, *toSteps, toName);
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
    RemoveWithin(m_dir, *steps, name);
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
