#pragma once
// Which file libpq is on each system (LibpqFilePosix.cpp, LibpqFileWindows.cpp): the one the
// school edition loads, and its name in the messages that say it is missing; where Qt's
// PostgreSQL driver comes from there.

#include <QString>

class QLibrary;

namespace LibpqFile {

// Sets library to libpq's file on this system (not loaded yet).
void Choose(QLibrary &library);
// That file's name as the system knows it: "libpq.so.5", "libpq.dll".
QString Name();
// What a learner or the school is told when Qt's PostgreSQL driver is missing: where it comes
// from on this system.
QString DriverMissing();

} // namespace LibpqFile
