#pragma once
// The school's question bank when the trainer is started without --bank, as the Linux launcher
// (packaging/mavoexam.sh.in) chooses it: the folder in MAVOEXAM_DATA, else the one that a
// bank.conf names, the user's before the computer's (SettingsFolders.h), else none (the program
// reads its working directory). Where no launcher stands before the program (Windows) the
// program makes this choice itself.

#include "app/SettingsFolders.h"

#include <QString>

namespace BankConfig {

inline constexpr char Variable[] = "MAVOEXAM_DATA";
inline constexpr char FileName[] = "bank.conf";

// The folder a bank.conf names: its last line "folder = …" (spaces around the name dropped);
// every other line (blank, a '#' comment, anything else) is passed over, as the launcher reads
// the file. UTF-8, with or without the byte-order mark that Notepad may put first. Empty when
// the file is missing, cannot be read or names no folder.
QString ReadConf(const QString &path);

// option: --bank's value, null when it is not given. environment: MAVOEXAM_DATA's value (empty
// counts as unset). The first of them that names a folder; empty: the working directory.
QString Choose(const QString &option, const QString &environment, const Settings::TFolders &folders);

} // namespace BankConfig
