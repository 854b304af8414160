// libpq on Windows: libpq.dll, installed beside the programs (the same file that Qt's
// PostgreSQL driver is linked to, found the same way).

#include "school/LibpqFile.h"

#include <QLibrary>

namespace LibpqFile {

void Choose(QLibrary &library)
{
    library.setFileName(QStringLiteral("libpq.dll"));
}

QString Name()
{
    return QStringLiteral("libpq.dll");
}

QString DriverMissing()
{
    return QStringLiteral("Не найден драйвер PostgreSQL для Qt (sqldrivers\\qsqlpsql.dll в папке программы): установите программу заново.");
}

} // namespace LibpqFile
