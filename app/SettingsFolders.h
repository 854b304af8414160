#pragma once
// Where a driving school's settings files live: a folder of the user's own, read first, and the
// computer's, which the school sets up for every user of its machines.
//   Linux:    $XDG_CONFIG_HOME/mavoexam (~/.config/mavoexam)   and   /etc/mavoexam
//   Windows:  %APPDATA%\Mavoexam                               and   %ProgramData%\Mavoexam
// school.conf is read from both (SchoolConfig.h); bank.conf, the school's question bank, from
// both by the program itself on Windows, while on Linux the launcher reads /etc/mavoexam/bank.conf
// (BankConfig.h). Each system's own places are in SettingsFoldersPosix.cpp and
// SettingsFoldersWindows.cpp; the rest of the program takes the folders as values.

#include <QString>

namespace Settings {

struct TFolders {
    QString User;     // the user's own
    QString Computer; // every user's of this computer
};

// This system's folders, as above.
TFolders Folders();

// Whether the program itself looks for the school's bank when no --bank is given (MAVOEXAM_DATA,
// then bank.conf): on Windows, where no launcher stands before it; on Linux the launcher does.
bool ProgramFindsBank();

// The lines that the trainer's --help adds on this system about these files; empty on Linux,
// whose manual page tells them. Ends with a line break when not empty.
QString HelpNote();

} // namespace Settings
