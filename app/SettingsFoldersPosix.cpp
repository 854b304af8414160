#include "app/SettingsFolders.h"

#include <QStandardPaths>

namespace Settings {

TFolders Folders()
{
    return {QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/mavoexam"),
            QStringLiteral("/etc/mavoexam")};
}

bool ProgramFindsBank()
{
    return false; // the launcher, packaging/mavoexam.sh.in, passes the bank as --bank
}

QString HelpNote()
{
    return {};
}

} // namespace Settings
