#include "app/OwnFolder.h"
#include "app/OwnFolderWindows.h"

#include <QDir>
#include <QFileInfo>

#include <windows.h>
#include <aclapi.h>

#include <string>
#include <vector>

namespace SchoolConfig {

// Windows: the folder's security descriptor does what 0700 does on Linux. A login's folder is
// made with its owner the user who runs the program and a protected access list (nothing
// inherited from the folders above) of one entry: full control for that user, passed on to
// everything made inside. A folder found there is taken only when it is a folder, no reparse
// point (a symbolic link or a junction to another folder), owned by this user, and its access
// list lets no one else in.

namespace {

enum class TFound { Missing, Own, Other };

std::wstring Native(const QString &path)
{
    return QDir::toNativeSeparators(path).toStdWString();
}

// The access list of one entry: full control for user, on the folder and on what is made in it.
std::vector<BYTE> OwnerOnlyList(PSID user)
{
    const DWORD size = DWORD(sizeof(ACL) + sizeof(ACCESS_ALLOWED_ACE) - sizeof(DWORD) + ::GetLengthSid(user));
    std::vector<BYTE> list((size + 3) & ~DWORD(3));
    auto *acl = reinterpret_cast<PACL>(list.data());
    if (!::InitializeAcl(acl, DWORD(list.size()), ACL_REVISION) ||
        !::AddAccessAllowedAceEx(acl, ACL_REVISION, OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE, FILE_ALL_ACCESS, user))
        return {};
    return list;
}

// Whether an access list lets anyone but user in: a missing list (everyone may do anything), or
// an entry that allows something to another SID, or of a kind whose SID cannot be told. Denying
// entries take nothing from the owner-only form, and the system itself (LocalSystem, which reads
// every folder anyway, as root does on Linux) is no one else: Wine, which keeps no access lists,
// shows a folder of mode 0700 as allowed to LocalSystem and its owner.
bool OthersAllowed(const ACL *acl, PSID user)
{
    if (acl == nullptr)
        return true;
    BYTE system[SECURITY_MAX_SID_SIZE];
    DWORD systemSize = sizeof(system);
    if (!::CreateWellKnownSid(WinLocalSystemSid, nullptr, system, &systemSize))
        return true;
    for (DWORD i = 0; i < acl->AceCount; ++i) {
        void *entry = nullptr;
        if (!::GetAce(const_cast<PACL>(acl), i, &entry))
            return true;
        const auto *header = static_cast<const ACE_HEADER *>(entry);
        switch (header->AceType) {
        case ACCESS_DENIED_ACE_TYPE:
        case ACCESS_DENIED_OBJECT_ACE_TYPE:
        case ACCESS_DENIED_CALLBACK_ACE_TYPE:
        case ACCESS_DENIED_CALLBACK_OBJECT_ACE_TYPE: break;
        case ACCESS_ALLOWED_ACE_TYPE: {
            const auto *allowed = static_cast<const ACCESS_ALLOWED_ACE *>(entry);
            const PSID sid = const_cast<DWORD *>(&allowed->SidStart);
            if (allowed->Mask != 0 && !::EqualSid(sid, user) && !::EqualSid(sid, system))
                return true;
            break;
        }
        default: return true;
        }
    }
    return false;
}

// What stands at path: nothing, a folder of the user's own as above, or anything else.
TFound Look(const std::wstring &path, PSID user)
{
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = ::GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? TFound::Missing : TFound::Other;
    }
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY) || (attributes & FILE_ATTRIBUTE_REPARSE_POINT))
        return TFound::Other;
    PSID owner = nullptr;
    PACL acl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (::GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                                &owner, nullptr, &acl, nullptr, &descriptor) != ERROR_SUCCESS)
        return TFound::Other;
    const bool own = owner != nullptr && ::EqualSid(owner, user) && !OthersAllowed(acl, user);
    ::LocalFree(descriptor);
    return own ? TFound::Own : TFound::Other;
}

bool MakeOwnerOnly(const std::wstring &path, PSID user)
{
    std::vector<BYTE> list = OwnerOnlyList(user);
    if (list.empty())
        return false;
    SECURITY_DESCRIPTOR descriptor;
    if (!::InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION) ||
        !::SetSecurityDescriptorOwner(&descriptor, user, FALSE) ||
        !::SetSecurityDescriptorDacl(&descriptor, TRUE, reinterpret_cast<PACL>(list.data()), FALSE) ||
        !::SetSecurityDescriptorControl(&descriptor, SE_DACL_PROTECTED, SE_DACL_PROTECTED))
        return false;
    SECURITY_ATTRIBUTES attributes{sizeof(attributes), &descriptor, FALSE};
    // A folder made meanwhile by another copy of the program is looked at like any found one.
    return ::CreateDirectoryW(path.c_str(), &attributes) || ::GetLastError() == ERROR_ALREADY_EXISTS;
}

} // namespace

std::vector<BYTE> CurrentUserSid()
{
    HANDLE token = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token))
        return {};
    DWORD size = 0;
    ::GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<BYTE> info(size);
    const bool read = size > 0 && ::GetTokenInformation(token, TokenUser, info.data(), size, &size);
    ::CloseHandle(token);
    if (!read)
        return {};
    const PSID sid = reinterpret_cast<const TOKEN_USER *>(info.data())->User.Sid;
    std::vector<BYTE> copy(::GetLengthSid(sid));
    if (!::CopySid(DWORD(copy.size()), copy.data(), sid))
        return {};
    return copy;
}

bool OwnFolder(const QString &path)
{
    std::vector<BYTE> user = CurrentUserSid();
    if (user.empty())
        return false;
    const std::wstring native = Native(path);
    switch (Look(native, user.data())) {
    case TFound::Own: return true;
    case TFound::Other: return false;
    case TFound::Missing: break;
    }
    // Looked at again once made: a file system that keeps no access lists fails the check.
    return MakeOwnerOnly(native, user.data()) && Look(native, user.data()) == TFound::Own;
}

// C:\MavoData\ is one folder for every user of the computer, so the folder of the logins' folders
// is every user's too: a plain folder (its access list inherited from the data folder), made when
// missing, and no reparse point. Each login's folder in it is closed to all but its user.
bool LoginsFolder(const QString &path)
{
    const std::wstring native = Native(path);
    DWORD attributes = ::GetFileAttributesW(native.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        if (!::CreateDirectoryW(native.c_str(), nullptr) && ::GetLastError() != ERROR_ALREADY_EXISTS)
            return false;
        attributes = ::GetFileAttributesW(native.c_str());
    }
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) &&
           !(attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

} // namespace SchoolConfig
