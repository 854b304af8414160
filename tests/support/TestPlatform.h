#pragma once
// What the tests can do on the system they run on: the one place that tells Unix from Windows
// for them, so that a test asks what it needs ("can a link be made?") rather than which system
// it is on.

#include <QFile>
#include <QIODevice>
#include <QString>
#include <QtGlobal>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <signal.h>
#include <unistd.h>
#endif

namespace TestPlatform {

#ifdef Q_OS_WIN
inline constexpr bool Windows = true;
#else
inline constexpr bool Windows = false;
#endif

// QFile::link makes a link the system follows (on Windows a shortcut, .lnk, which it does not).
inline constexpr bool FileLinks = !Windows;
inline constexpr char NoFileLinks[] = "QFile::link makes a shortcut (.lnk) on Windows, not a link that the system follows";

// A file-size limit on a process (the shell's ulimit -f).
inline constexpr bool FileSizeLimit = !Windows;
inline constexpr char NoFileSizeLimit[] = "a file-size limit on a process (the shell's ulimit -f) is a Unix matter";

// The program finds its history folder through XDG_DATA_HOME (on Windows it is the fixed
// C:\MavoData\). Only the tests of that lookup set the variable: the others give the code
// their folders.
inline constexpr bool MovableHistory = !Windows;

// QFile::setPermissions closes a folder to its user (on Windows the folder's ACL does).
inline constexpr bool FolderPermissions = !Windows;

// The bank tool's language follows LC_ALL (on Windows, the user's Windows language).
inline constexpr bool LanguageFromLocale = !Windows;

// The program finds the user's school.conf through XDG_CONFIG_HOME (on Windows it is in
// AppData, which no variable moves).
inline constexpr bool MovableUserConf = !Windows;

// A login's folder is closed to others by the program (on Windows an ACL it does not set yet).
inline constexpr bool LoginFoldersClosed = !Windows;

// A keyring is always there (Windows: the Credential Manager); elsewhere only where one runs.
inline constexpr bool KeyringAlways = Windows;

// libpq finds the user's files (~/.pg_service.conf, ~/.postgresql/) through HOME (on Windows in
// the user's AppData, which no variable moves).
inline constexpr bool LibpqHomeFiles = !Windows;
inline constexpr char NoLibpqHomeFiles[] = "libpq on Windows reads the user's files from AppData\\postgresql, which HOME does not move";

// The school's tests start a PostgreSQL server of their own (scripts/pg-cluster, a bash script,
// on a Unix socket); on Windows they share the one that scripts/windows-test starts for the whole
// run, over TCP with TLS, one test at a time, and ask the script for what they do to its
// processes (tests/support/PgCluster.h).
inline constexpr bool OwnPgServer = !Windows;
inline constexpr char SharedPgServer[] =
    "the Windows tests share one PostgreSQL server, and only scripts/windows-test, which runs it, may stop it (MAVO_PG_SERVER_CONTROL is not set)";

// The test runs as root (Windows: never asked).
inline bool Root()
{
#ifdef Q_OS_WIN
    return false;
#else
    return ::geteuid() == 0;
#endif
}

// A process of this system stopped where it stands and let go on (SIGSTOP, SIGCONT); false
// where the test cannot (Windows).
inline bool Pause(qint64 pid)
{
#ifdef Q_OS_WIN
    Q_UNUSED(pid);
    return false;
#else
    return ::kill(pid_t(pid), SIGSTOP) == 0;
#endif
}
inline bool Resume(qint64 pid)
{
#ifdef Q_OS_WIN
    Q_UNUSED(pid);
    return false;
#else
    return ::kill(pid_t(pid), SIGCONT) == 0;
#endif
}

// Both ends of a named pipe or local socket may be served on one thread. Wine's named pipes hold
// a write until the other end reads it, so there such a test waits for itself. (Two copies of
// the program are two processes, each reading on its own: there a later start is answered at
// once.)
inline bool OneThreadPipes()
{
#ifdef Q_OS_WIN
    return ::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "wine_get_version") == nullptr;
#else
    return true;
#endif
}
inline constexpr char NoOneThreadPipes[] = "under Wine a named pipe's write waits for its reader, here on the same thread";

// The screens' font: Tahoma on Windows, narrower than Linux's DejaVu Sans Condensed, so a text
// needs more letters there to fill the same lines.
inline constexpr bool NarrowScreenFont = Windows;

// A socket shut down from another thread wakes the wait on it (libpq's poll, select on
// Windows): the sending's cut of a statement that waits for a server gone silent. Under Wine it
// does not (closing the socket would), so there the cut does not end such a statement.
inline constexpr bool ShutdownWakesWaits = !Windows;
inline constexpr char NoShutdownWakesWaits[] =
    "under Wine a socket shut down (school/SocketCutWindows.cpp) does not wake the select() that libpq waits in, so the "
    "sending's cut does not end a statement that waits for a stopped server: a fault of the Windows program there";

// The exit code bank_swap_worker ends with where no signal can kill it (Windows).
inline constexpr int KilledExitCode = 137;

// The reason a missing file cannot be opened, in the words the system gives it.
inline QString MissingFileReason(const QString &path)
{
    if constexpr (!Windows)
        return QStringLiteral("No such file or directory");
    QFile missing(path);
    QString reason = missing.open(QIODevice::ReadOnly) ? QString() : missing.errorString();
    while (reason.endsWith(QLatin1Char('.')))
        reason.chop(1);
    return reason;
}

} // namespace TestPlatform
