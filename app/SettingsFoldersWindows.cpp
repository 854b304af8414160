#include "app/SettingsFolders.h"

#include <QDir>

#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>

namespace Settings {

namespace {

// A known folder of the system's (the user's roaming AppData, ProgramData) with "/Mavoexam";
// empty when the system names none.
QString Known(REFKNOWNFOLDERID id)
{
    PWSTR path = nullptr;
    QString folder;
    if (SUCCEEDED(::SHGetKnownFolderPath(id, KF_FLAG_DEFAULT, nullptr, &path)) && path && *path)
        folder = QDir::fromNativeSeparators(QString::fromWCharArray(path)) + QStringLiteral("/Mavoexam");
    ::CoTaskMemFree(path);
    return folder;
}

} // namespace

TFolders Folders()
{
    return {Known(FOLDERID_RoamingAppData), Known(FOLDERID_ProgramData)};
}

bool ProgramFindsBank()
{
    return true;
}

QString HelpNote()
{
    return QStringLiteral(
        "Файлы автошколы: school.conf и bank.conf — сначала в %APPDATA%\\Mavoexam\\ (для одного\n"
        "пользователя), затем в %ProgramData%\\Mavoexam\\ (для всех пользователей компьютера).\n"
        "Банк вопросов без --bank — папка из переменной MAVOEXAM_DATA, иначе из строки\n"
        "«folder = ПАПКА» в bank.conf, иначе текущая папка (ярлык в меню «Пуск» запускает\n"
        "тренажёр в его папке, на демонстрационном банке).\n");
}

} // namespace Settings
