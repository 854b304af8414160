#pragma once
// A login's folder of the user's own: made when missing, readable by its owner only, and never a
// link (to another login's folder, whose answers would be sent under this login's name) nor a
// folder of another user. Each system's own checks (OwnFolderPosix.cpp, OwnFolderWindows.cpp).

#include <QString>

namespace SchoolConfig {

// True when path is now such a folder.
bool OwnFolder(const QString &path);

} // namespace SchoolConfig
