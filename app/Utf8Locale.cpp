#include "app/Utf8Locale.h"

#include <QByteArray>
#include <QtGlobal>

#ifdef Q_OS_UNIX
#include <clocale>
#include <langinfo.h>
#include <strings.h>
#endif

namespace Utf8Locale {

void Use()
{
#ifdef Q_OS_UNIX
    std::setlocale(LC_ALL, "");
    const char *codeset = ::nl_langinfo(CODESET);
    if (codeset && (::strcasecmp(codeset, "UTF-8") == 0 || ::strcasecmp(codeset, "utf8") == 0))
        return;
    // The same language and country in UTF-8 (ru_RU.KOI8-R becomes ru_RU.UTF-8), else C.UTF-8.
    QByteArray name(std::setlocale(LC_CTYPE, nullptr));
    if (const qsizetype cut = name.indexOf('.'); cut >= 0)
        name.truncate(cut);
    if (const qsizetype cut = name.indexOf('@'); cut >= 0)
        name.truncate(cut);
    for (const QByteArray &candidate : {name + ".UTF-8", QByteArray("C.UTF-8"), QByteArray("C.utf8")}) {
        if (std::setlocale(LC_CTYPE, candidate.constData()))
            return;
    }
#endif
}

} // namespace Utf8Locale
