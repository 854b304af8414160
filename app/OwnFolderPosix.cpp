#include "app/OwnFolder.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>
#include <unistd.h>

namespace SchoolConfig {

bool OwnFolder(const QString &path)
{
    constexpr QFileDevice::Permissions ownerOnly{QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner};
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0) {
        if (!QDir().mkdir(path, ownerOnly))
            return false;
        if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
            return false;
    }
    if (!S_ISDIR(info.st_mode) || info.st_uid != ::geteuid())
        return false;
    return QFile::setPermissions(path, ownerOnly);
}

bool LoginsFolder(const QString &path)
{
    return OwnFolder(path);
}

} // namespace SchoolConfig
