// The keyring on Windows: the user's Credential Manager (generic credentials, kept for this
// Windows user on this computer), under the target "mavoexam/<key>".

#include "app/SchoolKeyring.h"

#include "app/SchoolConfig.h"

#include <utility>

#include <windows.h>
#include <wincred.h>

namespace {

std::wstring Target(const QString &login, const QString &connInfo)
{
    return (QStringLiteral("mavoexam/") + SchoolConfig::KeyringKey(login, connInfo)).toStdWString();
}

} // namespace

QString TSchoolKeyring::Read(const QString &login)
{
    if (m_state == TState::Absent)
        return {};
    const std::wstring target = Target(login, m_connInfo);
    PCREDENTIALW credential = nullptr;
    if (!::CredReadW(target.c_str(), CRED_TYPE_GENERIC, 0, &credential)) {
        Note(::GetLastError() == ERROR_NOT_FOUND);
        return {};
    }
    Note(true);
    QString password;
    if (!login.isEmpty())
        password = QString::fromUtf8(reinterpret_cast<const char *>(credential->CredentialBlob),
                                     qsizetype(credential->CredentialBlobSize));
    ::CredFree(credential);
    return password;
}

bool TSchoolKeyring::Write(const QString &login, const QString &password)
{
    if (!Available())
        return false;
    std::wstring target = Target(login, m_connInfo);
    std::wstring user = login.toStdWString();
    QByteArray blob = password.toUtf8();
    CREDENTIALW credential{};
    credential.Type = CRED_TYPE_GENERIC;
    credential.TargetName = target.data();
    credential.UserName = user.data();
    credential.CredentialBlobSize = DWORD(blob.size());
    credential.CredentialBlob = reinterpret_cast<LPBYTE>(blob.data());
    credential.Persist = CRED_PERSIST_LOCAL_MACHINE;
    const bool written = ::CredWriteW(&credential, 0) != 0;
    Note(written);
    return written;
}

bool TSchoolKeyring::Remove(const QString &login)
{
    if (!Available())
        return false;
    const std::wstring target = Target(login, m_connInfo);
    const bool gone = ::CredDeleteW(target.c_str(), CRED_TYPE_GENERIC, 0) != 0 || ::GetLastError() == ERROR_NOT_FOUND;
    Note(gone);
    return gone;
}
