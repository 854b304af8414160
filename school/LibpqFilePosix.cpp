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

} // namespace LibpqFile
