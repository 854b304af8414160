// libpq on Linux and the other POSIX systems: libpq.so.5, found as the system finds libraries.

#include "school/LibpqFile.h"

#include <QLibrary>

namespace LibpqFile {

void Choose(QLibrary &library)
{
    library.setFileNameAndVersion(QStringLiteral("pq"), 5);
}

QString Name()
{
    return QStringLiteral("libpq.so.5");
}

QString DriverMissing()
{
    return QStringLiteral("Не установлен драйвер PostgreSQL для Qt (пакет libqt6sql6-psql).");
}

} // namespace LibpqFile
