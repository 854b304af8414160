#include "app/OwnFolder.h"

#include <QDir>
#include <QFileInfo>

namespace SchoolConfig {

// Windows: a folder, made when missing, that is no reparse point (a symbolic link or a
// junction to another folder). Who may open it is the folder's access list.
bool OwnFolder(const QString &path)
{
    QFileInfo info(path);
    if (!info.exists() && !info.isSymLink() && !QDir().mkdir(path))
        return false;
    info.refresh();
    return info.isDir() && !info.isSymLink() && !info.isJunction();
}

} // namespace SchoolConfig
