// The history store's file operations on Windows. A reparse point (a symbolic link, a junction,
// a mount point) counts as a link: it is told by its attributes, never followed, and a folder on
// the way that is one makes the operation fail. Each folder on the way is held open while the
// operation runs, without letting others delete or rename it, so that none can be swapped for
// a junction in the meantime; the operation then goes by paths through those folders.

#include "records/HistoryStoreDetail.h"

#include <QDir>
#include <QFile>

#include <io.h>
#include <windows.h>

#include <memory>
#include <utility>
#include <vector>

namespace HistoryStoreDetail {

namespace {

std::wstring Native(const QString &path) { return QDir::toNativeSeparators(path).toStdWString(); }

std::error_code SystemError(DWORD error) { return std::error_code(int(error), std::system_category()); }

// A folder held open: FILE_SHARE_DELETE left out, so that it cannot be deleted, renamed or
// replaced while the handle is open.
class TFolderHandle {
public:
    TFolderHandle() = default;
    explicit TFolderHandle(HANDLE handle) : m_handle(handle) {}
    ~TFolderHandle()
    {
        if (m_handle != INVALID_HANDLE_VALUE)
            ::CloseHandle(m_handle);
    }
    TFolderHandle(TFolderHandle &&other) noexcept : m_handle(other.m_handle) { other.m_handle = INVALID_HANDLE_VALUE; }
    TFolderHandle &operator=(TFolderHandle &&other) noexcept
    {
        std::swap(m_handle, other.m_handle);
        return *this;
    }
    TFolderHandle(const TFolderHandle &) = delete;
    TFolderHandle &operator=(const TFolderHandle &) = delete;
    HANDLE Get() const { return m_handle; }

private:
    HANDLE m_handle = INVALID_HANDLE_VALUE;
};

// Opens a folder to hold it: `follow` for the data directory itself (which may be reached as the
// system resolves it), never for a step in it. ERROR_DIRECTORY when it is no real directory.
DWORD OpenFolder(const std::wstring &path, bool follow, DWORD access, TFolderHandle &out)
{
    const DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | (follow ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
    HANDLE handle = ::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES | access, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, OPEN_EXISTING, flags, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return ::GetLastError();
    TFolderHandle held(handle);
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(handle, &info))
        return ::GetLastError();
    if (!(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
        return ERROR_DIRECTORY;
    out = std::move(held);
    return ERROR_SUCCESS;
}

// The folders from `dir` along `steps`, each held open; the path of the last one.
class TFolderChain {
public:
    DWORD Open(const QString &dir, const QStringList &steps)
    {
        std::wstring path = Native(QDir::cleanPath(dir));
        for (qsizetype i = -1; i < steps.size(); ++i) {
            if (i >= 0)
                path += L'\\' + steps[i].toStdWString();
            TFolderHandle folder;
            if (const DWORD error = OpenFolder(path, i < 0, 0, folder))
                return error;
            m_held.push_back(std::make_unique<TFolderHandle>(std::move(folder)));
        }
        m_path = path;
        return ERROR_SUCCESS;
    }
    const std::wstring &Path() const { return m_path; }

private:
    std::vector<std::unique_ptr<TFolderHandle>> m_held;
    std::wstring m_path;
};

DWORD Attributes(const std::wstring &path) { return ::GetFileAttributesW(path.c_str()); }

// Deletes what the real directory at path holds, the folder held open meanwhile.
void RemoveAt(const std::wstring &path, int depth, bool anyKind);
void RemoveHeldFolder(const std::wstring &path, int depth)
{
    TFolderHandle folder;
    if (OpenFolder(path, false, 0, folder) != ERROR_SUCCESS)
        return;
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW found{};
    HANDLE search = ::FindFirstFileW((path + L"\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name = found.cFileName;
            if (name != L"." && name != L"..")
                names.push_back(name);
        } while (::FindNextFileW(search, &found));
        ::FindClose(search);
    }
    for (const std::wstring &name : names)
        RemoveAt(path + L'\\' + name, depth + 1, false);
}

// Deletes the entry at path (its folder held): any kind of entry when `anyKind`, else only a
// regular file or a real directory; a reparse point itself, never what it leads to; a real
// directory with what it holds, by the same rule at each level.
void RemoveAt(const std::wstring &path, int depth, bool anyKind)
{
    const DWORD attributes = Attributes(path);
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return;
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        if (anyKind) {
            if (attributes & FILE_ATTRIBUTE_DIRECTORY)
                ::RemoveDirectoryW(path.c_str()); // the junction or link itself
            else
                ::DeleteFileW(path.c_str());
        }
        return;
    }
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        if (anyKind || !(attributes & FILE_ATTRIBUTE_DEVICE))
            ::DeleteFileW(path.c_str());
        return;
    }
    if (depth >= MaxFolderDepth)
        return;
    // Held open while what it holds goes; then deleted by its path, which deletes a reparse
    // point swapped in after all as itself, never what it leads to.
    RemoveHeldFolder(path, depth);
    ::RemoveDirectoryW(path.c_str());
}

} // namespace

std::filesystem::path FsPath(const QString &path) { return std::filesystem::path(path.toStdWString()); }

QString FromFsName(const std::filesystem::path &name) { return QString::fromStdWString(name.wstring()); }

TEntryKind KindOf(const QString &path)
{
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!::GetFileAttributesExW(Native(path).c_str(), GetFileExInfoStandard, &data)) {
        const DWORD error = ::GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? TEntryKind::Missing : TEntryKind::Unknown;
    }
    const DWORD attributes = data.dwFileAttributes;
    if (attributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE))
        return TEntryKind::Other;
    if (attributes & FILE_ATTRIBUTE_DIRECTORY)
        return TEntryKind::Directory;
    return TEntryKind::RegularFile;
}

THistoryEntry DescribeEntry(const std::filesystem::directory_entry &it, const QString &path)
{
    THistoryEntry entry;
    entry.Name = FromFsName(it.path().filename());
    const DWORD attributes = Attributes(Native(path));
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return entry;
    const bool reparse = attributes & FILE_ATTRIBUTE_REPARSE_POINT;
    const bool directory = attributes & FILE_ATTRIBUTE_DIRECTORY;
    entry.SymLink = reparse;
    entry.RealDirectory = directory && !reparse;
    entry.PlainFile = !directory && !reparse && !(attributes & FILE_ATTRIBUTE_DEVICE);
    if (entry.PlainFile) {
        entry.RegularFile = true;
    } else if (reparse && !directory) {
        // A link to a file: what it leads to, as the system opens it.
        HANDLE handle = ::CreateFileW(Native(path).c_str(), FILE_READ_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                      OPEN_EXISTING, 0, nullptr);
        if (handle != INVALID_HANDLE_VALUE) {
            BY_HANDLE_FILE_INFORMATION info{};
            entry.RegularFile = ::GetFileInformationByHandle(handle, &info)
                && !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && ::GetFileType(handle) == FILE_TYPE_DISK;
            ::CloseHandle(handle);
        }
    }
    return entry;
}

std::error_code RenameWithin(const QString &dir, const QStringList &fromSteps, const QString &fromName,
                             const QStringList &toSteps, const QString &toName)
{
    TFolderChain fromFolder, toFolder;
    if (const DWORD error = fromFolder.Open(dir, fromSteps))
        return SystemError(error);
    if (const DWORD error = toFolder.Open(dir, toSteps))
        return SystemError(error);
    const std::wstring from = fromFolder.Path() + L'\\' + fromName.toStdWString();
    const std::wstring to = toFolder.Path() + L'\\' + toName.toStdWString();
    if (!::MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return SystemError(::GetLastError());
    return {};
}

void RemoveWithin(const QString &dir, const QStringList &steps, const QString &name)
{
    TFolderChain folder;
    if (folder.Open(dir, steps) == ERROR_SUCCESS)
        RemoveAt(folder.Path() + L'\\' + name.toStdWString(), 0, true);
}

// A folder's entries are in the file system's journal once made (NTFS), and a move is written
// through (MOVEFILE_WRITE_THROUGH): nothing more to do.
int SyncFolder(const QString &) { return 0; }

std::error_code SyncFile(QFile &file)
{
    const auto handle = reinterpret_cast<HANDLE>(::_get_osfhandle(file.handle()));
    if (handle == INVALID_HANDLE_VALUE || !::FlushFileBuffers(handle))
        return SystemError(::GetLastError());
    return {};
}

QString SystemDataDirectory() { return QStringLiteral("C:\\MavoData\\"); }

} // namespace HistoryStoreDetail
