#pragma once
// Where the driving school's server is, for the school edition: --school, else the variable
// MAVOEXAM_SCHOOL, else the file school.conf that the school installs, the user's own before
// the computer's (SettingsFolders.h: on Linux $XDG_CONFIG_HOME/mavoexam/ and /etc/mavoexam/, on
// Windows %APPDATA%\Mavoexam\ and %ProgramData%\Mavoexam\). None of them: no school, and the
// trainer is the plain one. The file holds one line "connection = …" (blank lines and lines
// starting with '#' aside).
//
// The learner's login is checked on the server through Checker; and, once a learner has logged in, where that login's own data lives: a folder of its own
// under the data directory, so that learners sharing one computer account never mix.

#include "app/SettingsFolders.h"
#include "school/SchoolConnection.h"
#include "screens/SchoolLogin.h"

#include <QString>

#include <functional>

namespace SchoolConfig {

inline constexpr char Variable[] = "MAVOEXAM_SCHOOL";

// What the search found: the connection string (empty: no school) or a mistake to refuse the
// run with, in Russian words without a final full stop.
struct TPlace {
    QString ConnInfo;
    QString Problem;
};

// optionSet/option: --school and its value; environment: MAVOEXAM_SCHOOL's value (empty counts
// as unset); userFile and systemFile: the two school.conf files, the first one present wins.
TPlace Find(bool optionSet, const QString &option, const QString &environment, const QString &userFile,
            const QString &systemFile);
// The user's school.conf and the computer's, in the folders of the school's settings.
QString UserFile(const Settings::TFolders &folders = Settings::Folders());
QString SystemFile(const Settings::TFolders &folders = Settings::Folders());

// The server's host as the connection string names it (a postgresql:// address or key=value
// words), or its service or PGHOST when the string names none; empty for the local server (no
// host, or a folder of Unix sockets).
QString Host(const QString &connInfo);
// The database's name, empty when the string leaves it to libpq's defaults.
QString Database(const QString &connInfo);
// Where the server is, in words for the learner: its host, or «этот компьютер».
QString ShownPlace(const QString &connInfo);
// The keyring's name for a password: "<login>@<host>/<database>".
QString KeyringKey(const QString &login, const QString &connInfo);

// What the login window checks a login with: a login the school's tools could not have made is
// refused at once; otherwise check (the server's, TSchoolSync::CheckLogin) tries it. A wrong
// password or a server that is not the school's keeps the window open with the server's words;
// a server that cannot be reached (or cannot be asked) lets the learner in, unchecked.
TSchoolLoginDialog::TChecker Checker(const QString &connInfo,
                                     std::function<TSchoolError(const TSchoolLogin &)> check);

// The login's own data folder, <dataDir>/school/<login>; empty when the login is not one the
// school's tools could have made (it is never put into a path then).
QString LoginDirectory(const QString &dataDir, const QString &login);
// The same, made when missing, readable by its owner only (on Linux 0700, as is the folder
// "school" above it; on Windows an access list of that user alone); empty when the login is not
// valid, the folder cannot be made, or it (or "school") is a link, or it is another user's or
// open to others (OwnFolder.h).
QString MakeLoginDirectory(const QString &dataDir, const QString &login);

// The last login used on this computer account, to fill in the login dialog and for
// --progress; kept in settingsFile (mavoexam.conf in the user's folder of settings, beside the
// user's school.conf), never with a password.
QString SettingsFile(const Settings::TFolders &folders = Settings::Folders());
QString LastLogin(const QString &settingsFile = SettingsFile());
void SetLastLogin(const QString &login, const QString &settingsFile = SettingsFile());

} // namespace SchoolConfig
