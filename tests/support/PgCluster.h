#pragma once
// A throwaway PostgreSQL server for the school edition's tests (scripts/pg-cluster): started in
// a temporary folder when made, stopped and removed when destroyed. Usable() is false, with
// Why() saying so, when PostgreSQL's server is not installed or would not start; the tests then
// skip with that message.
//
// Where a test cannot start a server of its own (TestPlatform::OwnPgServer is false: Windows,
// which has no bash to run scripts/pg-cluster), it takes the one that scripts/windows-test
// started for the whole run, named by MAVO_PG_SERVER_PORT, _USER, _PASSWORD and _CA (the
// authority's certificate, a Windows path), over TCP with TLS (sslmode=verify-full against that
// authority, host "localhost"). The tests that use it run one at a time (a CTest resource
// lock): each empties the server of every database and role but the administrator's when it
// begins and when it ends, so that it starts as on a server of its own and leaves nothing to
// the next. What a test asks of the server's processes there (Halt, Restart, PauseBackend,
// ResumeBackend) it asks the script, which keeps the server, through MAVO_PG_SERVER_CONTROL:
// a folder where a request is a file NAME.req of one line ("halt", "restart", "stop PID",
// "cont PID") and its answer NAME.done holds the command's exit status.

#include "school/SchoolConnection.h"

#include <QHash>
#include <QString>

class TPgCluster {
public:
    // Starts the server and makes an empty database "school" with the school's schema (init).
    explicit TPgCluster(bool withSchema = true);
    ~TPgCluster();
    TPgCluster(const TPgCluster &) = delete;
    TPgCluster &operator=(const TPgCluster &) = delete;

    bool Usable() const { return m_usable; }
    QString Why() const { return m_why; }

    // The administrator's login (a superuser) to the database "school" (or another) over the
    // Unix socket (on the shared server: over TLS).
    TSchoolLogin Admin(const QString &database = QStringLiteral("school")) const;
    // Someone's login to "school" (or another database) over the Unix socket (or TLS).
    TSchoolLogin As(const QString &user, const QString &password, const QString &database = QStringLiteral("school")) const;
    // Makes another school's database on the same cluster, its schema at that version (init).
    bool AddSchool(const QString &database, int version);
    // Over TCP with TLS to host ("localhost" matches the server's certificate, "127.0.0.1" does
    // not), with sslmode=verify-full against the test authority.
    TSchoolLogin OverTls(const QString &host, const QString &user, const QString &password) const;
    // The connection string of Admin, for the tools (as --db or MAVOEXAM_SCHOOL).
    QString ConnInfo(const QString &database = QStringLiteral("school")) const;
    // The environment's values for libpq (PGHOST, PGPORT, PGUSER, PGPASSWORD, PGDATABASE; on
    // the shared server PGSSLMODE and PGSSLROOTCERT too) and MAVO_PG_CA.
    QHash<QString, QString> Environment() const { return m_env; }

    // Adds a learner (or an instructor) through the school's own code; the password, or empty
    // when it failed (the test fails then).
    QString AddLearner(const QString &login, const QString &name, const QString &group = {},
                       const QString &database = QStringLiteral("school"));
    QString AddInstructor(const QString &login, const QString &name, const QString &database = QStringLiteral("school"));

    // Stops the server at once (as a crash would) and starts it again on the same port.
    bool Halt();
    bool Restart();
    // Stops one of the server's processes where it stands (SIGSTOP) and lets it go on
    // (SIGCONT): a server that no longer answers. CanPauseBackends: whether this test may
    // (root, on a server of its own; the script, on the shared one).
    bool CanPauseBackends() const;
    bool PauseBackend(qint64 pid);
    bool ResumeBackend(qint64 pid);

    // Runs SQL as the administrator in that database; false on an error.
    bool Sql(const QString &statement, const QString &database = QStringLiteral("school"));

private:
    bool Script(const QString &command);
    bool TakeSharedServer();
    bool EmptySharedServer();
    bool Control(const QString &request);
    bool InitSchool(const QString &database, int version);
    QString m_dir;
    QHash<QString, QString> m_env;
    bool m_usable = false;
    QString m_why;
};
