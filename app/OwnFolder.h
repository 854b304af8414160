#pragma once
// A login's folder of the user's own: made when missing, readable by its owner only, and never a
// link (to another login's folder, whose answers would be sent under this login's name) nor a
// folder of another user. Each system's own checks (OwnFolderPosix.cpp, OwnFolderWindows.cpp).

#include <QString>

namespace SchoolConfig {

// True when path is now such a folder.
bool OwnFolder(const QString &path);

// The folder that holds the logins' folders ("school" in the data folder), made when missing
// and never a link; true when path is now that. On Linux, where the data folder is the user's
// own, it is closed like them (OwnFolder). On Windows the data folder C:\MavoData\ serves every
// user of the computer, and so does this one: each login's folder in it is closed to all but
// the user who made it.
bool LoginsFolder(const QString &path);

} // namespace SchoolConfig
