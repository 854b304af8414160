#include "schooltool/System.h"

#include <QtGlobal>

#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>

#include <cstdlib>

namespace ToolSystem {

void PrepareDrawing()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (!qEnvironmentVariable("QT_QPA_PLATFORM").startsWith(QLatin1String("offscreen")) ||
        !qEnvironmentVariableIsEmpty("QT_QPA_FONTDIR"))
        return;
    PWSTR fonts = nullptr;
    // Qt reads the variable in UTF-16, as it is set here.
    if (SUCCEEDED(::SHGetKnownFolderPath(FOLDERID_Fonts, KF_FLAG_DEFAULT, nullptr, &fonts)) && fonts && *fonts)
        ::_wputenv_s(L"QT_QPA_FONTDIR", fonts);
    ::CoTaskMemFree(fonts);
}

QString HelpNote()
{
    return QStringLiteral("В Windows файлы libpq лежат в %APPDATA%\\postgresql\\: файл служб .pg_service.conf,\n"
                          "пароли pgpass.conf, сертификат центра сертификации root.crt.\n");
}

} // namespace ToolSystem
