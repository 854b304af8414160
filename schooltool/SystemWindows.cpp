#include "schooltool/System.h"

#include <QtGlobal>

#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>

#include <cstdlib>

namespace ToolSystem {

// Qt's own platform here, "windows", draws with the system's fonts and opens no window; it is
// the platform that the installed folder carries (as the bank tool, which measures texts in the
// screens' fonts, draws on it too). The offscreen platform, when QT_QPA_PLATFORM chooses it,
// knows no fonts of its own on Windows: it is given the system's Fonts folder, unless
// QT_QPA_FONTDIR names one.
void PrepareDrawing()
{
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
